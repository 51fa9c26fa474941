#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

namespace orvanto {

// A later launch connected to the running instance: one line of at most `maxLineBytes` within
// `timeoutMs`, then the answer "ok"; anything else drops it. It deletes itself once done.
class LocalConnection : public QObject
{
    Q_OBJECT

public:
    LocalConnection(int fd, qint64 maxLineBytes, int timeoutMs, QObject* parent = nullptr);
    ~LocalConnection() override;

signals:
    void lineReceived(const QByteArray& line);

private:
    void read();
    void drop();

    int m_fd;
    qint64 m_maxLineBytes;
    QSocketNotifier m_notifier;
    QByteArray m_line;
};

} // namespace orvanto
