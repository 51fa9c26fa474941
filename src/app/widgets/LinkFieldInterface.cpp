/*
 * Answers a screen reader's questions about the link field and carries out its edits, straight on
 * the line edit, with no copy of the text kept here. interface_cast() hands out the text and
 * editable-text sides of this one object. All edits, setText() included, end in replaceText(), the
 * one place that checks for read-only. Offsets count QString's UTF-16 units, and an end offset is
 * exclusive.
 */
#include "widgets/LinkFieldInterface.h"

#include "widgets/LinkField.h"

namespace orvanto {

LinkFieldInterface::LinkFieldInterface(LinkField* field)
    : QAccessibleWidget(field, QAccessible::EditableText)
{}

LinkField* LinkFieldInterface::field() const
{
    return static_cast<LinkField*>(object());
}

void* LinkFieldInterface::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets a bare void pointer, so it must already point at the right base: each base
    // has its own address within the object.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State LinkFieldInterface::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !field()->isReadOnly();
    state.readOnly = field()->isReadOnly();
    state.selectableText = true;
    return state;
}

QString LinkFieldInterface::text(QAccessible::Text kind) const
{
    return kind == QAccessible::Value ? field()->text() : QAccessibleWidget::text(kind);
}

void LinkFieldInterface::setText(QAccessible::Text kind, const QString& text)
{
    if (kind != QAccessible::Value)
        return QAccessibleWidget::setText(kind, text);
    replaceText(0, characterCount(), text);
}

QString LinkFieldInterface::text(int start, int end) const
{
    // A negative end means up to the end of the text, as mid() takes -1 for "the rest".
    return field()->text().mid(start, end < 0 ? -1 : end - start);
}

int LinkFieldInterface::characterCount() const
{
    return int(field()->text().size());
}

int LinkFieldInterface::selectionCount() const
{
    return field()->hasSelectedText() ? 1 : 0;
}

void LinkFieldInterface::selection(int index, int* start, int* end) const
{
    *start = *end = 0;
    // A line edit has at most one selection, number 0; for another index, or with nothing
    // selected, the range stays 0 to 0.
    if (index != 0 || !field()->hasSelectedText())
        return;
    *start = field()->selectionStart();
    *end = *start + field()->selectionLength();
}

void LinkFieldInterface::addSelection(int start, int end)
{
    setSelection(0, start, end);
}

void LinkFieldInterface::removeSelection(int index)
{
    if (index == 0)
        field()->deselect();
}

void LinkFieldInterface::setSelection(int index, int start, int end)
{
    // QLineEdit wants a length, not an end: 3 to 8 becomes start 3, length 5.
    if (index == 0)
        field()->setSelection(start, end - start);
}

int LinkFieldInterface::cursorPosition() const
{
    return field()->cursorPosition();
}

void LinkFieldInterface::setCursorPosition(int position)
{
    field()->setCursorPosition(position);
}

// From the caret's rectangle and the advance of the text between the caret and `offset`.
QRect LinkFieldInterface::characterRect(int offset) const
{
    const QString text = field()->text();
    const QFontMetrics metrics = field()->fontMetrics();
    const int caret = field()->cursorPosition();
    // With the caret at 5, offset 8 lies right of it by the width of characters 5 to 7, and offset
    // 2 lies left by that of 2 to 4.
    const int shift = offset >= caret
                          ? metrics.horizontalAdvance(text.mid(caret, offset - caret))
                          : -metrics.horizontalAdvance(text.mid(offset, caret - offset));
    const QRect caretRect = field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // At the end of the text mid() is empty, which gives a rectangle of no width.
    const QRect rect(caretRect.center().x() + shift, caretRect.top(),
                     metrics.horizontalAdvance(text.mid(offset, 1)), caretRect.height());
    return QRect(field()->mapToGlobal(rect.topLeft()), rect.size());
}

int LinkFieldInterface::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = field()->mapFromGlobal(point);
    return field()->rect().contains(local) ? field()->cursorPositionAt(local) : -1;
}

void LinkFieldInterface::scrollToSubstring(int start, int)
{
    // The line edit scrolls to keep its caret in view, so moving the caret brings the start into
    // sight; it also drops a selection.
    field()->setCursorPosition(start);
}

// One run without attributes over the whole text.
QString LinkFieldInterface::attributes(int, int* start, int* end) const
{
    *start = 0;
    *end = characterCount();
    return {};
}

void LinkFieldInterface::deleteText(int start, int end)
{
    replaceText(start, end, {});
}

void LinkFieldInterface::insertText(int offset, const QString& text)
{
    replaceText(offset, offset, text);
}

void LinkFieldInterface::replaceText(int start, int end, const QString& text)
{
    if (field()->isReadOnly())
        return;
    // insert() replaces what is selected: an empty text deletes the range, and an empty range only
    // places the caret for a plain insertion.
    field()->setSelection(start, end - start);
    field()->insert(text);
}

} // namespace orvanto
