/*
 * Makes a push button that looks like a text link, underlined under the pointer. It stays a real
 * button, so it keeps the keyboard focus and the clicked signal, and the parent owns it.
 */
#include "LinkButton.h"

#include "Palette.h"
#include "Typography.h"

#include <QPushButton>

namespace orvanto {

QPushButton* makeLinkButton(const QString& text, int pixelSize, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(typeface(pixelSize));
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 0; text-align: left; }"
                       "QPushButton:hover { text-decoration: underline; }")
            .arg(Palette::cyan.name()));
    return button;
}

} // namespace orvanto
