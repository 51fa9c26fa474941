#include "LogView.h"

#include <QMimeData>
#include <QTextDocumentFragment>

namespace orvanto {

QMimeData* LogView::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    QString text = textCursor().selection().toPlainText();
    if (textCursor().selectionStart() == 0 && text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    data->setText(text);
    return data;
}

} // namespace orvanto
