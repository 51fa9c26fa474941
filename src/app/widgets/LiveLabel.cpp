/*
 * Keeps the label's room in the layout while it is hidden, and turns each changed announcement
 * into an accessibility event.
 */
#include "widgets/LiveLabel.h"

#include <QAccessible>

namespace orvanto {

LiveLabel::LiveLabel(QWidget* parent) : WrappedLabel(parent)
{
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    hide();
}

void LiveLabel::announce(const QString& text, const QString& more)
{
    setText(text);
    setVisible(!text.isEmpty());
    const QString said = more.isEmpty() ? text : text + QLatin1Char(' ') + more;
    if (said == m_said)
        return;
    // An empty announcement is remembered too, so the same text after it is spoken again.
    m_said = said;
    setAccessibleDescription(more);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace orvanto
