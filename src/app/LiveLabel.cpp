/*
 * Sets new text and raises a show event for it; repeated text stays silent.
 */
#include "LiveLabel.h"

#include <QAccessible>

namespace orvanto {

void LiveLabel::announce(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace orvanto
