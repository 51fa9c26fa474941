#include "widgets/ProgressBar.h"

#include "widgets/Palette.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orvanto {

namespace {

// One pass of the busy segment, from off the left edge to off the right edge: 2.5 s.
constexpr int framesPerPass = 10;
constexpr int frameMs = 1000 / ProgressBar::framesPerSecond;

void fillRounded(QPainter& painter, const QRectF& area, const QColor& colour)
{
    const qreal radius = std::min(area.height(), area.width()) / 2;
    QPainterPath path;
    path.addRoundedRect(area, radius, radius);
    painter.fillPath(path, colour);
}

int percent(std::optional<int> value)
{
    return value ? *value * 100 / ProgressBar::steps : -1;
}

} // namespace

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Opaque on the window's colour, as the bar lies on the page: each new value repaints the
    // bar alone, not the status block and the page behind it.
    setAutoFillBackground(true);
    connect(&m_frames, &QTimer::timeout, this, &ProgressBar::nextFrame);
}

void ProgressBar::setShare(std::optional<double> share)
{
    const std::optional<int> value =
        share ? std::optional(std::clamp(int(*share * steps), 0, steps)) : std::nullopt;
    if (value == m_value)
        return;
    const bool wasBusy = isBusy();
    const bool newPercent = percent(value) != percent(m_value);
    m_value = value;
    update();
    if (wasBusy != isBusy()) {
        // A new busy phase starts still.
        m_busy.restart();
        m_frame = 0;
        QAccessible::State busy;
        busy.busy = true;
        QAccessibleStateChangeEvent event(this, busy);
        QAccessible::updateAccessibility(&event);
    }
    if (newPercent && isVisible()) {
        QAccessibleValueChangeEvent event(this, this->value());
        QAccessible::updateAccessibility(&event);
    }
}

QSize ProgressBar::sizeHint() const
{
    return {100, 6};
}

QSize ProgressBar::minimumSizeHint() const
{
    return {0, 6};
}

void ProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    const QRectF track = rect();
    fillRounded(painter, track, QColor::fromRgbF(1, 1, 1, 0.1f));
    if (isBusy()) {
        // Painting is what shows the bar busy; the frames run only while it is painted.
        if (!m_frames.isActive())
            m_frames.start(int(std::max<qint64>(stillMs - m_busy.elapsed(), frameMs)));
        const qreal segment = track.width() / 4;
        const qreal travel = track.width() + segment;
        const qreal left = -segment + travel * m_frame / framesPerPass;
        fillRounded(painter, QRectF(left, 0, segment, track.height()), Palette::cyan);
        return;
    }
    if (value() > 0)
        fillRounded(painter, QRectF(0, 0, track.width() * value() / steps, track.height()),
                    Palette::cyan);
}

void ProgressBar::showEvent(QShowEvent* event)
{
    m_busy.restart();
    m_frame = 0;
    window()->installEventFilter(this);
    QWidget::showEvent(event);
}

bool ProgressBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && isBusy() && !window()->isMinimized())
        update();
    return QWidget::eventFilter(watched, event);
}

void ProgressBar::hideEvent(QHideEvent* event)
{
    m_frames.stop();
    QWidget::hideEvent(event);
}

// A minimised window is not painted: its restore repaints the bar, which starts the frames.
void ProgressBar::nextFrame()
{
    if (!isBusy() || window()->isMinimized())
        return m_frames.stop();
    if (m_frames.interval() != frameMs)
        m_frames.start(frameMs);
    m_frame = (m_frame + 1) % (framesPerPass + 1);
    update();
}

} // namespace orvanto
