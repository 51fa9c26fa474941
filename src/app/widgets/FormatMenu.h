#pragma once

#include <QComboBox>

namespace orvanto {

// The format pop-up. The wheel changes the format only while the menu has the focus: over an
// unfocused menu it scrolls the window, as a pointer passing by expects.
class FormatMenu : public QComboBox
{
    Q_OBJECT

public:
    explicit FormatMenu(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace orvanto
