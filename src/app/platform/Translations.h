#pragma once

class QCoreApplication;

namespace orvanto::Translations {

// The toolkit's own texts (dialog buttons, the folder chooser, context menus) in French, like
// the rest of the window, whatever the desktop's language. Qt's catalogue comes from the
// system; without it those few texts stay in English.
void installFrench(QCoreApplication& application);

} // namespace orvanto::Translations
