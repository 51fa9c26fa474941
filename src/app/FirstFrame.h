#pragma once

#include <functional>

class QObject;
class QWidget;

namespace orvanto {

// Calls `then` once `window` has painted its first frame, for work that would otherwise hold
// that frame back; not at all if `context` (by default the window) is gone by then.
void afterFirstFrame(QWidget& window, std::function<void()> then);
void afterFirstFrame(QWidget& window, QObject* context, std::function<void()> then);

// Qt's raster engine shares out any translucent fill of more than about a hundred spans (the
// card's border is one) among the threads of its pool, starting a thread for each core on the
// first. Until `window` has painted its first frame, the pool may start one.
void paintFirstFrameOnOneThread(QWidget& window);

} // namespace orvanto
