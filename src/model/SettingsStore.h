#pragma once

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace orvanto {

// The per-user settings file. A write only queues what changed; a worker thread writes it soon
// after, so the window never waits for the file's lock or its sync. While another live process
// holds the lock, the newest values wait and are tried again, and at quit at the latest.
class SettingsStore
{
public:
    // The newest value, written or still queued.
    static QVariant value(const QString& key);
    static void write(std::initializer_list<std::pair<QString, QVariant>> values);
    // Writes what is queued now, waiting for a running write and for the lock; false when
    // something is still unwritten. Also run when the application object goes away.
    static bool flush();
};

} // namespace orvanto
