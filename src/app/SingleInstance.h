#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace orvanto {

// One Orvanto per user: a later launch hands its link (maybe empty) to the running instance
// through a local socket in the user's runtime folder, and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);

    static QString defaultSocketPath();
    // True when a running instance took `link`.
    static bool handOver(const QString& socketPath, const QString& link);
    // Listens for later launches; a socket left by a crash is replaced.
    bool listen(const QString& socketPath);

signals:
    // A later launch asked to be shown, with its link or an empty text.
    void activated(const QString& link);

private:
    void accept();

    QLocalServer* m_server;
};

} // namespace orvanto
