#include "SettingsStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QThreadPool>
#include <QVariantMap>

#include <sys/stat.h>

#include <mutex>
#include <thread>

namespace orvanto {

namespace {

using namespace std::chrono_literals;

constexpr int lockWait = 200;      // ms, on the worker
constexpr int quitLockWait = 2000; // ms, at quit, on the main thread
constexpr auto retryDelay = 500ms;
constexpr int retries = 60; // half a minute of a busy lock before waiting for quit

QSettings settings()
{
    return QSettings(QStringLiteral("Kestrine"), QStringLiteral("Orvanto"));
}

// Owner-only, with its missing parents; the umask can only take rights away.
void makeFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return;
    makeFolder(QFileInfo(path).path());
    ::mkdir(QFile::encodeName(path).constData(), 0700);
}

// QSettings waits for its lock until Qt calls it stale, 30 s for a lock that names no owner.
bool lockIsFree(const QString& lockPath, int wait)
{
    QLockFile probe(lockPath);
    if (probe.tryLock(wait))
        return true; // and free again once `probe` goes
    qint64 pid = 0;
    QString host;
    QString application;
    // A lock is filled the moment it is made; one still empty by now was left by a kill.
    if (probe.error() != QLockFile::LockFailedError || probe.getLockInfo(&pid, &host, &application))
        return false;
    probe.removeStaleLockFile();
    return probe.tryLock(0);
}

class Writer
{
public:
    static Writer& instance()
    {
        static Writer writer;
        return writer;
    }

    std::optional<QVariant> pendingValue(const QString& key)
    {
        const std::lock_guard guard(m_mutex);
        const auto found = m_pending.constFind(key);
        return found == m_pending.cend() ? std::nullopt : std::optional(*found);
    }

    void queue(const QString& key, const QVariant& value)
    {
        const std::lock_guard guard(m_mutex);
        m_pending.insert(key, value);
        if (m_scheduled)
            return;
        m_scheduled = true;
        if (!m_postRoutine) {
            m_postRoutine = true;
            qAddPostRoutine([] { SettingsStore::flush(); });
        }
        m_pool.start([this] { writeSoon(); });
    }

    bool flushNow()
    {
        {
            const std::lock_guard guard(m_mutex);
            m_quitting = true;
        }
        m_pool.waitForDone();
        const bool written = writePending(quitLockWait);
        const std::lock_guard guard(m_mutex);
        m_quitting = false;
        return written;
    }

private:
    Writer() { m_pool.setMaxThreadCount(1); }

    void writeSoon()
    {
        bool written = false;
        for (int attempt = 0; attempt < retries && !written && !quitting(); ++attempt) {
            written = writePending(lockWait);
            if (!written)
                std::this_thread::sleep_for(retryDelay);
        }
        const std::lock_guard guard(m_mutex);
        m_scheduled = false;
        // A value queued while the last one was written gets its own turn; after the retries
        // the next value queued, or the quit, tries again.
        if (written && !m_pending.isEmpty() && !m_quitting) {
            m_scheduled = true;
            m_pool.start([this] { writeSoon(); });
        }
    }

    bool quitting()
    {
        const std::lock_guard guard(m_mutex);
        return m_quitting;
    }

    bool writePending(int wait)
    {
        QVariantMap values;
        {
            const std::lock_guard guard(m_mutex);
            values = m_pending;
        }
        if (values.isEmpty())
            return true;
        QSettings store = settings();
        // On a fresh account the folder is not there yet, and no lock can be made in it.
        makeFolder(QFileInfo(store.fileName()).path());
        if (!lockIsFree(store.fileName() + QStringLiteral(".lock"), wait))
            return false;
        for (const auto& [key, value] : values.asKeyValueRange())
            store.setValue(key, value);
        store.sync();
        if (store.status() != QSettings::NoError)
            return false;
        const std::lock_guard guard(m_mutex);
        for (const auto& [key, value] : values.asKeyValueRange()) {
            if (m_pending.value(key) == value)
                m_pending.remove(key);
        }
        return true;
    }

    std::mutex m_mutex;
    QVariantMap m_pending;
    bool m_scheduled = false;
    bool m_quitting = false;
    bool m_postRoutine = false;
    QThreadPool m_pool;
};

} // namespace

QVariant SettingsStore::value(const QString& key)
{
    if (std::optional<QVariant> pending = Writer::instance().pendingValue(key))
        return *pending;
    return settings().value(key);
}

void SettingsStore::write(std::initializer_list<std::pair<QString, QVariant>> values)
{
    for (const auto& [key, newValue] : values) {
        if (value(key) != newValue)
            Writer::instance().queue(key, newValue);
    }
}

bool SettingsStore::flush()
{
    if (Writer::instance().flushNow())
        return true;
    qWarning("Orvanto: the settings could not be saved to %s", qPrintable(settings().fileName()));
    return false;
}

} // namespace orvanto
