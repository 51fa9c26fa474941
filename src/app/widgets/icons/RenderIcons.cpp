// Draws the window's SVG icons at build time, at the sizes and pixel ratios the window asks
// for, so that Qt SVG is not loaded to show it. Each image is written as its raw
// premultiplied pixels, which keeps them exactly as Qt SVG draws them. COLOUR is a symbol's
// colour (see SymbolPainting.h), or "own" for an icon in its own colours.
//
//   render-icons SVG_DIR OUT_DIR NAME:SIZE:RATIO:COLOUR...

#include "widgets/SymbolPainting.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

bool render(const QString& svgDir, const QString& outDir, const QString& entry)
{
    const QStringList parts = entry.split(QLatin1Char(':'));
    if (parts.size() != 4)
        return false;
    const QString& name = parts[0];
    const int size = parts[1].toInt();
    const qreal ratio = parts[2].toDouble();
    const QString& colourName = parts[3];
    const auto colour = orvanto::SymbolPainting::colourNamed(colourName);
    QSvgRenderer renderer(svgDir + u'/' + name + u".svg");
    if (!renderer.isValid() || size <= 0 || ratio <= 0 || (!colour && colourName != u"own"))
        return false;
    QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    const QRectF area(0, 0, size, size);
    QPainter painter(&image);
    if (colour)
        orvanto::SymbolPainting::paint(painter, name, *colour, area,
                                       [&] { renderer.render(&painter, area); });
    else
        renderer.render(&painter, area);
    painter.end();
    QFile out(outDir + u'/' +
              orvanto::SymbolPainting::drawnAheadName(name, colourName, size, ratio));
    return out.open(QIODevice::WriteOnly) &&
           out.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()) ==
               image.sizeInBytes();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: render-icons SVG_DIR OUT_DIR NAME:SIZE:RATIO:COLOUR...\n");
        return 2;
    }
    const QString svgDir = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        if (!render(svgDir, outDir, QString::fromLocal8Bit(argv[i]))) {
            std::fprintf(stderr, "render-icons: cannot render %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
