#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace inkvale {

// The small pieces the invitation pages build their cards from.

// Text shown as written, never as markup (codes, names and server messages pass through),
// in one of the theme's text roles.
QLabel *invitePlainLabel(const QString &text, const char *role, const QString &objectName = {});
// A button in one of the theme's button styles, named by its text, with an optional line icon.
QPushButton *inviteButton(const QString &text, const QString &style, const QString &objectName, const QString &icon = {});
// A line icon in the primary colour.
QLabel *inviteLineIcon(const QString &name, int size = 24);
// The widget at the start of a row of its own.
QWidget *inviteLeading(QWidget *widget);

} // namespace inkvale
