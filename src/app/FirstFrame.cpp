#include "FirstFrame.h"

#include <QEvent>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

namespace orvanto {

namespace {

class FirstFrameWatch : public QObject
{
public:
    FirstFrameWatch(QWidget& window, QObject* context, std::function<void()> then)
        : QObject(&window), m_context(context), m_then(std::move(then))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After the paint, once the frame has gone out.
            QTimer::singleShot(0, this, [this] {
                if (m_context)
                    m_then();
                deleteLater();
            });
        }
        return false;
    }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_then;
};

} // namespace

void afterFirstFrame(QWidget& window, std::function<void()> then)
{
    afterFirstFrame(window, &window, std::move(then));
}

void afterFirstFrame(QWidget& window, QObject* context, std::function<void()> then)
{
    new FirstFrameWatch(window, context, std::move(then));
}

void paintFirstFrameOnOneThread(QWidget& window)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    afterFirstFrame(window, [pool, threads] { pool->setMaxThreadCount(threads); });
}

} // namespace orvanto
