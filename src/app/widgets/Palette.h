#pragma once

#include <QColor>

// The window's five colours; fixed, whatever the desktop's appearance.
namespace orvanto::Palette {

inline const QColor background = QColor::fromRgbF(0.035f, 0.065f, 0.09f);
inline const QColor card = QColor::fromRgbF(0.065f, 0.11f, 0.14f);
inline const QColor stroke = QColor::fromRgbF(1, 1, 1, 0.1f);
inline const QColor cyan = QColor::fromRgbF(0.35f, 0.86f, 0.9f);
inline const QColor muted = QColor::fromRgbF(0.61f, 0.68f, 0.73f);
// The desktop's standard orange, for a status that reports a failure.
inline const QColor orange = QColor(0xFF, 0x9F, 0x0A);

} // namespace orvanto::Palette
