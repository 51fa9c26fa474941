#pragma once

#include <QAccessibleWidget>

namespace orvanto {

class LinkField;

// The link field on the accessibility bus. Qt's own line edit gives each character a text
// attribute run of no length, and a screen reader that joins those runs drops the last
// character of the link; it also gives the example link as the description once the field
// holds a real one. Edits made through the bus are edits as typing makes them.
class LinkFieldInterface : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit LinkFieldInterface(LinkField* field);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;

    QString text(int start, int end) const override;
    int characterCount() const override;
    int selectionCount() const override;
    void selection(int index, int* start, int* end) const override;
    void addSelection(int start, int end) override;
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;
    QString attributes(int offset, int* start, int* end) const override;

    void deleteText(int start, int end) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int start, int end, const QString& text) override;

private:
    LinkField* field() const;
};

} // namespace orvanto
