#pragma once

namespace orvanto::AccessibleWidgets {

// What a screen reader gets from the window's own widgets, where Qt's defaults say too little
// or the wrong thing on the accessibility bus: the format menu by its name "Format" (Qt names
// a combo box after its current item there), the elided lines as text, the details header as
// an expandable button, the status as a notification. Once, before the window is built.
void install();

} // namespace orvanto::AccessibleWidgets
