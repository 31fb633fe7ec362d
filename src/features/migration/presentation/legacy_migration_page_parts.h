#pragma once

#include <QList>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace inkvale { class SharedFeatureScaffold; }

namespace inkvale {

// The pieces the migration pages build their cards from, so every page reads alike.
//
// The text with a break opportunity inside every long unbroken run.
QString legacyMigrationWrappable(const QString &text);
// Outside text (names, titles, paths, codes) is always shown as plain text and wraps anywhere.
QLabel *legacyMigrationLabel(const QString &text, const char *role = "bodyMedium", QWidget *parent = nullptr);
// A button styled "filled", "outlined" or "text", named by its text, with an optional line icon.
QPushButton *legacyMigrationButton(const QString &text, const QString &objectName, const char *style,
                                   const QString &icon = {}, QWidget *parent = nullptr);
QCheckBox *legacyMigrationCheckBox(const QString &text, const QString &objectName, QWidget *parent = nullptr);
// A section card titled `title` holding `children` in a column.
QWidget *legacyMigrationCard(const QString &title, const QList<QWidget *> &children, const QString &objectName = {});
// The card of a waiting stage: a progress ring.
QWidget *legacyMigrationProgress(const QString &objectName);
// Shows `content` in the page's column; the keyboard stays on the control of the same name
// when the new content has one.
void legacyMigrationShow(SharedFeatureScaffold *scaffold, QWidget *content);

} // namespace inkvale
