#pragma once

class QFormLayout;

namespace orvanto {

// The one form layout of the dialogs: labels flush right against their controls, the same
// gaps in each, so that About, Préférences and the engine update read alike.
QFormLayout* makeDialogForm();

} // namespace orvanto
