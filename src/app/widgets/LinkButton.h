#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace orvanto {

// A button that reads as a link: cyan text, no frame, underlined under the pointer.
QPushButton* makeLinkButton(const QString& text, int pixelSize, QWidget* parent);

} // namespace orvanto
