/*
 * Turns key presses, palette choices and presses on the shell's bar into coroutines that open
 * dialogs, switch modes or navigate. Key bindings become QShortcut objects whose activation runs a
 * command by its id, while the palette pairs its entries with actions stored under the same ids.
 * Work may be saved, closed or switched while a coroutine is suspended, so the code takes guarded
 * pointers or a revision and location beforehand and checks them afterwards. The reader, publish,
 * new-work and edit paths flush the current work before they show anything, and stop if the flush
 * reports false. Dialog pages come from builder functions that may be unset.
 */
#include "app/desktop/desktop_workspace_commands.h"
#include "l10n/localization_runtime.h"

#include "app/desktop/desktop_bookmark_bar.h"
#include "app/desktop/desktop_modal_layer.h"
#include "app/desktop/desktop_shortcut_dialogs.h"
#include "app/desktop/desktop_tabs_controller.h"
#include "app/desktop/desktop_work_route_state.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/desktop/desktop_writing_mode_controller.h"
#include "app/navigation/app_location.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "features/cloud_backup/data/writing_handoff_repository.h"
#include "features/story/data/story_list_watch.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <qcoro/qcorosignal.h>

namespace inkvale {

namespace {
constexpr QLatin1StringView commandSource{"desktop"};
// Opening and closing run on one animation object, so this duration holds for both directions.
constexpr int utilitySlideMilliseconds = 240;

// The first list of the active works.
QCoro::Task<QList<PlumetWork>> firstActiveWorks(std::shared_ptr<StoryWorkspaceRepository> repository) {
    // The watch lives in this coroutine's frame, so it lasts until the first list has arrived and
    // is released right after. The repository is taken by value for the same reason: a reference
    // could die while the coroutine is suspended.
    std::unique_ptr<StoryListWatch<PlumetWork>> watch = repository->watchActiveWorks();
    co_return co_await watch->first();
}

// Builds a heading from the label's own font, so family and style follow the parent; only scale
// and weight change. Plain text format keeps characters such as "<" literal instead of letting
// QLabel detect rich text.
QLabel *commandDialogTitle(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font = desktopScaledFont(font, 1.25);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QString commandUtilityTitle(DesktopUtilityPanel panel) {
    switch (panel) {
    case DesktopUtilityPanel::user:
        return appText(QStringLiteral("desktopMy"));
    case DesktopUtilityPanel::settings:
        return appText(QStringLiteral("desktopSettings"));
    case DesktopUtilityPanel::academy:
        return appText(QStringLiteral("desktopAcademy"));
    }
    // Reached only by a value outside the three enumerators. Having no default branch lets the
    // compiler warn when a new panel is added without a title.
    return {};
}
} // namespace

// Starts with the platform's default bindings, so shortcuts work before loadShortcutBindings() has
// read the stored ones. The shortcutsInstalled signal sent from here reaches nobody, because no
// one can have connected yet; an owner that needs the first set must ask shortcuts() itself.
DesktopWorkspaceCommands::DesktopWorkspaceCommands(DesktopWorkspaceShell *shell, bool isMacOS)
    : QObject(shell), _shell(shell), _isMacOS(isMacOS), _bindings(DesktopShortcutStore::defaults(isMacOS)) {
    _installShortcuts();
}

// ---------------------------------------------------------------- shortcuts

UiTask<> DesktopWorkspaceCommands::loadShortcutBindings() {
    // Replaces the defaults from the constructor once the store has answered. Until then the
    // default shortcuts stay installed and usable.
    if (!_shell) co_return;
    const DesktopShortcutStore store(_shell->config().workspacePreferences);
    const DesktopShortcutBindings stored = co_await store.read(_isMacOS);
    setShortcutBindings(stored);
}

// Replaces the whole set rather than merging: a command absent from the new bindings loses its
// shortcut. The bindings must be assigned before the install step, which reads them from the
// member.
void DesktopWorkspaceCommands::setShortcutBindings(DesktopShortcutBindings bindings) {
    _bindings = std::move(bindings);
    _installShortcuts();
}

// Resolves the bindings into a list with one command per key sequence. A later entry takes over an
// equal sequence, and the fixed save and help keys are added last, so they win. If the palette
// were bound to the save combination, for example, that entry's command would become saveCommand
// and the palette would have no shortcut of its own.
QList<std::pair<QKeySequence, QString>> DesktopWorkspaceCommands::_shortcutCallbacks() const {
    QList<std::pair<QKeySequence, QString>> map;
    const auto put = [&map](const QKeySequence &sequence, const QString &command) {
        // A command without keys gets no shortcut at all.
        if (sequence.isEmpty()) return;
        // Equal sequences must not both be installed: Qt treats two enabled shortcuts with the
        // same keys in one window as ambiguous and emits activatedAmbiguously instead of
        // activated, so neither command would run.
        for (auto &entry : map) {
            if (entry.first == sequence) {
                entry.second = command;
                return;
            }
        }
        map.append({sequence, command});
    };
    for (const auto &[commandId, binding] : _bindings.entries()) put(binding.toKeySequence(_isMacOS), commandId);
    // The primary modifier with S saves, wherever the platform puts it.
    put(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_S)), saveCommand);
    put(QKeySequence(Qt::Key_F1), helpCommand);
    return map;
}

// Gives the shortcuts that still exist; the shell, as their parent, may have deleted some. The
// caller does not own the pointers, and the next install deletes the objects behind them.
QList<QShortcut *> DesktopWorkspaceCommands::shortcuts() const {
    QList<QShortcut *> result;
    for (const auto &shortcut : _shortcuts) {
        if (shortcut) result << shortcut.data();
    }
    return result;
}

// Rebuilds the shortcuts from scratch. The old objects are deleted first, since they would
// otherwise clash with new ones on the same keys. Deleting through an already cleared pointer is
// harmless. Without a shell the list ends up empty and no signal is sent.
void DesktopWorkspaceCommands::_installShortcuts() {
    for (const auto &shortcut : std::as_const(_shortcuts)) delete shortcut.data();
    _shortcuts.clear();
    if (!_shell) return;
    for (const auto &[sequence, commandId] : _shortcutCallbacks()) {
        auto *shortcut = new QShortcut(sequence, _shell);
        shortcut->setObjectName(QStringLiteral("desktop-shortcut-") + commandId);
        // Fires while the window that holds the shell is active, whichever of its child widgets
        // has the focus.
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(true);
        // The list being walked is a temporary that ends with the loop, so the handler needs its
        // own copy of the id.
        const QString id = commandId;
        connect(shortcut, &QShortcut::activated, this, [this, id] { detachTask(_runDesktopShortcut(id), commandSource); });
        _shortcuts << shortcut;
    }
    emit shortcutsInstalled();
}

// Maps an id to its action. An id without a branch here is ignored, so a new bindable command
// needs a branch as well as a binding. The id is taken by value because the coroutine may outlast
// the caller's string. Nothing runs while the introduction covers the shell.
QCoro::Task<> DesktopWorkspaceCommands::_runDesktopShortcut(QString commandId) {
    if (!_shell || _shell->isUnderIntroduction()) co_return;
    if (commandId == DesktopShortcutStore::quickSwitch) {
        co_await _openCommandPalette(true);
    } else if (commandId == DesktopShortcutStore::commandPalette) {
        co_await _openCommandPalette(false);
    } else if (commandId == DesktopShortcutStore::toggleImmersive) {
        _shell->writingModes()->toggleImmersive();
    } else if (commandId == saveCommand) {
        co_await _shell->_flushCurrentWork();
    } else if (commandId == helpCommand) {
        co_await _openShortcutSettings();
    }
}

// Edits the bindings in a dialog, stores the result, then installs it. Leaving without a result
// changes nothing. Because the write comes first, an exception from it skips the install and the
// present shortcuts stay in force.
UiTask<> DesktopWorkspaceCommands::_openShortcutSettings() {
    if (!_shell) co_return;
    _shell->writingModes()->onPeripheralAction();
    const std::optional<DesktopShortcutBindings> edited =
        co_await showDesktopShortcutSettingsDialog(_bindings, _shell, _isMacOS);
    if (!_shell || !edited) co_return;
    const DesktopShortcutStore store(_shell->config().workspacePreferences);
    co_await store.write(*edited, _isMacOS);
    // The shell is checked again because it may have gone during the write.
    if (_shell) setShortcutBindings(*edited);
}

// ---------------------------------------------------------------- palette

bool DesktopWorkspaceCommands::_stillAt(quint64 revision, const QString &location) const {
    // Tells whether the user is still where a command began. Both values must match: with revision
    // 4 and "/home" noted at the start, a revision of 5 or another location makes a late result
    // stale, even if the other value is unchanged.
    return _shell && _shell->openWorkIntentRevision() == revision && _shell->config().currentLocation == location;
}

// Collects what the palette offers: commands first, unless this is a quick switch, then the active
// works, then the chapters of the open work. Returns nullopt when the shell is missing or the user
// has moved on during a read. A failed read only leaves its own group out, so the palette still
// opens with the rest.
UiTask<std::optional<DesktopWorkspaceCommands::PaletteContent>> DesktopWorkspaceCommands::_paletteContent(bool quickSwitch) {
    // The actions are run after the palette has closed, by which time either object may be gone.
    // They capture these guarded pointers instead of this, and do nothing once the pointer is
    // null.
    const QPointer<DesktopWorkspaceCommands> self(this);
    const QPointer<DesktopWorkspaceShell> shell = _shell;
    if (!shell) co_return std::nullopt;
    const quint64 revision = shell->openWorkIntentRevision();
    const QString location = shell->config().currentLocation;
    PaletteContent content;
    // Keeps the two containers in step: the palette returns an entry, and its id is the only link
    // back to the action. Ids must therefore be unique, since a second insert would replace the
    // first action while both rows stayed visible.
    const auto add = [&content](const QString &id, const QString &title, const QString &subtitle, const QString &icon,
                                Action action) {
        content.entries << DesktopPaletteEntry{id, title, subtitle, icon};
        content.actions.insert(id, std::move(action));
    };
    // Read once, before the first suspension, so the save entry and the chapter list below refer
    // to the same work.
    const std::optional<QString> activeWork = shell->tabs()->activeWorkId();
    if (!quickSwitch) {
        // Shows the keys in use as the subtitle; a command without a binding gets an empty one.
        const auto label = [this](const QString &command) {
            const std::optional<DesktopShortcutBinding> binding = _bindings.value(command);
            return binding ? binding->label(_isMacOS) : QString();
        };
        add(QStringLiteral("quick-switch"), appText(QStringLiteral("desktopQuickSwitchWorksAndChapters")),
            label(DesktopShortcutStore::quickSwitch), QStringLiteral("search"), [self]() -> QCoro::Task<> {
                if (self) co_await self->_openCommandPalette(true);
            });
        add(QStringLiteral("home"), appText(QStringLiteral("desktopOpenCreation")), appText(QStringLiteral("desktopRecentWorks")),
            QStringLiteral("home"), [shell]() -> QCoro::Task<> {
                if (shell) co_await shell->_navigateAway(QStringLiteral("/home"));
            });
        add(QStringLiteral("shortcuts"), appText(QStringLiteral("desktopKeyboardShortcuts")),
            appText(QStringLiteral("desktopViewAndCustomizeDesktopShortcuts")), QStringLiteral("keyboard"),
            [self]() -> QCoro::Task<> {
                if (self) co_await self->_openShortcutSettings();
            });
        add(QStringLiteral("new-work"), appText(QStringLiteral("desktopNewWork")), appText(QStringLiteral("desktopCreateALocalWork")),
            QStringLiteral("addNote"), [self]() -> QCoro::Task<> {
                // The palette offers no choice of genre, so the dialog opens with this one preset.
                if (self) co_await self->_openNewWorkDialog(PlumetGenre::longNovel);
            });
        add(QStringLiteral("toggle-immersive"), appText(QStringLiteral("desktopToggleImmersiveMode")),
            label(DesktopShortcutStore::toggleImmersive), QStringLiteral("fullscreen"), [shell]() -> QCoro::Task<> {
                if (shell) shell->writingModes()->toggleImmersive();
                co_return;
            });
        add(QStringLiteral("toggle-focus"), appText(QStringLiteral("desktopToggleFocusMode")),
            appText(QStringLiteral("desktopPaletteFocusModeHint")), QStringLiteral("focus"), [shell]() -> QCoro::Task<> {
                if (shell) shell->writingModes()->setFocusMode(!shell->writingModes()->focusMode());
                co_return;
            });
        add(QStringLiteral("toggle-typewriter"), appText(QStringLiteral("desktopToggleTypewriterMode")),
            appText(QStringLiteral("desktopPaletteTypewriterModeHint")), QStringLiteral("verticalCenter"),
            [shell]() -> QCoro::Task<> {
                if (shell) shell->writingModes()->setTypewriterMode(!shell->writingModes()->typewriterMode());
                co_return;
            });
        // Saving is offered only while a work is open, which makes the list one entry shorter on
        // pages without one.
        if (activeWork) {
            add(QStringLiteral("save"), appText(QStringLiteral("desktopSaveCurrentChapter")),
                appText(QStringLiteral("desktopPaletteSaveHint")), QStringLiteral("save"),
                [shell]() -> QCoro::Task<> {
                    if (shell) co_await shell->_flushCurrentWork();
                });
        }
        add(QStringLiteral("settings"), appText(QStringLiteral("desktopAppSettings")), appText(QStringLiteral("desktopGlobalPreferences")),
            QStringLiteral("settings"), [self]() -> QCoro::Task<> {
                if (self) co_await self->_openUtility(DesktopUtilityPanel::settings);
            });
        add(QStringLiteral("user"), appText(QStringLiteral("desktopMyAccount")), appText(QStringLiteral("desktopProfile")),
            QStringLiteral("personOutline"), [self]() -> QCoro::Task<> {
                if (self) co_await self->_openUtility(DesktopUtilityPanel::user);
            });
    }

    const std::shared_ptr<StoryWorkspaceRepository> repository = shell->config().workspaceRepository;
    if (repository) {
        QList<PlumetWork> works;
        try {
            works = co_await firstActiveWorks(repository);
        } catch (...) {
            // A failed read counts as an empty list: commands and chapters can still be offered.
            works.clear();
        }
        // Checked after the failed and the successful read alike, because either way time has
        // passed in which another work may have been opened.
        if (!_stillAt(revision, location)) co_return std::nullopt;
        for (const PlumetWork &work : std::as_const(works)) {
            // Model essays, archived works and works with a trash date are left out, even if the
            // watch delivers them.
            if (work.isModelEssay || work.isArchived || work.trashedAt) continue;
            // The prefix keeps repository ids apart from command ids and chapter ids: a work whose
            // id is "save" becomes "work:save" and cannot take over the save command.
            add(QStringLiteral("work:") + work.id, work.title, appText(QStringLiteral("desktopWork")), QStringLiteral("book"),
                [shell, work]() -> QCoro::Task<> {
                    if (shell) co_await shell->_openWork(work);
                });
        }
    }
    if (activeWork && repository) {
        QList<PlumetChapter> chapters;
        try {
            // Uses the work id noted at the start; the check after the read drops the result if
            // the user has since moved to another work.
            chapters = co_await repository->listChapters(*activeWork);
        } catch (...) {
            chapters.clear();
        }
        if (!_stillAt(revision, location)) co_return std::nullopt;
        for (const PlumetChapter &chapter : std::as_const(chapters)) {
            const QString target = DesktopTabsController::workLocation(*activeWork) + QStringLiteral("/chapter/") +
                                   AppLocation::encodeUriComponent(chapter.id);
            add(QStringLiteral("chapter:") + chapter.id, chapter.title, appText(QStringLiteral("desktopCurrentWorkChapter")),
                QStringLiteral("article"), [shell, target, chapterId = chapter.id]() -> QCoro::Task<> {
                    if (!shell) co_return;
                    QCoro::Task<> leaving = shell->_navigateAway(target);
                    co_await std::move(leaving);
                    // The author chose a chapter to write in, open already or not: its text
                    // takes the keyboard, not what the page put first.
                    if (shell) shell->writingModes()->requestChapterEditorFocus(chapterId);
                });
        }
    }
    // The content may be empty here, as in a quick switch without a repository. That still opens
    // the palette; only nullopt stops it.
    if (!_stillAt(revision, location)) co_return std::nullopt;
    co_return content;
}

// Loads the content, shows the palette, then runs the chosen action. The place noted here is
// compared twice: after loading, so that no palette pops up over another page, and after the
// choice, so that an action gathered for one work is not run in another.
UiTask<> DesktopWorkspaceCommands::_openCommandPalette(bool quickSwitch) {
    if (!_shell || _shell->isUnderIntroduction()) co_return;
    const quint64 revision = _shell->openWorkIntentRevision();
    const QString location = _shell->config().currentLocation;
    // Announced before the content loads, so the writing modes learn of the command at once and
    // not after the repository reads.
    _shell->writingModes()->onPeripheralAction();
    std::optional<PaletteContent> content = co_await _paletteContent(quickSwitch);
    if (!content || !_stillAt(revision, location)) co_return;
    const QString title = quickSwitch ? appText(QStringLiteral("desktopQuickSwitchTitle"))
                                      : appText(QStringLiteral("desktopWritingCommands"));
    const QString hint = quickSwitch
                             ? appText(QStringLiteral("desktopSearchWorksOrChapters"))
                             : appText(QStringLiteral("desktopSearchCommandsWorksOrChapters"));
    const std::optional<DesktopPaletteEntry> chosen =
        co_await showDesktopCommandPalette(_shell, content->entries, title, hint);
    if (!chosen || !_stillAt(revision, location)) co_return;
    // This copy must stay in the frame until the action has finished. The actions are lambda
    // coroutines, and such a coroutine reads its captures from the lambda object, not from its own
    // frame; destroying the object early would leave it reading freed memory.
    const Action action = content->actions.value(chosen->id);
    // An id without an action gives an empty function, and calling that would throw.
    if (!action) co_return;
    auto acting = action();
    co_await std::move(acting);
}

// ---------------------------------------------------------------- utility dialogs

QRect DesktopWorkspaceCommands::utilityDialogGeometry(QSize window, bool immersive) {
    // Places the panel at the right edge, below a 50-pixel strip unless immersive. A 1200 by 800
    // window gives x 780, y 50, width 420 and height 750; when immersive, y is 0 and the height
    // 800. A 400-pixel window gives width 376, leaving 24 pixels at the left.
    const int top = immersive ? 0 : 50;
    // The inner max keeps the upper bound from falling below 240, which std::clamp requires. In a
    // window 200 high both bounds are 240, so the panel is taller than the window.
    const int height = std::clamp(window.height() - top, 240, std::max(240, window.height()));
    const int width = std::clamp(window.width() - 24, 320, 420);
    return {window.width() - width, top, width, height};
}

// Shows one utility panel at a time; a request made while another is open is dropped, not queued.
// The coroutine lasts as long as the dialog does.
UiTask<> DesktopWorkspaceCommands::_openUtility(DesktopUtilityPanel panel) {
    if (_utilityIsOpen || !_shell || _shell->isUnderIntroduction()) co_return;
    _utilityIsOpen = true;
    // Tells this dialog apart from a later one. Suppose dialog 1 hides and clears the flag, and
    // dialog 2 opens before the first run resumes: the first then finds generation 2 instead of 1
    // and leaves the flag alone. Without the number it would mark the second dialog as closed.
    const quint64 generation = ++_utilityGeneration;
    _shell->writingModes()->onPeripheralAction();
    const QPointer<DesktopWorkspaceShell> shell = _shell;

    auto *layer = new DesktopModalLayer(DesktopModalLayer::hostOf(_shell), false, 0.16);
    // Closed the moment it is hidden: the run below resumes an event-loop turn later, and a
    // press on My or Settings in between must open the dialog, not be dropped.
    connect(layer, &AppSheetFrame::finished, this, [this, generation] {
        if (_utilityGeneration == generation) _utilityIsOpen = false;
    });
    auto *surface = new DesktopDialogSurface(18);
    surface->setRadii(18, 0);
    surface->setObjectName(QStringLiteral("desktop-utility-dialog-") + desktopUtilityPanelName(panel));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 12, 12, 8);
    QLabel *title = commandDialogTitle(commandUtilityTitle(panel), surface);
    title->setObjectName(QStringLiteral("desktop-utility-title"));
    // A language chosen inside the dialog renames it at once, as every open page.
    connectRetranslate(title, [title, panel] { title->setText(commandUtilityTitle(panel)); });
    header->addWidget(title, 1);
    auto *close = desktopDialogCloseButton(QStringLiteral("desktop-utility-close"), surface);
    header->addWidget(close);
    column->addLayout(header);
    auto *content = new QWidget(surface);
    content->setObjectName(QStringLiteral("desktop-utility-content"));
    DesktopUtilityDialogScope::mark(content);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    // Without a builder, or when it returns null, the dialog still opens with its title and close
    // button over an empty area.
    if (_shell->config().utilityPanelBuilder) {
        if (QWidget *page = _shell->config().utilityPanelBuilder(panel)) contentLayout->addWidget(page);
    }
    column->addWidget(content, 1);

    // Slides in from one full width to the right, and out the same way.
    auto slide = std::make_shared<double>(1.0);
    // The slide value and this pointer are shared with handlers that belong to the layer and can
    // run while this coroutine is suspended or after it has ended.
    const QPointer<DesktopModalLayer> guardedLayer(layer);
    layer->setContent(surface, [shell, slide](QSize window) {
        // Asked afresh on each placement, so a change of immersive mode takes effect the next time
        // the layer is placed. If the shell has gone, the ordinary geometry is used.
        const bool immersive = shell && shell->writingModes()->isImmersive();
        QRect box = utilityDialogGeometry(window, immersive);
        // The slide value is a share of the panel's width: at 0.5 a 420-pixel panel stands 210
        // pixels right of its resting place, and at 1.0 it is wholly outside the window.
        box.translate(int(*slide * box.width()), 0);
        return box;
    });
    auto *motion = new QVariantAnimation(layer);
    motion->setDuration(utilitySlideMilliseconds);
    connect(motion, &QVariantAnimation::valueChanged, layer, [guardedLayer, slide](const QVariant &value) {
        *slide = value.toDouble();
        if (guardedLayer) guardedLayer->place();
    });
    // Plays the slide backwards and rejects the dialog only when it has ended. The property, which
    // reads as false until set, makes further clicks do nothing; otherwise each would restart the
    // motion and add another finished handler.
    connect(close, &QToolButton::clicked, layer, [guardedLayer, motion] {
        if (!guardedLayer || motion->property("closing").toBool()) return;
        motion->setProperty("closing", true);
        motion->stop();
        motion->setEasingCurve(QEasingCurve::InCubic);
        // Continues from wherever the panel is. Closed while still opening at 0.4, it moves from
        // 0.4 to 1.0 instead of first jumping to its resting place.
        motion->setStartValue(motion->currentValue().isValid() ? motion->currentValue().toDouble() : 0.0);
        motion->setEndValue(1.0);
        // Connected only now because the opening slide emits finished too; a connection made
        // earlier would reject the dialog as soon as it had slid in.
        connect(motion, &QVariantAnimation::finished, guardedLayer, [guardedLayer] {
            if (guardedLayer) guardedLayer->reject();
        });
        motion->start();
    });
    // Escape leaves as the close button does. In "My", whose entries open pages of their own,
    // it first steps back to the page below, as the page's back does.
    const bool escapeStepsBack = panel == DesktopUtilityPanel::user;
    // Looks for the navigator at the time of the key press, as the page inside may have built it
    // late. If there is a page to go back to, Escape pops that one and the dialog stays; otherwise
    // it clicks the close button, so the slide out is played as well.
    layer->escapeAction = [close = QPointer<QToolButton>(close), content = QPointer<QWidget>(content), escapeStepsBack] {
        auto *navigator = escapeStepsBack && content ? content->findChild<AppNavigatorView *>() : nullptr;
        if (AppRouter *router = navigator ? navigator->router() : nullptr; router && router->canPop()) {
            router->maybePop();
            return;
        }
        if (close) close->click();
    };
    motion->setEasingCurve(QEasingCurve::OutCubic);
    motion->setStartValue(1.0);
    motion->setEndValue(0.0);
    motion->start();

    bool failed = false;
    try {
        co_await DesktopModalLayer::run(layer);
    } catch (...) {
        // The failure is only noted here, so that the flag below is reset before the exception
        // leaves. A flag left set would block later utility dialogs.
        failed = true;
    }
    // Covers the endings in which the finished handler has not already cleared the flag.
    if (_utilityGeneration == generation) _utilityIsOpen = false;
    if (failed) throw std::runtime_error("the utility dialog could not be shown");
}

// ---------------------------------------------------------------- work dialogs

QRect DesktopWorkspaceCommands::workDialogGeometry(QSize window) {
    // Centres a box between 320 and 640 pixels a side, with a 32-pixel allowance. A 1000 by 600
    // window gives 640 by 568 at x 180, y 16. Below the minimum the box overhangs evenly: a
    // 300-pixel width gives x -10.
    const int width = std::clamp(window.width() - 32, 320, 640);
    const int height = std::clamp(window.height() - 32, 320, 640);
    return {(window.width() - width) / 2, (window.height() - height) / 2, width, height};
}

// Saves the current work, lets the page create a new one, then goes to it. A flush that reports
// false ends the command before any dialog appears, so unsaved text is not left behind.
QCoro::Task<> DesktopWorkspaceCommands::_openNewWorkDialog(PlumetGenre genre) {
    const QPointer<DesktopWorkspaceCommands> self(this);
    if (!_shell) co_return;
    const bool flushed = co_await _shell->_flushCurrentWork();
    // Both objects are tested before use: the commands may have gone during the flush, and the
    // shell member can be read only through a living object.
    if (!flushed || !self || !self->_shell) co_return;
    const QPointer<DesktopWorkspaceShell> shell = self->_shell;
    shell->writingModes()->onPeripheralAction();

    auto *layer = new DesktopModalLayer(DesktopModalLayer::hostOf(shell), false, 0.32);
    auto *surface = new DesktopDialogSurface(18);
    surface->setObjectName(QStringLiteral("desktop-create-work-dialog"));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(surface);
    content->setObjectName(QStringLiteral("desktop-create-work-content"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
    const QPointer<DesktopModalLayer> guardedLayer(layer);
    if (self->_workPageBuilder) {
        // The page ends the dialog through these two callbacks: one pops the layer with the new
        // work's id, which becomes the result of the run below, and the other rejects it. The
        // guarded pointer makes a late call from the page do nothing.
        std::function<void(const QString &)> onCreated = [guardedLayer](const QString &workId) {
            if (guardedLayer) guardedLayer->pop(workId);
        };
        std::function<void()> onClose = [guardedLayer] {
            if (guardedLayer) guardedLayer->reject();
        };
        // The missing work id is what marks this as a new work; the edit dialog passes an id to
        // the same builder.
        if (QWidget *page = self->_workPageBuilder(genre, std::nullopt, std::move(onCreated), std::move(onClose))) {
            contentLayout->addWidget(page);
        }
    }
    layer->setContent(surface, [](QSize window) { return workDialogGeometry(window); });
    const std::optional<QVariant> created = co_await DesktopModalLayer::run(layer);
    if (!created || !shell) co_return;
    const QString workId = created->toString();
    // A result without an id gives nowhere to go, so the present page stays.
    if (workId.isEmpty()) co_return;
    // After the dialog's frame has gone.
    QTimer::singleShot(0, shell, [shell, workId] {
        if (shell && shell->config().goToLocation) shell->config().goToLocation(DesktopTabsController::workLocation(workId));
    });
}

// Returns true only when the page reported a save. A missing shell, repository or work, a failed
// flush and a closed dialog all give false, so callers cannot tell these cases apart. An exception
// from the repository is passed on to the caller.
QCoro::Task<bool> DesktopWorkspaceCommands::_openEditWorkDialog(QString workId) {
    const QPointer<DesktopWorkspaceCommands> self(this);
    if (!_shell) co_return false;
    const std::shared_ptr<StoryWorkspaceRepository> repository = _shell->config().workspaceRepository;
    if (!repository) co_return false;
    const std::optional<PlumetWork> work = co_await repository->getWork(workId);
    if (!work || !self || !self->_shell) co_return false;
    const bool flushed = co_await self->_shell->_flushCurrentWork();
    if (!flushed || !self || !self->_shell) co_return false;
    const QPointer<DesktopWorkspaceShell> shell = self->_shell;
    shell->writingModes()->onPeripheralAction();

    auto *layer = new DesktopModalLayer(DesktopModalLayer::hostOf(shell), false, 0.32);
    auto *surface = new DesktopDialogSurface(18);
    surface->setObjectName(QStringLiteral("desktop-edit-work-dialog"));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(surface);
    content->setObjectName(QStringLiteral("desktop-edit-work-content"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
    const QPointer<DesktopModalLayer> guardedLayer(layer);
    if (self->_workPageBuilder) {
        // The id is ignored, since the caller already knows it; popping true is what separates a
        // save from a close.
        std::function<void(const QString &)> onSaved = [guardedLayer](const QString &) {
            if (guardedLayer) guardedLayer->pop(true);
        };
        std::function<void()> onClose = [guardedLayer] {
            if (guardedLayer) guardedLayer->reject();
        };
        if (QWidget *page = self->_workPageBuilder(plumetGenreFromStorage(work->primaryGenre), workId, std::move(onSaved),
                                                   std::move(onClose))) {
            contentLayout->addWidget(page);
        }
    }
    layer->setContent(surface, [](QSize window) { return workDialogGeometry(window); });
    const std::optional<QVariant> saved = co_await DesktopModalLayer::run(layer);
    // Both tests are needed: a dialog closed without a result gives an empty optional, which must
    // not be read.
    co_return saved.has_value() && saved->toBool();
}

// ---------------------------------------------------------------- work actions

void DesktopWorkspaceCommands::describeWorkActions(DesktopBookmarkBarState &state, const QString &workId,
                                                   const QString &chapterId) const {
    // Fills in what the bar may offer. A chapter counts only together with a work, so a chapter id
    // alone leaves both flags false. The three availability flags speak of services and builders,
    // not of the route; the open methods below test the ids again for themselves.
    state.hasWork = !workId.isEmpty();
    state.hasChapter = state.hasWork && !chapterId.isEmpty();
    const bool repository = _shell && _shell->config().workspaceRepository;
    state.readerAvailable = repository && bool(_readerBuilder);
    state.publishAvailable = bool(_submitBuilder);
    state.syncAvailable = _shell && _handoff.isComplete(_shell->config().sessionController);
}

// Shows the reader for the saved state of the chapter. The button is held through a guarded
// pointer because the bar may delete it while the flush is running.
UiTask<> DesktopWorkspaceCommands::_openTopBarReader(QPointer<QWidget> button, QString workId, QString chapterId) {
    if (!_shell || !_shell->config().workspaceRepository || !_readerBuilder || workId.isEmpty() || chapterId.isEmpty()) {
        co_return;
    }
    if (_readerOpening) co_return;
    // Set just for the flush, so that a second press in that time does not start a second preview.
    // It is cleared before the preview opens and does not stand for an open reader.
    _readerOpening = true;
    const bool flushed = co_await _shell->_flushCurrentWorkInTurn();
    _readerOpening = false;
    if (!flushed || !_shell) co_return;
    // The copy lets the content function work without reaching back into this object.
    const ReaderBuilder builder = _readerBuilder;
    std::function<QWidget *(std::function<void()>)> content = [builder, workId, chapterId](std::function<void()> close) {
        return builder(workId, chapterId, std::move(close));
    };
    // Taken after the flush, so the preview is anchored to where the button is now, not where it
    // was when pressed.
    const std::optional<QRect> anchor = desktopAnchorRectOf(button);
    co_await showDesktopReaderPreview(_shell, anchor, std::move(content));
}

// Follows the same steps as the reader, with a flag of its own, so a pending reader does not hold
// back publishing. It needs no chapter because it submits by work.
UiTask<> DesktopWorkspaceCommands::_openTopBarPublish(QString workId) {
    if (!_shell || !_submitBuilder || workId.isEmpty() || _publishOpening) co_return;
    _publishOpening = true;
    const bool flushed = co_await _shell->_flushCurrentWorkInTurn();
    _publishOpening = false;
    if (!flushed || !_shell) co_return;
    const SubmitBuilder builder = _submitBuilder;
    std::function<QWidget *(std::function<void()>)> content = [builder, workId](std::function<void()> close) {
        return builder(workId, std::move(close));
    };
    co_await showDesktopSubmitWorkDialog(std::move(content), _shell);
}

// Hands the preparation its session, backup, flush and a test that the work is still open. The
// functions capture the guarded shell, not this. Once the shell has gone, the flush and the test
// both answer false, which lets the preparation find out.
QCoro::Task<WritingHandoffSnapshot> DesktopWorkspaceCommands::_prepareHandoff(QString workId, QString chapterId) {
    const QPointer<DesktopWorkspaceShell> shell = _shell;
    DesktopHandoffPrepareSteps steps;
    steps.session = shell ? shell->config().sessionController : nullptr;
    steps.backup = _handoff.backupCoordinator;
    steps.flush = [shell]() -> QCoro::Task<bool> {
        if (!shell) co_return false;
        co_return co_await shell->_flushCurrentWorkInTurn();
    };
    // With no active work the optional is empty and never equals an id, so the answer is false
    // then too.
    steps.stillActive = [shell, workId] { return shell && shell->tabs()->activeWorkId() == workId; };
    co_return co_await prepareDesktopHandoff(std::move(steps), workId, chapterId);
}

// Finds the titles, then opens a dialog that fetches its snapshot and link through two functions.
// Titles are optional: if they cannot be read the dialog opens without them. Unlike the reader and
// publish paths, the flush happens later, as a step of the preparation.
UiTask<> DesktopWorkspaceCommands::_openTopBarSync(QString workId, QString chapterId) {
    // All five services, as the bar asks before it offers the action.
    if (!_shell || workId.isEmpty() || chapterId.isEmpty() || !_handoff.isComplete(_shell->config().sessionController)) {
        co_return;
    }
    std::optional<QString> workTitle;
    for (const DesktopWorkTab &tab : _shell->tabs()->tabs()) {
        // A tab keeps its placeholder until the work's title is read: never shown as a title.
        if (tab.workId == workId && tab.title != DesktopWorkTab::defaultTitle()) workTitle = tab.title;
    }
    std::optional<QString> chapterTitle;
    if (const std::shared_ptr<StoryWorkspaceRepository> repository = _shell->config().workspaceRepository) {
        try {
            // The stored title takes the place of the tab's. If the work is not found, the tab's
            // title stays, just as after an exception.
            if (const std::optional<PlumetWork> work = co_await repository->getWork(workId)) workTitle = work->title;
        } catch (...) {
            // The tab's title, if it has one.
        }
        if (!_shell) co_return;
        try {
            const QList<PlumetChapter> chapters = co_await repository->listChapters(workId);
            for (const PlumetChapter &chapter : chapters) {
                // A chapter missing from the list leaves the title unset, and the dialog opens all
                // the same.
                if (chapter.id == chapterId) chapterTitle = chapter.title;
            }
        } catch (...) {
            chapterTitle.reset();
        }
    }
    if (!_shell) co_return;
    const QPointer<DesktopWorkspaceShell> shell = _shell;
    shell->writingModes()->onPeripheralAction();
    // The dialog asks for the snapshot later, maybe after these commands went.
    const QPointer<DesktopWorkspaceCommands> self(this);
    DesktopWritingHandoffDialog::Prepare prepare = [self, workId, chapterId]() -> QCoro::Task<WritingHandoffSnapshot> {
        if (!self) throw DesktopHandoffException(desktopHandoffErrorText(DesktopHandoffError::workSwitched));
        co_return co_await self->_prepareHandoff(workId, chapterId);
    };
    DesktopWritingHandoffDialog::Link link;
    if (const std::shared_ptr<WritingHandoffRepository> handoff = _handoff.handoffRepository) {
        // Holds the repository by shared pointer, so a link can still be made after the commands
        // have gone. Without a repository the function stays empty.
        link = [handoff](WritingHandoffSnapshot snapshot) -> QCoro::Task<QUrl> {
            const WritingHandoffTicket ticket =
                co_await handoff->create(snapshot.anchor, snapshot.chapterId, snapshot.revisionToken, snapshot.workId);
            co_return ticket.url;
        };
    }
    auto *layer = new DesktopModalLayer(DesktopModalLayer::hostOf(shell), true, 0.32);
    auto *surface = new DesktopDialogSurface(18);
    surface->setObjectName(QStringLiteral("desktop-writing-handoff-dialog"));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    auto *dialog =
        new DesktopWritingHandoffDialog(std::move(prepare), std::move(link), workTitle, chapterTitle, workId, surface);
    column->addWidget(dialog);
    const QPointer<DesktopModalLayer> guarded(layer);
    connect(dialog, &DesktopWritingHandoffDialog::closeRequested, layer, [guarded] {
        if (guarded) guarded->reject();
    });
    // Tall enough for the QR code, its text and the link.
    layer->setContent(surface, [](QSize window) { return desktopHandoffDialogGeometry(window); });
    // Started before the run below, which does not return until the dialog closes. The task is
    // tied to the dialog and not to the commands.
    detachTask(dialog, dialog->start(), commandSource);
    co_await DesktopModalLayer::run(layer);
}

// ---------------------------------------------------------------- the shell's bar

void DesktopWorkspaceShell::_connectCommandBar() {
    // Joins the bar's signals to the commands and controllers. The bar sends no work or chapter
    // id, so the reader, publish and sync handlers read the route at the moment of the press; a
    // route taken when connecting would go stale after the first navigation.
    connect(_bar, &DesktopBookmarkBar::utilityRequested, this,
            [this](DesktopUtilityPanel panel) { detachTask(_commands, _commands->_openUtility(panel), commandSource); });
    connect(_bar, &DesktopBookmarkBar::readerRequested, this, [this](QWidget *button) {
        const DesktopWorkRouteState route = DesktopWorkRouteState::fromLocation(workspaceLocation());
        detachTask(_commands, _commands->_openTopBarReader(button, route.workId, route.chapterId), commandSource);
    });
    connect(_bar, &DesktopBookmarkBar::publishRequested, this, [this] {
        const DesktopWorkRouteState route = DesktopWorkRouteState::fromLocation(workspaceLocation());
        detachTask(_commands, _commands->_openTopBarPublish(route.workId), commandSource);
    });
    connect(_bar, &DesktopBookmarkBar::syncRequested, this, [this] {
        const DesktopWorkRouteState route = DesktopWorkRouteState::fromLocation(workspaceLocation());
        detachTask(_commands, _commands->_openTopBarSync(route.workId, route.chapterId), commandSource);
    });
    connect(_bar, &DesktopBookmarkBar::immersiveExitRequested, this, [this] { _writingModes->exitImmersive(); });
    // The bar's positions go through reorderTarget() first; the tabs controller expects the
    // converted target, not the raw one from the signal.
    connect(_bar, &DesktopBookmarkBar::tabMoved, this,
            [this](int from, int to) { _tabs->reorder(from, DesktopBookmarkBar::reorderTarget(from, to)); });
}

} // namespace inkvale
