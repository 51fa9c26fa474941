#include "widgets/Appearance.h"

#include "widgets/Icons.h"
#include "widgets/Palette.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include <algorithm>
#include <functional>

namespace orvanto::Appearance {

namespace {

// Paints `draw` over `area` in bands of at most `deviceRows` device rows, each into an image of
// its own, then put in place. Qt's raster engine shares out any fill of more than about a
// hundred spans (rows, for a plain rectangle) among the threads of its pool and waits for them:
// a window-high scroll bar woke three threads some fifty times for each paint. A band's fills
// stay on the painting thread. Where `draw` covers its ground before it draws over it, as a
// scroll bar does, the pixels are the same as when drawn at once.
void paintInBands(QPainter& painter, const QRect& area, int deviceRows,
                  const std::function<void(QPainter&)>& draw)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const int rows = std::max(1, int(deviceRows / ratio));
    if (area.height() <= rows || painter.transform().type() > QTransform::TxTranslate) {
        draw(painter);
        return;
    }
    for (int top = area.top(); top <= area.bottom(); top += rows) {
        const QSize size(area.width(), std::min(rows, area.bottom() + 1 - top));
        QImage band(size * ratio, QImage::Format_ARGB32_Premultiplied);
        band.setDevicePixelRatio(ratio);
        band.fill(Qt::transparent);
        QPainter bandPainter(&band);
        bandPainter.setRenderHints(painter.renderHints());
        bandPainter.translate(-area.left(), -top);
        draw(bandPainter);
        bandPainter.end();
        painter.drawImage(QPoint(area.left(), top), band);
    }
}

// The window's text fields are marked with this property; their outline and padding are their
// text margins.
constexpr char textFieldProperty[] = "orvantoTextField";
constexpr int textFieldRadius = 10;

bool isTextField(const QWidget* widget)
{
    return widget && widget->property(textFieldProperty).toBool();
}

// A colour as a style sheet reads it: 8-bit channels, the alpha cut to a whole step.
QColor styleSheetColour(const QColor& colour)
{
    return QColor(colour.red(), colour.green(), colour.blue(), int(colour.alphaF() * 255));
}

// A text field's ground and its 1-wide outline, as the style sheet these fields once had
// painted them: the ground is a rounded path through the middle of the outline; the outline is
// each edge's straight part, then its two corner arcs, bottom, right, left and top.
void paintTextField(QPainter& painter, const QRect& bounds, const QColor& outline)
{
    const qreal r = textFieldRadius;
    const QRectF rect(bounds);
    QPainterPath ground;
    ground.moveTo(rect.x() + r, rect.y() + 0.5);
    ground.lineTo(rect.right() - r, rect.y() + 0.5);
    ground.arcTo(rect.right() - 2 * r + 0.5, rect.y() + 0.5, 2 * r - 1, 2 * r - 1, 90, -90);
    ground.lineTo(rect.right() - 0.5, rect.bottom() - r);
    ground.arcTo(rect.right() - 2 * r + 0.5, rect.bottom() - 2 * r + 0.5, 2 * r - 1, 2 * r - 1, 0,
                 -90);
    ground.lineTo(rect.x() + r, rect.bottom() - 0.5);
    ground.arcTo(rect.x() + 0.5, rect.bottom() - 2 * r + 0.5, 2 * r - 1, 2 * r - 1, 270, -90);
    ground.lineTo(rect.x() + 0.5, rect.y() + r);
    ground.arcTo(rect.x() + 0.5, rect.y() + 0.5, 2 * r - 1, 2 * r - 1, 180, -90);
    ground.closeSubpath();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ground, styleSheetColour(Palette::background));
    const QColor colour = styleSheetColour(outline);
    const auto edge = [&](const QRectF& part) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRect(part);
    };
    const auto corner = [&](qreal x, qreal y, int start, int span) {
        QPen pen(colour, 1, Qt::SolidLine, Qt::SquareCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(x + 0.5, y + 0.5, 2 * r - 1, 2 * r - 1), start * 16, span * 16);
    };
    const qreal left = rect.x(), top = rect.y(), right = rect.right(), bottom = rect.bottom();
    edge(QRectF(left + r, bottom - 1, rect.width() - 2 * r, 1));
    corner(left, bottom - 2 * r, -90, -45);
    corner(right - 2 * r, bottom - 2 * r, -90, 45);
    edge(QRectF(right - 1, top + r, 1, rect.height() - 2 * r));
    corner(right - 2 * r, top, 45, -45);
    corner(right - 2 * r, bottom - 2 * r, 315, 45);
    edge(QRectF(left, top + r, 1, rect.height() - 2 * r));
    corner(left, top, 135, 45);
    corner(left, bottom - 2 * r, 180, 45);
    edge(QRectF(left + r, top, rect.width() - 2 * r, 1));
    corner(left, top, 135, -45);
    corner(right - 2 * r, top, 45, 45);
    painter.restore();
}

// Fusion, with five changes. The menu bar's overflow symbol is drawn from the window's own
// SVG: Fusion's is a PNG file, and reading it loads every image format plugin before the first
// frame. A dialog's default button wears the focus colour only while it has the focus, so that
// one control at a time looks focused. Dialog buttons carry no stock icon: the desktop's are
// dark, and show as a smudge on the dark buttons. Scroll bars are painted in bands. The window's
// text fields are painted as above.
class Style : public QProxyStyle
{
public:
    Style() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelLineEdit && isTextField(widget)) {
            return paintTextField(*painter, option->rect,
                                  option->state & State_HasFocus ? Palette::cyan : Palette::stroke);
        }
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element == PE_FrameDefaultButton && button && !(button->state & State_HasFocus))
            return;
        if (element == PE_PanelButtonCommand && button &&
            (button->features & QStyleOptionButton::DefaultButton) &&
            !(button->state & State_HasFocus)) {
            QStyleOptionButton plain = *button;
            plain.features &= ~QStyleOptionButton::DefaultButton;
            return QProxyStyle::drawPrimitive(element, &plain, painter, widget);
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        if (control != CC_ScrollBar)
            return QProxyStyle::drawComplexControl(control, option, painter, widget);
        // Its rectangles fill one span a row.
        paintInBands(*painter, option->rect, 64, [&](QPainter& band) {
            QProxyStyle::drawComplexControl(control, option, &band, widget);
        });
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type == CT_LineEdit && isTextField(widget))
            return size;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton)
            return Icons::symbolIcon(QStringLiteral("chevrons-right"), Qt::white, 16);
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

void apply(QApplication& application)
{
    application.setStyle(new Style);
    QPalette palette;
    const QColor text(Qt::white);
    QColor disabledText = Palette::muted;
    disabledText.setAlphaF(0.6f);
    palette.setColor(QPalette::Window, Palette::background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Palette::background);
    palette.setColor(QPalette::AlternateBase, Palette::card);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, Palette::muted);
    palette.setColor(QPalette::Button, Palette::card);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, text);
    palette.setColor(QPalette::ToolTipBase, Palette::card);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, Palette::cyan);
    palette.setColor(QPalette::HighlightedText, Palette::background);
    palette.setColor(QPalette::Link, Palette::cyan);
    palette.setColor(QPalette::Light, Palette::card.lighter(150));
    palette.setColor(QPalette::Midlight, Palette::card.lighter(125));
    palette.setColor(QPalette::Mid, Palette::card.darker(120));
    palette.setColor(QPalette::Dark, Palette::background.darker(150));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    application.setPalette(palette);
}

void outlineCheckBox(QCheckBox* box)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, Palette::muted);
    box->setPalette(palette);
}

void styleTextField(QLineEdit* field, int padding)
{
    field->setProperty(textFieldProperty, true);
    field->setFrame(false);
    const int inside = padding + 1;
    field->setTextMargins(inside, inside, inside, inside);
    QPalette palette = field->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor text =
            styleSheetColour(group == QPalette::Disabled ? Palette::muted : QColor(Qt::white));
        palette.setColor(group, QPalette::Text, text);
        QColor placeholder = text;
        placeholder.setAlpha((text.alpha() + 1) / 2);
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
        palette.setColor(group, QPalette::Highlight, styleSheetColour(Palette::cyan));
    }
    field->setPalette(palette);
    field->setMinimumHeight(field->fontMetrics().height() + 2 * inside);
}

} // namespace orvanto::Appearance
