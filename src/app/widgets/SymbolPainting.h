#pragma once

#include "widgets/Palette.h"

#include <QColor>
#include <QPainter>
#include <QString>

#include <optional>

// Shared by the window and by the build step that draws its icons ahead.
namespace orvanto::SymbolPainting {

// Paints the symbol `name` in `colour` over `area` of a transparent picture; `drawShapes`
// draws its shapes in black.
template <typename DrawShapes>
void paint(QPainter& painter, const QString& name, const QColor& colour, const QRectF& area,
           DrawShapes drawShapes)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("link-circle")) {
        // A filled disc with the link cut out of it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(area.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        drawShapes();
        return;
    }
    drawShapes();
    // The shapes are drawn in black; the colour replaces them, keeping their coverage.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(area, colour);
}

// The colours in which symbols are drawn ahead, by name. Black is the shapes alone, to be
// painted in any colour; a cut-out symbol is drawn ahead whole in the colour the window
// gives it, since its edges would round differently when cut out of a finished disc.
inline std::optional<QColor> colourNamed(const QString& name)
{
    if (name == QLatin1String("black"))
        return QColor(Qt::black);
    if (name == QLatin1String("cyan"))
        return Palette::cyan;
    return std::nullopt;
}

inline QString nameOf(const QColor& colour)
{
    if (colour == QColor(Qt::black))
        return QStringLiteral("black");
    if (colour == Palette::cyan)
        return QStringLiteral("cyan");
    return {};
}

// The name of a symbol drawn ahead, among the window's resources.
inline QString drawnAheadName(const QString& name, const QString& colour, int size, qreal ratio)
{
    return QStringLiteral("%1-%2-%3@%4x").arg(name, colour).arg(size).arg(ratio);
}

} // namespace orvanto::SymbolPainting
