#include "SingleInstance.h"

#include "LocalConnection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvanto {

namespace {

constexpr int claimTimeout = 10'000; // ms for the lock holder to take a link
constexpr int retryPause = 100;      // ms
// Qt removes a lock only when no process holds its file lock, so a live holder's lock is safe;
// this is how long a lock that names nobody (a kill while it was made) holds out.
constexpr int staleLock = 5000;  // ms
constexpr int acceptPause = 200; // ms without accepting once descriptors ran out

void warn(const QString& text)
{
    std::fprintf(stderr, "orvanto : %s\n", text.toLocal8Bit().constData());
}

// A folder of this user's that nobody else may enter, made if need be.
bool isPrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct stat info
    {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

std::optional<ino_t> inodeOf(const QByteArray& path)
{
    struct stat info
    {};
    if (::lstat(path.constData(), &info) != 0)
        return std::nullopt;
    return info.st_ino;
}

std::optional<sockaddr_un> addressOf(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    if (std::size_t(path.size()) >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return address;
}

// Bounds the next blocking connect, send or receive on a local socket by what is left.
bool limitTo(int fd, const QDeadlineTimer& deadline)
{
    const qint64 left = std::max<qint64>(1, deadline.remainingTime());
    const timeval limit{.tv_sec = time_t(left / 1000), .tv_usec = suseconds_t(left % 1000 * 1000)};
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0 &&
           ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
}

// Says the link to the instance listening at `socketPath` and waits for the answer that it
// was taken. Plain sockets: Qt's local sockets would load Qt Network into every launch.
bool exchange(const QString& socketPath, const QString& link, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const auto address = addressOf(socketPath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!address || fd < 0)
        return false;
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    if (!limitTo(fd, deadline) ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return false;
    const QByteArray line = link.toUtf8() + '\n';
    for (qsizetype sent = 0; sent < line.size();) {
        const ssize_t count =
            limitTo(fd, deadline)
                ? ::send(fd, line.constData() + sent, std::size_t(line.size() - sent), MSG_NOSIGNAL)
                : -1;
        if (count < 0 && errno != EINTR)
            return false;
        sent += std::max<ssize_t>(count, 0);
    }
    QByteArray answer;
    char chunk[8];
    while (!answer.contains('\n') && answer.size() < 8) {
        const ssize_t count = limitTo(fd, deadline) ? ::recv(fd, chunk, sizeof chunk, 0) : -1;
        if (count == 0 || (count < 0 && errno != EINTR))
            return false;
        answer.append(chunk, std::max<ssize_t>(count, 0));
    }
    return answer == "ok\n";
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(folder)
{}

SingleInstance::~SingleInstance()
{
    delete m_notifier;
    if (m_listenFd < 0)
        return;
    ::close(m_listenFd);
    // Another program may have put its own socket there since; that one stays.
    const QByteArray path = QFile::encodeName(socketPath());
    if (m_socketInode && inodeOf(path) == m_socketInode)
        ::unlink(path.constData());
}

QString SingleInstance::defaultFolder()
{
    // Qt answers nothing when another user owns the runtime folder or may enter it.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    const QString own =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/orvanto";
    if (isPrivateFolder(own))
        return own;
    warn(QStringLiteral("ni le dossier d’exécution ni %1 ne sont réservés à cet utilisateur ; "
                        "une deuxième fenêtre d’Orvanto pourra s’ouvrir.")
             .arg(own));
    return {};
}

QString SingleInstance::socketPath() const
{
    return m_folder + u"/orvanto.socket";
}

SingleInstance::Claim SingleInstance::claim(const QString& link)
{
    if (m_folder.isEmpty())
        return Claim::first;
    m_lock = std::make_unique<QLockFile>(m_folder + u"/orvanto.lock");
    m_lock->setStaleLockTime(staleLock);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (m_lock->tryLock(0))
            return Claim::first;
        if (m_lock->error() == QLockFile::PermissionError ||
            m_lock->error() == QLockFile::UnknownError) {
            warn(QStringLiteral("le verrou %1 est inutilisable ; une deuxième fenêtre d’Orvanto "
                                "pourra s’ouvrir.")
                     .arg(m_lock->fileName()));
            m_lock.reset();
            return Claim::first;
        }
        const int left = claimTimeout - int(waited.elapsed());
        if (left <= 0)
            return Claim::unanswered;
        // The holder may still be building its window, be busy, or turn clients away while
        // others are connected: it answers once it can.
        if (exchange(socketPath(), link, left))
            return Claim::handedOver;
        QThread::msleep(retryPause);
    }
}

bool SingleInstance::handOver(const QString& socketPath, const QString& link, int timeoutMs)
{
    return exchange(socketPath, link, timeoutMs);
}

bool SingleInstance::listen()
{
    if (m_folder.isEmpty() || m_listenFd >= 0)
        return false;
    const QByteArray path = QFile::encodeName(socketPath());
    const auto address = addressOf(socketPath());
    if (!address) {
        warn(QStringLiteral("le chemin %1 est trop long pour une prise locale ; une deuxième "
                            "fenêtre d’Orvanto pourra s’ouvrir.")
                 .arg(socketPath()));
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The lock is ours, so a socket already there was left by a crash.
    ::unlink(path.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::listen(fd, maxClients) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_socketInode = inodeOf(path);
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // Out of descriptors the pending client stays readable: pause rather than spin.
            if (errno == EMFILE || errno == ENFILE) {
                m_notifier->setEnabled(false);
                QTimer::singleShot(acceptPause, m_notifier,
                                   [notifier = m_notifier] { notifier->setEnabled(true); });
            }
            return;
        }
        if (m_clients >= maxClients) {
            ::close(fd);
            continue;
        }
        ++m_clients;
        auto* client = new LocalConnection(fd, maxLineBytes, clientTimeout, this);
        connect(client, &QObject::destroyed, this, [this] { --m_clients; });
        connect(client, &LocalConnection::lineReceived, this,
                [this](const QByteArray& line) { emit activated(QString::fromUtf8(line)); });
    }
}

} // namespace orvanto
