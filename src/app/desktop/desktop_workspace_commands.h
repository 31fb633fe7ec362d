#pragma once

#include "app/desktop/desktop_command_palette.h"
#include "app/desktop/desktop_shortcuts.h"
#include "app/desktop/desktop_utility_panel.h"
#include "app/desktop/desktop_work_actions.h"
#include "app/platform/ui_task.h"
#include "features/story/domain/plumet_types.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QShortcut;

namespace inkvale {

class DesktopWorkspaceShell;
struct DesktopBookmarkBarState;

// Fires once when any of the signals it is tied to fires.
class DesktopSignalLatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void fire() { emit fired(); }
signals:
    void fired();
};

// The command layer of the workspace shell: the window's shortcuts, the command palette and
// quick switch, the utility dialogs and the dialogs that create a work or edit its settings.
class DesktopWorkspaceCommands : public QObject {
    Q_OBJECT
public:
    // The new-work form for a genre, or the settings of a work when an id is given; it calls
    // its first action with the work id once the work was created or saved, the second when
    // the author closes it.
    using WorkPageBuilder = std::function<QWidget *(PlumetGenre, std::optional<QString> workId,
                                                    std::function<void(const QString &)> onDone,
                                                    std::function<void()> onClose)>;
    using Action = std::function<QCoro::Task<>()>;

    static constexpr QLatin1StringView saveCommand{"save"};
    static constexpr QLatin1StringView helpCommand{"shortcutHelp"};

    DesktopWorkspaceCommands(DesktopWorkspaceShell *shell, bool isMacOS);

    // The reader opened at a chapter, with its close action; none until a reader is registered.
    using ReaderBuilder = std::function<QWidget *(QString workId, QString chapterId, std::function<void()> close)>;
    // The submit-work page of a work; none until that page exists.
    using SubmitBuilder = std::function<QWidget *(QString workId, std::function<void()> close)>;

    void setWorkPageBuilder(WorkPageBuilder builder) { _workPageBuilder = std::move(builder); }
    void setReaderBuilder(ReaderBuilder builder) { _readerBuilder = std::move(builder); }
    void setSubmitBuilder(SubmitBuilder builder) { _submitBuilder = std::move(builder); }
    void setHandoffServices(DesktopHandoffServices services) { _handoff = std::move(services); }
    // The bar's work actions for the shown location: which are offered and which can run.
    void describeWorkActions(DesktopBookmarkBarState &state, const QString &workId, const QString &chapterId) const;
    bool isMacOS() const { return _isMacOS; }

    // Reads the stored shortcuts and puts them into effect; the defaults work until then.
    UiTask<> loadShortcutBindings();
    const DesktopShortcutBindings &_shortcutBindings() const { return _bindings; }
    void setShortcutBindings(DesktopShortcutBindings bindings);
    // Chord to command: every binding, then the fixed save and help chords, which replace a
    // binding on the same chord. One entry per chord, since Qt fires neither of two shortcuts
    // that share one.
    QList<std::pair<QKeySequence, QString>> _shortcutCallbacks() const;
    QList<QShortcut *> shortcuts() const;

    QCoro::Task<> _runDesktopShortcut(QString commandId);
    UiTask<> _openShortcutSettings();

    // The palette's entries with their actions; none when the shell moved meanwhile.
    struct PaletteContent {
        QList<DesktopPaletteEntry> entries;
        QHash<QString, Action> actions;
    };
    UiTask<std::optional<PaletteContent>> _paletteContent(bool quickSwitch);
    UiTask<> _openCommandPalette(bool quickSwitch = false);

    UiTask<> _openUtility(DesktopUtilityPanel panel);
    bool _utilityOpen() const { return _utilityIsOpen; }
    // Top right under the bar (at the top while immersive), 320 to 420 wide.
    static QRect utilityDialogGeometry(QSize window, bool immersive);
    // Inset 16 on every side; the content box 320 to 640 each way.
    static QRect workDialogGeometry(QSize window);

    QCoro::Task<> _openNewWorkDialog(PlumetGenre genre = PlumetGenre::longNovel);
    QCoro::Task<bool> _openEditWorkDialog(QString workId);

    UiTask<> _openTopBarReader(QPointer<QWidget> button, QString workId, QString chapterId);
    UiTask<> _openTopBarPublish(QString workId);
    UiTask<> _openTopBarSync(QString workId, QString chapterId);
    // The prepare step of the hand-off, for the work shown now.
    QCoro::Task<WritingHandoffSnapshot> _prepareHandoff(QString workId, QString chapterId);

signals:
    void shortcutsInstalled();

private:
    void _installShortcuts();
    bool _stillAt(quint64 revision, const QString &location) const;
    void _runAction(const Action &action);

    QPointer<DesktopWorkspaceShell> _shell;
    bool _isMacOS;
    DesktopShortcutBindings _bindings;
    QList<QPointer<QShortcut>> _shortcuts;
    bool _utilityIsOpen = false;
    // Which utility dialog is the current one: an older one's late end leaves the flag alone.
    quint64 _utilityGeneration = 0;
    // A top-bar preview or dialog waiting for the save: a second press opens no second one.
    bool _readerOpening = false;
    bool _publishOpening = false;
    WorkPageBuilder _workPageBuilder;
    ReaderBuilder _readerBuilder;
    SubmitBuilder _submitBuilder;
    DesktopHandoffServices _handoff;
};

} // namespace inkvale
