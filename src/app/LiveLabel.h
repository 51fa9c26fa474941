#pragma once

#include <QLabel>

namespace orvanto {

// A label whose every new text a screen reader speaks as it comes: on the accessibility bus it
// is an alert that shows itself again with each text.
class LiveLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    void announce(const QString& text);
};

} // namespace orvanto
