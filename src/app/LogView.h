#pragma once

#include <QPlainTextEdit>

namespace orvanto {

// The log's text. Its document starts with an empty, hidden block (see DetailsPanel), which a
// copy must not carry as a leading line break. The text area and the scroll bar are opaque
// (a style sheet's background leaves the text area transparent): a refresh repaints them
// alone, not the panel and the page behind them.
class LogView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);

    // The outline's. The text area keeps clear of its corners.
    static constexpr int cornerRadius = 8;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvanto
