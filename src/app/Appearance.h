#pragma once

class QApplication;

namespace orvanto::Appearance {

// Fusion with a dark palette built from the window's colours, whatever the desktop's theme,
// and the cyan accent as the highlight.
void apply(QApplication& application);

} // namespace orvanto::Appearance
