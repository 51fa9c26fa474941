#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace orvanto {

// Stops the text cursor's blinking after a while without input, as GTK does after 10 s: a
// blinking cursor wakes the process twice a second for as long as the window stays open. A key,
// a click or text input brings the blinking back. For the whole application, while it lives.
class CursorBlinkLimit : public QObject
{
    Q_OBJECT

public:
    explicit CursorBlinkLimit(std::chrono::milliseconds idle = std::chrono::seconds(10),
                              QObject* parent = nullptr);
    ~CursorBlinkLimit() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer m_idle;
    int m_flashTime;
};

} // namespace orvanto
