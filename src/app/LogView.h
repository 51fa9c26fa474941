#pragma once

#include <QPlainTextEdit>

namespace orvanto {

// The log's text. Its document starts with an empty, hidden block (see DetailsPanel), which a
// copy must not carry as a leading line break.
class LogView : public QPlainTextEdit
{
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    QMimeData* createMimeDataFromSelection() const override;
};

} // namespace orvanto
