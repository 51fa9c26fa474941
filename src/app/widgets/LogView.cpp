#include "widgets/LogView.h"

#include "widgets/Palette.h"

#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>

namespace orvanto {

namespace {

class LogLayout : public QPlainTextDocumentLayout
{
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

    // Runs `edit` and tells the view once, at the end: each size change on the way would
    // set the scroll range, and repaint the scroll bar, even when it ends where it began.
    template <typename Edit> void batch(Edit edit)
    {
        const QSizeF before = documentSize();
        blockSignals(true);
        edit();
        blockSignals(false);
        if (documentSize() != before)
            emit documentSizeChanged(documentSize());
        // What Qt's own layout asks after a change: all of it, the top margin included.
        emit update(QRectF(0., -document()->documentMargin(), 1e9, 1e9));
    }

protected:
    // After a removal, Qt takes for changed as many characters as were removed, in the blocks
    // that follow, and lays them out again; only the block where the removal was has changed.
    void documentChanged(int from, int charsRemoved, int charsAdded) override
    {
        if (charsRemoved > 0 && charsAdded == 0)
            QPlainTextDocumentLayout::documentChanged(from, 0, 1);
        else
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    }
};

} // namespace

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent)
{
    auto* document = new QTextDocument(this);
    document->setDocumentLayout(new LogLayout(document));
    // Nobody undoes a log; kept, the steps would hold every line ever removed.
    document->setUndoRedoEnabled(false);
    setDocument(document);
    // Clear of the outline's rounded corners at the sides, which the opaque text area would
    // cover; the text's own margin makes up for it.
    setViewportMargins(cornerRadius - 1, 0, cornerRadius - 1, 0);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->installEventFilter(this);
}

QString LogView::lines() const
{
    return toPlainText().mid(1);
}

void LogView::setLines(const QStringList& lines)
{
    setPlainText(QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
    hideLeadingBlock();
}

// Laid out again once hidden, so that it counts no line: the scroll position is a line number,
// and a line counted until some later layout would move the view by one line then.
void LogView::hideLeadingBlock()
{
    QTextBlock lead = document()->firstBlock();
    lead.setVisible(false);
    document()->markContentsDirty(lead.position(), lead.length());
}

void LogView::follow(qsizetype dropped, const QStringList& added)
{
    QTextDocument* document = this->document();
    static_cast<LogLayout*>(document->documentLayout())->batch([&] {
        QTextCursor cursor(document);
        if (dropped > 0) {
            cursor.setPosition(0);
            cursor.setPosition(document->findBlockByNumber(int(dropped) + 1).position() - 1,
                               QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            hideLeadingBlock();
        }
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::End);
        for (const QString& line : added) {
            cursor.insertBlock();
            cursor.insertText(line);
        }
        cursor.endEditBlock();
        // Their lines count in the scroll range, which must not change again as they show.
        for (QTextBlock block = document->lastBlock();
             block.isValid() && block.blockNumber() >= document->blockCount() - added.size();
             block = block.previous())
            document->documentLayout()->blockBoundingRect(block);
    });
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
