#include "widgets/Appearance.h"

#include "widgets/FlatLooks.h"
#include "widgets/Icons.h"
#include "widgets/Palette.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include <algorithm>
#include <functional>
#include <optional>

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

// Fusion, with five changes. The menu bar's overflow symbol is drawn from the window's own
// SVG: Fusion's is a PNG file, and reading it loads every image format plugin before the first
// frame. A dialog's default button wears the focus colour only while it has the focus, so that
// one control at a time looks focused. Dialog buttons carry no stock icon: the desktop's are
// dark, and show as a smudge on the dark buttons. Scroll bars are painted in bands. The
// window's text fields, link buttons and disclosures have their flat looks.
class Style : public QProxyStyle
{
public:
    Style() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (FlatLooks::drawPrimitive(element, option, painter, widget))
            return;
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
        if (FlatLooks::drawComplexControl(control, option, painter, widget))
            return;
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
        if (const std::optional<QSize> flat = FlatLooks::sizeFromContents(type, size, widget))
            return *flat;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (!FlatLooks::drawControl(element, option, painter, widget))
            QProxyStyle::drawControl(element, option, painter, widget);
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

} // namespace orvanto::Appearance
