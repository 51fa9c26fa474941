#pragma once

class QApplication;
class QCheckBox;

namespace orvanto::Appearance {

// Fusion with a dark palette built from the window's colours, whatever the desktop's theme,
// and the cyan accent as the highlight.
void apply(QApplication& application);

// Fusion outlines a check box with a darker shade of the window colour, which vanishes on the
// dark window: a lighter one shows the empty box.
void outlineCheckBox(QCheckBox* box);

} // namespace orvanto::Appearance
