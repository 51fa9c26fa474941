#include "FirstFrame.h"

#include "platform/StartupWarmUp.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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

// Stops the faulting in of the backing store's pages at the window's first exposure, or when
// the window goes before it.
class ExposureWatch : public QObject
{
public:
    ExposureWatch(QWidget& window, QWindow& handle, StartupWarmUp& warmUp)
        : QObject(&window), m_warmUp(warmUp)
    {
        handle.installEventFilter(this);
    }
    ~ExposureWatch() override { m_warmUp.stopFaultingIn(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            m_warmUp.stopFaultingIn();
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    StartupWarmUp& m_warmUp;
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

void faultInBackingStore(QWidget& window, StartupWarmUp& warmUp)
{
    window.winId(); // a window's backing store comes with its native window
    QBackingStore* store = window.backingStore();
    QWindow* handle = window.windowHandle();
    if (!store || !handle)
        return;
    store->resize(window.size());
    // The store's image is only handed out for a paint; this one paints nothing.
    store->beginPaint(QRegion());
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    store->endPaint();
    if (!image)
        return;
    new ExposureWatch(window, *handle, warmUp);
    warmUp.faultIn(image->constBits(), std::size_t(image->sizeInBytes()));
}

} // namespace orvanto
