/*
 * Decides whether the caller may leave a work whose editors may still hold unsaved text.
 * flushDesktopEditorOrRecover waits a limited time for the registry to settle; if that fails it
 * takes the draft, asks through a modal sheet, and on consent hands the draft to keepDraft and
 * then to the clipboard. Consent alone is not enough: the answer turns true only once the
 * clipboard gives the same text back. The starting widget can die during a wait, so it is held in
 * a QPointer and tested before it is used for a dialog or a message.
 */
#include "app/desktop/desktop_save_recovery.h"
#include "l10n/localization_runtime.h"

#include "app/app_theme_tokens.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "shared/domain/open_editor_registry.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {
// Returned by reference, so flushLimit reads and setFlushLimit writes the same slot. An empty
// optional means that no override is set.
std::optional<std::chrono::milliseconds> &limitOverride() {
    static std::optional<std::chrono::milliseconds> limit;
    return limit;
}

QPushButton *recoveryButton(const QString &key, const QString &text, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Registry and id come in by value: the coroutine frame then owns them across the suspension,
// whatever the caller does with its own copies.
QCoro::Task<bool> waitInTime(std::shared_ptr<OpenEditorRegistry> registry, QString workId) {
    try {
        co_await withTimeout(registry->waitForQuiescence(workId), DesktopSaveRecovery::flushLimit());
        co_return true;
    } catch (...) {
        // A failed save and a save that did not answer are the same to the author.
        co_return false;
    }
}

QCoro::Task<bool> copyAndReadBack(std::shared_ptr<AppClipboardService> clipboard, QString text) {
    try {
        co_await clipboard->copyText(text);
        // A clipboard that refused the text says nothing; reading it back tells.
        const std::optional<QString> back = co_await clipboard->readText();
        // An empty read and a text that differs in a single character both count as a failed copy.
        co_return back && *back == text;
    } catch (...) {
        co_return false;
    }
}
} // namespace

// Only an empty override yields the 12000 ms default; an override of 0 ms is a value and is
// returned as it is.
std::chrono::milliseconds DesktopSaveRecovery::flushLimit() { return limitOverride().value_or(defaultFlushLimit); }

void DesktopSaveRecovery::setFlushLimit(std::optional<std::chrono::milliseconds> limit) { limitOverride() = limit; }

QCoro::Task<bool> showDesktopSaveRecoveryDialog(QWidget *context, bool hasDraft) {
    AppSheetConfig config;
    config.title = appText(QStringLiteral("desktopChapterSaveIsBlocked"));
    config.maxWidth = 460;
    config.showDragHandle = false;
    config.dismissible = false;
    config.dragEnabled = false;
    config.contentKey = QStringLiteral("desktop-save-recovery-dialog");
    // hasDraft is captured by value because the builder is moved into the sheet and must not refer
    // back to this frame's locals.
    AppSheet::Builder builder = [hasDraft](AppSheetFrame &frame) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 4, 20, 20);
        column->setSpacing(18);
        auto *text = new QLabel(appText(QStringLiteral("desktopSaveRecoveryText")));
        text->setObjectName(QStringLiteral("desktop-save-recovery-text"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        column->addWidget(text);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        // The click handlers hold the frame weakly, so a click that arrives after the frame is
        // gone does nothing.
        QPointer<AppSheetFrame> owner(&frame);
        auto *stay = recoveryButton(QStringLiteral("desktop-save-recovery-stay"),
                                    appText(QStringLiteral("desktopKeepEditing")), content);
        stay->setFlat(true);
        QObject::connect(stay, &QPushButton::clicked, content, [owner] {
            if (owner) owner->pop(false);
        });
        auto *copy = recoveryButton(QStringLiteral("desktop-save-recovery-copy-leave"),
                                    appText(QStringLiteral("desktopCopyDraftAndContinue")),
                                    content);
        const SharedSchemeColors colors = SharedSchemeColors::current();
        copy->setIcon(sharedLineIcon(QStringLiteral("article"), colors.onPrimary, 18));
        copy->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px; "
                                           "padding: 8px 18px; } QPushButton:disabled { background: %3; color: %4; }")
                                .arg(AppColors::css(colors.primary), AppColors::css(colors.onPrimary),
                                     AppColors::css(AppColors::atAlpha(colors.onSurface, 0.12)),
                                     AppColors::css(AppColors::atAlpha(colors.onSurface, 0.38))));
        // Without a draft there is nothing to copy, which leaves staying as the one enabled
        // choice.
        copy->setEnabled(hasDraft);
        QObject::connect(copy, &QPushButton::clicked, content, [owner] {
            if (owner) owner->pop(true);
        });
        row->addWidget(stay);
        row->addWidget(copy);
        column->addLayout(row);
        return content;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, std::move(builder));
    // A sheet that ends without a result counts as staying.
    co_return result && result->toBool();
}

QCoro::Task<bool> flushDesktopEditorOrRecover(QWidget *context, std::shared_ptr<OpenEditorRegistry> registry,
                                              QString workId, std::shared_ptr<AppClipboardService> clipboard,
                                              std::function<QCoro::Task<>(QString)> keepDraft) {
    // The null test must stay first, since the status is asked through the registry.
    if (!registry || workId.isEmpty() || registry->saveStatus(workId) == OpenEditorSaveStatus::clean) {
        co_return true;
    }
    const QPointer<QWidget> owner(context);
    const bool inTime = co_await waitInTime(registry, workId);
    if (inTime) co_return true;
    if (!owner) co_return false;

    // Read after the wait has failed, so it is the registry's text at that moment and not at the
    // time of the call. The same copy goes to both keepDraft and the clipboard.
    const std::optional<QString> draft = registry->draftMarkdown(workId);
    // A draft of nothing but blanks counts as none.
    const bool hasDraft = draft && !TextRules::trim(*draft).isEmpty();
    const bool leave = co_await showDesktopSaveRecoveryDialog(owner, hasDraft);
    if (!leave || !hasDraft) co_return false;

    // Runs before the clipboard is tried, so the draft has been handed over even when the copy
    // then fails and the author stays.
    if (keepDraft) {
        try {
            co_await keepDraft(*draft);
        } catch (...) {
            // The clipboard below still holds the text.
        }
    }
    if (!clipboard) clipboard = LoomAppClipboardService::system(nullptr);
    const bool copied = co_await copyAndReadBack(clipboard, *draft);
    // Without the widget no message can be shown, and the answer is no whatever became of the
    // copy.
    if (!owner) co_return false;
    if (!copied) {
        AppSnackBar::show(owner, appText(QStringLiteral("desktopClipboardCopyFailedTheChapterRemains")));
        co_return false;
    }
    AppSnackBar::show(owner, appText(QStringLiteral("desktopMarkdownDraftCopiedYouCanPaste")));
    co_return true;
}

} // namespace inkvale
