#include "SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace orvanto {

namespace {

constexpr int handOverTimeout = 2000; // ms

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

QString SingleInstance::defaultSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/orvanto.socket");
}

bool SingleInstance::handOver(const QString& socketPath, const QString& link)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(handOverTimeout))
        return false;
    socket.write(link.toUtf8() + '\n');
    // The running instance answers once it has taken the link.
    return socket.waitForBytesWritten(handOverTimeout) &&
           socket.waitForReadyRead(handOverTimeout) && socket.readLine() == "ok\n";
}

bool SingleInstance::listen(const QString& socketPath)
{
    if (m_server->listen(socketPath))
        return true;
    // Nobody answered on it, so it is left over from a crash.
    QLocalServer::removeServer(socketPath);
    return m_server->listen(socketPath);
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QString link = QString::fromUtf8(socket->readLine().chopped(1));
            emit activated(link);
            socket->write("ok\n");
            socket->disconnectFromServer();
        });
    }
}

} // namespace orvanto
