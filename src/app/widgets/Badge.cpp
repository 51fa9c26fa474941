/*
 * Draws a label's text over a filled disc by painting the disc first.
 */
#include "widgets/Badge.h"

#include <QPainter>
#include <QPainterPath>

namespace orvanto {

Badge::Badge(const QString& text, int diameter, const QColor& disc, QWidget* parent)
    : QLabel(text, parent), m_disc(disc)
{
    setFixedSize(diameter, diameter);
    setAlignment(Qt::AlignCenter);
}

void Badge::paintEvent(QPaintEvent* event)
{
    {
        // This painter must end before QLabel opens its own on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath disc;
        disc.addEllipse(QRectF(rect()));
        painter.fillPath(disc, m_disc);
    }
    QLabel::paintEvent(event);
}

} // namespace orvanto
