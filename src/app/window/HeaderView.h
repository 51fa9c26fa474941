#pragma once

#include <QWidget>

namespace orvanto {

// The window's header: the link symbol, "Orvanto" with its tagline, and the maker's caption.
class HeaderView : public QWidget
{
    Q_OBJECT

public:
    explicit HeaderView(QWidget* parent = nullptr);
};

} // namespace orvanto
