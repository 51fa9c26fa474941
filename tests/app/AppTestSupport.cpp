/*
 * Renders widgets into images, either saved for a person or judged pixel by pixel. The two button
 * checks grab the button as it stands, change one property, grab again and restore it.
 */
#include "AppTestSupport.h"

#include <QDir>
#include <QTest>

namespace orvanto::test {

QString saveSnapshot(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(ORVANTO_SNAPSHOT_DIR);
    // Saving an image creates no folders, so the folder must exist first.
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // Pending layout requests first, as the screen would show them.
    QTest::qWait(50);
    widget.grab().save(path);
    return path;
}

int pixelsNear(QWidget& widget, const QColor& colour, int tolerance)
{
    // The image is in device pixels: at a ratio of 2, one logical pixel counts four times.
    const QImage image = widget.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Adds 0 or 1; with tolerance 24, a red of 200 accepts 176 to 224.
            count += qAbs(pixel.red() - colour.red()) <= tolerance &&
                     qAbs(pixel.green() - colour.green()) <= tolerance &&
                     qAbs(pixel.blue() - colour.blue()) <= tolerance;
        }
    return count;
}

bool drawnAsPlainButton(QPushButton& button)
{
    const QImage drawn = button.grab().toImage();
    const bool wasDefault = button.isDefault();
    button.setDefault(false);
    const QImage plain = button.grab().toImage();
    button.setDefault(wasDefault);
    // Exact equality: a single differing pixel gives false.
    return drawn == plain;
}

bool drawnWithoutIcon(QPushButton& button)
{
    const QImage drawn = button.grab().toImage();
    const QIcon icon = button.icon();
    button.setIcon(QIcon());
    const QImage plain = button.grab().toImage();
    // Restored before returning, so the caller's button keeps its icon.
    button.setIcon(icon);
    return drawn == plain;
}

} // namespace orvanto::test
