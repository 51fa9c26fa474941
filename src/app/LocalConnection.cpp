/*
 * Gathers bytes from a socket until a newline, emits the line, answers and deletes itself. End of
 * stream, a read error, an overlong line or the timeout ends it without a line. It owns the
 * descriptor, which must be non-blocking, since reading goes on until nothing is left.
 */
#include "LocalConnection.h"

#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace orvanto {

LocalConnection::LocalConnection(int fd, qint64 maxLineBytes, int timeoutMs, QObject* parent)
    : QObject(parent), m_fd(fd), m_maxLineBytes(maxLineBytes),
      m_notifier(qintptr(fd), QSocketNotifier::Read)
{
    connect(&m_notifier, &QSocketNotifier::activated, this, &LocalConnection::read);
    QTimer::singleShot(timeoutMs, this, &LocalConnection::drop);
}

LocalConnection::~LocalConnection()
{
    // The notifier must stop watching before the descriptor is closed.
    m_notifier.setEnabled(false);
    ::close(m_fd);
}

void LocalConnection::read()
{
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::read(m_fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (count <= 0)
            return drop();
        const qsizetype end = QByteArrayView(chunk, count).indexOf('\n');
        // Bytes after the newline are discarded.
        m_line.append(chunk, end < 0 ? count : end);
        if (end >= 0) {
            emit lineReceived(m_line);
            ::send(m_fd, "ok\n", 3, MSG_NOSIGNAL | MSG_DONTWAIT);
            return drop();
        }
        if (m_line.size() >= m_maxLineBytes)
            return drop();
    }
}

void LocalConnection::drop()
{
    // The descriptor stays readable until it is closed: no more reads meanwhile.
    m_notifier.setEnabled(false);
    // Deferred, because this can run inside the notifier's own signal.
    deleteLater();
}

} // namespace orvanto
