#pragma once

#include <QLabel>

#include <array>

namespace orvanto {

// A word-wrapped label that measures its text once for each width. QLabel measures it anew
// each time a layout asks for the height at a width, and the window's layout asks a wrapped
// label some twenty times before its first frame, shaping the whole text each time.
class WrappedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit WrappedLabel(QWidget* parent = nullptr);
    explicit WrappedLabel(const QString& text, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    // A new font, style, direction or contents margin is announced by an event.
    void changeEvent(QEvent* event) override;

private:
    // What else QLabel's height for a width depends on, changed without an event.
    struct Terms
    {
        QString text;
        Qt::Alignment alignment;
        Qt::TextFormat format = Qt::AutoText;
        Qt::TextInteractionFlags interaction;
        bool wordWrap = true;
        int margin = 0;
        int indent = 0;
        QSize minimumSize;
        QSize maximumSize;

        friend bool operator==(const Terms&, const Terms&) = default;
    };
    void forgetHeightsIfTermsChanged() const;

    static constexpr std::size_t remembered = 4;

    mutable Terms m_terms;
    mutable std::array<std::pair<int, int>, remembered> m_heights{}; // width, height
    mutable std::size_t m_heightCount = 0;
};

} // namespace orvanto
