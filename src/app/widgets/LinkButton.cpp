#include "widgets/LinkButton.h"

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
    // The outline is there all along, unseen until the button has the focus.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid transparent; "
                                         "border-radius: 3px; padding: 0; text-align: left; }"
                                         "QPushButton:hover { text-decoration: underline; }"
                                         "QPushButton:focus { border-color: %1; }"
                                         "QPushButton:disabled { color: %2; }")
                              .arg(Palette::cyan.name(), Palette::muted.name()));
    return button;
}

} // namespace orvanto
