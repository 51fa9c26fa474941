/*
 * A checkable tool button whose checked state drives both its arrow and, through a change event,
 * what a screen reader is told.
 */
#include "widgets/DisclosureButton.h"

#include "widgets/Palette.h"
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
    setTextColour(this, colour);
    // The border keeps its width without focus, only transparent, so that nothing shifts when the
    // focus comes.
    setStyleSheet(QStringLiteral("QToolButton { border: 1px solid transparent; border-radius: 3px; "
                                 "padding: 0; color: %1; } QToolButton:focus { border-color: %2; }"
                                 "QToolButton:disabled { color: %3; }")
                      .arg(colour.name(), Palette::cyan.name(), Palette::muted.name()));
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setArrowType(Qt::RightArrow);
    connect(this, &QToolButton::toggled, this, [this](bool open) {
        setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        QAccessible::State changed;
        // In this event a set flag means "this state changed", not its new value, so both are set
        // on opening and on closing alike.
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    });
}

} // namespace orvanto
