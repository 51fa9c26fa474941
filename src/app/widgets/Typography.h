/*
 * Builds fonts and text labels in code: a font from typeface is handed to makeLabel, which colours
 * the new label through setTextColour.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace orvanto {

// The application's font at `pixelSize` device-independent pixels and `weight`; 0 keeps the
// body size.
inline QFont typeface(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

inline void setTextColour(QWidget* widget, const QColor& colour)
{
    // Starts from the widget's current palette, so its other roles keep their colours. Without a
    // colour group, setColor applies to every group, so disabled text gets this colour too.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// Label needs a (text, parent) constructor and QLabel's setFont.
template <typename Label = QLabel>
Label* makeLabel(const QString& text, const QFont& font, const QColor& colour,
                 QWidget* parent = nullptr)
{
    auto* label = new Label(text, parent);
    label->setFont(font);
    setTextColour(label, colour);
    return label;
}

} // namespace orvanto
