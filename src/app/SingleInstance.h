#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <sys/types.h>

#include <memory>
#include <optional>

class QSocketNotifier;

namespace orvanto {

// One Orvanto per user. The first launch takes a lock in a private folder of the user's before
// it builds anything, and listens on a local socket there; a later launch hands its link (maybe
// empty) to it through that socket, and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim
    {
        first,      // this launch holds the lock: build the window, then listen()
        handedOver, // the running instance took the link
        unanswered  // another launch holds the lock but never took the link
    };

    // The lock and the socket live in `folder`; an empty folder turns the single instance off.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder, or a private folder in the user's cache when Qt rejects it;
    // empty, after saying why on standard error, when neither is safe.
    static QString defaultFolder();
    QString socketPath() const;

    // Takes the lock, or hands `link` to the instance that holds it, waiting a few seconds
    // for one that is still starting or busy.
    Claim claim(const QString& link);
    // Only for the lock holder. A socket left by a crash is replaced.
    bool listen();
    // True when a running instance took `link` within `timeoutMs`.
    static bool handOver(const QString& socketPath, const QString& link, int timeoutMs = 2000);

    static constexpr int maxClients = 8;
    static constexpr int clientTimeout = 2000;      // ms for a client to say its line
    static constexpr qint64 maxLineBytes = 1 << 18; // a link the engine could take, and more

signals:
    // A later launch asked to be shown, with its link or an empty text.
    void activated(const QString& link);

private:
    void accept();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    int m_listenFd = -1;
    std::optional<ino_t> m_socketInode;
    QSocketNotifier* m_notifier = nullptr;
    int m_clients = 0;
};

} // namespace orvanto
