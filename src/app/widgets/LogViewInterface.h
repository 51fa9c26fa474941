#pragma once

#include <QAccessibleWidget>

namespace orvanto {

class LogView;

// The log on the accessibility bus: read-only text that is exactly its lines, without the
// hidden block its document starts with. Offsets here are one less than the document's.
class LogViewInterface : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit LogViewInterface(LogView* view);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    QString text(QAccessible::Text kind) const override { return QAccessibleWidget::text(kind); }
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

private:
    LogView* view() const;
    void select(int start, int end);
};

} // namespace orvanto
