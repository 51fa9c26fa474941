#pragma once

#include <QColor>
#include <QLabel>

namespace orvanto {

// A short text centred on a disc of `disc`, `diameter` across: a step's number. Painted, where
// a style sheet's rounded background would bring Qt's style sheet machinery into the window's
// first frame.
class Badge : public QLabel
{
    Q_OBJECT

public:
    Badge(const QString& text, int diameter, const QColor& disc, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_disc;
};

} // namespace orvanto
