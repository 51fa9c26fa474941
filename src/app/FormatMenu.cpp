#include "FormatMenu.h"

#include <QWheelEvent>

namespace orvanto {

FormatMenu::FormatMenu(QWidget* parent) : QComboBox(parent)
{
    // Qt's default, WheelFocus, would take the focus from a passing wheel too.
    setFocusPolicy(Qt::StrongFocus);
}

void FormatMenu::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus())
        return event->ignore(); // on to the scroll area
    QComboBox::wheelEvent(event);
}

} // namespace orvanto
