/*
 * Answers repeated height requests from a small store of width and height pairs, and asks QLabel
 * only for a width not found there. The store is emptied when a change event arrives or when the
 * label's compared properties differ from those last seen.
 */
#include "widgets/WrappedLabel.h"

#include <algorithm>

namespace orvanto {

WrappedLabel::WrappedLabel(QWidget* parent) : WrappedLabel(QString(), parent) {}

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setWordWrap(true);
}

int WrappedLabel::heightForWidth(int width) const
{
    forgetHeightsIfTermsChanged();
    const auto begin = m_heights.begin();
    const auto end = begin + std::min(m_heightCount, remembered);
    if (const auto known = std::find_if(begin, end, [width](auto& e) { return e.first == width; });
        known != end)
        return known->second;
    const int height = QLabel::heightForWidth(width);
    // The count runs on past the array's size, and the remainder picks the slot: with four slots,
    // the fifth height overwrites slot 0.
    m_heights[m_heightCount++ % remembered] = {width, height};
    return height;
}

void WrappedLabel::forgetHeightsIfTermsChanged() const
{
    Terms terms{text(),   alignment(), textFormat(),  textInteractionFlags(), wordWrap(),
                margin(), indent(),    minimumSize(), maximumSize()};
    if (terms == m_terms)
        return;
    m_terms = std::move(terms);
    m_heightCount = 0;
}

void WrappedLabel::changeEvent(QEvent* event)
{
    // Emptied before the base class reacts, so a height asked for meanwhile is measured anew.
    m_heightCount = 0;
    QLabel::changeEvent(event);
}

} // namespace orvanto
