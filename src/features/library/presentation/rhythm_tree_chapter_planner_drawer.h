#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "data/database/story_chapters_table.h"
#include "features/library/presentation/library_graph_detail_body.h"
#include "features/library/presentation/rhythm_tree_chapter_planner_sheets.h"
#include "features/story/domain/chapter_analysis_status.h"
#include "features/story/domain/summary_ai_prompt.h"
#include "shared/presentation/shared_view_work.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;
class QPushButton;
class QVBoxLayout;

namespace inkvale {

class StoryRepository;

// One chapter number of a beat's range and the chapter holding it, if any.
struct PlannerChapterSlot {
    qint64 number = 0;
    std::optional<StoryChapter> chapter;

    bool operator==(const PlannerChapterSlot &) const = default;
};

// A chapter's number is its place in the work's whole list (prefaces and appendices count).
qint64 plannerChapterNumber(const StoryChapter &chapter);
// The chapters whose number lies in [start, end], in list order.
QList<StoryChapter> plannerInRangeChapters(const QList<StoryChapter> &chapters, qint64 start, qint64 end);
// One slot per number from start to end; a later chapter of the same number wins.
QList<PlannerChapterSlot> plannerBuildSlots(const QList<StoryChapter> &chapters, qint64 start, qint64 end);

struct RhythmDrawerAiStrings {
    static QString shortChapterWarning(qint64 count);
};

// The questions and dialogs of the drawer; the sheets of the application unless replaced.
struct RhythmTreeChapterPlannerDialogs {
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context, QString title, QString body,
                                                      QList<PlannerDialogAction> actions, QString contentKey)>
        choose = showPlannerChoiceDialog;
    std::function<QCoro::Task<std::optional<QList<RhythmChapterOutlineCandidate>>>(
        QWidget *context, QList<RhythmChapterOutlineCandidate> candidates)>
        reviewOutlines = showChapterOutlineReviewDialog;
    std::function<QCoro::Task<std::optional<ChapterEditResult>>(QWidget *context, qint64 number, QString title,
                                                                  QString summary)>
        editChapter = showChapterEditDialog;
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context, QString candidate)> proseCandidate =
        showProseSummaryCandidateDialog;
};

struct RhythmTreeChapterPlannerParams {
    std::shared_ptr<StoryRepository> repository;
    RhythmTreeMinorBeatSelection selection;
    std::function<void()> onClose;
    std::function<void(const QString &chapterId)> onOpenChapter;
    // Given only while the page's AI switch is on.
    std::function<QCoro::Task<QString>(SummaryAiPrompt prompt)> generateText;
    std::function<QCoro::Task<>(QString chapterId)> offerAncestorReview;
    // The AI panel's chapter analysis; waits until it closes.
    std::function<QCoro::Task<>(QWidget *context, QString chapterId, QString workId)> openAnalysisPanel;
    // A sample, archived or trashed work: chapters are only opened.
    bool readOnly = false;
    RhythmTreeChapterPlannerDialogs dialogs;
    // The AI setting; read from the repository's database when empty.
    std::function<QCoro::Task<bool>()> loadAiEnabled;
};

// The chapter slots of one minor beat, laid over the right side of the outline page: create
// missing chapters, draft and review summaries with the AI, summarise a chapter from its text,
// analyse, edit and open chapters.
class RhythmTreeChapterPlannerDrawer : public QFrame {
    Q_OBJECT
public:
    explicit RhythmTreeChapterPlannerDrawer(RhythmTreeChapterPlannerParams params, QWidget *parent = nullptr);
    ~RhythmTreeChapterPlannerDrawer() override;

    // Another configuration: another node reloads, a changed range or text only redraws.
    void setSelection(const RhythmTreeMinorBeatSelection &selection);
    void setGenerateText(std::function<QCoro::Task<QString>(SummaryAiPrompt)> generateText);
    void setReadOnly(bool readOnly);
    const RhythmTreeMinorBeatSelection &selection() const { return _params.selection; }

    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    bool loadFailed() const { return _loadFailed; }
    bool aiEnabled() const { return _aiEnabled; }
    const QList<StoryChapter> &chapters() const { return _chapters; }
    const QHash<QString, ChapterAnalysisStatusSnapshot> &statuses() const { return _statuses; }
    // Chapter list and status reads since creation.
    int listReads() const { return _listReads; }
    int statusReads() const { return _statusReads; }

    QList<PlannerChapterSlot> _buildSlots() const;
    QList<StoryChapter> _inRangeChapters() const;

    QToolButton *refreshButton() const { return _refresh; }
    QToolButton *closeButton() const { return _close; }
    QPushButton *expandButton() const { return _expand; }
    QWidget *chipRow() const { return _chips; }
    QWidget *slotList() const { return _list; }
    // The card of a slot number, or null.
    QWidget *card(qint64 number) const;

    UiTask<> _reload();
    UiTask<> _loadAiEnabled();
    UiTask<> _ensureChaptersTo(qint64 number);
    UiTask<> _openChapterExpansion(qint64 missing, qint64 outlined, qint64 total);
    UiTask<> _proposeChapterOutlines();
    UiTask<> _reviewProseSummary(StoryChapter chapter);
    UiTask<> _analyzeChapter(StoryChapter chapter);
    UiTask<> _editChapter(StoryChapter chapter);

signals:
    // After every rebuild of the list.
    void rebuilt();

private:
    UiTask<> _readStatuses(QStringList chapterIds, quint64 generation);
    UiTask<> _writeReviewedOutlines(RhythmTreeMinorBeatSelection kept, std::optional<StoryBlock> block,
                                    QList<StoryChapter> targets, QList<RhythmChapterOutlineCandidate> accepted);
    void _setBusy(bool busy);
    void _rebuildHeader();
    void _rebuildList();
    QWidget *_makeCard(const PlannerChapterSlot &slot);
    void _start(UiTask<> task);
    bool _sameNode(const QString &nodeId) const { return _params.selection.nodeId == nodeId; }

    RhythmTreeChapterPlannerParams _params;
    bool _loading = true;
    bool _busy = false;
    // Held while a flow runs, so the panel around the drawer is not built again meanwhile.
    std::optional<SharedViewWork> _busyWork;
    bool _loadFailed = false;
    bool _aiEnabled = true;
    QList<StoryChapter> _chapters;
    QHash<QString, ChapterAnalysisStatusSnapshot> _statuses;
    AppGeneration _loads;
    int _listReads = 0;
    int _statusReads = 0;

    QLabel *_title;
    QLabel *_summary;
    QToolButton *_refresh;
    QToolButton *_close;
    QWidget *_chips;
    QPushButton *_expand;
    QWidget *_list;
    QVBoxLayout *_listColumn;
    QHash<qint64, QPointer<QWidget>> _cards;
};

} // namespace inkvale
