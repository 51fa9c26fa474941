#include "SettingsStore.h"

#include <QLockFile>
#include <QSettings>

namespace orvanto {

namespace {

constexpr int lockWait = 200; // ms

QSettings settings()
{
    return QSettings(QStringLiteral("Kestrine"), QStringLiteral("Orvanto"));
}

// QSettings waits for its lock until Qt calls it stale, 30 s for a lock that names no owner.
bool lockIsFree(const QString& lockPath)
{
    QLockFile probe(lockPath);
    if (probe.tryLock(lockWait))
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

} // namespace

QVariant SettingsStore::value(const QString& key)
{
    return settings().value(key);
}

bool SettingsStore::write(std::initializer_list<std::pair<QString, QVariant>> values)
{
    QSettings store = settings();
    if (!lockIsFree(store.fileName() + QStringLiteral(".lock")))
        return false;
    for (const auto& [key, value] : values)
        store.setValue(key, value);
    store.sync();
    return store.status() == QSettings::NoError;
}

} // namespace orvanto
