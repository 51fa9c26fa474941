/*
 * Paints a button in one of two looks, a filled cyan plate or a faint outlined one, with an
 * optional symbol before its text. The look fixes the font, colours and padding. Size hint and
 * painting share one cached measure, so the label is drawn in the same room that the layout was
 * asked for; a new text, symbol or font makes that measure stale.
 */
#include "widgets/StyledButton.h"

#include "widgets/Icons.h"
#include "widgets/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvanto {

namespace {

constexpr int symbolGap = 7;

QFont lookFont(StyledButton::Look look, QFont font)
{
    font.setPixelSize(look == StyledButton::Look::main ? 14 : 12);
    font.setWeight(look == StyledButton::Look::main ? QFont::Bold : QFont::DemiBold);
    return font;
}

} // namespace

StyledButton::StyledButton(Look look, const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_look(look)
{
    setText(text);
    setFont(lookFont(look, font()));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void StyledButton::setSymbol(const QString& name)
{
    m_symbol = name;
    // sizeHint() checks its cache against the text alone, so a symbol that adds or removes width
    // must drop it here.
    m_measure.reset();
    updateGeometry();
    update();
}

void StyledButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        m_measure.reset();
        updateGeometry();
    }
    QAbstractButton::changeEvent(event);
}

QColor StyledButton::textColour() const
{
    return m_look == Look::main ? Palette::background : QColor(Qt::white);
}

QMargins StyledButton::padding() const
{
    return m_look == Look::main ? QMargins(17, 14, 17, 14) : QMargins(14, 11, 14, 11);
}

int StyledButton::symbolSize() const
{
    return fontMetrics().height();
}

QSize StyledButton::sizeHint() const
{
    if (m_measure && m_measure->text == text())
        return m_measure->size;
    const QFontMetrics metrics = fontMetrics();
    int width = metrics.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        width += symbolSize() + symbolGap;
    // For a main button, a text 80 wide and 17 high with a symbol takes 80 + 17 + 7 = 104, and
    // with the padding 138 by 45.
    m_measure = Measure{text(), QSize(width, metrics.height()).grownBy(padding())};
    return m_measure->size;
}

void StyledButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    QRectF plate = rect();
    QPainterPath shape;
    if (m_look == Look::main) {
        // isEnabled() is false when the button or any container around it is disabled.
        painter.setOpacity(isEnabled() ? 1.0 : 0.42);
        QColor fill = Palette::cyan;
        fill.setAlphaF(pressed ? 0.8f : 1.0f);
        shape.addRoundedRect(plate, 10, 10);
        painter.fillPath(shape, fill);
    } else {
        // The outline is centred on the plate's edge, half of it outside the fill.
        plate.adjust(0.5, 0.5, -0.5, -0.5);
        shape.addRoundedRect(plate, 9, 9);
        painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, pressed ? 0.13f : 0.06f));
        painter.setPen(QPen(Palette::stroke, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawPath(shape);
    }
    if (hasFocus()) {
        // On the cyan plate a cyan ring would not show: a dark one inside its edge does.
        painter.setOpacity(1.0);
        painter.setBrush(Qt::NoBrush);
        if (m_look == Look::main) {
            QPainterPath ring;
            // Centred 3 inside the edge, the 2-wide ring covers the band from 2 to 4; its radius
            // of 7 is the plate's 10 less those 3.
            ring.addRoundedRect(plate.adjusted(3, 3, -3, -3), 7, 7);
            painter.setPen(QPen(Palette::background, 2));
            painter.drawPath(ring);
        } else {
            painter.setPen(QPen(Palette::cyan, 2));
            painter.drawPath(shape);
        }
    }

    // Taking the padding off again gives the bare size of symbol and text, which stay together in
    // the middle when the layout makes the button larger than its hint.
    const QSize content = sizeHint().shrunkBy(padding());
    QRect area(QPoint(0, 0), content);
    area.moveCenter(rect().center());
    // Without the focus, a disabled main button still has the 0.42 opacity here, so its label
    // fades with the plate.
    painter.setPen(textColour());
    if (!m_symbol.isEmpty()) {
        const int size = symbolSize();
        painter.drawPixmap(area.left(), area.top() + (area.height() - size) / 2,
                           Icons::symbol(m_symbol, textColour(), size, devicePixelRatioF()));
        area.setLeft(area.left() + size + symbolGap);
    }
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace orvanto
