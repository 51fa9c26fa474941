/*
 * Runs a callback once, from the event loop, after a window's first paint event. The watcher is a
 * child of the window, so if the window goes first the callback never runs.
 */
#include "FirstFrame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace orvanto {

namespace {

class FirstFrameWatch : public QObject
{
public:
    FirstFrameWatch(QWidget& window, std::function<void()> then)
        : QObject(&window), m_then(std::move(then))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            // Later paints must not schedule the callback again.
            watched->removeEventFilter(this);
            // After the paint, once the frame has gone out.
            QTimer::singleShot(0, this, [this] {
                m_then();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

void afterFirstFrame(QWidget& window, std::function<void()> then)
{
    new FirstFrameWatch(window, std::move(then));
}

} // namespace orvanto
