#pragma once

#include <QWidget>

#include <initializer_list>

namespace orvanto {

// Puts `controls`, in their order, where `at` stands in its window's Tab order: after the last
// control that Tab reaches before `at`. For controls made after the rest of the window, which
// Qt would otherwise reach last; Qt orders Tab only after a control that Tab itself reaches.
inline void insertInTabOrder(QWidget* at, std::initializer_list<QWidget*> controls)
{
    QWidget* before = at->previousInFocusChain();
    while (before != at && !(before->focusPolicy() & Qt::TabFocus))
        before = before->previousInFocusChain();
    for (QWidget* control : controls) {
        QWidget::setTabOrder(before, control);
        before = control;
    }
}

} // namespace orvanto
