/*
 * Draws and sizes marked text fields, push buttons and tool buttons in a flat look. The make
 * functions store the look's number in a property of the widget and put its colours into the
 * palette; painting later relies on both. The draw and size functions answer just for their own
 * element on a widget marked for it, and otherwise return false or no size, which leaves the work
 * to the calling style. Link and disclosure painting call back into the widget's style for text,
 * label and focus frame, elements not taken here, so the calls do not loop.
 */
#include "widgets/FlatLooks.h"

#include "widgets/Palette.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>

namespace orvanto::FlatLooks {

namespace {

enum class Look
{
    // Must stay 0: a widget without the property yields an invalid variant, which toInt() turns
    // into 0.
    none,
    textField,
    link,
    disclosure
};

constexpr char lookProperty[] = "orvantoFlatLook";
constexpr int fieldRadius = 10;
constexpr int buttonRadius = 3;
// Between a button's icon and its text, as Qt sizes it.
constexpr int iconSpacing = 4;
// Added in sizeFromContents and taken off again when painting, so both sides must use the same
// margins.
constexpr QMargins outlineWidth(1, 1, 1, 1);

// A style may be asked to draw without a widget, so null counts as unmarked. The painters below
// can therefore rely on a widget that is not null.
Look lookOf(const QWidget* widget)
{
    return widget ? Look(widget->property(lookProperty).toInt()) : Look::none;
}

void setLook(QWidget* widget, Look look)
{
    widget->setProperty(lookProperty, int(look));
}

// A colour as a style sheet reads it: 8-bit channels, the alpha cut to a whole step.
QColor sheetColour(const QColor& colour)
{
    // The cast cuts and does not round: an opacity of 0.5 gives 127.5 and so 127.
    return QColor(colour.red(), colour.green(), colour.blue(), int(colour.alphaF() * 255));
}

// Text in `colour`, in `disabled` when disabled, and the placeholder at half their opacity.
void setTextColours(QWidget* widget, const QColor& colour, const QColor& disabled)
{
    QPalette palette = widget->palette();
    // One loop serves fields and buttons: a field draws its text with Text, a button with
    // ButtonText.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor text = sheetColour(group == QPalette::Disabled ? disabled : colour);
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, text);
        QColor placeholder = text;
        // Halved and rounded up: 255 gives 128, 127 gives 64.
        placeholder.setAlpha((text.alpha() + 1) / 2);
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    widget->setPalette(palette);
}

// A 1-wide outline with rounded corners: each edge's straight part, then its corner arcs;
// bottom, right, left and top.
void paintOutline(QPainter& painter, const QRect& bounds, qreal r, const QColor& outline)
{
    // A QRectF's right() is x + width, one more than a QRect's, and bottom() likewise. So bottom -
    // 1 below is the top of the last row: bounds of 100 by 40 at the origin with r = 10 get a
    // bottom edge from (10, 39), 80 long.
    const QRectF rect(bounds);
    const QColor colour = sheetColour(outline);
    // The callers go on drawing with this painter, so the pen, brush and render hint are put back
    // at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto edge = [&](const QRectF& part) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRect(part);
    };
    const auto corner = [&](qreal x, qreal y, int start, int span) {
        painter.setPen(QPen(colour, 1, Qt::SolidLine, Qt::SquareCap));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset centres the 1-wide pen in its row of pixels: with r = 10 the arc's
        // box is 19 across and the stroke's outer edge spans 20. Qt counts arc angles in
        // sixteenths of a degree, anticlockwise from three o'clock, hence the 16.
        painter.drawArc(QRectF(x + 0.5, y + 0.5, 2 * r - 1, 2 * r - 1), start * 16, span * 16);
    };
    const qreal left = rect.x(), top = rect.y(), right = rect.right(), bottom = rect.bottom();
    edge(QRectF(left + r, bottom - 1, rect.width() - 2 * r, 1));
    // Each rounded corner is two arcs of 45 degrees, one drawn with each adjoining edge. This one
    // runs from -90 to -135, which is 225, where the left edge's arc from 180 ends.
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

// The field's ground, a rounded path through the middle of its outline, then the outline.
void paintTextField(QPainter& painter, const QRect& bounds, bool focused)
{
    const qreal r = fieldRadius;
    const QRectF rect(bounds);
    QPainterPath ground;
    // Runs clockwise from the top left, so each arc sweeps -90. Every line ends where the next arc
    // starts; changing the radius or the inset in one place alone would put a kink in the path.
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
    painter.fillPath(ground, sheetColour(Palette::background));
    painter.restore();
    // Comes after the ground, so that it covers the ground's antialiased rim.
    paintOutline(painter, bounds, r, focused ? Palette::cyan : Palette::stroke);
}

// The icon on the left, the text after it, underlined under the pointer; then the style's
// focus frame inside the outline.
void paintLink(const QStyleOptionButton& button, QPainter& painter, const QWidget* widget)
{
    const QStyle* style = widget->style();
    if (button.state & QStyle::State_HasFocus)
        paintOutline(painter, button.rect, buttonRadius, Palette::cyan);
    const QRect contents = button.rect.marginsRemoved(outlineWidth);
    int flags = Qt::TextShowMnemonic | Qt::AlignVCenter | Qt::AlignLeft;
    // The ampersand that marks a shortcut is not shown in either case; the style's hint decides
    // whether the letter after it is underlined.
    if (!style->styleHint(QStyle::SH_UnderlineShortcut, &button, widget))
        flags |= Qt::TextHideMnemonic;
    QRect textRect = contents;
    if (!button.icon.isNull()) {
        QIcon::Mode mode = button.state & QStyle::State_Enabled ? QIcon::Normal : QIcon::Disabled;
        if (mode == QIcon::Normal && button.state & QStyle::State_HasFocus)
            mode = QIcon::Active;
        const QIcon::State state = button.state & QStyle::State_On ? QIcon::On : QIcon::Off;
        const QPixmap pixmap = button.icon.pixmap(button.iconSize, mode, state);
        // A pixmap's size is in device pixels: 32 across at a ratio of 2 takes up 16 in the
        // layout.
        const int width = pixmap.width() / pixmap.devicePixelRatio();
        const int height = pixmap.height() / pixmap.devicePixelRatio();
        QRect iconRect(textRect.x(), textRect.y() + (textRect.height() - height) / 2, width,
                       height);
        // Mirrors the icon to the right end in a right-to-left layout. The text then gives up room
        // on that side alone: left to right, an icon 16 wide at x = 1 moves the text's left edge
        // to 21 and leaves its right edge in place.
        iconRect = QStyle::visualRect(button.direction, textRect, iconRect);
        if (button.direction == Qt::RightToLeft)
            textRect.setRight(iconRect.left() - iconSpacing);
        else
            textRect.setLeft(iconRect.left() + iconRect.width() + iconSpacing);
        painter.drawPixmap(iconRect, pixmap);
    }
    const QFont font = painter.font();
    if (button.state & QStyle::State_MouseOver) {
        QFont underlined = font;
        underlined.setUnderline(true);
        painter.setFont(underlined);
    }
    style->drawItemText(&painter, textRect, flags, button.palette,
                        button.state & QStyle::State_Enabled, button.text, QPalette::ButtonText);
    painter.setFont(font);
    if (button.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect frame;
        // Copies the part both options share, such as state, palette and direction. The rect has
        // to be set afterwards, since this brings the button's full one.
        frame.QStyleOption::operator=(button);
        frame.rect = contents;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, widget);
    }
}

void paintDisclosure(const QStyleOptionToolButton& button, QPainter& painter, const QWidget* widget)
{
    if (button.state & QStyle::State_HasFocus)
        paintOutline(painter, button.rect, buttonRadius, Palette::cyan);
    QStyleOptionToolButton label = button;
    label.rect = button.rect.marginsRemoved(outlineWidth);
    // The style draws arrow and text together, within the outline's inner edge so that the focus
    // frame stays clear of them.
    widget->style()->drawControl(QStyle::CE_ToolButtonLabel, &label, &painter, widget);
}

} // namespace

void makeTextField(QLineEdit* field, int padding)
{
    setLook(field, Look::textField);
    field->setFrame(false);
    // The extra 1 is the outline's width, since the field has no frame of its own to hold it. A
    // padding of 8 makes margins of 9, and a font 17 high then gives a minimum height of 35.
    const int inside = padding + 1;
    field->setTextMargins(inside, inside, inside, inside);
    setTextColours(field, Qt::white, Palette::muted);
    // Read again after setTextColours, so that the colours it has just set are kept.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Highlight, sheetColour(Palette::cyan));
    field->setPalette(palette);
    // Taken from the font as it is now: set the field's font before calling this, as a later
    // change does not update the minimum.
    field->setMinimumHeight(field->fontMetrics().height() + 2 * inside);
}

void makeLink(QPushButton* button, const QColor& colour)
{
    setLook(button, Look::link);
    setTextColours(button, colour, Palette::muted);
    // Has Qt repaint the button when the pointer enters or leaves, which the underline in
    // paintLink depends on.
    button->setAttribute(Qt::WA_Hover);
}

void makeDisclosure(QToolButton* button, const QColor& colour)
{
    setLook(button, Look::disclosure);
    setTextColours(button, colour, Palette::muted);
}

bool drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget)
{
    if (element != QStyle::PE_PanelLineEdit || lookOf(widget) != Look::textField)
        return false;
    // Draws the panel alone; the line edit itself puts text, selection and cursor on top.
    paintTextField(*painter, option->rect, option->state & QStyle::State_HasFocus);
    return true;
}

bool drawControl(QStyle::ControlElement element, const QStyleOption* option, QPainter* painter,
                 const QWidget* widget)
{
    // The cast gives null for an option of another type, so it is checked before use.
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != QStyle::CE_PushButton || !button || lookOf(widget) != Look::link)
        return false;
    // CE_PushButton stands for the whole button, so once it is taken here the base style draws no
    // bevel behind the link.
    paintLink(*button, *painter, widget);
    return true;
}

bool drawComplexControl(QStyle::ComplexControl control, const QStyleOptionComplex* option,
                        QPainter* painter, const QWidget* widget)
{
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (control != QStyle::CC_ToolButton || !button || lookOf(widget) != Look::disclosure)
        return false;
    paintDisclosure(*button, *painter, widget);
    return true;
}

// Gives a size just when the type belongs to the widget's look; no value means the style works it
// out as usual.
std::optional<QSize> sizeFromContents(QStyle::ContentsType type, const QSize& contents,
                                      const QWidget* widget)
{
    switch (lookOf(widget)) {
    case Look::textField:
        // The outline and the padding are the field's text margins, already counted.
        return type == QStyle::CT_LineEdit ? std::optional(contents) : std::nullopt;
    case Look::link:
        // Contents of 80 by 20 become 82 by 22, and paintLink takes the same margins off again.
        return type == QStyle::CT_PushButton ? std::optional(contents.grownBy(outlineWidth))
                                             : std::nullopt;
    // Contents of 80 by 20 become 83 by 23, then 85 by 25 with the outline.
    case Look::disclosure:
        // Qt gives a tool button's label three more pixels each way.
        return type == QStyle::CT_ToolButton
                   ? std::optional((contents + QSize(3, 3)).grownBy(outlineWidth))
                   : std::nullopt;
    case Look::none:
        break;
    }
    return std::nullopt;
}

} // namespace orvanto::FlatLooks
