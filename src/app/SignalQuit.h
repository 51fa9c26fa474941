#pragma once

#include <QObject>

class QSocketNotifier;

namespace orvanto {

// SIGTERM, SIGHUP and SIGINT (a plain kill, a closed terminal, the session's end) as a quit
// request on the main thread: the handler only writes the signal's number into a pipe, which a
// notifier reads.
class SignalQuit : public QObject
{
    Q_OBJECT

public:
    explicit SignalQuit(QObject* parent = nullptr);
    ~SignalQuit() override;

signals:
    void received(int signal);

private:
    void readSignal();

    QSocketNotifier* m_notifier;
};

} // namespace orvanto
