#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace orvanto {

// Text on at most `maxLines` lines, shortened with an ellipsis where it does not fit: in the
// middle for a one-line path, at the end for a wrapped title. Its height follows its width.
class ElidedLabel : public QWidget
{
    Q_OBJECT

public:
    ElidedLabel(Qt::TextElideMode mode, int maxLines, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // The lines as shown at the current width.
    QStringList shownLines() const { return linesFor(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList linesFor(int width) const;

    Qt::TextElideMode m_mode;
    int m_maxLines;
    QString m_text;
};

} // namespace orvanto
