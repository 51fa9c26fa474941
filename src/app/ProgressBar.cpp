#include "ProgressBar.h"

#include "Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace orvanto {

namespace {

// One pass of the busy segment, from off the left edge to off the right edge.
constexpr int framesPerPass = 15;

void fillRounded(QPainter& painter, const QRectF& area, const QColor& colour)
{
    const qreal radius = std::min(area.height(), area.width()) / 2;
    QPainterPath path;
    path.addRoundedRect(area, radius, radius);
    painter.fillPath(path, colour);
}

} // namespace

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    // Opaque on the window's colour, as the bar lies on the page: each new value repaints the
    // bar alone, not the status block and the page behind it.
    setAutoFillBackground(true);
    m_frames.setInterval(1000 / framesPerSecond);
    connect(&m_frames, &QTimer::timeout, this, &ProgressBar::nextFrame);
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
            m_frames.start();
        const qreal segment = track.width() / 4;
        const qreal travel = track.width() + segment;
        const qreal left = -segment + travel * m_frame / framesPerPass;
        fillRounded(painter, QRectF(left, 0, segment, track.height()), Palette::cyan);
        return;
    }
    const qreal span = qreal(maximum() - minimum());
    if (span > 0 && value() > minimum())
        fillRounded(painter,
                    QRectF(0, 0, track.width() * (value() - minimum()) / span, track.height()),
                    Palette::cyan);
}

void ProgressBar::hideEvent(QHideEvent* event)
{
    m_frames.stop();
    QProgressBar::hideEvent(event);
}

void ProgressBar::nextFrame()
{
    if (!isBusy())
        return m_frames.stop();
    m_frame = (m_frame + 1) % (framesPerPass + 1);
    update();
}

} // namespace orvanto
