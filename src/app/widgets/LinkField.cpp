/*
 * Puts the example in at construction, then takes it out or back on each text change.
 */
#include "widgets/LinkField.h"

namespace orvanto {

LinkField::LinkField(QWidget* parent) : QLineEdit(parent)
{
    const auto showExample = [this] {
        setPlaceholderText(text().isEmpty() ? QStringLiteral("https://…") : QString());
    };
    showExample();
    connect(this, &QLineEdit::textChanged, this, showExample);
}

} // namespace orvanto
