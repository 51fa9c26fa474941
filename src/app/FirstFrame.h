#pragma once

#include <functional>

class QObject;
class QWidget;

namespace orvanto {

class StartupWarmUp;

// Calls `then` once `window` has painted its first frame, for work that would otherwise hold
// that frame back; not at all if `context` (by default the window) is gone by then.
void afterFirstFrame(QWidget& window, std::function<void()> then);
void afterFirstFrame(QWidget& window, QObject* context, std::function<void()> then);

// Qt's raster engine shares out any translucent fill of more than about a hundred spans (the
// card's border is one) among the threads of its pool, starting a thread for each core on the
// first. Until `window` has painted its first frame, the pool may start one.
void paintFirstFrameOnOneThread(QWidget& window);

// The first paint writes every page of the window's backing store, each a page fault for the
// system to fill. Before `window` is shown: makes its native window and store now, at its
// size, and has `warmUp` fault the store's pages in while the window is laid out and shown,
// until it is first exposed (the paint may then make the store anew, at another size).
// `warmUp` outlives `window`.
void faultInBackingStore(QWidget& window, StartupWarmUp& warmUp);

} // namespace orvanto
