/*
 * Sets up a flat, checkable tool button whose checked state drives both its arrow and the change
 * reported to assistive technology.
 */
#include "widgets/DisclosureButton.h"

#include "widgets/FlatLooks.h"
#include "widgets/Typography.h"

#include <QAccessible>

namespace orvanto {

DisclosureButton::DisclosureButton(const QString& text, int pixelSize, const QColor& colour,
                                   QWidget* parent)
    : QToolButton(parent)
{
    setText(text);
    setAutoRaise(true);
    setFont(typeface(pixelSize));
    setIconSize(QSize(8, 8));
    setCursor(Qt::PointingHandCursor);
    FlatLooks::makeDisclosure(this, colour);
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setArrowType(Qt::RightArrow);
    connect(this, &QToolButton::toggled, this, [this](bool open) {
        setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        // These flags name the states that changed, not their new values: a toggle flips both, so
        // both are set whichever way the part went.
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    });
}

} // namespace orvanto
