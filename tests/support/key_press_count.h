#pragma once

#include <QEvent>
#include <QObject>

namespace inkvale::test {

// Counts the events of one type that reach the objects it is installed on.
class EventCount : public QObject {
public:
    explicit EventCount(QEvent::Type type) : _type(type) {}
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == _type) ++count;
        return false;
    }

private:
    QEvent::Type _type;
};

// Counts the key presses that reach the widgets it is installed on.
class KeyPressCount : public EventCount {
public:
    KeyPressCount() : EventCount(QEvent::KeyPress) {}
};

} // namespace inkvale::test
