/*
 * Opens a candidate menu when "@" or "#" is typed and an AI menu for the text selection. The
 * typing path runs in stages: a shortcut handler records a pending trigger, the next applied
 * transaction confirms that the character is in the text, a posted task gathers candidates and
 * shows the dialog, and the choice is inserted behind the marker. The content, its editor state
 * and the pending trigger belong together, so replacing the content drops the other two. The menus
 * are coroutines during which the chapter or the view may go away, so the typing path checks its
 * QPointers and offsets again after waiting.
 */
#include "features/library/presentation/chapter_editor_writing_aids.h"

#include "app/desktop/desktop_writing_mode_controller.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/novel_scene_insertion.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/library/domain/desktop_typing_candidates.h"
#include "features/library/presentation/desktop_typing_candidate_dialog.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include <utility>

namespace inkvale {

namespace {

constexpr QLatin1StringView writingAidsTaskSource{"chapter-writing-aids"};

QString writingAidsLanguage() {
    const LocalizationRuntime *runtime = LocalizationRuntime::current();
    // Falls back to the fixed locale while no localization runtime exists. The tag is lowercased
    // before it is used to pick time presets.
    return (runtime ? runtime->currentLocale() : LocalizationRuntime::fallbackLocale).toLower();
}

// Lowers the counter after the frame that follows, so the editor keeps the focus the
// closing dialog hands back.
void releaseAfterFrame(std::shared_ptr<KeepFocusGuard> guard) {
    // The lambda shares ownership of the guard, which therefore lives until the timer fires, even
    // when the calling coroutine has already ended.
    QTimer::singleShot(0, [guard] { guard->release(); });
}

} // namespace

ChapterEditorWritingAids::ChapterEditorWritingAids(Inputs inputs, QObject *parent)
    : QObject(parent), _inputs(std::move(inputs)) {}

void ChapterEditorWritingAids::setContent(ChapterEditorContent *content) {
    // Setting the same content again must not discard a trigger that is still pending.
    if (_content == content) return;
    disconnect(_stateConnection);
    disconnect(_transactionConnection);
    _content = content;
    _pending.reset();
    _state = nullptr;
    if (!content) return;
    // Runs once at the end of setContent and again at each replacement of the editor state. The
    // old connection goes first, so a transaction in a replaced state can't confirm a trigger
    // meant for the new one.
    const auto follow = [this] {
        disconnect(_transactionConnection);
        _pending.reset();
        _state = _content ? _content->editorState() : nullptr;
        if (_state) {
            _transactionConnection = connect(_state, &EditorState::transactionApplied, this,
                                             [this] { _handleCommittedDesktopTrigger(); });
        }
    };
    _stateConnection = connect(content, &ChapterEditorContent::editorStateReplaced, this, follow);
    connect(content, &ChapterEditorContent::changed, this, [this] {
        // A reset of the content (chapter switch, close) takes the editor state away.
        if (_state && (!_content || _content->editorState() != _state)) {
            disconnect(_transactionConnection);
            _pending.reset();
            _state = _content ? _content->editorState() : nullptr;
        }
    });
    follow();
}

void ChapterEditorWritingAids::_resetTypingSession() {
    if (DesktopWritingModeController *modes = _inputs.writingModes ? _inputs.writingModes() : nullptr) {
        modes->resetTypingSession();
    }
}

QList<EditorCharacterShortcutEvent> ChapterEditorWritingAids::desktopTypingShortcuts(bool readOnly) {
    QList<EditorCharacterShortcutEvent> events;
    // The handlers are handed out and may be called after this object is gone, hence the guarded
    // pointer.
    const QPointer<ChapterEditorWritingAids> self(this);
    for (const QString &character : {QStringLiteral("@"), QStringLiteral("#")}) {
        EditorCharacterShortcutEvent event;
        event.key = QStringLiteral("desktop writing ") + character;
        event.character = character;
        event.handler = [self, character, readOnly](EditorState &state) {
            if (self) self->_arm(state, character, readOnly);
            // The handler only arms the trigger. Returning false leaves the character to be typed
            // as usual, which is needed because _handleCommittedDesktopTrigger looks for it in the
            // text.
            return false;
        };
        events << event;
    }
    return events;
}

void ChapterEditorWritingAids::_arm(EditorState &state, const QString &character, bool readOnly) {
    // The typing session is reset even when the checks below then arm no trigger.
    _resetTypingSession();
    const auto &selection = state.selection();
    if (!selection || !selection->isCollapsed() || readOnly) return;
    // The caret is read before the character goes in, so the offset is where the marker will
    // stand: with the caret at 5, the marker takes position 5 and the text goes on at 6.
    _pending = Trigger{character, selection->start.path, selection->start.offset};
}

// Holds only while the given state is the one the content shows and neither of them is disposed.
// Code that has waited calls this before it touches the state again.
bool ChapterEditorWritingAids::_isCurrent(const EditorState *state) const {
    return state && _content && !_content->isDisposed() && _content->editorState() == state && !state->isDisposed();
}

void ChapterEditorWritingAids::_handleCommittedDesktopTrigger() {
    if (!_pending) return;
    // Cleared before any check, so only the first transaction after the key press can open the
    // menu; if the marker isn't found there, the trigger is spent.
    const Trigger trigger = *std::exchange(_pending, std::nullopt);
    if (!_state) return;
    const DocumentNode *node = _state->document().nodeAt(trigger.path);
    const QString text = node ? node->plainText() : QString();
    if (!matchesDesktopTypingMarker(trigger.character, trigger.offset, text)) return;
    const QPointer<EditorState> state(_state);
    // Posted to the event loop so that the menu doesn't start inside the state's own transaction
    // signal. The state can be replaced before the timer fires, so it is checked again.
    QTimer::singleShot(0, this, [this, state, trigger] {
        if (!_isCurrent(state)) return;
        detachTask(this, showDesktopTypingMenu(trigger), writingAidsTaskSource);
    });
}

UiTask<> ChapterEditorWritingAids::showDesktopTypingMenu(Trigger trigger) {
    const QPointer<ChapterEditorContent> content(_content);
    const QPointer<EditorState> state(_state);
    BlockEditorView *view = _inputs.view ? _inputs.view() : nullptr;
    // The trigger's path is looked up too, since the node may have been removed between the key
    // press and this call.
    if (!content || !content->chapter() || !_isCurrent(state) || !view || !view->isVisible() ||
        !state->document().nodeAt(trigger.path)) {
        emit typingMenuFinished();
        co_return;
    }
    const QString language = writingAidsLanguage();
    DesktopTypingCandidates candidates;
    if (trigger.character == QLatin1String("@")) {
        QStringList profileNames;
        if (const std::shared_ptr<ChapterCharacterNameSource> source = content->characterNameSource()) {
            try {
                const QString workId = content->setup().workId();
                QCoro::Task<QList<StoryCharacterProfile>> listing =
                    source->listCharacterProfilesForScope(StoryCharacterReferenceScope::formal, workId);
                const QList<StoryCharacterProfile> profiles = co_await std::move(listing);
                for (const StoryCharacterProfile &profile : profiles) profileNames << profile.characterName;
            } catch (...) {
                // A failed listing isn't fatal: the partial names are dropped and the menu is
                // built from the mention service's names alone.
                profileNames.clear();
            }
        }
        // The content may have been destroyed during the wait above, which turns the QPointer
        // null.
        if (!content || !content->mentionService()) {
            emit typingMenuFinished();
            co_return;
        }
        candidates = buildDesktopMentionCandidates(profileNames, content->mentionService()->characterMentionCounts().keys());
    } else {
        QCoro::Task<QHash<QString, QString>> loading = content->loadDesktopSceneTagCategories(content->setup().workId());
        const QHash<QString, QString> categories = co_await std::move(loading);
        if (!content || !content->mentionService()) {
            emit typingMenuFinished();
            co_return;
        }
        candidates = buildDesktopSceneTagCandidates(categories, content->mentionService()->tagCounts().keys(),
                                                    NovelSceneInsertMenu::timePresetsForLanguage(language));
    }
    // Whoever waits for the menu hears that it is over, however it ended.
    view = _isCurrent(state) && _inputs.view ? _inputs.view() : nullptr;
    if (!view) {
        emit typingMenuFinished();
        co_return;
    }
    // The author typed on while the candidates were read: the text has what they typed.
    const TextSelection behindMarker = TextSelection::caret(trigger.path, trigger.offset + int(trigger.character.size()));
    if (state->selection() != behindMarker) {
        emit typingMenuFinished();
        co_return;
    }

    auto guard = std::make_shared<KeepFocusGuard>(view->keepFocusCounter());
    DesktopTypingCandidateResult result;
    try {
        // A QCoro task starts running when it is created, so the dialog call has begun by the time
        // typingMenuShown goes out. Awaiting it first would delay the signal until the dialog had
        // closed.
        QCoro::Task<DesktopTypingCandidateResult> dialog =
            showDesktopTypingCandidateDialog(view, trigger.character, candidates.candidates, candidates.labels, view);
        emit typingMenuShown();
        result = co_await std::move(dialog);
    } catch (...) {
        // The guard is released on the failing path too, before the exception travels on to the
        // caller.
        releaseAfterFrame(guard);
        throw;
    }
    releaseAfterFrame(guard);
    emit typingMenuFinished();
    if (!_isCurrent(state)) co_return;

    const DocumentNode *node = state->document().nodeAt(trigger.path);
    const QString text = node ? node->plainText() : QString();
    // The text may have changed while the dialog was open. The offsets below hold only if the
    // marker still stands where it was typed.
    if (!matchesDesktopTypingMarker(trigger.character, trigger.offset, text)) co_return;
    if (!result.chosen) {
        // What went into the search field before Escape goes where it was typed for.
        if (result.returned.isEmpty() || state->selection() != behindMarker) co_return;
        EditorTransaction transaction;
        transaction.insertText(trigger.path, behindMarker.start.offset, result.returned);
        // With the marker at 5 and "Ann" returned, the text goes in at 6 and the caret ends at 9,
        // behind it.
        transaction.setSelectionAfter(
            TextSelection::caret(trigger.path, behindMarker.start.offset + int(result.returned.size())));
        state->apply(std::move(transaction));
        co_return;
    }
    QString inserted = TextRules::trim(*result.chosen);
    if (inserted.isEmpty()) co_return;
    if (trigger.character == QLatin1String("#")) inserted = sceneTagFromText(inserted);
    const auto [before, after] = buildDesktopTypingMentionSpacing(trigger.offset, text);
    // Points just behind the marker once the leading space is in. For "abcde@" the marker is at 5;
    // with one space before it, it moves to 6 and this gives 5 + 1 + 1 = 7.
    const int at = trigger.offset + int(before.size()) + 1;
    EditorTransaction transaction;
    if (!before.isEmpty()) transaction.insertText(trigger.path, trigger.offset, before);
    // This position already counts the insert above, so the two must stay in this order.
    // Continuing the example, "Ann" and a trailing space give "abcde @Ann " with the caret at 7 +
    // 3 + 1 = 11.
    transaction.insertText(trigger.path, at, inserted + after);
    transaction.setSelectionAfter(TextSelection::caret(trigger.path, at + int(inserted.size() + after.size())));
    // A rejected transaction ends here, so a paragraph is converted only after the tag has been
    // inserted.
    if (!state->apply(std::move(transaction))) co_return;
    if (trigger.character == QLatin1String("#")) convertToSceneParagraphIfMatched(*state);
}

// Without content the two ids stay empty, while the repository, launcher and given state are still
// filled in.
NovelAiMenuSetup ChapterEditorWritingAids::aiMenuSetup(EditorState *state) const {
    NovelAiMenuSetup setup;
    setup.workId = _content ? _content->setup().workId() : QString();
    setup.chapterId = _content ? _content->chapterId() : QString();
    setup.storyRepository = _inputs.storyRepository;
    setup.editorState = state;
    setup.launcher = _inputs.launcher;
    return setup;
}

QList<EditorSlashMenuItem> ChapterEditorWritingAids::desktopSlashItems() {
    // The items are tied to the editor state current at this call, so a list built earlier doesn't
    // follow a later replacement of the state.
    return NovelAiMenu::desktopSlashItems(aiMenuSetup(_state), _inputs.view);
}

QList<EditorToolbarItem> ChapterEditorWritingAids::desktopAiToolbarItems() {
    // An unset aiEnabled callback counts as switched off.
    const bool enabled = _inputs.aiEnabled && _inputs.aiEnabled();
    if (!_content || !_content->chapter() || !enabled) return {};
    EditorToolbarItem item;
    item.id = QStringLiteral("desktop.ai");
    item.label = appText(MessageKeys::editorSelectionAiWriting);
    item.group = QStringLiteral("2");
    // The floating toolbar is drawn on the inverse surface.
    item.icon = sharedLineIcon(QStringLiteral("autoAwesome"), ThemeService::instance()->theme().scheme.surface, 18);
    // A missing launcher and an unavailable one are treated alike: the button stays, dimmed and
    // with an explanation, and can still open the menu.
    const bool available = _inputs.launcher && _inputs.launcher->isAvailable();
    if (!available) {
        item.dimmed = true;
        item.toolTip = appText(MessageKeys::aiPromptBackendUnavailable);
    }
    const QPointer<ChapterEditorWritingAids> self(this);
    item.onPressed = [self](EditorState &state) {
        if (self) detachTask(self, self->openSelectionAiMenu(&state), writingAidsTaskSource);
    };
    return {item};
}

void ChapterEditorWritingAids::addAiContextAction(QMenu *menu, EditorState &state, std::function<void()> dismiss,
                                                  bool desktopLayout) {
    const auto &selection = state.selection();
    const bool enabled = _inputs.aiEnabled && _inputs.aiEnabled();
    if (!menu || !selection || selection->isCollapsed() || !_content || !_content->chapter()) return;
    // The AI switch hides the entry only in the desktop layout; elsewhere the entry appears with
    // AI switched off too.
    if (desktopLayout && !enabled) return;
    QAction *action = menu->addAction(QStringLiteral("AI…"));
    action->setObjectName(QStringLiteral("editor-context-ai"));
    if (!(_inputs.launcher && _inputs.launcher->isAvailable())) {
        action->setToolTip(appText(MessageKeys::aiPromptBackendUnavailable));
        // QMenu doesn't show the tooltips of its actions unless this is turned on.
        menu->setToolTipsVisible(true);
    }
    // The menu can stay open while the state goes away, and dismiss runs caller code first, so the
    // pointer is tested only after it.
    const QPointer<EditorState> target(&state);
    connect(action, &QAction::triggered, this, [this, target, dismiss] {
        if (dismiss) dismiss();
        if (target) detachTask(this, openSelectionAiMenu(target), writingAidsTaskSource);
    });
}

// The pointer is taken by value, so the coroutine holds its own copy once the caller has returned.
UiTask<> ChapterEditorWritingAids::openSelectionAiMenu(QPointer<EditorState> state) {
    // Without the AI panel the sheet still opens: its cards say why they cannot run.
    if (!_content || !_content->chapter() || !state) co_return;
    BlockEditorView *view = _inputs.view ? _inputs.view() : nullptr;
    QWidget *context = _inputs.context ? _inputs.context.data() : static_cast<QWidget *>(view);
    // The view is required even when a separate context widget is given, because its focus counter
    // is raised while the sheet is open.
    if (!view || !context) co_return;
    auto guard = std::make_shared<KeepFocusGuard>(view->keepFocusCounter());
    const NovelAiMenuSetup setup = aiMenuSetup(state);
    AppSheetConfig config;
    config.title = QStringLiteral("AI");
    config.maxWidth = 520;
    config.contentKey = QStringLiteral("editor-selection-ai-menu");
    // The setup is captured by value, so the builder doesn't depend on members of this object that
    // may change while the sheet is open.
    const AppSheet::Builder builder = [setup](AppSheetFrame &frame) -> QWidget * {
        auto *menu = new NovelAiMenu(setup);
        menu->setMinimumHeight(420);
        // The menu goes once an action is chosen, so closing the panel hands the keyboard back to the chapter.
        QObject::connect(menu, &NovelAiMenu::actionChosen, &frame, [&frame] { frame.reject(); });
        return menu;
    };
    try {
        QCoro::Task<std::optional<QVariant>> sheet = AppSheet::show(context, config, builder);
        co_await std::move(sheet);
    } catch (...) {
        releaseAfterFrame(guard);
        throw;
    }
    releaseAfterFrame(guard);
}

} // namespace inkvale
