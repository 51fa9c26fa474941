#pragma once

#include <functional>

class QWidget;

namespace orvanto {

// Calls `then` once `window` has painted its first frame, for work that would otherwise hold
// that frame back.
void afterFirstFrame(QWidget& window, std::function<void()> then);

} // namespace orvanto
