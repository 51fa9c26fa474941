#include "widgets/FormatMenu.h"

#include <QAccessible>
#include <QWheelEvent>

namespace orvanto {

FormatMenu::FormatMenu(QWidget* parent) : QComboBox(parent)
{
    // Qt's default, WheelFocus, would take the focus from a passing wheel too.
    setFocusPolicy(Qt::StrongFocus);
    // A screen reader speaks a new choice as the text that comes into the menu.
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        QAccessibleTextInsertEvent inserted(this, 0, text);
        QAccessible::updateAccessibility(&inserted);
    });
}

void FormatMenu::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus())
        return event->ignore(); // on to the scroll area
    QComboBox::wheelEvent(event);
}

} // namespace orvanto
