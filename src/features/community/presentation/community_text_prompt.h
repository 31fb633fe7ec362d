#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class AppClipboardService;

// A dialog around one text field: an optional body above it, a cancel and a filled confirm
// button, and optionally a third action that fills the field (a paste). The parts are named
// "<prefix>-field", "<prefix>-cancel", "<prefix>-confirm" and "<prefix>-extra".
struct CommunityTextPrompt {
    QString title;
    std::optional<QString> body;
    // The field's label above it, or nothing.
    std::optional<QString> label;
    QString hint;
    QString initialText;
    // Every character typed or pasted is upper-cased (one-line fields).
    bool upperCase = false;
    // Above 1: a field of that many lines where Enter starts a new line.
    int lines = 1;
    QString confirmText;
    QString objectPrefix;
    // Whether confirming is allowed with this field text; always when not given.
    std::function<bool(const QString &)> canConfirm;
    QString extraText;
    // The text to put in the field, or nothing to leave it.
    std::function<QCoro::Task<std::optional<QString>>()> extra;
};

// The invite code in the clipboard's text, or nothing when it holds none.
QCoro::Task<std::optional<QString>> communityClipboardInviteCode(std::shared_ptr<AppClipboardService> clipboard);

// The field's text when confirmed; nothing when cancelled or dismissed.
QCoro::Task<std::optional<QString>> showCommunityTextPrompt(QWidget *context, CommunityTextPrompt prompt);

} // namespace inkvale
