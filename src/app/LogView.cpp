#include "LogView.h"

#include "Palette.h"

#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocumentFragment>

namespace orvanto {

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent)
{
    // Clear of the outline's rounded corners at the sides, which the opaque text area would
    // cover; the text's own margin makes up for it.
    setViewportMargins(cornerRadius - 1, 0, cornerRadius - 1, 0);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->installEventFilter(this);
}

QMimeData* LogView::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    QString text = textCursor().selection().toPlainText();
    if (textCursor().selectionStart() == 0 && text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    data->setText(text);
    return data;
}

// The style clears the scroll bar's opacity as it polishes it (or a new one, the style
// sheet's), although its groove covers it all over.
bool LogView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == verticalScrollBar() &&
        (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange))
        verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
    return QPlainTextEdit::eventFilter(watched, event);
}

void LogView::paintEvent(QPaintEvent* event)
{
    QPainter(viewport()).fillRect(event->rect(), Palette::background);
    QPlainTextEdit::paintEvent(event);
}

} // namespace orvanto
