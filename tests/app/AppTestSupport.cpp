#include "AppTestSupport.h"

#include <QDir>

namespace orvanto::test {

QString saveSnapshot(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(ORVANTO_SNAPSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget.grab().save(path);
    return path;
}

} // namespace orvanto::test
