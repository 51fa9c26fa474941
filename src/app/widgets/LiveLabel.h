#pragma once

#include "widgets/WrappedLabel.h"

namespace orvanto {

// A label whose every new announcement a screen reader speaks as it comes, wherever the focus
// is: on the accessibility bus it is a notification that shows itself again with each one.
// What is said beyond the label's text (the reason and the advice after a failure) is its
// description. It is hidden while it has nothing to say, keeping its room: a screen reader
// would read an empty notification out as the word "notification".
class LiveLabel : public WrappedLabel
{
    Q_OBJECT

public:
    explicit LiveLabel(QWidget* parent = nullptr);

    // Shows `text`; says it, then `more`, unless that was the last thing said.
    void announce(const QString& text, const QString& more = {});

private:
    QString m_said;
};

} // namespace orvanto
