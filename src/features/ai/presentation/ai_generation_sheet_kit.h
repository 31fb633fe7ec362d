#pragma once

#include "app/shell/app_sheet.h"

#include <QString>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class QWidget;

namespace inkvale {

// Pieces the chapter prose and title sheets share.

// A wrapped label in a text role; always plain text, since AI, story and error texts pass
// through it.
QLabel *aiSheetText(const QString &text, const char *role, QWidget *parent = nullptr);
// A rounded, outlined card with a bold label above its content.
QWidget *aiSheetCard(const QString &label, QWidget *content, const QString &objectName = {});
// A frameless vertical scroll area around `content`.
QWidget *aiSheetScroll(QWidget *content, const QString &objectName = {});
// Puts `next` (may be null) where `current` was in `slot`; the old one is deleted later, so a
// handler of one of its buttons may call this.
void aiSheetReplace(QVBoxLayout *slot, QWidget *&current, QWidget *next);
// The options both generation sheets open with: 620 wide, own header, fixed height fraction.
AppSheetConfig aiGenerationSheetConfig(QWidget *context, const QString &contentKey);
// The author's optional instruction: two to four lines, Tab moves on; hidden until the form shows.
QPlainTextEdit *aiSheetInstructionField(const QString &objectName, QWidget *parent);

} // namespace inkvale
