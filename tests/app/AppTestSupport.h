#pragma once

#include "ModelTestSupport.h"

#include <QString>
#include <QWidget>

namespace orvanto::test {

// Saves a picture of `widget` as NAME.png in the build folder's snapshots/ for a person to
// look at, and returns its path.
QString saveSnapshot(QWidget& widget, const QString& name);

// The descendant of `root` with this object name; fails the test when there is none.
template <typename T> T* child(QObject& root, const char* name)
{
    T* found = root.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

} // namespace orvanto::test
