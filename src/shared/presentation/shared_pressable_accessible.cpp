/*
 * Lets a plain widget answer a screen reader with a role, extra states and press or toggle
 * actions, without a subclass. sharedExposeAs stores the callbacks in a child object of the
 * widget, and the installed factory looks for that child when Qt wants an interface, building one
 * only if there is something to offer. That interface looks the child up again on each query, so
 * later changes to the callbacks reach it. It has to be dropped only when the widget turns from
 * plain to exposed or back.
 */
#include "shared/presentation/shared_pressable_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QObject>
#include <QWidget>

namespace inkvale {
namespace {

// Holds the actions beside the widget they belong to, so the widget's own class stays as it is.
class SharedPressHandle : public QObject {
public:
    SharedPressHandle(std::function<void()> press, SharedAccessibleLook look, QObject *parent)
        : QObject(parent), press(std::move(press)), look(std::move(look)) {
        setObjectName(QStringLiteral("sharedPressHandle"));
    }
    std::function<void()> press;
    SharedAccessibleLook look;
};

// Looks at direct children only. The cast rests on the object name alone, so the name must match
// the one set in the constructor and no other child may carry it. `object` must not be null.
SharedPressHandle *pressHandleOf(QObject *object) {
    for (QObject *child : object->children()) {
        if (child->objectName() == QLatin1String("sharedPressHandle")) return static_cast<SharedPressHandle *>(child);
    }
    return nullptr;
}

// A null handle, or one with the Button role and neither press nor toggle, offers nothing; a state
// callback alone does not change that.
bool pressHandleExposes(const SharedPressHandle *handle) {
    return handle && (handle->press || handle->look.toggle || handle->look.role != QAccessible::Button);
}

class SharedPressableAccessible : public QAccessibleWidget {
public:
    explicit SharedPressableAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::Role role() const override {
        const SharedPressHandle *handle = pressHandleOf(widget());
        return handle ? handle->look.role : QAccessibleWidget::role();
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const SharedPressHandle *handle = pressHandleOf(widget());
        // The callback gets the states the base class has already filled in, so it can clear one
        // as well as add one.
        if (handle && handle->look.state) handle->look.state(state);
        return state;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        const SharedPressHandle *handle = pressHandleOf(widget());
        if (!handle || !widget()->isEnabled()) return names;
        // Each prepend goes to the front, so press, added last, ends up before toggle and both
        // come before the inherited names.
        if (handle->look.toggle) names.prepend(toggleAction());
        if (handle->press) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &actionName) override {
        SharedPressHandle *handle = pressHandleOf(widget());
        // Asked again here because the widget may have been disabled since the action names were
        // read.
        if (handle && widget()->isEnabled()) {
            // Copies: an action may rebuild the page and delete the widget with its handle.
            if (actionName == pressAction() && handle->press) {
                const std::function<void()> press = handle->press;
                press();
                return;
            }
            if (actionName == toggleAction() && handle->look.toggle) {
                const std::function<void()> toggle = handle->look.toggle;
                toggle();
                return;
            }
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *sharedPressableAccessibleFactory(const QString &, QObject *object) {
    if (!object || !object->isWidgetType()) return nullptr;
    SharedPressHandle *handle = pressHandleOf(object);
    // Null makes Qt go on looking for another interface. The check also covers a missing handle,
    // so the line below can use it.
    if (!pressHandleExposes(handle)) return nullptr;
    return new SharedPressableAccessible(static_cast<QWidget *>(object), handle->look.role);
}

} // namespace

void sharedExposeAs(QWidget *widget, std::function<void()> press, SharedAccessibleLook look) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(sharedPressableAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    SharedPressHandle *handle = pressHandleOf(widget);
    const bool hadHandle = handle != nullptr;
    const bool wasExposed = pressHandleExposes(handle);
    if (handle) {
        handle->press = std::move(press);
        handle->look = std::move(look);
    } else {
        // The widget is the parent, so the handle is deleted with it.
        handle = new SharedPressHandle(std::move(press), std::move(look), widget);
    }
    const bool exposed = pressHandleExposes(handle);
    // The interface reads role, states and actions from the handle as they are asked for.
    if (hadHandle && wasExposed == exposed) return;
    // A name set earlier may already have made the plain interface: drop it, so the next query
    // builds the one that matches the actions.
    QAccessibleInterface *current = QAccessible::queryAccessibleInterface(widget);
    // Example: a plain interface made before the first press was set gives false against true and
    // is deleted. One the query has just built already matches and stays.
    if (current && bool(dynamic_cast<SharedPressableAccessible *>(current)) != exposed) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
    }
}

bool sharedIsExposed(const QWidget *widget) {
    return widget && pressHandleExposes(pressHandleOf(const_cast<QWidget *>(widget)));
}

void sharedExposeAsButton(QWidget *widget, std::function<void()> press) {
    sharedExposeAs(widget, std::move(press), SharedAccessibleLook{});
}

void sharedNotifyAccessibleState(QWidget *widget, QAccessible::State changed) {
    if (!widget || !QAccessible::isActive()) return;
    // `changed` marks which states differ, not their new values; a reader gets those from state().
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace inkvale
