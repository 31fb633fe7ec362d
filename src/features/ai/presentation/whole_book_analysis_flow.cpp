/*
 * Runs the AI analysis of a whole book from the opener's click to the result sheet, with one
 * shared state object handed through the steps of a batch recipe. The access step yields the
 * config and service, prepare picks a stored run or previews a fresh one and builds the runner,
 * run feeds progress to the open sheet, and result shows the stored figures with rollback and
 * retry. The order matters: the runner can be built only once the grant has been saved. Widgets
 * are held by guarded pointers and tested again after waits, because windows can close meanwhile.
 * The entry point holds the work for the length of the flow and lets go before a retry starts
 * over.
 */
#include "features/ai/presentation/whole_book_analysis_flow.h"

#include "app/navigation/app_auth_navigation.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "features/ai/data/whole_book_analysis_preflight_service.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/ai/data/whole_book_analysis_runner.h"
#include "features/ai/data/whole_book_summary_ladder_runner.h"
#include "features/ai/presentation/ai_flow_runner.h"
#include "features/ai/presentation/ai_generation_flow_support.h"
#include "features/ai/presentation/ai_run_notice_text.h"
#include "features/ai/presentation/ai_sheet_widgets.h"
#include "features/story/data/analysis_live_holds.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

// Task source given to the detached rollback, the one piece of work here that is started without
// being awaited by the flow.
constexpr QLatin1StringView wholeBookFlowSource{"whole_book_analysis"};
// Error text stored on a run that the author discards. It is written to the record as it stands,
// not looked up as a UI message.
QString discardedRunError() { return QStringLiteral("用户放弃续跑并重新预检"); }
// Upper bound on the titles in the preview line; a longer list ends in an ellipsis.
constexpr qsizetype shownTitles = 8;
// Bound for each list on the result sheet separately: eight failures and eight notices can stand
// there together.
constexpr qsizetype shownFailures = 8;

// Travels through the sheet as an int. close is 0, which is also what QVariant::toInt gives for a
// value that is no number, so an unusable answer reads as close and never starts a retry.
enum class ResultAnswer { close, retry };

// Puts the flow's common failure prefix before an error that the caller has already made readable.
QString failedText(const QString &error) {
    return aiFlowFailureText(aiFlowMessage(MessageKeys::aiWholeBookFailedPrefix), error);
}

// Turns any caught exception into text without throwing on the error itself. A null pointer, or
// something not derived from std::exception, ends at the fixed fallback.
QString wholeBookErrorText(std::exception_ptr error) {
    try {
        // Rethrowing is the only standard way to look inside an exception_ptr, and doing so with a
        // null one is undefined, hence the test.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        // Taken while the exception is still being handled, since the reference is only sure to be
        // valid inside this handler.
        return describeException(failure);
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

// A free coroutine rather than a coroutine lambda: its arguments are taken by value and so live in
// its own frame for as long as the climb is suspended, whatever becomes of the caller's copies.
QCoro::Task<SummaryLadderOutcome> climbLadder(std::shared_ptr<WholeBookSummaryLadderRunner> ladder,
                                              QList<qint64> changed, QString runId, QString workId,
                                              WholeBookAnalysisRunner::LadderProgressCallback onProgress) {
    // The set drops duplicates and order: 4, 2, 4 reaches the ladder as the two numbers 2 and 4.
    const QSet<qint64> numbers(changed.begin(), changed.end());
    SummaryLadderOutcome outcome = co_await ladder->run(numbers, runId, workId, onProgress);
    co_return outcome;
}

// The runner names its own steps in Chinese; chapter failures carry the chapter's title.
QString wholeBookFailureLabel(const WholeBookAnalysisFailure &failure, const WholeBookStrings &s) {
    // A chapter title is the author's own text and must not go through the notice translation that
    // the runner's step names get.
    if (failure.kind == WholeBookAnalysisFailureKind::chapter) return failure.label;
    return aiRunNoticeText(failure.label);
}

// Secondary text. The colour is read from the theme when the label is built and set on its
// palette, so a label already on screen keeps the colour it got.
QLabel *mutedLabel(const QString &text, QWidget *parent, int pixelSize = 12) {
    QLabel *label = aiFlowLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ThemeService::instance()->theme().scheme.onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

QLabel *headingLabel(const QString &text, QWidget *parent) {
    QLabel *label = aiFlowLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(16);
    label->setFont(font);
    return label;
}

// A bordered frame with its column layout already installed. Callers add to layout() straight
// away, and one casts it to QVBoxLayout, so the layout type must stay as it is.
QFrame *card(QWidget *parent, const QString &objectName) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    const auto &scheme = ThemeService::instance()->theme().scheme;
    // The selector names this one frame, as in QFrame#whole-book-preflight-card. QLabel derives
    // from QFrame, so a bare QFrame rule would draw the border around the labels inside as well.
    // The object name must therefore be set and be usable as a style sheet id.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 12px; }")
                             .arg(objectName, scheme.outlineVariant.name()));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    return frame;
}

// One caption with its value beneath. The value label's name derives from the row's:
// whole-book-preflight-total holds whole-book-preflight-total-value.
QWidget *preflightRow(const QString &label, const QString &value, QWidget *parent, const QString &objectName) {
    auto *row = new QWidget(parent);
    row->setObjectName(objectName);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(mutedLabel(label, row));
    QLabel *valueLabel = aiFlowLabel(value, row, objectName + QStringLiteral("-value"));
    QFont font = valueLabel->font();
    font.setWeight(QFont::Medium);
    valueLabel->setFont(font);
    column->addWidget(valueLabel);
    return row;
}

// An emphasised button is both styled as filled and made the default, so a sheet should pass true
// for one button at most.
QPushButton *sheetButton(const QString &text, const QString &objectName, bool emphasised, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setProperty("appButton", emphasised ? QStringLiteral("filled") : QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    if (emphasised) button->setDefault(true);
    return button;
}

// Returns a scroll area without a parent that owns content from here on. The caller must put it in
// a layout, which gives it its parent, or both would leak.
QWidget *wholeBookScrolled(QWidget *content, const QString &objectName) {
    auto *scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

// ---- Unfinished run

// "resume", "fresh", or nothing when the sheet was closed without an answer.
QCoro::Task<std::optional<QString>> showUnfinishedRunSheet(QWidget *context, WholeBookStrings s) {
    // Takes the strings by value like the other coroutines here, as a reference could outlive its
    // target while the dialog is open. The two answers are the button values, which
    // wholeBookPrepare compares as text.
    AiFlowDialog dialog;
    dialog.title = aiFlowMessage(MessageKeys::aiWholeBookUnfinishedRun);
    dialog.contentKey = QStringLiteral("whole-book-unfinished-run-sheet");
    dialog.dismissible = false;
    // Escape leaves the run for another time, as closing the window does.
    dialog.escapeCloses = true;
    dialog.width = 560;
    const QString text = aiFlowMessage(MessageKeys::aiWholeBookPreviousRunUnfinishedContinue);
    dialog.body = [text] { return aiFlowLabel(text); };
    dialog.buttons = {AiFlowButton{aiFlowMessage(MessageKeys::aiWholeBookDiscardReCheck), QStringLiteral("fresh"),
                                   QStringLiteral("whole-book-unfinished-fresh")},
                      AiFlowButton{aiFlowMessage(MessageKeys::aiWholeBookContinue), QStringLiteral("resume"),
                                   QStringLiteral("whole-book-unfinished-resume"), true}};
    const std::optional<QVariant> answer = co_await showAiFlowDialog(context, dialog);
    // No answer is kept apart from both buttons, since discarding a run must need an explicit
    // click.
    if (!answer) co_return std::nullopt;
    co_return answer->toString();
}

// ---- Preview

QWidget *buildWholeBookPreflightContent(AppSheetFrame &frame, const WholeBookAnalysisPreflight &preflight,
                               const WholeBookStrings &s) {
    // Heading and buttons sit in the outer column and only the middle scrolls, so Start and Cancel
    // stay in view however many warnings there are. The sheet's answer is the bool given to pop.
    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    outer->addWidget(headingLabel(aiFlowMessage(MessageKeys::aiWholeBookRunPreview), content));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    QFrame *rows = card(body, QStringLiteral("whole-book-preflight-card"));
    // Valid only because card() installs a QVBoxLayout; another layout type there would make this
    // cast undefined.
    auto *rowsColumn = static_cast<QVBoxLayout *>(rows->layout());
    QLabel *workTitle = aiFlowLabel(preflight.workTitle, rows, QStringLiteral("whole-book-preflight-work-title"));
    QFont titleFont = workTitle->font();
    titleFont.setBold(true);
    workTitle->setFont(titleFont);
    rowsColumn->addWidget(workTitle);
    // Adds a row whose key completes its object name. Rows appear in the order of the calls, with
    // the optional titles line and ladder row placed between them.
    const auto addRow = [&](QLatin1StringView label, const QString &value, const QString &key) {
        rowsColumn->addWidget(
            preflightRow(aiFlowMessage(label), value, rows, QStringLiteral("whole-book-preflight-") + key));
    };
    addRow(MessageKeys::aiWholeBookChapters, QString::number(preflight.totalChapters), QStringLiteral("total"));
    addRow(MessageKeys::aiWholeBookAnalyze, QString::number(preflight.toAnalyzeChapterIds.size()),
           QStringLiteral("to-analyze"));
    if (!preflight.toAnalyzeChapterTitles.isEmpty()) {
        // The stored lines carry a Chinese chapter number; the preview reads in the UI's language.
        QStringList shownLines;
        // mid() copes with a shorter list, so three stored titles give three lines and no bounds
        // check is needed.
        for (const QString &stored : preflight.toAnalyzeChapterTitles.mid(0, shownTitles)) {
            shownLines << aiFlowLocalizedChapterLine(stored);
        }
        QString line = aiFlowMessage(MessageKeys::aiWholeBookChaptersToAnalyze,
                                     {{"titles", shownLines.join(aiFlowMessage(MessageKeys::aiFlowListSeparator))}});
        // The preview keeps eight titles; the ids tell whether more follow.
        if (preflight.toAnalyzeChapterIds.size() > shownTitles || preflight.toAnalyzeChapterTitles.size() > shownTitles) {
            // With 12 chapters to analyze and 8 stored titles, the line shows all 8 and still ends
            // in the ellipsis because 12 is above the limit. With 5 of each it ends after the
            // fifth title.
            line += QStringLiteral("…");
        }
        QLabel *titles = mutedLabel(line, rows);
        titles->setObjectName(QStringLiteral("whole-book-preflight-titles"));
        rowsColumn->addWidget(titles);
    }
    addRow(MessageKeys::aiWholeBookSkip, QString::number(preflight.skippedChapterIds.size()),
           QStringLiteral("skipped"));
    addRow(MessageKeys::aiWholeBookContinuityRerun, QString::number(preflight.continuityChapterIds.size()),
           QStringLiteral("continuity"));
    addRow(MessageKeys::aiWholeBookUnreadable, QString::number(preflight.unreadableChapterIds.size()),
           QStringLiteral("unreadable"));
    addRow(MessageKeys::aiWholeBookTooShort, QString::number(preflight.insufficientChapterIds.size()),
           QStringLiteral("insufficient"));
    addRow(MessageKeys::aiWholeBookEstimatedTime, s.duration(preflight.estimatedDuration), QStringLiteral("duration"));
    // The estimate is optional. Without one the row says that there is no history instead of
    // showing a cost of zero, which would read as free.
    const QString cost = preflight.estimatedCost ? s.costValue(preflight.estimatedCost->toDouble())
                                                 : aiFlowMessage(MessageKeys::aiWholeBookNoHistory);
    addRow(MessageKeys::aiWholeBookEstimatedCost, cost, QStringLiteral("cost"));
    addRow(MessageKeys::aiWholeBookPerChapterCapsBy, _quotaRange(), QStringLiteral("quota"));
    // Beats or stages are what bring this row up. A book node alone does not, though its presence
    // is passed on to the wording once the row is shown.
    if (preflight.rhythmBeatCount + preflight.rhythmStageCount > 0) {
        addRow(MessageKeys::aiWholeBookLadderSummaryScope,
               s.summaryLadderScopeValue(preflight.rhythmBeatCount, preflight.hasRhythmBook, preflight.rhythmStageCount,
                                         preflight.uncoveredChapterCount),
               QStringLiteral("ladder"));
    }
    column->addWidget(rows);

    QFrame *writes = card(body, QStringLiteral("whole-book-preflight-writes"));
    writes->layout()->addWidget(headingLabel(aiFlowMessage(MessageKeys::aiWholeBookWhatWritten), writes));
    writes->layout()->addWidget(aiFlowLabel(aiFlowMessage(MessageKeys::aiWholeBookWritesNote), writes));
    column->addWidget(writes);

    if (!preflight.warnings.isEmpty()) {
        QFrame *warnings = card(body, QStringLiteral("whole-book-preflight-warnings"));
        warnings->layout()->addWidget(headingLabel(aiFlowMessage(MessageKeys::aiWholeBookWarnings), warnings));
        for (const QString &warning : preflight.warnings) {
            // Warnings arrive in a stored form and are put into the UI's wording one by one.
            warnings->layout()->addWidget(aiFlowLabel(QStringLiteral("• ") + s.warning(warning), warnings));
        }
        column->addWidget(warnings);
    }
    column->addStretch(1);
    outer->addWidget(wholeBookScrolled(body, QStringLiteral("whole-book-preflight-scroll")), 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel = sheetButton(aiFlowMessage(MessageKeys::aiFlowCancel),
                                      QStringLiteral("whole-book-preflight-cancel"), false, content);
    QPushButton *start = sheetButton(aiFlowMessage(MessageKeys::aiWholeBookStart),
                                     QStringLiteral("whole-book-preflight-start"), true, content);
    // With nothing to analyze the author can still read the preview, but can only leave it.
    start->setEnabled(!preflight.toAnalyzeChapterIds.isEmpty());
    // The buttons belong to content, not to the frame, so the click handlers reach the frame
    // through a guarded pointer that turns null once it is destroyed.
    QPointer<AppSheetFrame> guarded(&frame);
    QObject::connect(cancel, &QPushButton::clicked, content, [guarded] {
        if (guarded) guarded->pop(false);
    });
    QObject::connect(start, &QPushButton::clicked, content, [guarded] {
        if (guarded) guarded->pop(true);
    });
    buttons->addWidget(cancel);
    buttons->addWidget(start);
    outer->addLayout(buttons);
    return content;
}

// True only for a click on Start. Cancel answers false, and a sheet that ends without an answer
// counts as a refusal too.
QCoro::Task<bool> showPreflightSheet(QWidget *context, WholeBookAnalysisPreflight preflight) {
    // The preview takes its language from its own context.
    const WholeBookStrings s = WholeBookStrings::of();
    AppSheetConfig config = aiFlowSheetConfig(context, QString(), QStringLiteral("whole-book-preflight-sheet"), false);
    // The builder owns copies of the preview and strings, so it depends on no reference into this
    // coroutine.
    auto builder = [preflight, s](AppSheetFrame &frame) { return buildWholeBookPreflightContent(frame, preflight, s); };
    const std::optional<QVariant> answer = co_await AppSheet::show(context, config, std::move(builder));
    co_return answer && answer->toBool();
}

// ---- Progress

class WholeBookProgressBody : public QWidget {
public:
    // The progress sheet's content. It has two states, a single placeholder label or the bar with
    // its text lines, and setProgress switches between them. The labels are children of this
    // widget, so the plain pointers below need no deletion.
    explicit WholeBookProgressBody(WholeBookStrings strings) : _s(strings) {
        setObjectName(QStringLiteral("whole-book-progress-body"));
        setMinimumWidth(380);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        _empty = aiFlowLabel(aiFlowMessage(MessageKeys::aiWholeBookGeneratingBookAnalysis), this);
        _bar = new QProgressBar(this);
        // The bar counts in thousandths, which moves more smoothly than percent on a long book;
        // setProgress scales by the same 1000, so the two must change together.
        _bar->setRange(0, 1000);
        _bar->setTextVisible(false);
        _bar->setAccessibleName(aiFlowMessage(MessageKeys::aiWholeBookBookAnalysisProgress));
        _count = aiFlowLabel(QString(), this, QStringLiteral("whole-book-progress-count"));
        _title = aiFlowLabel(QString(), this, QStringLiteral("whole-book-progress-title"));
        // Room for two lines of text plus 4 pixels. Together with the shortening in setProgress it
        // keeps a long title from making the sheet jump between chapters.
        _title->setMaximumHeight(_title->fontMetrics().lineSpacing() * 2 + 4);
        _counts = aiFlowLabel(QString(), this, QStringLiteral("whole-book-progress-counts"));
        _elapsed = aiFlowLabel(QString(), this, QStringLiteral("whole-book-progress-elapsed"));
        _message = aiFlowLabel(QString(), this, QStringLiteral("whole-book-progress-message"));
        for (QWidget *part : {static_cast<QWidget *>(_empty), static_cast<QWidget *>(_bar), static_cast<QWidget *>(_count),
                              static_cast<QWidget *>(_title), static_cast<QWidget *>(_counts),
                              static_cast<QWidget *>(_elapsed), static_cast<QWidget *>(_message)}) {
            column->addWidget(part);
        }
        column->addStretch(1);
        // Puts the new body in its placeholder state, so that the bar and the empty labels do not
        // show before a first record.
        setProgress(std::nullopt);
    }

    // Shows a record, or the placeholder for nullopt. The whole group is made visible first and
    // single lines are hidden again below, so the order of these calls matters.
    void setProgress(const std::optional<WholeBookAnalysisProgress> &progress) {
        _empty->setVisible(!progress);
        for (QWidget *part : {static_cast<QWidget *>(_bar), static_cast<QWidget *>(_count), static_cast<QWidget *>(_title),
                              static_cast<QWidget *>(_counts), static_cast<QWidget *>(_elapsed),
                              static_cast<QWidget *>(_message)}) {
            part->setVisible(progress.has_value());
        }
        if (!progress) return;
        const WholeBookAnalysisProgress &p = *progress;
        const bool ladder = p.phase == WholeBookAnalysisPhase::summaryLadder;
        // Truncates, so a fraction of 0.4567 puts the bar at 456 of 1000.
        _bar->setValue(static_cast<int>(p.fraction() * 1000));
        // In the chapter phase skipped and failed chapters count as dealt with: 5 completed, 2
        // skipped and 1 failed show as 8. The summary phase has no such counters to add up and
        // goes by its position.
        const qint64 done = ladder ? p.currentIndex : p.completedChapters + p.skippedChapters + p.failedChapters;
        _count->setText(QStringLiteral("%1 / %2").arg(done).arg(p.totalChapters));
        _title->setVisible(!p.currentChapterTitle.isEmpty());
        // currentIndex counts from zero in the chapter phase, so index 0 is shown as chapter 1.
        // Summary steps show their title without a chapter number.
        const QString title = ladder ? p.currentChapterTitle : _s.chapterWithIndex(p.currentIndex + 1) + p.currentChapterTitle;
        // Shortens to about two lines' worth of width to fit the height limit: a label 400 wide
        // allows 800 pixels of text. The floor of 380 covers a label that has not been laid out
        // yet and reports a smaller width.
        _title->setText(_title->fontMetrics().elidedText(title, Qt::ElideRight, std::max(380, _title->width()) * 2));
        // The counts speak of chapters and facts, so they are hidden while summaries are written.
        _counts->setVisible(!ladder);
        // The four kinds are shown as one figure: 3 characters, 4 events, 1 relationship and 2
        // world facts make 10.
        const qint64 facts = p.charactersWritten + p.eventsWritten + p.relationshipsWritten + p.worldFactsWritten;
        _counts->setText(_s.progressCounts(p.completedChapters, facts, p.failedChapters, p.skippedChapters));
        QString elapsed = aiFlowMessage(MessageKeys::aiWholeBookElapsed, {{"time", _s.duration(p.elapsed)}});
        // Without an estimate the line ends after the elapsed time; a missing value is not shown
        // as zero.
        if (p.estimatedRemaining) {
            elapsed += QStringLiteral(" · ") +
                       aiFlowMessage(MessageKeys::aiWholeBookRemaining, {{"time", _s.duration(*p.estimatedRemaining)}});
        }
        _elapsed->setText(elapsed);
        // Hides the line for an empty message, so that it leaves no gap in the column.
        _message->setVisible(!p.message.isEmpty());
        _message->setText(_s.progressMessage(p.message));
    }

private:
    WholeBookStrings _s;
    QLabel *_empty = nullptr;
    QProgressBar *_bar = nullptr;
    QLabel *_count = nullptr;
    QLabel *_title = nullptr;
    QLabel *_counts = nullptr;
    QLabel *_elapsed = nullptr;
    QLabel *_message = nullptr;
};

// ---- Result

QString resultTitle(WholeBookAnalysisRunStatus status, const WholeBookStrings &s) {
    // Paused, cancelled and failed have their own titles; every other status reads as complete, so
    // a new status needs a case here unless that title suits it.
    switch (status) {
    case WholeBookAnalysisRunStatus::paused: return aiFlowMessage(MessageKeys::aiWholeBookBookAnalysisPaused);
    case WholeBookAnalysisRunStatus::cancelled: return aiFlowMessage(MessageKeys::aiWholeBookBookAnalysisCancelled);
    case WholeBookAnalysisRunStatus::failed: return aiFlowMessage(MessageKeys::aiWholeBookBookAnalysisFailed);
    default: return aiFlowMessage(MessageKeys::aiWholeBookBookAnalysisComplete);
    }
}

// Builds the report from top to bottom: summary, optional lines for what was written, failures,
// notices. The widget is returned without a parent and wholeBookScrolled takes it over.
QWidget *buildResultBody(const WholeBookAnalysisRunResult &result, const WholeBookStrings &s) {
    const WholeBookAnalysisMetrics &m = result.metrics;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QFrame *summary = card(body, QStringLiteral("whole-book-result-summary"));
    for (const QString &line : s.resultSummary(m)) summary->layout()->addWidget(aiFlowLabel(line, summary));
    column->addWidget(summary);
    // Appends one named line to the report; the error flag only changes its colour.
    const auto addLine = [&](const QString &text, const QString &key, bool error = false) {
        QLabel *label = aiFlowLabel(text, body, QStringLiteral("whole-book-result-") + key);
        if (error) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, ThemeService::instance()->theme().scheme.error);
            label->setPalette(palette);
        }
        column->addWidget(label);
    };
    // Blocked and skipped summaries also bring up this line, so a ladder that wrote nothing is
    // still explained. Failed ones do not; they are counted in the failures section below.
    if (m.beatSummariesWritten + m.stageSummariesWritten + m.bookSummaryWritten + m.nodeSummariesSkipped +
            m.nodeSummariesBlocked > 0) {
        addLine(s.summaryLadderLine(m.beatSummariesWritten, m.nodeSummariesBlocked, m.bookSummaryWritten,
                                    m.nodeSummariesSkipped, m.stageSummariesWritten),
                QStringLiteral("ladder"));
    }
    if (m.factionsWritten + m.powerStagesWritten > 0) {
        addLine(s.structureFactsLine(m.factionsWritten, m.powerStagesWritten), QStringLiteral("structure"));
    }
    if (m.foreshadowingsWritten > 0) addLine(s.foreshadowingFactsLine(m.foreshadowingsWritten), QStringLiteral("foreshadowing"));
    if (m.factsFailed > 0) addLine(s.factsFailedLine(m.factsFailed), QStringLiteral("facts-failed"), true);
    if (m.factsNeedsReview > 0) addLine(s.needsReviewLine(m.factsNeedsReview), QStringLiteral("needs-review"));
    // What failed and what the run only notes are listed apart. The figures are the run's own
    // counters, the ones its history shows; a note is no failure.
    QList<WholeBookAnalysisFailure> failed;
    QList<WholeBookAnalysisFailure> notices;
    // Sorts each entry into one of the two lists and keeps the run's order within both.
    for (const WholeBookAnalysisFailure &entry : result.failures) (entry.notice ? notices : failed) << entry;
    // The one figure in the line by kind that is counted from the entries; the other three come
    // from the metrics. Only real failures are searched, so a notice about segmentation does not
    // raise it.
    const qint64 structure = std::count_if(failed.cbegin(), failed.cend(), [](const WholeBookAnalysisFailure &entry) {
        return entry.kind == WholeBookAnalysisFailureKind::segmentation;
    });
    // Adds a card per entry up to the limit. The key and index form the card's name, such as
    // whole-book-result-failure-0.
    const auto addEntries = [&](const QList<WholeBookAnalysisFailure> &entries, const QString &key) {
        for (qsizetype i = 0; i < std::min(shownFailures, entries.size()); ++i) {
            const WholeBookAnalysisFailure &failure = entries.at(i);
            QFrame *entryCard = card(body, QStringLiteral("whole-book-result-%1-%2").arg(key).arg(i));
            QLabel *label = aiFlowLabel(wholeBookFailureLabel(failure, s), entryCard);
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            entryCard->layout()->addWidget(label);
            entryCard->layout()->addWidget(
                aiFlowLabel(aiRunNoticeText(aiDisplayErrorMessage(failure.message, failure.message)), entryCard));
            column->addWidget(entryCard);
        }
        // For 11 entries there are 8 cards and one more line, which is given the full 11 and not
        // the 3 left out.
        if (entries.size() > shownFailures) addLine(s.failuresOverflow(entries.size()), key + QStringLiteral("s-overflow"));
    };
    // The counters alone are enough to open this section. The metrics may come from the stored
    // record while the entries come from the finished run, so figures above zero are shown even
    // when no entry explains them.
    if (!failed.isEmpty() || m.failedChapters + m.factsFailed + m.nodeSummariesFailed > 0) {
        column->addWidget(headingLabel(aiFlowMessage(MessageKeys::aiWholeBookFailedChapters), body));
        addLine(s.failuresByKindLine(m.failedChapters, m.factsFailed, structure, m.nodeSummariesFailed),
                QStringLiteral("failures-by-kind"));
        addEntries(failed, QStringLiteral("failure"));
    }
    // Notices get their own heading and no counter line, and so add nothing to the failure
    // figures.
    if (!notices.isEmpty()) {
        column->addWidget(headingLabel(aiFlowMessage(MessageKeys::aiWholeBookNotices), body));
        addEntries(notices, QStringLiteral("notice"));
    }
    column->addStretch(1);
    return body;
}

// Shows the report and returns what to do next. Rollback is handled within the sheet and ends as
// close; only the retry button gives retry. context is where messages appear, and they outlast the
// sheet.
QCoro::Task<ResultAnswer> showResultSheet(QPointer<QWidget> context, WholeBookAnalysisRunResult result,
                                          std::shared_ptr<BookAnalysisAutoAdopter> adopter, WholeBookStrings s) {
    AppSheetConfig config = aiFlowSheetConfig(context, QString(), QStringLiteral("whole-book-result-sheet"), false, false);
    auto builder = [context, result, adopter, s](AppSheetFrame &frame) -> QWidget * {
        auto *content = new QWidget;
        auto *outer = new QVBoxLayout(content);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(12);
        outer->addWidget(headingLabel(resultTitle(result.status, s), content));
        outer->addWidget(wholeBookScrolled(buildResultBody(result, s), QStringLiteral("whole-book-result-scroll")), 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        QPushButton *rollback = sheetButton(aiFlowMessage(MessageKeys::aiWholeBookRollBackRun),
                                            QStringLiteral("whole-book-result-rollback"), false, content);
        buttons->addWidget(rollback);
        QPointer<AppSheetFrame> guarded(&frame);
        // Offered for failed chapters only. Failed facts or summaries are listed in the report but
        // do not bring up the button.
        if (result.metrics.failedChapters >= 1) {
            QPushButton *retry = sheetButton(aiFlowMessage(MessageKeys::aiWholeBookRetryFailedChapters),
                                             QStringLiteral("whole-book-result-retry"), false, content);
            QObject::connect(retry, &QPushButton::clicked, content, [guarded] {
                if (guarded) guarded->pop(static_cast<int>(ResultAnswer::retry));
            });
            buttons->addWidget(retry);
        }
        QPushButton *close = sheetButton(aiFlowMessage(MessageKeys::aiFlowClose),
                                         QStringLiteral("whole-book-result-close"), true, content);
        QObject::connect(close, &QPushButton::clicked, content, [guarded] {
            if (guarded) guarded->pop(static_cast<int>(ResultAnswer::close));
        });
        buttons->addWidget(close);
        outer->addLayout(buttons);
        // A copy for the click handler, which runs long after this builder has returned.
        const QString runId = result.runId;
        QPointer<QWidget> guardedContent(content);
        QObject::connect(rollback, &QPushButton::clicked, content, [guarded, guardedContent, context, adopter, runId] {
            // This lambda is a coroutine and so captures nothing. Captures live in the lambda
            // object, which is gone when the handler returns, while parameters are copied into the
            // coroutine's frame and last through the wait.
            const auto undo = [](QPointer<AppSheetFrame> sheet, QPointer<QWidget> buttonsHost,
                                 QPointer<QWidget> launcher, std::shared_ptr<BookAnalysisAutoAdopter> adopterRef,
                                 QString id) -> QCoro::Task<> {
                // Disables all of the sheet's content, not just this button, so a second rollback
                // or a retry cannot be clicked while this one runs.
                if (buttonsHost) buttonsHost->setEnabled(false);
                std::optional<RollbackReport> report;
                std::exception_ptr failure;
                try {
                    report = co_await adopterRef->rollbackRun(id);
                } catch (...) {
                    // Kept for later instead of handled here, so that the content is enabled again
                    // by the same line after success and failure.
                    failure = std::current_exception();
                }
                if (buttonsHost) buttonsHost->setEnabled(true);
                // A report exists only when the rollback returned normally. The message goes to
                // the launcher because the sheet closes right after it.
                if (report) {
                    aiFlowShowMessage(launcher, aiFlowRollbackText(*report));
                    if (sheet) sheet->pop(static_cast<int>(ResultAnswer::close));
                } else {
                    // The sheet stays so the author can try again or close it.
                    aiFlowShowMessage(launcher, aiFlowRollbackFailureText(failure));
                }
            };
            // A click handler cannot wait, so the rollback is detached. It holds the adopter
            // itself and guarded pointers to the widgets, and can finish even if the sheet has
            // gone.
            detachTask(undo(guarded, guardedContent, context, adopter, runId), wholeBookFlowSource);
        });
        return content;
    };
    const std::optional<QVariant> answer = co_await AppSheet::show(context, config, std::move(builder));
    // Compares with retry alone, so closing the sheet without an answer counts as close.
    if (answer && answer->toInt() == static_cast<int>(ResultAnswer::retry)) co_return ResultAnswer::retry;
    co_return ResultAnswer::close;
}

// ---- Run

// What the whole-book flow's steps share.
struct WholeBookFlowState {
    // Guarded, since the opener's window can go away at any wait; the steps test it before showing
    // anything.
    QPointer<QWidget> context;
    AiAccess access;
    QPointer<AiBillingSettlementNotifier> notifier;
    QString workId;
    WholeBookStrings s;
    std::shared_ptr<StoryRepository> story;
    // Empty until access is granted. The prepare step fills in config and ai from the grant, and
    // makeRunner needs both.
    std::shared_ptr<AiPromptConfigStore> config;
    std::shared_ptr<WholeBookAnalysisRepository> runs;
    std::shared_ptr<BackendAiService> ai;
    // Null until makeRunner has run, which the pause, cancel and halt handlers allow for.
    std::shared_ptr<WholeBookAnalysisRunner> runner;
    std::shared_ptr<BookAnalysisAutoAdopter> adopter;
    // The run goes on from this stored run when there is one, else runs the preflight afresh.
    WholeBookAnalysisPreflight preflight;
    std::optional<AiAnalysisRun> resumed;
    // The sheet owns this widget. The pointer is set when the sheet builds its body and turns null
    // when that body is destroyed, so late progress finds nothing to draw on.
    QPointer<WholeBookProgressBody> body;
    // Progress records that arrive after the run has returned are dropped.
    bool finished = false;

    // Builds the runner, its summary step and the adopter used for rollback. Call it after story,
    // runs, config and ai are set, as their current values are handed over.
    void makeRunner() {
        auto ladder = std::make_shared<WholeBookSummaryLadderRunner>(story, runs, ai);
        // The step shares ownership of the ladder, which therefore lives as long as the runner
        // that keeps the step.
        WholeBookAnalysisRunner::SummaryLadderStep step = [ladder](QList<qint64> changed, QString runId, QString workId,
                                                                   WholeBookAnalysisRunner::LadderProgressCallback onProgress) {
            return climbLadder(ladder, std::move(changed), std::move(runId), std::move(workId), std::move(onProgress));
        };
        runner = std::make_shared<WholeBookAnalysisRunner>(story, runs, config, ai, story->clock(), std::move(step));
        adopter = std::make_shared<BookAnalysisAutoAdopter>(story, runs);
    }
};

// Gets permission to use the AI, with this flow's texts for failure, a disabled AI and sign-in. An
// empty result means there is no grant to go on with.
QCoro::Task<std::optional<AiAccessGrant>> wholeBookAccess(std::shared_ptr<WholeBookFlowState> state) {
    AiFlowPreambleTexts texts;
    texts.loadFailed = aiFlowMessage(MessageKeys::aiWholeBookFailedPrefix);
    texts.disabled = aiFlowMessage(MessageKeys::aiWholeBookAiDisabled);
    texts.signIn = [](QWidget *launcher) { AppAuthNavigation::pushLoginRequired(launcher); };
    const QPointer<QWidget> context = state->context;
    const QPointer<AiBillingSettlementNotifier> notifier = state->notifier;
    // Holds the two guarded pointers and not the state. They are tested apart, so a settlement
    // still reaches the notifier when the window is gone and there is nowhere to show feedback.
    const AiBillingCallback billing = [notifier, context](const AiBillingResult &result) {
        if (notifier) notifier->settle(result);
        if (context) showAiBillingSettlementFeedback(context, result);
    };
    const AiAccess access = state->access;
    AiAccessRequest request = AiAccessRequest::forStory(state->story, billing);
    co_return co_await aiFlowPreamble(context, access, request, texts);
}

// The stored run to go on with, or the preview of a fresh one; true when a run is to start.
QCoro::Task<bool> wholeBookPrepare(std::shared_ptr<WholeBookFlowState> state) {
    // Each wait below is followed by a test of the window before the next sheet. False ends the
    // flow without a run; true is returned only after makeRunner, so the run step can rely on a
    // runner.
    const QPointer<QWidget> context = state->context;
    const QString workId = state->workId;
    WholeBookAnalysisPreflightService preflights(state->story, state->runs);
    const std::optional<AiAnalysisRun> stored = co_await state->runs->latestResumableRun(workId);
    // If the window vanished during the lookup no question is asked, and the test after the
    // preflight below ends the flow with the stored run unchanged.
    if (stored && context) {
        const std::optional<QString> choice = co_await showUnfinishedRunSheet(context, state->s);
        // Closing the sheet without an answer leaves the run for another time.
        if (!choice || !context) co_return false;
        if (*choice == QLatin1String("resume")) {
            // A resumed run needs a current preflight too, but goes on without the preview, as the
            // author has already chosen to continue.
            state->preflight = co_await preflights.build(workId);
            if (!context) co_return false;
            // Setting this makes wholeBookRun resume instead of starting anew. It stays empty on
            // the other path.
            state->resumed = *stored;
            state->makeRunner();
            co_return true;
        }
        const QString runId = stored->id;
        const std::optional<QString> error = discardedRunError();
        // Done before the new preview is shown, so cancelling that preview does not bring the
        // discarded run back.
        co_await state->runs->markStatus(runId, WholeBookAnalysisRunStatus::cancelled, error);
    }
    state->preflight = co_await preflights.build(workId);
    if (!context) co_return false;
    const WholeBookAnalysisPreflight &preflight = state->preflight;
    // A book without chapters gets a message in place of a preview full of zeros.
    if (preflight.totalChapters == 0) {
        aiFlowShowMessage(context, aiFlowMessage(MessageKeys::aiWholeBookNoChapterData));
        co_return false;
    }
    const bool start = co_await showPreflightSheet(context, preflight);
    if (!start || !context) co_return false;
    if (preflight.toAnalyzeChapterIds.isEmpty()) {
        aiFlowShowMessage(context, aiFlowMessage(MessageKeys::aiWholeBookAllChaptersDate));
        co_return false;
    }
    state->makeRunner();
    co_return true;
}

// Runs or resumes and passes the result or the exception on. The runner must exist by now, which
// wholeBookPrepare ensures by returning true only after building it.
QCoro::Task<WholeBookAnalysisRunResult> wholeBookRun(std::shared_ptr<WholeBookFlowState> state) {
    const std::shared_ptr<WholeBookAnalysisRunner> runner = state->runner;
    const WholeBookAnalysisRunner::ProgressCallback onProgress = [state](const WholeBookAnalysisProgress &p) {
        // Two separate cases: a record that comes after the end, and a sheet whose body has
        // already been destroyed.
        if (state->finished || !state->body) return;
        state->body->setProgress(p);
    };
    std::optional<WholeBookAnalysisRunResult> result;
    std::exception_ptr failure;
    try {
        // The two calls take the callback and the preflight in opposite order.
        QCoro::Task<WholeBookAnalysisRunResult> running = state->resumed
                                                              ? runner->resume(onProgress, state->preflight, *state->resumed)
                                                              : runner->run(state->preflight, onProgress);
        result = co_await std::move(running);
    } catch (...) {
        // Held back so that finished is set on the failing path as well, before the exception goes
        // on to the recipe.
        failure = std::current_exception();
    }
    state->finished = true;
    if (failure) std::rethrow_exception(failure);
    // Without a failure the await has filled the result, so reading it here is valid.
    co_return std::move(*result);
}

// Shows why a run failed. It waits for nothing; the co_return makes it a coroutine, so that it
// returns the task the recipe's failed step hands on.
QCoro::Task<> wholeBookRunFailed(QPointer<QWidget> context, std::exception_ptr failure) {
    const QString code = describeAnalysisError(failure);
    aiFlowShowMessage(context, failedText(aiRunNoticeText(aiDisplayErrorMessage(code, code))));
    co_return;
}

QCoro::Task<ResultAnswer> wholeBookResult(std::shared_ptr<WholeBookFlowState> state, WholeBookAnalysisRunResult result) {
    const QPointer<QWidget> context = state->context;
    // The sheet shows the run's stored record, which the history reads too.
    try {
        const QString runId = result.runId;
        const AiAnalysisRun stored = co_await state->runs->getRunOrThrow(runId);
        // Replaces the metrics only; status and failure entries stay those of the finished run. If
        // reading or decoding throws, the assignment has not happened and the runner's figures are
        // still whole.
        result.metrics = WholeBookAnalysisMetrics::fromJson(WholeBookAnalysisRepository::decodeJson(stored.metricsJson));
    } catch (...) {
        // The runner's own figures, stored from the same counters, stand in.
    }
    // Without a window there is nobody to ask, and close also keeps the entry point from retrying.
    if (!context) co_return ResultAnswer::close;
    const ResultAnswer answer = co_await showResultSheet(context, result, state->adopter, state->s);
    co_return answer;
}

// Wires the steps into a recipe and runs it. Errors that escape a step end here as a message and
// close, so the caller gets an answer and releases its hold in the normal way.
QCoro::Task<ResultAnswer> runWholeBookFlow(AiAccess access, QPointer<QWidget> context,
                                           std::shared_ptr<StoryRepository> story, QString workId,
                                           QPointer<AiBillingSettlementNotifier> notifier, WholeBookStrings s) {
    // The recipe's steps each hold a share, so the state lasts until the last of them is gone.
    auto state = std::make_shared<WholeBookFlowState>();
    state->context = context;
    state->access = access;
    state->notifier = notifier;
    state->workId = std::move(workId);
    state->s = s;
    state->story = story;
    // Runs are timed on the clock the story's own writes use.
    state->runs = std::make_shared<WholeBookAnalysisRepository>(story->sharedDatabase(), story->clock());

    AiBatchFlowRecipe<WholeBookAnalysisRunResult, ResultAnswer> recipe;
    recipe.access = [state] { return wholeBookAccess(state); };
    // The grant must be stored first: wholeBookPrepare builds the runner from these two fields.
    // The task is returned unawaited and holds its own share of the state.
    recipe.prepare = [state](const AiAccessGrant &grant) {
        state->config = grant.config;
        state->ai = grant.service;
        return wholeBookPrepare(state);
    };
    recipe.progress.title = aiFlowMessage(MessageKeys::aiWholeBookBookAnalysis);
    recipe.progress.contentKey = QStringLiteral("whole-book-progress-sheet");
    recipe.progress.body = [state]() -> QWidget * {
        // A first record with just a message shows the bar and text lines at once, instead of the
        // placeholder, while the runner has not reported yet.
        WholeBookAnalysisProgress seed;
        seed.message = aiFlowMessage(MessageKeys::aiWholeBookPreparingAnalysis);
        auto *body = new WholeBookProgressBody(state->s);
        body->setProgress(seed);
        // From here on the progress callback in wholeBookRun can reach the widget.
        state->body = body;
        return body;
    };
    recipe.progress.buttons = {AiFlowButton{aiFlowMessage(MessageKeys::aiWholeBookPause), QStringLiteral("pause"),
                                            QStringLiteral("whole-book-progress-pause")},
                               AiFlowButton{aiFlowMessage(MessageKeys::aiFlowCancel), QStringLiteral("cancel"),
                                            QStringLiteral("whole-book-progress-cancel")}};
    // The runner reads both between chapters; the sheet closes when the run returns.
    recipe.progress.onButton = [state](const QVariant &answer) {
        if (!state->runner) return;
        // Any answer other than pause cancels the run.
        if (answer.toString() == QLatin1String("pause")) state->runner->pause();
        else state->runner->cancel();
    };
    recipe.run = [state] { return wholeBookRun(state); };
    // With its window gone nobody watches the run: it pauses after the current chapter and is
    // offered again at the next opening.
    recipe.halt = [state] {
        if (state->runner) state->runner->pause();
    };
    recipe.failed = [state](std::exception_ptr failure) { return wholeBookRunFailed(state->context, failure); };
    recipe.result = [state](WholeBookAnalysisRunResult result) { return wholeBookResult(state, std::move(result)); };
    ResultAnswer answer = ResultAnswer::close;
    try {
        QCoro::Task<ResultAnswer> flow = runAiBatchFlow(context, std::move(recipe));
        answer = co_await std::move(flow);
    } catch (...) {
        aiFlowShowMessage(context, failedText(aiRunNoticeText(wholeBookErrorText(std::current_exception()))));
        answer = ResultAnswer::close;
    }
    co_return answer;
}

} // namespace

// Entry point, and also its own retry. One flow at a time may hold a work: a busy work gives a
// message and nothing else, and a missing window or repository ends it silently.
QCoro::Task<> showWholeBookAnalysisFlow(AiAccess access, QWidget *contextWidget,
                                        std::shared_ptr<StoryWorkspaceRepository> repository, QString workId,
                                        QPointer<AiBillingSettlementNotifier> notifier) {
    const QPointer<QWidget> context(contextWidget);
    if (!context || !repository) co_return;
    const std::shared_ptr<StoryRepository> story = repository->sharedStoryRepository();
    const WholeBookStrings s = WholeBookStrings::of();
    AnalysisLiveRuns &live = story->liveAnalysisRuns();
    // There is no wait between this test and taking the hold below, so no other coroutine on this
    // thread can take the work in between.
    if (analysis_live_holds::isWorkBusy(live, workId)) {
        aiFlowShowMessage(context, aiFlowMessage(MessageKeys::aiWholeBookWorkBusy));
        co_return;
    }
    AnalysisLiveRuns::Lease open = analysis_live_holds::holdWorkFlow(live, workId);
    const ResultAnswer answer = co_await runWholeBookFlow(access, context, story, workId, notifier, s);
    // Must come before the retry. The nested call makes the same busy test, and with the hold
    // still in place it would find the work busy because of this very flow.
    open.release();
    // A retry begins again at the checks, after this flow has let go of the work.
    if (answer == ResultAnswer::retry && context) {
        // The retry takes access, unfinished run and preflight from the start, since what needs
        // analyzing has changed. This call waits for it, so the opener's task ends only after the
        // last round.
        co_await showWholeBookAnalysisFlow(access, context, repository, workId, notifier);
    }
}

} // namespace inkvale
