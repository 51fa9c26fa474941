/*
 * Cuts one text into the lines that fit a width, then paints them. A single line is elided in the
 * given mode; with more, the text is wrapped and only the last line is elided. linesFor() works
 * this out afresh on each call for the painting, the height and shownLines() alike, so they agree
 * at the same width.
 */
#include "widgets/ElidedLabel.h"

#include <QAccessible>
#include <QPainter>
#include <QTextLayout>

namespace orvanto {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, int maxLines, QWidget* parent)
    : QWidget(parent), m_mode(mode), m_maxLines(maxLines)
{
    // With the width hint ignored, a long text cannot widen the layout; it is elided instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (maxLines > 1)
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

QStringList ElidedLabel::linesFor(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    if (m_text.isEmpty() || width <= 0)
        return {};
    if (m_maxLines == 1)
        return {metrics.elidedText(m_text, m_mode, width)};
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == m_maxLines - 1) {
            // The last line shown takes all the rest, cut at the end.
            lines.append(metrics.elidedText(m_text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(m_text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.horizontalAdvance(m_text), metrics.height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, fontMetrics().height());
}

int ElidedLabel::heightForWidth(int width) const
{
    // At least one line, so an empty text keeps its row and the layout does not jump when text
    // arrives.
    const qsizetype lines = std::max<qsizetype>(1, linesFor(width).size());
    return int(lines) * fontMetrics().lineSpacing();
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int lineSpacing = fontMetrics().lineSpacing();
    int top = 0;
    for (const QString& line : linesFor(width())) {
        painter.drawText(QRect(0, top, width(), lineSpacing), Qt::AlignLeft | Qt::AlignVCenter,
                         line.trimmed());
        top += lineSpacing;
    }
}

} // namespace orvanto
