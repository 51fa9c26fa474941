#include "widgets/Icons.h"

#include "widgets/SymbolPainting.h"

#include <QGuiApplication>
#include <QResource>

#include <cstring>

namespace orvanto::Icons {

namespace {

// The picture drawn at build time for this colour ("black" for the shapes alone), size and
// pixel ratio, or a null image.
QImage drawnAhead(const QString& name, const QString& colour, int size, qreal pixelRatio)
{
    if (colour.isEmpty())
        return {};
    const QResource resource(QStringLiteral(":/icons/rendered/") +
                             SymbolPainting::drawnAheadName(name, colour, size, pixelRatio));
    const QSize pixels = QSize(size, size) * pixelRatio;
    const qint64 bytes = qint64(pixels.width()) * pixels.height() * 4;
    QImage image;
    if (resource.compressionAlgorithm() == QResource::NoCompression && resource.size() == bytes) {
        // Read in place, from the program's own pages.
        image = QImage(resource.data(), pixels.width(), pixels.height(),
                       QImage::Format_ARGB32_Premultiplied);
    } else if (const QByteArray bits = resource.uncompressedData(); bits.size() == bytes) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        std::memcpy(image.bits(), bits.constData(), std::size_t(bytes));
    } else {
        return {};
    }
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

// The shapes in black, drawn ahead or else by Qt SVG's icon engine, which is loaded only then.
QImage shapes(const QString& name, int size, qreal pixelRatio)
{
    const QImage image = drawnAhead(name, QStringLiteral("black"), size, pixelRatio);
    if (!image.isNull())
        return image;
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name))
        .pixmap(QSize(size, size), pixelRatio)
        .toImage();
}

} // namespace

QPixmap symbol(const QString& name, const QColor& colour, int size, qreal pixelRatio)
{
    const QImage whole = drawnAhead(name, SymbolPainting::nameOf(colour), size, pixelRatio);
    if (!whole.isNull())
        return QPixmap::fromImage(whole);
    QPixmap pixmap(QSize(size, size) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QImage drawn = shapes(name, size, pixelRatio);
    SymbolPainting::paint(painter, name, colour, QRectF(0, 0, size, size),
                          [&] { painter.drawImage(QPointF(0, 0), drawn); });
    return pixmap;
}

QIcon symbolIcon(const QString& name, const QColor& colour, int size)
{
    return QIcon(symbol(name, colour, size, qApp->devicePixelRatio()));
}

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {32, 64, 256})
        icon.addPixmap(QPixmap::fromImage(
            drawnAhead(QStringLiteral("orvanto"), QStringLiteral("own"), size, 1)));
    return icon;
}

} // namespace orvanto::Icons
