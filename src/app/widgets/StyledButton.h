#pragma once

#include <QAbstractButton>

#include <optional>

namespace orvanto {

// The window's two button looks, drawn by the button itself:
// - main: the one primary action, a cyan plate with dark bold text; lighter while pressed; the
//   whole button at 42 % opacity when it, or anything around it, is disabled;
// - quiet: the secondary actions, a faint white plate with a thin outline and white text;
//   brighter while pressed; a disabled quiet button looks the same and only stops reacting.
class StyledButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Look
    {
        main,
        quiet
    };

    StyledButton(Look look, const QString& text, QWidget* parent = nullptr);
    // A symbol before the text, in the look's text colour.
    void setSymbol(const QString& name);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor textColour() const;
    QMargins padding() const;
    int symbolSize() const;

    Look m_look;
    QString m_symbol;
    // The size for `text`: layouts and each paint ask for it, and measuring shapes the text.
    struct Measure
    {
        QString text;
        QSize size;
    };
    mutable std::optional<Measure> m_measure;
};

} // namespace orvanto
