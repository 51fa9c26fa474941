/*
 * Builds a flat push button that gets its link look from FlatLooks and its font from the given
 * pixel size; a parent, when there is one, owns the button.
 */
#include "widgets/LinkButton.h"

#include "widgets/FlatLooks.h"
#include "widgets/Palette.h"
#include "widgets/Typography.h"

#include <QPushButton>

namespace orvanto {

QPushButton* makeLinkButton(const QString& text, int pixelSize, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(typeface(pixelSize));
    // Return presses it too, as Space does.
    button->setAutoDefault(true);
    FlatLooks::makeLink(button, Palette::cyan);
    return button;
}

} // namespace orvanto
