#pragma once
// Finding and pressing controls as a screen reader and a pointer do; shared by the end-to-end
// tests and the child program they kill.
#include <QAccessible>
#include <QString>
#include <QTest>
#include <QWidget>

namespace inkvale::e2e {

// What a screen reader announces for the widget.
inline QString accessibleName(QWidget *widget) {
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// The first visible control of the window with this name; none when there is none.
inline QWidget *named(QWidget *root, const QString &name) {
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (w->isVisible() && w->window() == root->window() && accessibleName(w) == name) return w;
    }
    return nullptr;
}

// A pointer's click: the press goes to whatever is on top at the control's centre.
inline void clickAsPointer(QWidget *widget) {
    QWidget *window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QWidget *target = window->childAt(at);
    if (!target) target = widget;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
}

} // namespace inkvale::e2e
