#include "widgets/WidgetAccessibility.h"

#include "widgets/ArcDial.h"
#include "widgets/Switch.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

namespace gravoc {

namespace {

// A dial, with its angle in degrees as its value. The travel runs clockwise from the minimum stop
// over the top to the maximum stop and so passes from -180 to 180 on the way: the stops are the
// ends of the travel, not the smallest and the largest number the dial shows.
class AccessibleDial : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleDial(ArcDial* dial) : QAccessibleWidget(dial, QAccessible::Dial) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(dial()->angle());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return dial()->angle(); }
    void setCurrentValue(const QVariant& value) override
    {
        bool ok = false;
        const double degrees = value.toDouble(&ok);
        if (ok && dial()->isEnabled()) {
            dial()->turnTo(qRound(degrees));
            emit dial()->turnEnded();
        }
    }
    QVariant maximumValue() const override { return ArcDial::MaximumStop; }
    QVariant minimumValue() const override { return ArcDial::MinimumStop; }
    QVariant minimumStepSize() const override { return 1; }

private:
    ArcDial* dial() const { return static_cast<ArcDial*>(widget()); }
};

// A switch, as the check box it acts like: toggling it is a click.
class AccessibleSwitch : public QAccessibleWidget {
public:
    explicit AccessibleSwitch(Switch* control) : QAccessibleWidget(control, QAccessible::CheckBox)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = control()->isChecked();
        s.pressed = control()->isDown();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (control()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == toggleAction() || action == pressAction()) {
            if (control()->isEnabled())
                control()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    Switch* control() const { return static_cast<Switch*>(widget()); }
};

// A drop-down list that has a name of its own (the assign lists, the pitch list): named by it, with
// the entry it shows as its value. Qt's own interface names a list by its entry on Linux, so a
// screen reader read every assign list as "Not Assigned". The list of entries is its child, as
// in Qt's interface.
class AccessibleNamedList : public QAccessibleWidget {
public:
    explicit AccessibleNamedList(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && !list()->accessibleName().isEmpty())
            return list()->accessibleName();
        if (t == QAccessible::Value || t == QAccessible::Name)
            return list()->currentText();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == list()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            if (list()->isEnabled())
                list()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* controlInterface(const QString& /*className*/, QObject* object)
{
    // Only a list that was given a name when it was made; the others keep Qt's interface.
    if (auto* list = qobject_cast<QComboBox*>(object);
        list && !list->isEditable() && !list->accessibleName().isEmpty())
        return new AccessibleNamedList(list);
    if (auto* dial = qobject_cast<ArcDial*>(object))
        return new AccessibleDial(dial);
    if (auto* control = qobject_cast<Switch*>(object))
        return new AccessibleSwitch(control);
    return nullptr;
}

} // namespace

void installWidgetAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace gravoc
