#pragma once

#include <QToolButton>

namespace orvanto {

// The header of a part that opens and closes: an arrow that points right when closed and down
// when open (`isChecked()`). A screen reader gets an expandable button, not a check box.
class DisclosureButton : public QToolButton
{
    Q_OBJECT

public:
    // Drawn flat, its text in `colour` at `pixelSize`, the cyan frame only while focused.
    DisclosureButton(const QString& text, int pixelSize, const QColor& colour,
                     QWidget* parent = nullptr);
};

} // namespace orvanto
