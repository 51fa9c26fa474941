#include "AppTestSupport.h"

#include <QDir>
#include <QTest>

namespace orvanto::test {

QString saveSnapshot(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(ORVANTO_SNAPSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // Pending layout requests first, as the screen would show them.
    QTest::qWait(50);
    widget.grab().save(path);
    return path;
}

} // namespace orvanto::test
