/*
 * Shows the chapters of one selected beat as a column of numbered cards, with a placeholder card
 * for each number in the range that has no chapter. _reload fetches the chapter list and then the
 * analysis statuses, and the cards are derived afresh from those two and the selection. State
 * changes are followed by _rebuildHeader or _rebuildList, which discard what they drew and draw
 * again, so widgets hold no state of their own. Longer work is a coroutine started through _start;
 * a generation number taken by _reload keeps a late answer from replacing a newer one.
 */
#include "features/library/presentation/rhythm_tree_chapter_planner_drawer.h"

#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "data/database/app_database.h"
#include "features/ai/data/ai_access.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/chapter_analysis_status_badge.h"
#include "features/story/data/story_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView plannerViewSource{"chapter-planner"};

// Adds the common prefix, so "refresh" looks up "rhythmTree.drawer.refresh"; callers pass only the
// last part of the key.
QString drawerText(const char *key, const QHash<QString, QString> &named = {}) {
    return appText(QStringLiteral("rhythmTree.drawer.") + QString::fromLatin1(key), named);
}

// Reads the theme at the time of the call. The icon bindings are given the function itself, not a
// colour, so they can ask for it again.
QColor plannerInk() { return ThemeService::instance()->theme().scheme.onSurface; }

QToolButton *plannerIconButton(QWidget *parent, const QString &name, const QString &icon, const QString &tooltip) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    // The button has an icon and no text, so the tooltip also serves as its name for assistive
    // tools.
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(20, 20));
    sharedBindLineIcon(button, icon, plannerInk, 20);
    return button;
}

QLabel *plainLabel(const QString &text, QWidget *parent, const QString &name = {}) {
    auto *label = new QLabel(text, parent);
    // QLabel guesses the format by default and would render a title or summary that looks like
    // HTML; plain text shows it as typed.
    label->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

// A label cut to `lines` lines with an ellipsis, so long summaries keep the cards even.
QLabel *clampedLabel(const QString &text, int lines, QWidget *parent, const QString &name) {
    auto *label = plainLabel(text, parent, name);
    label->setWordWrap(true);
    // Cut at the bottom: centred, a long text would lose half a line at either edge.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QFontMetrics metrics(label->font());
    // Height for the given number of lines plus 2 pixels of slack: at a line spacing of 17, three
    // lines give 53. It is measured once, from the font the label has here.
    label->setMaximumHeight(metrics.lineSpacing() * lines + 2);
    label->setToolTip(text);
    return label;
}

QLabel *chip(const QString &text, QWidget *parent, const QString &name) {
    auto *label = plainLabel(text, parent, name);
    label->setContentsMargins(10, 3, 10, 3);
    // The colours are written into the style sheet as the chip is made; the next _rebuildHeader
    // makes new chips from the scheme of that moment.
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 11px; }")
                             .arg(scheme.surfaceContainerHighest.name(), scheme.onSurfaceVariant.name()));
    return label;
}

// Gives plain digits without group separators, so 1200 stays "1200". Object names and visible text
// both use it.
QString numberText(qint64 value) { return QString::number(value); }

} // namespace

// ---------------------------------------------------------------- derived values

qint64 plannerChapterNumber(const StoryChapter &chapter) { return chapter.sortOrder + 1; }

// Both ends count, and the order of the input is kept. As a chapter's number is its sortOrder plus
// 1, a range of 3 to 5 takes sort orders 2 to 4.
QList<StoryChapter> plannerInRangeChapters(const QList<StoryChapter> &chapters, qint64 start, qint64 end) {
    QList<StoryChapter> result;
    for (const StoryChapter &chapter : chapters) {
        const qint64 number = plannerChapterNumber(chapter);
        if (number >= start && number <= end) result << chapter;
    }
    return result;
}

// Gives one slot per number in ascending order, whatever the order of the chapters. For 3 to 5
// with chapters 3 and 5 present, the result is 3 with its chapter, 4 with none and 5 with its
// chapter. A reversed range gives no slots.
QList<PlannerChapterSlot> plannerBuildSlots(const QList<StoryChapter> &chapters, qint64 start, qint64 end) {
    QList<PlannerChapterSlot> slotList;
    if (end < start) return slotList;
    QHash<qint64, StoryChapter> byNumber;
    // If two chapters have the same number, the later one in the list replaces the earlier and
    // gets the slot.
    for (const StoryChapter &chapter : chapters) byNumber.insert(plannerChapterNumber(chapter), chapter);
    for (qint64 number = start; number <= end; ++number) {
        const auto found = byNumber.constFind(number);
        slotList << PlannerChapterSlot{number, found == byNumber.constEnd() ? std::nullopt
                                                                              : std::optional<StoryChapter>(*found)};
    }
    return slotList;
}

QString RhythmDrawerAiStrings::shortChapterWarning(qint64 count) {
    return drawerText("shortChapterWarning", {{QStringLiteral("count"), numberText(count)}});
}

// Works on the chapters of the last successful load, so while a reload runs the result still
// reflects the previous list.
QList<PlannerChapterSlot> RhythmTreeChapterPlannerDrawer::_buildSlots() const {
    return plannerBuildSlots(_chapters, _params.selection.startChapter, _params.selection.endChapter);
}

QList<StoryChapter> RhythmTreeChapterPlannerDrawer::_inRangeChapters() const {
    return plannerInRangeChapters(_chapters, _params.selection.startChapter, _params.selection.endChapter);
}

// ---------------------------------------------------------------- the drawer

RhythmTreeChapterPlannerDrawer::RhythmTreeChapterPlannerDrawer(RhythmTreeChapterPlannerParams params, QWidget *parent)
    : QFrame(parent), _params(std::move(params)) {
    setObjectName(QStringLiteral("rhythm-chapter-planner-drawer"));
    setFrameShape(QFrame::StyledPanel);
    // A child widget does not paint its own background by default; without this, what lies behind
    // the drawer would show through.
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout();
    header->setSpacing(6);
    auto *book = new QLabel(this);
    sharedBindLineIcon(book, QStringLiteral("book"), plannerInk, 22);
    header->addWidget(book);
    // Left empty here, like the summary and the chips; _rebuildHeader fills them from the
    // selection.
    _title = plainLabel(QString(), this, QStringLiteral("rhythm-planner-title"));
    QFont bold = _title->font();
    bold.setBold(true);
    _title->setFont(bold);
    _title->setMinimumWidth(40);
    // The text's width is ignored, so a long title is cut instead of widening the drawer. The
    // minimum of 40 keeps part of it in view beside the buttons.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(_title, 1);
    _refresh = plannerIconButton(this, QStringLiteral("rhythm-planner-refresh"), QStringLiteral("restart"),
                                 drawerText("refresh"));
    _close = plannerIconButton(this, QStringLiteral("rhythm-planner-close"), QStringLiteral("close"),
                               appText(QStringLiteral("cancel")));
    header->addWidget(_refresh);
    header->addWidget(_close);
    column->addLayout(header);

    _summary = clampedLabel(QString(), 2, this, QStringLiteral("rhythm-planner-summary"));
    column->addWidget(_summary);
    _chips = new QWidget(this);
    _chips->setObjectName(QStringLiteral("rhythm-planner-chips"));
    // The chips wrap: in a narrow drawer or at a large text scale a row of them would be cut.
    new SharedWrapLayout(6, 6, _chips);
    column->addWidget(_chips);

    _expand = new QPushButton(drawerText("expandChapters"), this);
    _expand->setObjectName(QStringLiteral("rhythm-expand-chapters"));
    _expand->setAccessibleName(_expand->text());
    _expand->setCursor(Qt::PointingHandCursor);
    _expand->setIcon(sharedLineIcon(QStringLiteral("accountTree"), plannerInk(), 18));
    column->addWidget(_expand);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the width of the viewport, which makes the labels wrap; with the horizontal
    // bar off there would be no way to reach wider content.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list = new QWidget(scroll);
    _list->setObjectName(QStringLiteral("rhythm-planner-slots"));
    _listColumn = new QVBoxLayout(_list);
    _listColumn->setContentsMargins(0, 0, 0, 0);
    _listColumn->setSpacing(8);
    scroll->setWidget(_list);
    column->addWidget(scroll, 1);

    connect(_refresh, &QToolButton::clicked, this, [this] { _start(_reload()); });
    connect(_close, &QToolButton::clicked, this, [this] {
        if (_params.onClose) _params.onClose();
    });
    connect(_expand, &QPushButton::clicked, this, [this] {
        // Counted at the click, not taken from the chips, so the flow gets the figures of the
        // current list. For a range of 3 to 7 with chapters 3, 4 and 6, two of them with a
        // summary, it gets 2 missing, 2 outlined and 5 in total.
        const QList<PlannerChapterSlot> slotList = _buildSlots();
        qint64 missing = 0;
        for (const PlannerChapterSlot &slot : slotList) missing += slot.chapter ? 0 : 1;
        qint64 outlined = 0;
        for (const StoryChapter &chapter : _inRangeChapters()) outlined += TextRules::isBlank(chapter.summary) ? 0 : 1;
        _start(_openChapterExpansion(missing, outlined, slotList.size()));
    });

    // The header and list are drawn before the two tasks start, so there is something on screen
    // whichever of them finishes first. Neither task waits for the other, and each redraws the
    // list when it has its result.
    _rebuildHeader();
    _rebuildList();
    _start(_loadAiEnabled());
    _start(_reload());
}

RhythmTreeChapterPlannerDrawer::~RhythmTreeChapterPlannerDrawer() = default;

// The one way the drawer's tasks are launched: they run detached, with the drawer as their context
// and the source tag for identification. The caller does not wait and gets no result.
void RhythmTreeChapterPlannerDrawer::_start(UiTask<> task) { detachTask(this, std::move(task), plannerViewSource); }

void RhythmTreeChapterPlannerDrawer::setSelection(const RhythmTreeMinorBeatSelection &selection) {
    // Compared before the selection is overwritten. The same node with a new range or title needs
    // no read, because the whole chapter list of the work is held and the range is applied when
    // slots are built. A reload already under way stays current and is drawn with the new range.
    const bool otherNode = selection.nodeId != _params.selection.nodeId;
    _params.selection = selection;
    _rebuildHeader();
    if (otherNode) _start(_reload());
    else _rebuildList();
}

void RhythmTreeChapterPlannerDrawer::setGenerateText(std::function<QCoro::Task<QString>(SummaryAiPrompt)> generateText) {
    _params.generateText = std::move(generateText);
    // Needed because a card has its prose review button only if this function is set when the card
    // is made.
    _rebuildList();
}

void RhythmTreeChapterPlannerDrawer::setReadOnly(bool readOnly) {
    // Returning early on an unchanged value spares the cards from being destroyed and made again
    // for nothing.
    if (_params.readOnly == readOnly) return;
    _params.readOnly = readOnly;
    _rebuildHeader();
    _rebuildList();
}

void RhythmTreeChapterPlannerDrawer::_setBusy(bool busy) {
    _busy = busy;
    // Created on the first busy call and kept by further ones, so repeated calls with true do not
    // start it twice; false releases it. The rebuilds that follow enable or disable the buttons to
    // match.
    if (busy && !_busyWork) _busyWork.emplace(this);
    if (!busy) _busyWork.reset();
    _rebuildHeader();
    _rebuildList();
}

// Null for a number without a card, which includes each number while the list is loading or has
// failed to load. Cards are replaced at each _rebuildList, so the pointer should be fetched again
// after one.
QWidget *RhythmTreeChapterPlannerDrawer::card(qint64 number) const { return _cards.value(number).data(); }

void RhythmTreeChapterPlannerDrawer::_rebuildHeader() {
    const RhythmTreeMinorBeatSelection &beat = _params.selection;
    _title->setText(beat.title);
    _title->setToolTip(beat.title);
    // A beat without a summary shows the drawer's general title here, so the line is never blank
    // for that reason.
    _summary->setText(beat.summary.isEmpty() ? drawerText("title") : beat.summary);
    _refresh->setEnabled(!_loading && !_busy);
    // Unlike refresh, this stays off after a failed load: the counts it passes on would come from
    // an outdated list. Refresh stays available as the way to try again.
    _expand->setEnabled(!_loading && !_busy && !_loadFailed);
    _expand->setVisible(!_params.readOnly);

    const QList<PlannerChapterSlot> slotList = _buildSlots();
    qint64 missing = 0;
    for (const PlannerChapterSlot &slot : slotList) missing += slot.chapter ? 0 : 1;
    qint64 outlined = 0;
    for (const StoryChapter &chapter : _inRangeChapters()) outlined += TextRules::isBlank(chapter.summary) ? 0 : 1;
    QLayout *flow = _chips->layout();
    // Deleting a layout item does not delete its widget, so both are deleted, and the loop ends
    // when takeAt returns null.
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    flow->addWidget(chip(drawerText("range", {{QStringLiteral("start"), numberText(beat.startChapter)},
                                              {QStringLiteral("end"), numberText(beat.endChapter)}}),
                         _chips, QStringLiteral("rhythm-planner-chip-range")));
    // This count is the one stored in the selection, while the total in the progress chip is the
    // number of slots built from the range.
    flow->addWidget(chip(drawerText("chapterCount", {{QStringLiteral("count"), numberText(beat.chapterCount)}}), _chips,
                         QStringLiteral("rhythm-planner-chip-count")));
    flow->addWidget(chip(drawerText("expansionProgress", {{QStringLiteral("outlined"), numberText(outlined)},
                                                          {QStringLiteral("total"), numberText(slotList.size())}}),
                         _chips, QStringLiteral("rhythm-planner-chip-progress")));
    if (missing > 0) {
        flow->addWidget(chip(drawerText("missingCount", {{QStringLiteral("count"), numberText(missing)}}), _chips,
                             QStringLiteral("rhythm-planner-chip-missing")));
    }
}

void RhythmTreeChapterPlannerDrawer::_rebuildList() {
    // The header's counts and buttons depend on the same state as the cards, so a rebuilt list
    // always brings it along; callers need not do so themselves.
    _rebuildHeader();
    // The old cards are deleted at once, not later, which is why their buttons must not call in
    // here directly from a click. The stretch at the end has no widget, and deleting null does
    // nothing.
    while (QLayoutItem *item = _listColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _cards.clear();
    // Exactly one of three views is drawn: the failure text, the progress bar or the cards.
    // _reload clears the failure flag when it starts, so a retry shows progress.
    if (_loadFailed) {
        auto *failed = plainLabel(drawerText("loadFailed"), _list, QStringLiteral("rhythm-planner-load-failed"));
        failed->setWordWrap(true);
        failed->setAlignment(Qt::AlignCenter);
        _listColumn->addWidget(failed);
    } else if (_loading) {
        auto *progress = new QProgressBar(_list);
        progress->setObjectName(QStringLiteral("rhythm-planner-progress"));
        // Equal bounds of 0 make Qt show a moving bar with no percentage, as the length of the
        // load is unknown.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumHeight(4);
        _listColumn->addWidget(progress);
    } else {
        for (const PlannerChapterSlot &slot : _buildSlots()) {
            QWidget *made = _makeCard(slot);
            _cards.insert(slot.number, made);
            _listColumn->addWidget(made);
        }
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    _listColumn->addStretch(1);
    // Sent last, when card() already returns the new cards; it is also sent for the loading and
    // failure views, which have none.
    emit rebuilt();
}

QWidget *RhythmTreeChapterPlannerDrawer::_makeCard(const PlannerChapterSlot &slot) {
    auto *card = new QFrame(_list);
    card->setObjectName(QStringLiteral("rhythm-planner-slot-") + numberText(slot.number));
    card->setFrameShape(QFrame::StyledPanel);
    const QString title = slot.chapter ? slot.chapter->title
                                       : drawerText("emptyChapter", {{QStringLiteral("number"), numberText(slot.number)}});
    card->setAccessibleName(numberText(slot.number) + QLatin1Char(' ') + title);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(10, 8, 6, 8);
    row->setSpacing(8);
    auto *badge = plainLabel(numberText(slot.number), card, QStringLiteral("rhythm-planner-slot-number"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(32, 32);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; }")
                             .arg(scheme.primaryContainer.name(), scheme.onPrimaryContainer.name()));
    row->addWidget(badge, 0, Qt::AlignTop);

    auto *text = new QVBoxLayout();
    text->setSpacing(2);
    auto *titleLabel = plainLabel(title, card, QStringLiteral("rhythm-planner-slot-title"));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    titleLabel->setWordWrap(true);
    text->addWidget(titleLabel);
    QString body;
    // An empty slot asks for a chapter, a chapter without a summary says so, and otherwise the
    // summary itself is shown.
    if (!slot.chapter) body = drawerText("emptyChapterHint");
    else if (slot.chapter->summary.isEmpty()) body = drawerText("emptySummary");
    else body = slot.chapter->summary;
    text->addWidget(clampedLabel(body, 3, card, QStringLiteral("rhythm-planner-slot-summary")));
    if (slot.chapter) {
        // No entry is a normal case: the statuses arrive after the cards, and a failed status read
        // leaves them out. The card then simply has no badge.
        const auto status = _statuses.constFind(slot.chapter->id);
        if (status != _statuses.constEnd()) {
            text->addWidget(new ChapterAnalysisStatusBadge(*status, card), 0, Qt::AlignLeft);
            if (status->state != ChapterAnalysisState::analyzed) {
                // The hint may be null, in which case the badge stands alone.
                if (QWidget *hint = ChapterAnalysisStatusHint::create(*status, card)) text->addWidget(hint);
            }
        }
    }
    row->addLayout(text, 1);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(0);
    // Queued: a flow rebuilds the list, and with it the button that was clicked.
    const bool editable = !_params.readOnly;
    if (!slot.chapter) {
        // In read-only mode an empty slot has no button at all, since creating chapters is its
        // single action.
        if (editable) {
            auto *create = plannerIconButton(card, QStringLiteral("rhythm-planner-create-to-here"),
                                             QStringLiteral("addCircle"), drawerText("createToHere"));
            create->setEnabled(!_busy);
            // Copied, because slot refers to a loop variable of _rebuildList that is gone before
            // the click.
            const qint64 number = slot.number;
            connect(create, &QToolButton::clicked, this, [this, number] {
                _start(_ensureChaptersTo(number));
            }, Qt::QueuedConnection);
            buttons->addWidget(create);
        }
    } else {
        // The handlers keep their own copy, so a flow works on the chapter as it was when this
        // card was made, even if _chapters is replaced meanwhile.
        const StoryChapter chapter = *slot.chapter;
        // Prose review is left out altogether when AI is off or no generator is set, whereas the
        // analyze button below stays visible and is only disabled.
        if (editable && _aiEnabled && _params.generateText) {
            auto *prose = plannerIconButton(card, QStringLiteral("rhythm-planner-prose-review"),
                                            QStringLiteral("autoAwesome"), drawerText("proseReview"));
            prose->setEnabled(!_busy);
            connect(prose, &QToolButton::clicked, this, [this, chapter] {
                _start(_reviewProseSummary(chapter));
            }, Qt::QueuedConnection);
            buttons->addWidget(prose);
        }
        if (editable) {
            auto *analyze = plannerIconButton(card, QStringLiteral("rhythm-planner-analyze"), QStringLiteral("insights"),
                                              drawerText("aiAnalyze"));
            analyze->setEnabled(!_busy && _aiEnabled);
            connect(analyze, &QToolButton::clicked, this, [this, chapter] {
                _start(_analyzeChapter(chapter));
            }, Qt::QueuedConnection);
            buttons->addWidget(analyze);
            auto *edit = plannerIconButton(card, QStringLiteral("rhythm-planner-edit"), QStringLiteral("pencil"),
                                           drawerText("editChapter"));
            edit->setEnabled(!_busy);
            connect(edit, &QToolButton::clicked, this, [this, chapter] {
                _start(_editChapter(chapter));
            }, Qt::QueuedConnection);
            buttons->addWidget(edit);
        }
        // Made in read-only mode too, as opening a chapter is not an edit here.
        auto *open = plannerIconButton(card, QStringLiteral("rhythm-planner-open"), QStringLiteral("openBook"),
                                       drawerText("openChapter"));
        open->setEnabled(!_busy);
        const QString chapterId = chapter.id;
        connect(open, &QToolButton::clicked, this, [this, chapterId] {
            if (_params.onOpenChapter) _params.onOpenChapter(chapterId);
        }, Qt::QueuedConnection);
        buttons->addWidget(open);
    }
    row->addLayout(buttons);
    return card;
}

// ---------------------------------------------------------------- loading

UiTask<> RhythmTreeChapterPlannerDrawer::_loadAiEnabled() {
    // A callback in the parameters comes first, then the settings reached through the repository;
    // with neither, AI counts as on.
    bool enabled = true;
    try {
        if (_params.loadAiEnabled) {
            // The local copy keeps the function and its captures alive while the task it returned
            // is suspended; a lambda coroutine reads its captures from that object.
            const auto ask = _params.loadAiEnabled;
            enabled = co_await ask();
        } else if (_params.repository) {
            const std::shared_ptr<StoryRepository> repository = _params.repository;
            const std::shared_ptr<AiPromptConfigStore> store = AiAccess::settingsOf(repository);
            enabled = co_await store->loadAiEnabled();
        }
    } catch (...) {
        // An unreadable setting counts as on, as a missing one does.
        enabled = true;
    }
    // Redrawn because the AI buttons are decided when a card is made; cards drawn earlier used the
    // previous value.
    _aiEnabled = enabled;
    _rebuildList();
}

// Reads the chapters and then their statuses. If a second reload starts while the first still
// waits, the first finds its generation outdated on return and leaves without touching the state,
// so the newer selection wins whichever answer comes first.
UiTask<> RhythmTreeChapterPlannerDrawer::_reload() {
    // The repository and work id are taken before the wait, as setSelection may replace the
    // selection while the read runs.
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString workId = _params.selection.workId;
    const quint64 generation = _loads.next();
    _loading = true;
    _loadFailed = false;
    _rebuildList();
    QList<StoryChapter> chapters;
    try {
        // Counted before the wait, so a failed read is included.
        ++_listReads;
        chapters = co_await repository->listChapters(workId);
    } catch (...) {
        qWarning().noquote() << "[planner] chapters not listed:" << describeException(std::current_exception());
        // An outdated failure must not end the progress view of the newer load. The error is
        // logged and rethrown either way, and the statuses are not read.
        if (_loads.isCurrent(generation)) {
            _loading = false;
            _loadFailed = true;
            _rebuildList();
        }
        throw;
    }
    if (!_loads.isCurrent(generation)) co_return;
    _chapters = chapters;
    _loading = false;
    QStringList ids;
    for (const StoryChapter &chapter : chapters) ids << chapter.id;
    // The statuses of the new list are read once; until they come no card shows one.
    _statuses.clear();
    // The cards appear now, without waiting for the statuses; a slow status read delays the badges
    // alone.
    _rebuildList();
    // Passes on the same generation rather than taking a new one, so both reads belong to one load
    // and a newer reload outdates them together.
    co_await _readStatuses(ids, generation);
}

// Unlike a failed chapter read, an error here is logged and goes no further: the cards stay usable
// without badges, and _loadFailed is not set.
UiTask<> RhythmTreeChapterPlannerDrawer::_readStatuses(QStringList chapterIds, quint64 generation) {
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    QHash<QString, ChapterAnalysisStatusSnapshot> statuses;
    try {
        ++_statusReads;
        statuses = co_await repository->getChapterAnalysisStatuses(chapterIds);
    } catch (...) {
        qWarning().noquote() << "[planner] statuses not read:" << describeException(std::current_exception());
        co_return;
    }
    // Checked again after this second wait, since a newer reload may have cleared _statuses for
    // another list in between.
    if (!_loads.isCurrent(generation)) co_return;
    _statuses = statuses;
    _rebuildList();
}

} // namespace inkvale
