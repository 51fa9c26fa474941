#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace orvanto {

// The thin progress bar: a cyan share on a faint track, rounded. Without a share it is busy:
// the track stays still for the first 1.5 s of a busy phase (most links open within it), then
// a segment slides along at 4 frames a second, a calm indicator that wakes the process 4 times
// a second, where a style's own animation wakes it 60 times and more. No frame is made while
// the bar is hidden or its window minimised. A new share is
// painted with the window's next frame, together with the texts that changed with it, never
// on its own at once as a QProgressBar is; screen readers hear of it at each whole percent.
class ProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressBar(QWidget* parent = nullptr);

    // The share done, in thousandths.
    static constexpr int steps = 1000;
    static constexpr int framesPerSecond = 4;
    static constexpr int stillMs = 1500;

    // nullopt makes the bar busy.
    void setShare(std::optional<double> share);
    bool isBusy() const { return !m_value; }
    // In thousandths; 0 while busy.
    int value() const { return m_value.value_or(0); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The window's restore repaints the bar, which starts the frames again.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void nextFrame();

    std::optional<int> m_value;
    QTimer m_frames;
    int m_frame = 0;
    // Since when the bar has been busy and shown.
    QElapsedTimer m_busy;
};

} // namespace orvanto
