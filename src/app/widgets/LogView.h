#pragma once

#include <QPlainTextEdit>

namespace orvanto {

// The log's text. Its document starts with an empty, hidden block: the oldest lines are
// removed together with the separator in front of them, so the blocks that stay keep their
// layout; a copy must not carry that block as a leading line break. The text area and the
// scroll bar are opaque (a style sheet's background leaves the text area transparent): a
// refresh repaints them alone, not the panel and the page behind them.
class LogView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);

    // The log as it shows, without its leading block.
    QString lines() const;
    void setLines(const QStringList& lines);
    // Drops the `dropped` oldest lines and adds `added` after the last. Only the new lines are
    // laid out, and the scroll range changes once, if at all.
    void follow(qsizetype dropped, const QStringList& added);

    // The outline's. The text area keeps clear of its corners.
    static constexpr int cornerRadius = 8;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void hideLeadingBlock();
};

} // namespace orvanto
