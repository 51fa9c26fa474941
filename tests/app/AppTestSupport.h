#pragma once

#include "EngineUpdater.h"
#include "ModelTestSupport.h"
#include "UserEngines.h"

#include <QColor>
#include <QEvent>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace orvanto::test {

// Saves a picture of `widget` as NAME.png in the build folder's snapshots/ for a person to
// look at, and returns its path.
QString saveSnapshot(QWidget& widget, const QString& name);

// How many pixels of `widget`, as drawn, are within `tolerance` of `colour` in each channel.
int pixelsNear(QWidget& widget, const QColor& colour, int tolerance = 24);

// Whether `button` is drawn exactly as it would be if it were not its dialog's default button.
bool drawnAsPlainButton(QPushButton& button);

// Whether `button` is drawn exactly as it would be without an icon.
bool drawnWithoutIcon(QPushButton& button);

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

// Counts the events of one type that the objects it watches receive.
class EventCounter : public QObject
{
public:
    explicit EventCounter(QEvent::Type type, QObject* watched = nullptr) : m_type(type)
    {
        if (watched)
            watch(watched);
    }
    void watch(QObject* watched) { watched->installEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == m_type;
        return false;
    }

private:
    QEvent::Type m_type;
};

// Counts the paint events of the widgets it watches.
class PaintCounter : public EventCounter
{
public:
    explicit PaintCounter(QWidget* widget = nullptr) : EventCounter(QEvent::Paint, widget) {}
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
