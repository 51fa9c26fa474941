#pragma once

#include "EngineUpdater.h"
#include "ModelTestSupport.h"
#include "UserEngines.h"

#include <QEvent>
#include <QString>
#include <QWidget>

namespace orvanto::test {

// Saves a picture of `widget` as NAME.png in the build folder's snapshots/ for a person to
// look at, and returns its path.
QString saveSnapshot(QWidget& widget, const QString& name);

// A user's engines folder of the test's own and the updater over it, as the window's menu has.
struct TestUpdater
{
    explicit TestUpdater(DownloadModel& model) : updater(model, engines)
    {
        model.setUserEngines(&engines);
    }

    QTemporaryDir folder;
    UserEngines engines{folder.path()};
    EngineUpdater updater;
};

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget = nullptr)
    {
        if (widget)
            watch(widget);
    }
    void watch(QWidget* widget) { widget->installEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// The descendant of `root` with this object name; fails the test when there is none.
template <typename T> T* child(QObject& root, const char* name)
{
    T* found = root.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

} // namespace orvanto::test
