#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace inkvale {

// The pieces the hand-off dialog and wait page build their displays from.

// A centred, wrapping line of plain text (titles, server texts and links are never markup).
QLabel *writingHandoffLabel(const QString &text, QWidget *parent);
// A large line icon, centred.
QLabel *writingHandoffIcon(const QString &name, QWidget *parent);
// Takes the body's current display out at once (a click may still be running in it; it is
// deleted later) and puts a new, empty one in; `column` is its layout.
QWidget *writingHandoffReplaceDisplay(QWidget *body, QVBoxLayout *&column);

} // namespace inkvale
