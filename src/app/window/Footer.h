#pragma once

#include <QWidget>

namespace orvanto {

class DesktopServices;

// The last row: the usage notice, and the link to the product page at the right.
class Footer : public QWidget
{
    Q_OBJECT

public:
    Footer(DesktopServices& services, QWidget* parent = nullptr);
};

} // namespace orvanto
