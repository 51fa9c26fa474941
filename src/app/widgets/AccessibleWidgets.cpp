#include "widgets/AccessibleWidgets.h"

#include "widgets/DisclosureButton.h"
#include "widgets/ElidedLabel.h"
#include "widgets/FormatMenu.h"
#include "widgets/LinkField.h"
#include "widgets/LinkFieldInterface.h"
#include "widgets/LiveLabel.h"
#include "widgets/LogView.h"
#include "widgets/LogViewInterface.h"
#include "widgets/ProgressBar.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>

namespace orvanto::AccessibleWidgets {

namespace {

// A combo box as Qt's own, its pop-up list as its one child, but named by its accessible name.
// Its choice is its value and also its text, selected as a focused closed menu shows it: this
// Qt offers no selection interface on the bus, so a screen reader reads a closed menu's choice
// from its text, and it speaks a new choice when the text that comes in is the selected text.
class FormatMenuInterface : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit FormatMenuInterface(FormatMenu* menu) : QAccessibleWidget(menu, QAccessible::ComboBox)
    {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? menu()->currentText() : QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(menu()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == menu()->view() ? 0 : -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = menu()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }
    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << showMenuAction() << pressAction();
    }
    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return QAccessibleWidget::doAction(action);
        if (menu()->view()->isVisible())
            menu()->hidePopup();
        else
            menu()->showPopup();
    }

    // The text: the choice, read-only, wholly selected while the menu has the focus (a screen
    // reader joins the selections of neighbouring controls when it reads another one's).
    QString text(int start, int end) const override
    {
        return menu()->currentText().mid(start, end < 0 ? -1 : end - start);
    }
    int characterCount() const override { return int(menu()->currentText().size()); }
    int selectionCount() const override { return menu()->hasFocus() && characterCount() > 0; }
    void selection(int index, int* start, int* end) const override
    {
        *start = 0;
        *end = index == 0 ? characterCount() : 0;
    }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    FormatMenu* menu() const { return static_cast<FormatMenu*>(object()); }
};

// Named by its accessible name or else by its whole text (however it is elided on screen).
template <typename Widget> class NamedByText : public QAccessibleWidget
{
public:
    NamedByText(Widget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override
    {
        const QString own = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !own.isEmpty())
            return own;
        return widget()->text();
    }

protected:
    Widget* widget() const { return static_cast<Widget*>(object()); }
};

class DisclosureButtonInterface : public NamedByText<DisclosureButton>
{
public:
    explicit DisclosureButtonInterface(DisclosureButton* button)
        : NamedByText(button, QAccessible::Button)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = widget()->isChecked();
        state.collapsed = !state.expanded;
        return state;
    }
    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << pressAction();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            widget()->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

// A progress bar whose value is the share done in thousandths; without a maximum while busy.
class ProgressBarInterface : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit ProgressBarInterface(ProgressBar* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar)
    {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.busy = bar()->isBusy();
        return state;
    }
    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return bar()->isBusy() ? 0 : ProgressBar::steps; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 0; }

private:
    ProgressBar* bar() const { return static_cast<ProgressBar*>(object()); }
};

QAccessibleInterface* create(const QString&, QObject* object)
{
    if (auto* menu = qobject_cast<FormatMenu*>(object))
        return new FormatMenuInterface(menu);
    if (auto* label = qobject_cast<ElidedLabel*>(object))
        return new NamedByText(label, QAccessible::StaticText);
    if (auto* button = qobject_cast<DisclosureButton*>(object))
        return new DisclosureButtonInterface(button);
    if (auto* label = qobject_cast<LiveLabel*>(object))
        return new NamedByText(label, QAccessible::Notification);
    if (auto* bar = qobject_cast<ProgressBar*>(object))
        return new ProgressBarInterface(bar);
    if (auto* log = qobject_cast<LogView*>(object))
        return new LogViewInterface(log);
    if (auto* field = qobject_cast<LinkField*>(object))
        return new LinkFieldInterface(field);
    return nullptr;
}

} // namespace

void install()
{
    QAccessible::installFactory(create);
}

} // namespace orvanto::AccessibleWidgets
