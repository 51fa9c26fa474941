#pragma once

#include <QColor>
#include <QStyle>

#include <optional>

class QLineEdit;
class QPainter;
class QPushButton;
class QToolButton;

// The looks that the window's text fields, link buttons and disclosures once had from style
// sheets, now painted by the window's style, pixel for pixel as those sheets painted them: a
// style sheet costs the window's first frame a millisecond or more, mostly to set Qt's style
// sheet machinery up. The painting follows what Qt does for such a sheet (a 1-wide solid
// border with rounded corners, no padding around a button's label) and is checked against it.
namespace orvanto::FlatLooks {

// Dark, outlined, cyan when focused, `padding` pixels inside its outline.
void makeTextField(QLineEdit* field, int padding);
// Text and icon in `colour`, no frame, underlined under the pointer; outlined with the focus.
void makeLink(QPushButton* button, const QColor& colour);
// An arrow and a text in `colour`, no frame; outlined with the focus.
void makeDisclosure(QToolButton* button, const QColor& colour);

// For the window's style: true when it painted `element` of `widget` with one of these looks.
bool drawPrimitive(QStyle::PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget);
bool drawControl(QStyle::ControlElement element, const QStyleOption* option, QPainter* painter,
                 const QWidget* widget);
bool drawComplexControl(QStyle::ComplexControl control, const QStyleOptionComplex* option,
                        QPainter* painter, const QWidget* widget);
// The size of `widget` around `contents`, when it has one of these looks.
std::optional<QSize> sizeFromContents(QStyle::ContentsType type, const QSize& contents,
                                      const QWidget* widget);

} // namespace orvanto::FlatLooks
