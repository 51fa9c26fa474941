#pragma once

#include <QLineEdit>

namespace orvanto {

// The link field: a line edit whose example link shows while it is empty only (a screen reader
// says the example as the field's description, and after a link it would sound like a second
// link). On the accessibility bus it is LinkFieldInterface.
class LinkField : public QLineEdit
{
    Q_OBJECT

public:
    explicit LinkField(QWidget* parent = nullptr);
};

} // namespace orvanto
