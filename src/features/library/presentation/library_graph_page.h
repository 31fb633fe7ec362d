#pragma once

#include "app/platform/ui_task.h"
#include "features/ai/data/ai_access.h"
#include "features/library/presentation/library_graph_detail_body.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace inkvale {

class AiBillingSettlementNotifier;
class RhythmTreeChapterPlannerDrawer;
struct AiSheetServices;
struct SummaryAiPrompt;
class AppShareService;
class StoryGraphGuideStore;
class StoryWorkspaceRepository;
struct AiBillingResult;

// One row of the page's overflow menu; a row without an id is the read-only notice.
struct GraphPageMenuItem {
    QString id;
    QString text;
    QString icon;
    bool enabled = true;
    bool operator==(const GraphPageMenuItem &) const = default;
};

// What the page needs from around it beyond its data; each may be left empty.
struct LibraryGraphPageHooks {
    using WorkPage = std::function<void(QWidget *context, std::shared_ptr<StoryWorkspaceRepository>, QString workId)>;
    // Without them their menu entries are not offered.
    WorkPage showAnalysisHistoryPage;
    WorkPage showAiInboxPage;
    // The whole-book analysis; the library's flow when empty.
    WorkPage showWholeBookAnalysis;
    // Opens a chapter; the chapter route when empty.
    std::function<void(const QString &chapterId)> openChapter;
    std::shared_ptr<AppShareService> shareService;
    QPointer<AiBillingSettlementNotifier> billingNotifier;
    // The guide store; the application's when empty.
    std::function<QCoro::Task<std::shared_ptr<StoryGraphGuideStore>>()> guideStore;
    // Whether AI is on; read from the settings when empty.
    std::function<QCoro::Task<bool>()> aiEnabled;
    // Who is signed in, for the page's own AI calls.
    std::function<AiSheetServices()> aiServices;
    // The AI panel's analysis of a chapter; the planner offers no analysis without it.
    std::function<QCoro::Task<>(QWidget *context, QString chapterId, QString workId)> openAnalysisPanel;
    // After a chapter's summary changed: the review of the beats above it.
    std::function<QCoro::Task<>(QWidget *context, QString chapterId)> offerChapterAncestorReview;
};

// Fills the two analysis entries of the menu with the analysis history and the AI inbox,
// each opened over the page.
void libraryGraphUseAnalysisPages(LibraryGraphPageHooks &hooks);

// The page of one design graph: the app bar with its menu, the first-use guide, the canvas
// body, the chapter planner drawer of the outline and the bottom toolbar of generic graphs.
// Embedded in a desktop panel it has no back button and ends its bar with a close button.
class LibraryGraphPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int drawerMilliseconds = 220;

    LibraryGraphPage(std::shared_ptr<StoryWorkspaceRepository> repository,
                     std::shared_ptr<StoryGraphViewRegistry> registry, QString workId, QString graphId,
                     bool embedded = false, std::optional<QString> panelTitle = std::nullopt,
                     std::function<void()> onClose = {}, LibraryGraphPageHooks hooks = {}, QWidget *parent = nullptr);
    ~LibraryGraphPage() override;

    LibraryGraphDetailBody *body() const { return _body; }
    QString title() const;
    QLabel *titleLabel() const { return _titleLabel; }
    // The app bar's buttons from first to last.
    QList<QToolButton *> appBarButtons() const;
    QWidget *guideCard() const { return _guideCard; }
    QWidget *bottomToolbar() const { return _bottomToolbar; }
    QWidget *plannerDrawer() const { return _drawer; }
    RhythmTreeChapterPlannerDrawer *chapterPlanner() const;
    const QString &graphKind() const { return _graphKind; }
    bool isReadOnly() const { return _isReadOnly; }
    bool aiEnabled() const { return _aiEnabled; }
    bool startupSettled() const { return _kindLoaded && _aiLoaded; }
    const std::optional<RhythmTreeMinorBeatSelection> &rhythmMinorBeat() const { return _rhythmMinorBeat; }
    const RhythmTreeToolbarState &rhythmToolbarState() const { return _rhythmToolbarState; }
    const BondToolbarState &bondToolbarState() const { return _bondToolbarState; }

    QList<GraphPageMenuItem> _buildAppBarMenuItems() const;
    UiTask<> _handleMenuAction(QString id);
    QString _effectiveGuideKind() const;
    UiTask<> _dismissGuideCard();
    void _goBack();
    void _openChapter(const QString &chapterId);
    UiTask<> _openGraphHealthReport();
    // The billing echo of any AI call started here.
    void _onBilling(const AiBillingResult &result);
    // Fails with a state error while AI is off.
    void _requireAi() const;
    // One summary request on an AI client of its own, disposed when the call ends.
    UiTask<QString> _generateChapterOutlines(SummaryAiPrompt prompt);
    // Summaries carried across levels of the outline.
    QCoro::Task<SummaryBatchResult> _runSummarySync(QString sourceId, SummaryPropagationIntent intent);
    UiTask<> _offerChapterAncestorReview(QString targetId);
    UiTask<> _confirmChapterAncestorReview(QString targetId);

signals:
    void settled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    UiTask<> _loadGraphKind();
    UiTask<> _loadAiEnabled();
    UiTask<> _handleActiveGraphKindChanged(QString kind);
    void _rebuildChrome();
    void _rebuildGuide();
    void _showMenu();
    void _placeDrawer(bool animate);
    // Shows, updates or removes the chapter planner for the selected minor beat.
    void _syncPlannerDrawer();
    void _onTitleChanged(const QString &title);
    // Hands the body the sync runner while AI is on, and the ancestor offer always.
    void _applySummarySyncHooks();
    // The outline node reader's AI actions, through the rhythm flows; none while AI is off.
    void _applyRhythmAiRunners(LibraryGraphDetailBodyParams &params);
    QCoro::Task<bool> _readAiSwitch();
    // What every rhythm flow is handed: sign-in, billing, the story and the work.
    struct RhythmFlowInputs {
        AiAccess access;
        AiBillingCallback billing;
        std::shared_ptr<StoryRepository> repository;
        QString workId;
    };
    RhythmFlowInputs _rhythmFlowInputs();
    UiTask<std::optional<QString>> _runRhythmNodeSummary(RhythmTreeOutlineNode node);
    QCoro::Task<> _runRhythmGenerateChildren(RhythmTreeOutlineNode node);
    QCoro::Task<bool> _runRhythmGenerateChapters(RhythmTreeOutlineNode beat, RhythmTreeOutlineNode parent);
    std::function<QCoro::Task<std::shared_ptr<StoryGraphGuideStore>>()> _guideStoreOpener() const;
    // Page work handed to a runner that awaits plain tasks: a page closed meanwhile fails the
    // run as closed.
    template <typename T>
    static QCoro::Task<T> _whileOpen(UiTask<T> work) {
        std::optional<T> value;
        try {
            value.emplace(co_await std::move(work));
        } catch (const OwnerGone &) {
        }
        if (!value) _failClosed();
        co_return std::move(*value);
    }
    [[noreturn]] static void _failClosed();

    std::shared_ptr<StoryWorkspaceRepository> _repository;
    std::shared_ptr<StoryGraphViewRegistry> _registry;
    QString _workId;
    QString _graphId;
    bool _embedded;
    std::optional<QString> _panelTitle;
    std::function<void()> _onClose;
    LibraryGraphPageHooks _hooks;

    QString _graphTitle;
    QString _graphKind;
    QString _activeGraphKind;
    bool _isRhythmTree = false;
    bool _isReadOnly = false;
    // The key of the lock row's text: why the work is read only.
    QString _readOnlyNoticeKey;
    bool _showGuide = false;
    bool _aiEnabled = true;
    bool _kindLoaded = false;
    bool _aiLoaded = false;
    RhythmTreeToolbarState _rhythmToolbarState;
    BondToolbarState _bondToolbarState;
    std::optional<RhythmTreeMinorBeatSelection> _rhythmMinorBeat;

    QVBoxLayout *_column;
    QWidget *_appBar;
    QLabel *_titleLabel;
    QToolButton *_back = nullptr;
    QToolButton *_structure = nullptr;
    QToolButton *_more = nullptr;
    QToolButton *_close = nullptr;
    QWidget *_guideSlot;
    QPointer<QWidget> _guideCard;
    QWidget *_canvasArea;
    LibraryGraphDetailBody *_body;
    QWidget *_drawer;
    QPointer<RhythmTreeChapterPlannerDrawer> _planner;
    QVariantAnimation *_drawerAnimation;
    QPointer<QWidget> _bottomToolbar;
};

// The title of the page for a graph kind and stored title, without a panel title.
QString resolveGraphPageTitle(const QString &kind, const QString &title);
// The empty surface the chapter planner is laid into.
QWidget *libraryGraphPlannerSlot(QWidget *parent);
// The planner drawer's width in an area `areaWidth` wide while a beat is open.
double graphPlannerDrawerWidth(double areaWidth);

} // namespace inkvale
