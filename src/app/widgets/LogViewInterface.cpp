/*
 * Presents the log view to assistive tools as read-only text, translating between their offsets
 * and positions in the document. The text is read from the view's lines, while selection and caret
 * go through the view's own text cursor, so no state is kept here. Positions going into the
 * document are clamped to the text and moved up by one; those coming out are moved back down.
 */
#include "widgets/LogViewInterface.h"

#include "widgets/LogView.h"

#include <QTextCursor>

namespace orvanto {

namespace {

// The document's leading block is one character: its separator.
constexpr int hiddenLead = 1;

int fromDocument(int position)
{
    // Position 0 lies in front of the hidden separator and has no offset of its own, so it gives 0
    // just as position 1 does; position 5 gives 4.
    return std::max(0, position - hiddenLead);
}

} // namespace

LogViewInterface::LogViewInterface(LogView* view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{}

LogView* LogViewInterface::view() const
{
    return static_cast<LogView*>(object());
}

void* LogViewInterface::interface_cast(QAccessible::InterfaceType type)
{
    // The cast has to be spelled out: the text interface is a second base class at another address
    // than `this`, and a void pointer would lose the difference.
    return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                              : QAccessibleWidget::interface_cast(type);
}

QAccessible::State LogViewInterface::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString LogViewInterface::text(int start, int end) const
{
    // `end` is exclusive, so 2 to 5 gives three characters; a negative `end` reads to the end of
    // the log.
    return view()->lines().mid(start, end < 0 ? -1 : end - start);
}

int LogViewInterface::characterCount() const
{
    return int(view()->lines().size());
}

int LogViewInterface::selectionCount() const
{
    return view()->textCursor().hasSelection() ? 1 : 0;
}

void LogViewInterface::selection(int index, int* start, int* end) const
{
    *start = *end = 0;
    const QTextCursor cursor = view()->textCursor();
    if (index != 0 || !cursor.hasSelection())
        return;
    *start = fromDocument(cursor.selectionStart());
    *end = fromDocument(cursor.selectionEnd());
}

void LogViewInterface::select(int start, int end)
{
    // The anchor goes to `start` and the caret to `end`; equal offsets leave a bare caret. With 10
    // characters, 4 to 99 becomes document positions 5 to 11.
    const int last = characterCount();
    QTextCursor cursor = view()->textCursor();
    cursor.setPosition(std::clamp(start, 0, last) + hiddenLead);
    cursor.setPosition(std::clamp(end, 0, last) + hiddenLead, QTextCursor::KeepAnchor);
    view()->setTextCursor(cursor);
}

void LogViewInterface::addSelection(int start, int end)
{
    // A text cursor holds a single selection, so the new one replaces the old.
    select(start, end);
}

void LogViewInterface::removeSelection(int index)
{
    if (index != 0)
        return;
    QTextCursor cursor = view()->textCursor();
    cursor.clearSelection();
    view()->setTextCursor(cursor);
}

void LogViewInterface::setSelection(int index, int start, int end)
{
    if (index == 0)
        select(start, end);
}

int LogViewInterface::cursorPosition() const
{
    return fromDocument(view()->textCursor().position());
}

void LogViewInterface::setCursorPosition(int position)
{
    select(position, position);
}

QRect LogViewInterface::characterRect(int offset) const
{
    QTextCursor cursor(view()->document());
    cursor.setPosition(std::clamp(offset, 0, characterCount()) + hiddenLead);
    // This is the caret's rectangle in viewport coordinates: its width is exchanged for an average
    // character's, and its corner mapped to the screen.
    QRect rect = view()->cursorRect(cursor);
    rect.setWidth(view()->fontMetrics().averageCharWidth());
    return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int LogViewInterface::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    // cursorForPosition() gives the nearest position even for a point outside the text area, so
    // such points are turned away first.
    if (!view()->viewport()->rect().contains(local))
        return -1;
    return fromDocument(view()->cursorForPosition(local).position());
}

void LogViewInterface::scrollToSubstring(int start, int end)
{
    select(start, end);
    // The view scrolls to its caret, which select() has left at `end`; the range stays selected.
    view()->ensureCursorVisible();
}

QString LogViewInterface::attributes(int offset, int* start, int* end) const
{
    *start = 0;
    *end = characterCount();
    // The answer is the same for every offset: the whole log is one run without attributes.
    Q_UNUSED(offset);
    return {};
}

} // namespace orvanto
