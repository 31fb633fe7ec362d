#pragma once

#include "app/desktop/desktop_chapter_column.h"
#include "app/desktop/desktop_cover_actions.h"
#include "app/desktop/desktop_frame_geometry.h"
#include "app/desktop/desktop_work_layout_preferences.h"
#include "app/desktop/desktop_work_panels.h"
#include "app/desktop/desktop_workspace_store.h"
#include "app/platform/ui_task.h"
#include "features/ai/presentation/ai_sheet_services.h"

#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AiPanelLauncher;
class AppClipboardService;
class AppPreferences;
class AppSettingsNotifier;
class OpenEditorRegistry;
class DesktopWritingModeController;
class CharacterAvatarRepository;
class StoryGraphViewRegistry;
class StoryWorkspaceRepository;
class DesktopEditorResizeHandle;
class DesktopRailHandle;
class DesktopWorkRightRail;
class UserSessionController;

// What the shell hands one work's frame; fixed for the frame's life.
struct DesktopWorkWorkspaceFrameConfig {
    std::shared_ptr<StoryWorkspaceRepository> workspaceRepository;
    QString workId;
    // Goes to a location in the application's router.
    std::function<void(const QString &)> onNavigate;
    QPointer<DesktopWritingModeController> writingModes;
    std::shared_ptr<OpenEditorRegistry> editorRegistry;
    std::shared_ptr<StoryGraphViewRegistry> graphViewRegistry;
    std::shared_ptr<AppClipboardService> clipboard;
    // Edits the work's metadata; true when the work changed. Nothing happens without it.
    std::function<QCoro::Task<bool>()> onOpenWorkSettings;
    // Where the work's layout is kept; the application's store when absent.
    std::shared_ptr<AppPreferences> layoutPreferences;
    // The left column's content; the chapter tree when absent.
    DesktopChapterColumnBuilder chapterColumnBuilder;
    // An open panel's content; the frame's own panels when absent.
    std::function<QWidget *(DesktopWorkPanel, QWidget *parent)> panelBuilder;
    // Avatars of the characters panel's forms.
    std::shared_ptr<CharacterAvatarRepository> characterAvatars;
    // The settings the editor settings panel changes (the key sounds).
    std::shared_ptr<AppSettingsNotifier> settings;
    // Whose token the whole-book analysis runs with.
    std::weak_ptr<UserSessionController> session;
    // The work's cover actions, given the frame's panel host; the coordinator on the frame's
    // repository alone when absent.
    DesktopCoverActionsFactory coverActionsFactory;
    // Brings the work's editors to a saved state; `flushDesktopEditorOrRecover` over the
    // editor registry when absent.
    std::function<QCoro::Task<bool>(QWidget *context, QString workId)> flushEditors;
    // Opens the AI panel from the chapter analysis panel; "Summarize from text" explains
    // itself without it.
    std::shared_ptr<AiPanelLauncher> aiPanelLauncher;
    AiSheetServices aiServices;
};

// Completes a hosted cover panel's wait once.
class DesktopCoverPanelCompleter : public QObject {
    Q_OBJECT
public:
    bool done = false;
    std::optional<bool> result;
    void complete(std::optional<bool> value) {
        if (done) return;
        done = true;
        result = value;
        emit completed();
    }
signals:
    void completed();
};

// Where the cover menu's top-left corner goes in the window: its right edge 26 left of the
// anchor and its top at the anchor; (W - 52, H - 60) stands in for a missing anchor.
QPoint desktopCoverMenuPosition(QSize window, std::optional<QPointF> anchor, QSize menu);

// The frame around one open work: the chapter column on the left, the canvas showing the
// work's page stack in the middle, the tool rail on the right, the handles and grips that
// arrange them, and at most one overlay panel. Every move away from the chapter first
// flushes the editors and is dropped unless that succeeds. Immersion hides everything but the
// canvas, while the hidden layers keep their room so the canvas does not move.
class DesktopWorkWorkspaceFrame : public QWidget {
    Q_OBJECT
public:
    DesktopWorkWorkspaceFrame(DesktopWorkWorkspaceFrameConfig config, QWidget *pageStack, QWidget *parent = nullptr);
    ~DesktopWorkWorkspaceFrame() override;

    static QString keyFor(const QString &workId) { return QStringLiteral("desktop-workspace-frame-") + workId; }

    const QString &workId() const { return _config.workId; }
    const QString &chapterId() const { return _chapterId; }
    bool autoOpenLastChapter() const { return _autoOpenLastChapter; }
    // The chapter shown and whether the frame may open one by itself; a change closes the
    // open panel without giving the focus back.
    void setRoute(const QString &chapterId, bool autoOpenLastChapter);

    // Layout state.
    double outlineWidth() const { return _outlineWidth; }
    double inspectorWidth() const { return _inspectorWidth; }
    double editorWidth() const { return _editorWidth; }
    bool outlineVisible() const { return _outlineVisible; }
    bool railVisible() const { return _railVisible; }
    int layoutRevision() const { return _layoutRevision; }
    int workRevision() const { return _workRevision; }
    bool flushing() const { return _flushing; }
    std::optional<DesktopWorkPanel> activePanel() const { return _activePanel; }
    DesktopFrameGeometry geometryNow() const;
    DesktopWorkLayoutPreferences layout() const;

    DesktopChapterColumn *chapterColumn() const { return _column; }
    DesktopWorkRightRail *rail() const { return _rail; }
    QWidget *canvas() const { return _canvas; }
    // The page stack has a page to show (a work page, a chapter, ...).
    bool showsPage() const;

    UiTask<bool> _flushCurrentWork();
    UiTask<> _openChapter(QString chapterId);
    UiTask<> _openLastChapterIfPresent();
    UiTask<> _openWorkSettings();
    // The rail's more-actions button.
    void _openMoreActions();

    UiTask<> _openPanel(DesktopWorkPanel panel);
    void _closePanel() { _dismissPanel(true); }
    void _dismissPanel(bool restoreFocus);

    // The open panel's content, built for the panel column.
    QWidget *_buildActivePanel();
    QWidget *_buildGraphPanel(const QString &emptyText, const QString &kind, DesktopWorkPanel panel);
    // The id of the first graph of each kind, listed once and kept until a graph is created.
    UiTask<QHash<QString, QString>> _ensureGraphIds();
    UiTask<> _createGraph(QString kind, QString title);
    QWidget *panelContent() const { return _panelContent; }

    QCoro::Task<> _showCoverSourceMenu(std::optional<QPointF> anchor);
    UiTask<> _openCoverSource(QString source);
    QCoro::Task<std::optional<bool>> _hostCoverPanel(DesktopCoverPanelContent child, QString panelKey, QString title);
    void _closeCoverPanel(std::optional<bool> result);
    // The hosted cover panel's card, while one is hosted.
    QWidget *coverPanel() const { return _coverPanel; }

    UiTask<> _loadLayout(QString workId);
    void _persistLayout();
    UiTask<> _saveLayoutAsDefault();

signals:
    void graphIdsSettled();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // While a panel is open, Tab passes over what lies under its barrier.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _coveredByPanel(const QWidget *widget) const;
    // The control Tab (or Shift+Tab) goes to from `from` while a panel is open; none when alone.
    QWidget *_nextReachable(QWidget *from, bool next) const;
    // The application's focus events are watched while a panel is open.
    bool _watchingTab = false;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void _rebuild();
    void _handleWritingModeChanged();
    void _scheduleOpenLastChapter();
    void _applyLayout(const DesktopWorkLayoutPreferences &layout);
    QString _chapterLocation(const QString &chapterId) const;
    void _showMessage(const QString &text);
    void _setPanelContent(bool takeFocus);
    // The panel's content, or a control inside it, holds the keyboard.
    bool _panelHoldsKeyboard() const;
    // Builds the open panel again for a new theme or language, unless it follows them in
    // place or has work running.
    void _refreshStalePanel();
    UiTask<> _loadGraphIds();

    DesktopWorkWorkspaceFrameConfig _config;
    QString _chapterId;
    bool _autoOpenLastChapter = false;

    double _outlineWidth = 260;
    double _inspectorWidth = 400;
    double _editorWidth = 760;
    bool _outlineVisible = true;
    bool _railVisible = true;
    std::optional<DesktopWorkPanel> _activePanel;
    QPointer<QWidget> _focusBeforePanel;
    std::optional<QPointF> _moreActionsAnchor;
    bool _flushing = false;
    bool _panelStale = false;
    int _layoutRevision = 0;
    int _workRevision = 0;
    DesktopWorkspaceStore _layoutStore;

    QWidget *_stack = nullptr; // "desktop-centered-workspace"
    QWidget *_canvas = nullptr;
    QPointer<QStackedWidget> _pages;
    QWidget *_landing = nullptr;
    DesktopChapterColumn *_column = nullptr;
    DesktopEditorResizeHandle *_outlineGrip = nullptr;
    DesktopWorkRightRail *_rail = nullptr;
    DesktopRailHandle *_outlineHandle = nullptr;
    DesktopRailHandle *_railHandle = nullptr;
    DesktopEditorResizeHandle *_leftEditorGrip = nullptr;
    DesktopEditorResizeHandle *_rightEditorGrip = nullptr;
    QWidget *_barrier = nullptr;
    QWidget *_panelColumn = nullptr;
    DesktopEditorResizeHandle *_panelGrip = nullptr;
    QPointer<QWidget> _panelContent;

    std::optional<QHash<QString, QString>> _graphIds;
    // Read with the graph ids: archived and trashed works create no graph.
    bool _graphWorkClosed = false;
    bool _graphIdsLoading = false;
    int _graphIdsGeneration = 0;

    QString _coverPanelKey;
    QString _coverPanelTitle;
    QPointer<QWidget> _coverPanel;
    // Where the keyboard was when the cover panel opened; it goes back there when it closes.
    QPointer<QWidget> _focusBeforeCoverPanel;
    std::shared_ptr<DesktopCoverPanelCompleter> _coverPanelCompleter;
};

} // namespace inkvale
