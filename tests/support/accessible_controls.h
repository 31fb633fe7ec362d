#pragma once

#include <QStringList>

#include <ostream>

class QWidget;

// A failed check lists the controls by name, one a line.
inline void PrintTo(const QStringList &lines, std::ostream *os) {
    *os << '\n' << lines.join(QLatin1Char('\n')).toStdString();
}

namespace inkvale::test {

// The controls under the scope an author can reach that a screen reader cannot use, each as
// "objectName/Class: what is missing". A control is a button, a text field, a combo box, a
// slider, or any widget that takes the keyboard or shows a pointing hand; it needs an accessible
// name (a button's text counts) and, when it is none of the standard controls, a press action.
// A tab bar needs words on every tab. A widget with a custom context menu must take the
// keyboard so the Menu key reaches it.
QStringList unreachableControls(QWidget *scope);

} // namespace inkvale::test
