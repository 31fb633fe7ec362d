/*
 * Turns a chapter's state into a list of labelled entries, shows them as a styled popup and
 * answers the picked one through a coroutine. The entry list is plain data built first; the menu
 * makes one QAction per entry and stores the action's enum value in it. That stored value is what
 * later lookups and the final answer read, so neither depends on an entry's position or label.
 * Labels are fixed when the list is built and availability when the menu is constructed, so a
 * change in either needs a new list or menu.
 */
#include "features/library/presentation/reader_editor_more_menu.h"

#include "features/library/presentation/library_labels.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_line_icons.h"


#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <memory>

namespace inkvale {

namespace {

QString moreMenuText(QLatin1StringView key) { return appText(QString(key)); }

} // namespace

// Gives nine entries for an ordinary work and six for a sample one.
QList<ReaderEditorMoreMenuItem> readerEditorMoreMenuItems(bool chapterBookmarked, bool sampleWork) {
    QList<ReaderEditorMoreMenuItem> items;
    // Both bookmark states share one action; only the icon and label tell them apart, so the
    // handler has to know the current state itself.
    items.append({ReaderEditorMoreAction::toggleBookmark,
                  chapterBookmarked ? QStringLiteral("bookmarkRemove") : QStringLiteral("bookmarkAdd"),
                  moreMenuText(chapterBookmarked ? MessageKeys::writerRemoveBookmark : MessageKeys::writerAddBookmark)});
    if (!sampleWork) {
        items.append({ReaderEditorMoreAction::rename, QStringLiteral("pencil"),
                      moreMenuText(MessageKeys::editorRenameAction)});
    }
    items.append({ReaderEditorMoreAction::settings, QStringLiteral("tune"),
                  moreMenuText(MessageKeys::editorSettingsTitle)});
    items.append({ReaderEditorMoreAction::themePanel, QStringLiteral("palette"),
                  appText(QStringLiteral("editorMoreMenuThemePanel"))});
    items.append({ReaderEditorMoreAction::typesetPanel, QStringLiteral("textFields"),
                  appText(QStringLiteral("editorMoreMenuTypesetPanel"))});
    items.append({ReaderEditorMoreAction::exportMarkdown, QStringLiteral("download"),
                  moreMenuText(MessageKeys::markdownExport)});
    items.append({ReaderEditorMoreAction::exportText, QStringLiteral("document"),
                  moreMenuText(MessageKeys::exportTextTitle)});
    if (!sampleWork) {
        items.append({ReaderEditorMoreAction::importContent, QStringLiteral("upload"),
                      moreMenuText(MessageKeys::importContentTitle)});
        items.append({ReaderEditorMoreAction::historyVersions, QStringLiteral("history"),
                      appText(QStringLiteral("tag_history"))});
    }
    return items;
}

ReaderEditorMoreMenu::ReaderEditorMoreMenu(const QList<ReaderEditorMoreMenuItem> &items,
                                           const ReaderEditorPalette &palette,
                                           const std::function<bool(ReaderEditorMoreAction)> &isAvailable,
                                           QWidget *parent)
    : QMenu(parent), _items(items) {
    setObjectName(QStringLiteral("chapter-editor-more-menu"));
    QColor disabled = palette.textColor;
    disabled.setAlphaF(0.38);
    // HexArgb keeps the alpha channel, which the default name() format drops; without it disabled
    // entries would look like enabled ones.
    setStyleSheet(QStringLiteral("QMenu { background: %1; color: %2; min-width: 200px; padding: 6px 0; "
                                 "border: 1px solid %4; border-radius: 8px; }"
                                 "QMenu::item { min-height: 48px; max-height: 48px; padding: 0 20px 0 12px; }"
                                 "QMenu::item:disabled { color: %3; }"
                                 "QMenu::item:selected { background: %4; }"
                                 "QMenu::icon { padding-left: 12px; }")
                      .arg(palette.surfaceColor.name(QColor::HexArgb), palette.textColor.name(QColor::HexArgb),
                           disabled.name(QColor::HexArgb), palette.dividerColor.name(QColor::HexArgb)));
    for (const ReaderEditorMoreMenuItem &item : _items) {
        // A menu reads "&" as a mnemonic marker; the labels mean it as text.
        QAction *action = addAction(sharedLineIcon(item.icon, palette.textColor, 18),
                                    QString(item.label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setData(static_cast<int>(item.action));
        // An empty function enables every entry.
        action->setEnabled(!isAvailable || isAvailable(item.action));
        _actions.append(action);
    }
}

// Answers null for an action the list left out, such as rename for a sample work.
QAction *ReaderEditorMoreMenu::actionFor(ReaderEditorMoreAction action) const {
    for (QAction *entry : _actions) {
        if (entry->data().toInt() == static_cast<int>(action)) return entry;
    }
    return nullptr;
}

QPoint ReaderEditorMoreMenu::placement(const QSize &overlay, const QSize &menu, std::optional<QRect> anchor) {
    const int anchorLeft = anchor ? anchor->left() : overlay.width() - 52;
    const int anchorTop = anchor ? anchor->top() : overlay.height() - 60;
    const int right = anchorLeft - 26;
    int x = right - menu.width();
    int y = anchorTop;
    // The inner max keeps the upper bound from going below 0, which std::clamp does not allow; a
    // menu larger than the overlay starts at 0.
    x = std::clamp(x, 0, std::max(0, overlay.width() - menu.width()));
    y = std::clamp(y, 0, std::max(0, overlay.height() - menu.height()));
    return {x, y};
}

QCoro::Task<std::optional<ReaderEditorMoreAction>> ReaderEditorMoreMenu::choose(QWidget *overlay,
                                                                                std::optional<QRect> anchor) {
    QPointer<ReaderEditorMoreMenu> self(this);
    // Shared with the handler, so the result stays readable from the coroutine even if the menu is
    // destroyed during a wait.
    auto chosen = std::make_shared<std::optional<ReaderEditorMoreAction>>();
    connect(this, &QMenu::triggered, this, [chosen](QAction *action) {
        *chosen = static_cast<ReaderEditorMoreAction>(action->data().toInt());
    });
    // The style sheet must be applied before the size hint is read, as it sets the entry heights
    // and padding.
    ensurePolished();
    const QSize hinted = sizeHint().expandedTo(QSize(200, 0));
    const QPoint local = placement(overlay->size(), hinted, anchor);
    popup(overlay->mapToGlobal(local));
    // A menu that did not open would give no aboutToHide to wait for.
    if (!isVisible()) co_return std::nullopt;
    // The shown size can differ from the hint by the frame; place it by what is shown.
    move(overlay->mapToGlobal(placement(overlay->size(), size(), anchor)));
    co_await qCoro(this, &QMenu::aboutToHide);
    // The menu hides before it reports the chosen entry: the answer waits one turn of the
    // event loop.
    QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(turn);
    // After the waits the menu may be gone, so only locals are read here; a destroyed menu answers
    // none.
    co_return self ? *chosen : std::nullopt;
}

} // namespace inkvale
