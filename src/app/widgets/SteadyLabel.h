#pragma once

#include <QWidget>

class QLabel;

namespace orvanto {

// A word-wrapped label whose new texts cost a repaint, not a relayout of the window, as long
// as they fit the lines it already has: a text that changes with every progress report would
// otherwise make Qt measure every wrapped label of the window again.
class SteadyLabel : public QWidget
{
    Q_OBJECT

public:
    explicit SteadyLabel(QWidget* parent = nullptr);

    // The label itself, for its font, colour, name and interaction.
    QLabel* label() const { return m_label; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_label;
};

} // namespace orvanto
