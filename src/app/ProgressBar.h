#pragma once

#include <QProgressBar>
#include <QTimer>

namespace orvanto {

// The thin progress bar: a cyan share on a faint track, rounded. Without a range (0, 0) it is
// busy: a segment slides along at 10 frames a second, a calm indicator that wakes the process
// 10 times a second, where the style's own animation wakes it 60 times and more.
class ProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    explicit ProgressBar(QWidget* parent = nullptr);

    static constexpr int framesPerSecond = 10;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool isBusy() const { return minimum() == 0 && maximum() == 0; }
    void nextFrame();

    QTimer m_frames;
    int m_frame = 0;
};

} // namespace orvanto
