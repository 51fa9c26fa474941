// The window's icons, drawn at build time, against what Qt SVG draws from their sources: pixel
// for pixel at every size and pixel ratio drawn ahead. Drawn when asked for, a symbol cut out
// of a disc may round its edges one level apart.

#include "widgets/Icons.h"

#include "widgets/Palette.h"

#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTest>

using namespace orvanto;
using namespace Qt::Literals::StringLiterals;

namespace {

// What the window drew before its icons were drawn ahead.
QImage fromSvg(const QString& name, const QColor& colour, int size, qreal ratio)
{
    // The pixmap gets size * ratio device pixels a side, but once the ratio is set the painter
    // counts in logical units, so `area` stays at 0..size. Size 43 at ratio 3 draws on 129 pixels.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap has undefined content, and both branches below blend with what is already
    // there.
    pixmap.fill(Qt::transparent);
    const QRectF area(0, 0, size, size);
    QSvgRenderer renderer(u":/icons/%1.svg"_s.arg(name));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The two branches are opposites. Here the disc takes the colour and DestinationOut erases it
    // wherever the SVG is opaque, leaving the symbol as a hole. In the other, SourceIn keeps the
    // alpha of the SVG and replaces its colours, so the fill must come after the render.
    if (name == u"link-circle") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(area.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        renderer.render(&painter, area);
    } else {
        renderer.render(&painter, area);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(area, colour);
    }
    // The painter would otherwise stay active until the function returns, after the image has been
    // read.
    painter.end();
    return pixmap.toImage();
}

// Unlike fromSvg() this keeps the SVG's own colours, with no recolouring and a ratio of 1.
QImage applicationIconFromSvg(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(u":/icons/orvanto.svg"_s);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return pixmap.toImage();
}

// QImage equality also compares the pixel format, so both sides are brought to one format first.
// With premultiplied colour, fully transparent pixels are equal whatever colour they had.
QImage comparable(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The largest difference of one channel between two pictures of the same size.
int largestDifference(const QImage& one, const QImage& other)
{
    // One channel differs by 255 at most, so 256 fails every tolerance used here. The early return
    // also keeps other.pixel() within its bounds.
    if (one.size() != other.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y);
            const QRgb b = other.pixel(x, y);
            largest =
                std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    }
    return largest;
}

} // namespace

class IconsTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows come from the names of the drawn files, so a newly drawn icon is tested without an
    // edit here. "own" files are skipped because fromSvg() always recolours.
    void drawnAsQtSvgDrawsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("tolerance");
        const QRegularExpression entry(u"^(.+)-(black|cyan|own)-(\\d+)@([\\d.]+)x$"_s);
        const QStringList drawnAhead = QDir(u":/icons/rendered"_s).entryList();
        // Without this, an empty resource folder would add no rows and the three fixed ones below
        // could still pass.
        QVERIFY(drawnAhead.size() > 10);
        for (const QString& file : drawnAhead) {
            const auto match = entry.match(file);
            // A file whose name does not parse fails the test under its name instead of going
            // untested.
            QVERIFY2(match.hasMatch(), qPrintable(file));
            const QString colour = match.captured(2);
            if (colour == u"own")
                continue;
            // Shapes drawn ahead in black take any colour.
            const QList<QColor> colours =
                colour == u"black" ? QList<QColor>{Palette::cyan, Qt::white} : QList{Palette::cyan};
            // A black file gives two rows, cyan and white, and a cyan one a single row. All of
            // them must match exactly, with tolerance 0.
            for (const QColor& shown : colours)
                QTest::addRow("%s in %s", qPrintable(file), qPrintable(shown.name()))
                    << match.captured(1) << match.captured(3).toInt()
                    << match.captured(4).toDouble() << shown << 0;
        }
        QTest::newRow("folder at another size")
            << u"folder"_s << 40 << qreal(1) << Palette::cyan << 0;
        QTest::newRow("link at ratio 3")
            << u"link-circle"_s << 43 << qreal(3) << Palette::cyan << 1;
        QTest::newRow("link in white")
            << u"link-circle"_s << 43 << qreal(1) << QColor(Qt::white) << 1;
    }
    void drawnAsQtSvgDrawsThem()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        QFETCH(QColor, colour);
        QFETCH(int, tolerance);
        const QPixmap symbol = Icons::symbol(name, colour, size, ratio);
        // The ratio is checked by itself because largestDifference() sees only pixels: 40 at ratio
        // 2 and 80 at ratio 1 are both 80 pixels wide.
        QCOMPARE(symbol.devicePixelRatio(), ratio);
        QCOMPARE_LE(largestDifference(comparable(symbol.toImage()),
                                      comparable(fromSvg(name, colour, size, ratio))),
                    tolerance);
    }

    void applicationIconAsQtSvgDrawsIt()
    {
        const QIcon icon = Icons::applicationIcon();
        // No tolerance here: each size must equal the direct render, in dimensions as well as
        // pixels.
        for (const int size : {32, 64, 256})
            QCOMPARE(comparable(icon.pixmap(size, size).toImage()),
                     comparable(applicationIconFromSvg(size)));
    }
};

QTEST_MAIN(IconsTest)
#include "IconsTest.moc"
