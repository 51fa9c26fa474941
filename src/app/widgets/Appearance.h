#pragma once

class QApplication;
class QCheckBox;
class QLineEdit;

namespace orvanto::Appearance {

// Fusion with a dark palette built from the window's colours, whatever the desktop's theme,
// and the cyan accent as the highlight.
void apply(QApplication& application);

// Fusion outlines a check box with a darker shade of the window colour, which vanishes on the
// dark window: a lighter one shows the empty box.
void outlineCheckBox(QCheckBox* box);

// The window's text field: dark, outlined, cyan when focused, `padding` pixels inside its
// 1-wide outline.
void styleTextField(QLineEdit* field, int padding);

} // namespace orvanto::Appearance
