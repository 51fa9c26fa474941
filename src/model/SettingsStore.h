#pragma once

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace orvanto {

// The per-user settings file. Writes happen on the main thread, so they never wait long for the
// file's lock: a lock that a killed writer left empty is cleared, and a live writer's lock
// makes the write give up.
class SettingsStore
{
public:
    static QVariant value(const QString& key);
    // False when nothing was written.
    static bool write(std::initializer_list<std::pair<QString, QVariant>> values);
};

} // namespace orvanto
