#include "shared/presentation/shared_pressable_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QObject>
#include <QWidget>

namespace inkvale {
namespace {

// Holds the press action beside the widget it belongs to, so the widget's own class stays as it is.
class SharedPressHandle : public QObject {
public:
    SharedPressHandle(std::function<void()> press, QObject *parent) : QObject(parent), press(std::move(press)) {
        setObjectName(QStringLiteral("sharedPressHandle"));
    }
    std::function<void()> press;
};

SharedPressHandle *pressHandleOf(QObject *object) {
    for (QObject *child : object->children()) {
        if (child->objectName() == QLatin1String("sharedPressHandle")) return static_cast<SharedPressHandle *>(child);
    }
    return nullptr;
}

class SharedPressableAccessible : public QAccessibleWidget {
public:
    explicit SharedPressableAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled()) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &actionName) override {
        SharedPressHandle *handle = pressHandleOf(widget());
        if (actionName == pressAction() && handle && handle->press && widget()->isEnabled()) {
            handle->press();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *sharedPressableAccessibleFactory(const QString &, QObject *object) {
    if (!object || !object->isWidgetType()) return nullptr;
    SharedPressHandle *handle = pressHandleOf(object);
    if (!handle || !handle->press) return nullptr;
    return new SharedPressableAccessible(static_cast<QWidget *>(object));
}

} // namespace

void sharedExposeAsButton(QWidget *widget, std::function<void()> press) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(sharedPressableAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    if (SharedPressHandle *handle = pressHandleOf(widget)) {
        handle->press = std::move(press);
    } else if (press) {
        new SharedPressHandle(std::move(press), widget);
    }
    // A name set earlier may already have made the plain interface: drop it, so the next query
    // builds the one that matches the action.
    QAccessibleInterface *current = QAccessible::queryAccessibleInterface(widget);
    const bool pressable = pressHandleOf(widget) && pressHandleOf(widget)->press;
    if (current && bool(dynamic_cast<SharedPressableAccessible *>(current)) != pressable) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
    }
}

} // namespace inkvale
