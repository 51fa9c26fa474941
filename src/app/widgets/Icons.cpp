#include "widgets/Icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace orvanto::Icons {

QPixmap symbol(const QString& name, const QColor& colour, int size, qreal pixelRatio)
{
    QPixmap pixmap(QSize(size, size) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    const QRectF area(0, 0, size, size);
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("link-circle")) {
        // A filled disc with the link cut out of it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(area.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        renderer.render(&painter, area);
        return pixmap;
    }
    renderer.render(&painter, area);
    // The shapes are drawn in black; the colour replaces them, keeping their coverage.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(area, colour);
    return pixmap;
}

QIcon symbolIcon(const QString& name, const QColor& colour, int size)
{
    return QIcon(symbol(name, colour, size, qApp->devicePixelRatio()));
}

QIcon applicationIcon()
{
    // Drawn here rather than through the SVG icon engine, which is a plugin to find and load
    // at start-up.
    QSvgRenderer renderer(QStringLiteral(":/icons/orvanto.svg"));
    QIcon icon;
    for (const int size : {32, 64, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace orvanto::Icons
