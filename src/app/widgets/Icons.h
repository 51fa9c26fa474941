#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace orvanto::Icons {

// One of the project's symbols ("link-circle", "folder", "arrow-down-to-line"), drawn in
// `colour` at `size` device-independent pixels, sharp at the screen's pixel ratio.
QPixmap symbol(const QString& name, const QColor& colour, int size, qreal pixelRatio);
QIcon symbolIcon(const QString& name, const QColor& colour, int size);
QIcon applicationIcon();

} // namespace orvanto::Icons
