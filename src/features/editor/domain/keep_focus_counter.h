#pragma once

#include <QObject>
#include <QPointer>

namespace inkvale {

// How many menus, sheets or dialogs are open over the editor. While it is above 0 the editor
// keeps its selection and a focus loss is not reported. One per editor view.
class KeepFocusCounter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    int value() const { return _value; }
    void raise();
    // Never below 0: an extra lower is logged and ignored.
    void lower();

signals:
    void changed(int value);

private:
    int _value = 0;
};

// Raises the counter for its lifetime, so a menu or dialog lowers it on every way out.
class KeepFocusGuard {
public:
    explicit KeepFocusGuard(KeepFocusCounter &counter);
    ~KeepFocusGuard();
    KeepFocusGuard(const KeepFocusGuard &) = delete;
    KeepFocusGuard &operator=(const KeepFocusGuard &) = delete;
    // Lowers the counter now instead of at the end of the guard's life.
    void release();

private:
    QPointer<KeepFocusCounter> _counter;
};

} // namespace inkvale
