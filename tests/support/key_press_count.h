#pragma once

#include <QEvent>
#include <QObject>

namespace inkvale::test {

// Counts the key presses that reach the widgets it is installed on.
class KeyPressCount : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

} // namespace inkvale::test
