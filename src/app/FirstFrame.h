#pragma once

#include <functional>

class QObject;
class QWidget;

namespace orvanto {

// Calls `then` once `window` has painted its first frame, for work that would otherwise hold
// that frame back; not at all if `context` (by default the window) is gone by then.
void afterFirstFrame(QWidget& window, std::function<void()> then);
void afterFirstFrame(QWidget& window, QObject* context, std::function<void()> then);

} // namespace orvanto
