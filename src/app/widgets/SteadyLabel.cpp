#include "widgets/SteadyLabel.h"

#include "widgets/WrappedLabel.h"

#include <QEvent>

namespace orvanto {

SteadyLabel::SteadyLabel(QWidget* parent) : QWidget(parent), m_label(new WrappedLabel(this))
{
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SteadyLabel::setText(const QString& text)
{
    m_label->setText(text);
}

QSize SteadyLabel::sizeHint() const
{
    return m_label->sizeHint();
}

QSize SteadyLabel::minimumSizeHint() const
{
    return m_label->minimumSizeHint();
}

int SteadyLabel::heightForWidth(int width) const
{
    return m_label->heightForWidth(width);
}

// The label asks its parent, this widget, to lay it out again after each new text; the window
// hears of it only when the text needs another height.
bool SteadyLabel::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        if (m_label->heightForWidth(width()) != height())
            updateGeometry();
        return true;
    }
    return QWidget::event(event);
}

void SteadyLabel::resizeEvent(QResizeEvent*)
{
    m_label->setGeometry(rect());
}

} // namespace orvanto
