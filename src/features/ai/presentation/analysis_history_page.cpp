/*
 * Shows the analysis runs of one work as tiles below a card of totals, opens a run's details and
 * rolls back the selected runs. `load` fills `_rows`; `buildBody` then derives the body from
 * `_rows`, the load error and the selection, and a tap changes that state before it asks for a
 * rebuild. The format helpers turn stored modes, statuses, reason codes and JSON metrics into
 * texts, with a fallback for values they don't know. Coroutines copy what they need before they
 * wait, since the page's state can change meanwhile.
 */
#include "features/ai/presentation/analysis_history_page.h"

#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/analysis_history_service.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/ai/presentation/ai_review_support.h"
#include "features/ai/presentation/ai_run_notice_text.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_confirm_sheet.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView historySource{"analysis_history_page"};
// A run's `mode` is compared with these texts. The first admits it to the totals and to rollback,
// the second gives its tile the node summary wording. A run with another mode gets the whole-book
// wording on its tile but counts in neither the totals nor the rollback.
constexpr QLatin1StringView analysisWholeBookMode{"incremental_over_all"};
constexpr QLatin1StringView analysisNodeSummaryMode{"node_summary"};

QString historyNumber(qint64 value) { return QString::number(value); }

QString historyValue(const QString &label, const QString &value) {
    return aiReviewText(MessageKeys::historyDetailValue, {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
}

// Summaries of all three levels in one number: 5 beats, 2 stages and 1 book give 8. The tile and
// the totals card share it, so they count alike.
qint64 historyLadderCount(const WholeBookAnalysisMetrics &metrics) {
    return metrics.beatSummariesWritten + metrics.stageSummariesWritten + metrics.bookSummaryWritten;
}

// A tinted round badge with the status's glyph.
QPixmap historyStatusBadge(WholeBookAnalysisRunStatus status, int size) {
    // The pixmap has twice the pixels of its nominal size, so it stays sharp on dense screens.
    // With the ratio set, the painter still works in nominal units: size 36 gives 72 by 72 pixels,
    // drawn in coordinates from 0 to 36.
    const QColor color = AnalysisHistoryFormat::statusColor(status);
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = color;
    fill.setAlphaF(0.16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, size, size));
    // Integer division: size 36 gives a glyph of 21, centred in a box that starts at 7.5 on both
    // axes.
    const int glyph = size * 3 / 5;
    const QRectF box((size - glyph) / 2.0, (size - glyph) / 2.0, glyph, glyph);
    QString icon;
    // `paused` and `failed` are drawn right here and leave `icon` empty, which skips the line icon
    // after the switch.
    switch (status) {
    case WholeBookAnalysisRunStatus::pending: icon = QStringLiteral("clock"); break;
    case WholeBookAnalysisRunStatus::running: icon = QStringLiteral("restart"); break;
    case WholeBookAnalysisRunStatus::completed: icon = QStringLiteral("check"); break;
    case WholeBookAnalysisRunStatus::cancelled: icon = QStringLiteral("close"); break;
    case WholeBookAnalysisRunStatus::rolledBack: icon = QStringLiteral("history"); break;
    case WholeBookAnalysisRunStatus::paused: {
        // The brush still holds the faint fill of the circle, so the bars need the full colour.
        // The pen stays off.
        painter.setBrush(color);
        // For a glyph of 21 a bar is 5.25 wide. The left one starts at 10.125 and the right one at
        // 20.625, which leaves a gap of one bar between them and half a bar on either side.
        const qreal bar = glyph / 4.0;
        painter.drawRect(QRectF(box.left() + bar * 0.5, box.top(), bar, glyph));
        painter.drawRect(QRectF(box.right() - bar * 1.5, box.top(), bar, glyph));
        break;
    }
    case WholeBookAnalysisRunStatus::failed: {
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(glyph);
        painter.setFont(font);
        // Text is drawn with the pen, which was switched off for the circle; without this line the
        // mark would not appear.
        painter.setPen(color);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("!"));
        break;
    }
    }
    if (!icon.isEmpty()) sharedLineIcon(icon, color, glyph).paint(&painter, box.toRect());
    return pixmap;
}

// A card's rounded surface behind its children.
void analysisPaintCard(QWidget *widget, bool highlighted) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const SharedSchemeColors colors = SharedSchemeColors::of(widget);
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(path, highlighted ? colors.surfaceContainer : colors.surfaceContainerLow);
    painter.setPen(QPen(highlighted ? colors.primary : colors.outlineVariant, 1));
    painter.drawPath(path);
}

// Never highlighted, as the totals card has no focused state to show. It adds no signals, slots or
// properties, so it does without Q_OBJECT.
class HistoryCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { analysisPaintCard(this, false); }
};

// Equal stretches above and below keep the child in the middle at any height. The box has no
// parent yet and owns the child from here on.
QWidget *historyCentred(QWidget *child) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    column->addWidget(child, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

} // namespace

// ---------------------------------------------------------------- format

QString AnalysisHistoryFormat::statusLabel(WholeBookAnalysisRunStatus status) {
    // `cancelled` leaves the switch for the last line, which also answers for a value outside the
    // enum, so there is always a label.
    switch (status) {
    case WholeBookAnalysisRunStatus::pending: return aiReviewText(MessageKeys::historyStatusPending);
    case WholeBookAnalysisRunStatus::running: return aiReviewText(MessageKeys::historyStatusRunning);
    case WholeBookAnalysisRunStatus::paused: return aiReviewText(MessageKeys::historyStatusPaused);
    case WholeBookAnalysisRunStatus::completed: return aiReviewText(MessageKeys::historyStatusCompleted);
    case WholeBookAnalysisRunStatus::failed: return aiReviewText(MessageKeys::historyFailed);
    case WholeBookAnalysisRunStatus::rolledBack: return aiReviewText(MessageKeys::historyStatusRolledBack);
    case WholeBookAnalysisRunStatus::cancelled: break;
    }
    return aiReviewText(MessageKeys::historyStatusCancelled);
}

// Several statuses share a colour: running looks like completed, and pending, cancelled and rolled
// back all get the outline colour. Colour alone therefore doesn't identify a status; the glyph and
// the label do.
QColor AnalysisHistoryFormat::statusColor(WholeBookAnalysisRunStatus status) {
    switch (status) {
    case WholeBookAnalysisRunStatus::running:
    case WholeBookAnalysisRunStatus::completed: return aiReviewPrimaryColor();
    case WholeBookAnalysisRunStatus::paused: return aiReviewTertiaryColor();
    case WholeBookAnalysisRunStatus::failed: return aiReviewErrorColor();
    case WholeBookAnalysisRunStatus::pending:
    case WholeBookAnalysisRunStatus::cancelled:
    case WholeBookAnalysisRunStatus::rolledBack: break;
    }
    return aiReviewOutlineColor();
}

// Without a `zone` the time is shown in the machine's local zone. The clock has 24 hours and
// seconds are dropped: 0 in UTC gives "1970-01-01 00:00".
QString AnalysisHistoryFormat::formatTime(qint64 epochMs, const QTimeZone *zone) {
    const QDateTime time = zone ? QDateTime::fromMSecsSinceEpoch(epochMs, *zone)
                                : QDateTime::fromMSecsSinceEpoch(epochMs).toLocalTime();
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString AnalysisHistoryFormat::formatDuration(std::chrono::microseconds elapsed) {
    // The cast drops the fraction, so 59.9 seconds count as 59 and stay in the short form. 125
    // seconds become 2 minutes 5 seconds. There is no hour step: 3725 seconds read as 62 minutes 5
    // seconds.
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    if (seconds < 60) return aiReviewText(MessageKeys::historySeconds, {{QStringLiteral("seconds"), historyNumber(seconds)}});
    return aiReviewText(MessageKeys::historyMinutesSeconds, {{QStringLiteral("minutes"), historyNumber(seconds / 60)},
                                                             {QStringLiteral("seconds"), historyNumber(seconds % 60)}});
}

QString AnalysisHistoryFormat::formatCost(double cost) { return QString::number(cost, 'f', 2); }

qint64 AnalysisHistoryFormat::charactersWritten(const WholeBookAnalysisMetrics &metrics) {
    return metrics.charactersCreated + metrics.charactersUpdated;
}

qint64 AnalysisHistoryFormat::worldFactsWritten(const WholeBookAnalysisMetrics &metrics) {
    return metrics.worldFactsCreated + metrics.worldFactsUpdated;
}

// Created and updated entries both count. With 3 characters created and 2 updated, 4 events, 1
// relationship, and 1 world fact created and 1 updated, the result is 12.
qint64 AnalysisHistoryFormat::factsWritten(const WholeBookAnalysisMetrics &metrics) {
    return charactersWritten(metrics) + metrics.eventsCreated + metrics.relationshipsChanged + worldFactsWritten(metrics);
}

WholeBookAnalysisMetrics AnalysisHistoryFormat::metricsOf(const AiAnalysisRun &run) {
    // Metrics that can't be read become default ones instead of an exception, so one broken record
    // can't keep the tiles, the totals or the details from being built.
    try {
        return WholeBookAnalysisMetrics::fromJson(aiReviewDecodeObject(run.metricsJson));
    } catch (...) {
        return WholeBookAnalysisMetrics{};
    }
}

QString AnalysisHistoryFormat::kindLabel(const QString &kind) {
    // Built once, at the first call. A kind without an entry is shown by its raw name, so a new
    // kind stays visible before it has a text.
    static const QHash<QString, QLatin1StringView> keys{
        {QStringLiteral("chapter_summary"), MessageKeys::historyKindChapterSummary},
        {QStringLiteral("character"), MessageKeys::historyKindCharacter},
        {QStringLiteral("event"), MessageKeys::historyKindEvent},
        {QStringLiteral("world"), MessageKeys::historyKindWorld},
        {QStringLiteral("relationship"), MessageKeys::historyKindRelationship},
        {QStringLiteral("faction"), MessageKeys::historyKindFaction},
        {QStringLiteral("power"), MessageKeys::historyKindPower},
        {QStringLiteral("foreshadowing"), MessageKeys::historyKindForeshadowing},
        {QStringLiteral("node_summary"), MessageKeys::historyKindNodeSummary},
        {QStringLiteral("chapter_failure"), MessageKeys::historyKindFailedChapter},
    };
    const auto found = keys.constFind(kind);
    return found == keys.constEnd() ? kind : aiReviewText(*found);
}

QString AnalysisHistoryFormat::reasonLabel(const QString &reason) {
    // Tested before the table, because an error text follows the colon and no fixed key could
    // match it: "summary_failed:timeout" gives the summary message with "timeout" in it.
    static const QString summaryFailed = QStringLiteral("summary_failed:");
    if (reason.startsWith(summaryFailed)) {
        return aiReviewText(MessageKeys::historyReasonSummaryFailed,
                            {{QStringLiteral("error"), reason.mid(summaryFailed.size())}});
    }
    // Three upstream codes share one text. They are still counted by code, so a summary can hold
    // several lines with the same wording, each with its own count.
    static const QHash<QString, QLatin1StringView> keys{
        {QStringLiteral("out_of_scope"), MessageKeys::historyReasonOutOfScope},
        {QStringLiteral("chapter_quota"), MessageKeys::historyReasonQuota},
        {QStringLiteral("category_off"), MessageKeys::historyReasonCategoryOff},
        {QStringLiteral("review_conflict"), MessageKeys::historyReasonReview},
        {QStringLiteral("manual_summary_preserved"), MessageKeys::historyReasonManual},
        {QStringLiteral("faction_region_missing"), MessageKeys::historyReasonFaction},
        {QStringLiteral("apply_failed"), MessageKeys::historyReasonApplyFailed},
        {QStringLiteral("upstream_error"), MessageKeys::historyReasonUpstream},
        {QStringLiteral("upstream_stream_interrupted"), MessageKeys::historyReasonUpstream},
        {QStringLiteral("upstream_empty_delivery"), MessageKeys::historyReasonUpstream},
        {QStringLiteral("ai_unavailable"), MessageKeys::historyReasonAiUnavailable},
        {QStringLiteral("ai_network_error"), MessageKeys::historyReasonNetwork},
        {QStringLiteral("insufficient_credits"), MessageKeys::historyReasonCredits},
        {QStringLiteral("unauthorized"), MessageKeys::historyReasonUnauthorized},
        {QStringLiteral("unknown"), MessageKeys::historyReasonUnknown},
    };
    const auto found = keys.constFind(reason);
    return found == keys.constEnd() ? reason : aiReviewText(*found);
}

QString AnalysisHistoryFormat::normalizeReasonCode(const QString &reason) {
    // "failed: timeout" becomes "summary_failed:timeout", the form that `reasonLabel` takes apart,
    // and an empty reason becomes "unknown". The prefix includes the space, so "failed:timeout"
    // passes through unchanged, as other codes do.
    static const QString failedPrefix = QStringLiteral("failed: ");
    if (reason.isEmpty()) return QStringLiteral("unknown");
    if (reason.startsWith(failedPrefix)) {
        return QStringLiteral("summary_failed:") + TextRules::trim(reason.mid(failedPrefix.size()));
    }
    return reason;
}

bool AnalysisHistoryFormat::isReversible(const AiAnalysisRun &run) {
    // Pending, running and paused runs are refused, since they may still write. A run already
    // rolled back is accepted again. `_handleTap` asks this before a run enters the selection;
    // `_rollbackSelected` doesn't ask again.
    if (run.mode != analysisWholeBookMode) return false;
    const WholeBookAnalysisRunStatus status = wholeBookAnalysisRunStatusFromName(run.status);
    return status == WholeBookAnalysisRunStatus::completed || status == WholeBookAnalysisRunStatus::failed ||
           status == WholeBookAnalysisRunStatus::cancelled || status == WholeBookAnalysisRunStatus::rolledBack;
}

// ---------------------------------------------------------------- items

namespace {

// The kinds that count as written. "chapter_failure" has a label in `kindLabel` but isn't listed
// here, so it never shows up among the written items. A kind added here needs a label there, or
// its raw name is shown.
bool isStoryWriteKind(const QString &kind) {
    static const QStringList kinds = {QStringLiteral("chapter_summary"), QStringLiteral("character"),
                                      QStringLiteral("event"),           QStringLiteral("world"),
                                      QStringLiteral("relationship"),    QStringLiteral("faction"),
                                      QStringLiteral("power"),           QStringLiteral("foreshadowing"),
                                      QStringLiteral("node_summary")};
    return kinds.contains(kind);
}

} // namespace

// Counts the items by kind when written and by reason when skipped. The groups keep the order in
// which they first appear: character, event, character gives character 2, then event 1.
AnalysisRunItemSummary AnalysisRunItemSummary::of(const QList<AiAnalysisRunItem> &items) {
    AnalysisRunItemSummary summary;
    // Raises the count of `key`, or appends it with 1. The reference points into the list and is
    // valid only until the next append to it, so the caller uses it at once.
    const auto bump = [](QList<Count> &counts, const QString &key) -> Count & {
        for (Count &count : counts) {
            if (count.key == key) {
                ++count.count;
                return count;
            }
        }
        counts.append(Count{key, 1, QString()});
        return counts.last();
    };
    for (const AiAnalysisRunItem &item : items) {
        // Every action but "skip" counts as a write, so creating and updating aren't told apart
        // here.
        if (item.action != QLatin1String("skip")) {
            // Records of the run's own bookkeeping are no writes of the story.
            if (isStoryWriteKind(item.kind)) bump(summary.written, item.kind);
            continue;
        }
        // Raised once for each skipped item, as is one of the reason counts, so the total equals
        // their sum.
        ++summary.skippedTotal;
        const Json after = aiReviewDecodeObject(item.afterJson);
        QString reason;
        // An `error` in the record wins over `reason`. Whichever is taken is trimmed and
        // normalized before it is counted, so texts that differ only in outer spaces fall into one
        // group.
        if (const std::optional<QString> error = json::readOptionalString(after, "error")) {
            reason = *error;
        } else {
            reason = json::readString(after, "reason");
        }
        Count &count = bump(summary.skipped, AnalysisHistoryFormat::normalizeReasonCode(TextRules::trim(reason)));
        const QString title = TextRules::trim(json::readString(after, "title"));
        // The first title that isn't empty stays as the group's example; later ones don't replace
        // it.
        if (count.example.isEmpty() && !title.isEmpty()) count.example = title;
    }
    return summary;
}

QStringList AnalysisRunItemSummary::lines() const {
    // Also the answer for a run that has only bookkeeping records, since those reach neither list.
    if (written.isEmpty() && skipped.isEmpty()) return {aiReviewText(MessageKeys::historyNothingToRollback)};
    QStringList result;
    if (!written.isEmpty()) {
        result << aiReviewText(MessageKeys::historyWrittenItems);
        for (const Count &count : written) {
            result << aiReviewText(MessageKeys::historyCountedItem,
                                   {{QStringLiteral("kind"), AnalysisHistoryFormat::kindLabel(count.key)},
                                    {QStringLiteral("count"), historyNumber(count.count)}});
        }
    }
    if (!skipped.isEmpty()) {
        // The empty string stands for a gap between the two groups, which `_loadItems` turns into
        // spacing. It is added only when written items come before it.
        if (!result.isEmpty()) result << QString();
        result << aiReviewText(MessageKeys::historyUnwrittenItems, {{QStringLiteral("count"), historyNumber(skippedTotal)}});
        for (const Count &count : skipped) {
            QString line = aiReviewText(MessageKeys::historySkippedReason,
                                        {{QStringLiteral("reason"), AnalysisHistoryFormat::reasonLabel(count.key)},
                                         {QStringLiteral("count"), historyNumber(count.count)}});
            if (!count.example.isEmpty()) {
                line += aiReviewText(MessageKeys::historyExample, {{QStringLiteral("example"), count.example}});
            }
            result << line;
        }
    }
    return result;
}

// ---------------------------------------------------------------- tile

AnalysisRunTile::AnalysisRunTile(AiAnalysisRun run, bool selected, bool selectionMode, std::function<void()> onTap,
                                 QWidget *parent)
    : QWidget(parent), _run(std::move(run)), _onTap(std::move(onTap)) {
    // Everything on the tile is fixed here from the run, the selection flag and the mode. There
    // are no setters: when one of them changes, the page builds new tiles.
    setObjectName(QStringLiteral("analysis-run-tile"));
    setProperty("runId", _run.id);
    setCursor(Qt::PointingHandCursor);
    // The tile has to take focus itself, or `keyPressEvent` would get no keys and a run could be
    // opened only with the mouse.
    setFocusPolicy(Qt::StrongFocus);
    const WholeBookAnalysisRunStatus status = wholeBookAnalysisRunStatusFromName(_run.status);
    const WholeBookAnalysisMetrics metrics = AnalysisHistoryFormat::metricsOf(_run);
    const bool nodeRun = _run.mode == analysisNodeSummaryMode;

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    const QString kind = aiReviewText(nodeRun ? MessageKeys::historyNodeSummary : MessageKeys::historyWholeBook);
    const QString title = kind + QStringLiteral(" · ") + AnalysisHistoryFormat::statusLabel(status) +
                          QStringLiteral(" · ") + AnalysisHistoryFormat::formatTime(_run.startedAt);
    if (selectionMode) {
        _check = new QCheckBox(this);
        _check->setObjectName(QStringLiteral("analysis-run-check"));
        _check->setAccessibleName(title);
        _check->setChecked(selected);
        _check->setFixedSize(_check->sizeHint());
        // The page decides whether the run may enter the selection: the box shows its answer.
        connect(_check, &QCheckBox::clicked, this, [this] {
            // When `clicked` arrives the box has already toggled itself, so this puts the old
            // state back. `setChecked` doesn't emit `clicked`, so the handler isn't entered again.
            // If the page accepts the tap, its rebuild makes a new tile with the new state; if it
            // refuses, this one is already right.
            _check->setChecked(!_check->isChecked());
            tap();
        });
        row->addWidget(_check, 0, Qt::AlignVCenter);
    } else {
        auto *badge = new QLabel(this);
        badge->setObjectName(QStringLiteral("analysis-run-status"));
        badge->setPixmap(historyStatusBadge(status, 36));
        badge->setFixedSize(36, 36);
        // The badge is only a picture, so the status is given as text for screen readers.
        badge->setAccessibleName(AnalysisHistoryFormat::statusLabel(status));
        row->addWidget(badge, 0, Qt::AlignVCenter);
    }

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _title = aiReviewLabel(title, this);
    _title->setObjectName(QStringLiteral("analysis-run-title"));
    aiReviewFont(_title, 1.0, true);
    texts->addWidget(_title);
    QString subtitle;
    // A node summary run shows its error or a fixed text instead of the counts, which belong to
    // whole-book runs.
    if (nodeRun) {
        const QString error = _run.error.value_or(QString());
        subtitle = error.isEmpty() ? aiReviewText(MessageKeys::historyNodeSummaryBody)
                                   : aiReviewText(MessageKeys::historyNodeSummaryFailed, {{QStringLiteral("error"), error}});
    } else {
        subtitle = aiReviewText(MessageKeys::historyRunStats,
                                {{QStringLiteral("chapters"), historyNumber(metrics.analyzedChapters)},
                                 {QStringLiteral("skipped"), historyNumber(metrics.skippedChapters)},
                                 {QStringLiteral("failed"), historyNumber(metrics.failedChapters)},
                                 {QStringLiteral("characters"), historyNumber(AnalysisHistoryFormat::charactersWritten(metrics))},
                                 {QStringLiteral("events"), historyNumber(metrics.eventsCreated)},
                                 {QStringLiteral("world"), historyNumber(AnalysisHistoryFormat::worldFactsWritten(metrics))},
                                 {QStringLiteral("relationships"), historyNumber(metrics.relationshipsChanged)}});
        const qint64 ladder = historyLadderCount(metrics);
        // The summary count is attached only from 1 on, so a run that wrote no summaries doesn't
        // end in a zero.
        if (ladder >= 1) subtitle += aiReviewText(MessageKeys::historyLadderStats, {{QStringLiteral("count"), historyNumber(ladder)}});
    }
    _subtitle = new AiReviewElidedLabel(subtitle, 2, this);
    _subtitle->setObjectName(QStringLiteral("analysis-run-subtitle"));
    aiReviewTextColor(_subtitle, aiReviewMutedColor());
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);

    QString trailing = AnalysisHistoryFormat::formatDuration(metrics.elapsed);
    // The test uses the exact cost and the text the rounded one: 0.004 still gets its own line,
    // reading "0.00", while a cost of 0 leaves the duration alone.
    if (metrics.cost.toDouble() > 0) trailing += QLatin1Char('\n') + AnalysisHistoryFormat::formatCost(metrics.cost.toDouble());
    _trailing = aiReviewLabel(trailing, this, false);
    _trailing->setObjectName(QStringLiteral("analysis-run-trailing"));
    _trailing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    aiReviewTextColor(_trailing, aiReviewMutedColor());
    row->addWidget(_trailing, 0, Qt::AlignVCenter);
    setAccessibleName(title);
}

QString AnalysisRunTile::titleText() const { return _title->text(); }
// The cast relies on the constructor, which puts an `AiReviewElidedLabel` into `_subtitle`. The
// full text is returned, even where the label shows only two lines of it.
QString AnalysisRunTile::subtitleText() const { return static_cast<AiReviewElidedLabel *>(_subtitle)->fullText(); }
QString AnalysisRunTile::trailingText() const { return _trailing->text(); }

void AnalysisRunTile::tap() {
    if (_onTap) _onTap();
}

void AnalysisRunTile::mouseReleaseEvent(QMouseEvent *event) {
    // Counts only if the button is let go over the tile, so a press can be called off by dragging
    // away. Nothing touches the tile after `tap`, because the tap may make the page replace its
    // tiles.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AnalysisRunTile::keyPressEvent(QKeyEvent *event) {
    // Return, Enter on the keypad and Space do the same as a click. Other keys go to the base
    // class, so moving the focus and scrolling still work.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The highlight marks keyboard focus, not selection. `QWidget` repaints itself when its focus
// changes, so no focus handler is needed.
void AnalysisRunTile::paintEvent(QPaintEvent *) { analysisPaintCard(this, hasFocus()); }

// ---------------------------------------------------------------- details

AnalysisRunDetails::AnalysisRunDetails(AiAnalysisRun run, std::shared_ptr<WholeBookAnalysisRepository> runs,
                                       std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), _run(std::move(run)), _runs(std::move(runs)) {
    // Shows the run's figures at once, since they are part of the run, and leaves a progress ring
    // where the items will go until `_loadItems` has fetched them.
    setObjectName(QStringLiteral("analysis-run-details"));
    const WholeBookAnalysisMetrics metrics = AnalysisHistoryFormat::metricsOf(_run);
    const auto n = [](qint64 value) { return historyNumber(value); };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // Each row is a message key and a finished value; the loop below translates the key. The order
    // here is the order on screen, with cost and error added at the end only when there is
    // something to show.
    QList<std::pair<QLatin1StringView, QString>> rows{
        {MessageKeys::historyStatus, AnalysisHistoryFormat::statusLabel(wholeBookAnalysisRunStatusFromName(_run.status))},
        {MessageKeys::historyChapterStage,
         aiReviewText(MessageKeys::historyChapterStageStats, {{QStringLiteral("analyzed"), n(metrics.analyzedChapters)},
                                                              {QStringLiteral("skipped"), n(metrics.skippedChapters)},
                                                              {QStringLiteral("failed"), n(metrics.failedChapters)}})},
        {MessageKeys::historyFacts,
         aiReviewText(MessageKeys::historyFactStats, {{QStringLiteral("characters"), n(metrics.charactersCreated)},
                                                      {QStringLiteral("characterUpdates"), n(metrics.charactersUpdated)},
                                                      {QStringLiteral("events"), n(metrics.eventsCreated)},
                                                      {QStringLiteral("world"), n(metrics.worldFactsCreated)},
                                                      {QStringLiteral("worldUpdates"), n(metrics.worldFactsUpdated)},
                                                      {QStringLiteral("relationships"), n(metrics.relationshipsChanged)}})},
        {MessageKeys::historySkippedDedupe,
         aiReviewText(MessageKeys::historyDedupeStats, {{QStringLiteral("quota"), n(metrics.quotaSkipped)},
                                                        {QStringLiteral("duplicates"), n(metrics.duplicatesSkipped)},
                                                        {QStringLiteral("review"), n(metrics.factsNeedsReview)}})},
        {MessageKeys::historySummaries,
         aiReviewText(MessageKeys::historySummaryStats, {{QStringLiteral("beats"), n(metrics.beatSummariesWritten)},
                                                         {QStringLiteral("stages"), n(metrics.stageSummariesWritten)},
                                                         {QStringLiteral("book"), n(metrics.bookSummaryWritten)}})},
        {MessageKeys::historySummaryBlocked,
         aiReviewText(MessageKeys::historySummaryFailedStats, {{QStringLiteral("skipped"), n(metrics.nodeSummariesSkipped)},
                                                               {QStringLiteral("blocked"), n(metrics.nodeSummariesBlocked)},
                                                               {QStringLiteral("failed"), n(metrics.nodeSummariesFailed)}})},
        {MessageKeys::historyDuration, AnalysisHistoryFormat::formatDuration(metrics.elapsed)},
    };
    if (metrics.cost.toDouble() > 0) rows.append({MessageKeys::historyCost, AnalysisHistoryFormat::formatCost(metrics.cost.toDouble())});
    // The runner notes its errors in Chinese; the row reads in the screen's language.
    const QString error = _run.error.value_or(QString());
    if (!error.isEmpty()) rows.append({MessageKeys::historyError, aiRunNoticeText(aiDisplayErrorMessage(error, error))});
    for (const auto &[label, value] : rows) {
        auto *line = aiReviewLabel(historyValue(aiReviewText(label), value), content);
        // `lines` finds these rows by this name, so the two must change together.
        line->setObjectName(QStringLiteral("analysis-run-detail-row"));
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(line);
    }
    column->addSpacing(8);
    auto *items = new QWidget(content);
    items->setObjectName(QStringLiteral("analysis-run-items"));
    // `_items` is the layout, not the widget. `_loadItems` empties and refills it, so the ring and
    // the lines share one place and the figures above stay untouched.
    _items = new QVBoxLayout(items);
    _items->setContentsMargins(0, 0, 0, 0);
    _items->setSpacing(4);
    _items->addWidget(new SharedProgressRing(16, QColor(), items), 0, Qt::AlignLeft);
    column->addWidget(items);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *close = aiReviewButton(aiReviewText(MessageKeys::historyClose), QStringLiteral("analysis-run-details-close"),
                                 QString(), this);
    connect(close, &QPushButton::clicked, this, [onClose] {
        if (onClose) onClose();
    });
    actions->addWidget(close);
    outer->addLayout(actions);
    // Started last, because the task works on `_items`, which has to exist before the task can
    // touch it.
    detachTask(this, _loadItems(), historySource);
}

UiTask<> AnalysisRunDetails::_loadItems() {
    // Copied into the coroutine, so the repository and the id last through the wait without the
    // widget's members.
    const std::shared_ptr<WholeBookAnalysisRepository> runs = _runs;
    const QString runId = _run.id;
    QList<AiAnalysisRunItem> items;
    try {
        items = co_await runs->listItems(runId);
    } catch (...) {
        // A failed load reads as a run without items.
        items.clear();
    }
    _loading = false;
    QWidget *box = _items->parentWidget();
    // `takeAt` hands over the layout item but not the widget in it, which still belongs to the
    // box. Each is therefore deleted separately. The loop ends when `takeAt` returns null for the
    // empty layout.
    while (QLayoutItem *item = _items->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // `lines` returns its list by value, so the loop may run over it although the summary it came
    // from is gone by then. A run without items still gives one line.
    for (const QString &line : AnalysisRunItemSummary::of(items).lines()) {
        if (line.isEmpty()) {
            _items->addSpacing(8);
            continue;
        }
        auto *label = new AiReviewElidedLabel(line, 2, box);
        label->setObjectName(QStringLiteral("analysis-run-item-line"));
        _items->addWidget(label);
    }
}

// Reads the detail rows by their name and the item lines by their class, in full even where the
// screen cuts them. Until the items are loaded only the detail rows are there.
QStringList AnalysisRunDetails::lines() const {
    QStringList result;
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->objectName() == QLatin1String("analysis-run-detail-row")) result << label->text();
        if (auto *line = qobject_cast<AiReviewElidedLabel *>(label)) result << line->fullText();
    }
    return result;
}

// ---------------------------------------------------------------- page

AnalysisHistoryPage::AnalysisHistoryPage(std::shared_ptr<AnalysisHistoryService> service,
                                         std::shared_ptr<WholeBookAnalysisRepository> runs, QString workId,
                                         bool embedded, QWidget *parent, std::function<void()> onClose)
    : SelectableCardListPage({QStringLiteral("analysis-history-page"), QStringLiteral("analysis-history-title"),
                              QStringLiteral("analysis-history-selection-toggle"), historySource},
                             embedded, std::move(onClose), parent),
      _service(std::move(service)), _runs(std::move(runs)), _workId(std::move(workId)) {
    // Works only while the focus is inside the page, so the same key elsewhere in the window is
    // left alone.
    auto *refreshKey = new QShortcut(QKeySequence::Refresh, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, [this] {
        // A failed list offers no refresh: reopening the page reloads.
        if (_bodyState == BodyState::list || _bodyState == BodyState::empty) detachTask(this, refresh(), historySource);
    });
    reload();
}

// Ends only when the list has been reloaded, which lets `_rollbackSelected` show its result over
// the new rows.
UiTask<> AnalysisHistoryPage::refresh() { co_await reloadAndWait(false); }

UiTask<> AnalysisHistoryPage::load(quint64 generation) {
    const std::shared_ptr<AnalysisHistoryService> service = _service;
    const QString workId = _workId;
    // Stays without a value if the load fails, which keeps a failure apart from a work that simply
    // has no runs.
    std::optional<QList<AiAnalysisRun>> rows;
    QString error;
    try {
        rows = co_await service->listRuns(workId);
    } catch (...) {
        // The exception has to be turned into text inside the handler, as `std::current_exception`
        // returns null after it.
        error = describeAnalysisError(std::current_exception());
    }
    // A newer load may have started during the wait. Its result is the one to show, so an outdated
    // one leaves without touching `_rows` or the error.
    if (!isCurrentLoad(generation)) co_return;
    // A failed load also clears the rows, so that old runs aren't kept beside an error. Moving the
    // list out doesn't empty the optional, so the test in the next line still tells success from
    // failure.
    _rows = rows ? std::move(*rows) : QList<AiAnalysisRun>();
    finishLoad(rows ? std::nullopt : std::optional<QString>(error));
}

QString AnalysisHistoryPage::titleText() const {
    return _selectionMode ? aiReviewText(MessageKeys::historySelectedCount,
                                         {{QStringLiteral("count"), historyNumber(_selection.size())}})
                          : aiReviewText(MessageKeys::historyTitle);
}

QString AnalysisHistoryPage::selectionToggleTip() const {
    return aiReviewText(_selectionMode ? MessageKeys::historyCancelSelection : MessageKeys::historyBatchRollback);
}

QWidget *AnalysisHistoryPage::buildActionRow() {
    auto *row = new QWidget(this);
    auto *buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    _rollback = aiReviewButton(aiReviewText(MessageKeys::historyRollbackSelected),
                               QStringLiteral("analysis-history-rollback"),
                               _embedded ? QStringLiteral("tonal") : QStringLiteral("filled"), row,
                               QStringLiteral("restart"));
    // A rebuild makes this button anew, so `_busy` takes effect through `rebuild` and needs no
    // later call on the button.
    _rollback->setEnabled(!_busy);
    connect(_rollback, &QPushButton::clicked, this, [this] { detachTask(this, _rollbackSelected(), historySource); });
    buttons->addWidget(_rollback);
    // The second stretch centres the button in the standalone page; without it, in the embedded
    // one, the button stays at the right.
    if (!_embedded) buttons->addStretch(1);
    return row;
}

// Answers only for the tile itself: a check box or label inside it gives nullopt.
std::optional<QString> AnalysisHistoryPage::cardIdOf(QWidget *widget) const {
    if (auto *tile = qobject_cast<AnalysisRunTile *>(widget)) return tile->run().id;
    return std::nullopt;
}

void AnalysisHistoryPage::restoreFocus(const QString &, const QString &focusCard) {
    if (focusCard.isEmpty()) return;
    if (AnalysisRunTile *tile = tileFor(focusCard)) {
        // After a rebuild the widget that had the focus is gone, so the tile is looked up again by
        // run id. In selection mode the focus goes to the check box. If the run is no longer
        // listed, the focus isn't moved.
        QWidget *target = tile->checkBox() ? static_cast<QWidget *>(tile->checkBox()) : tile;
        target->setFocus(Qt::OtherFocusReason);
    }
}

QWidget *AnalysisHistoryPage::buildBody() {
    // These point into widgets of an earlier build, and the loading, failed and empty states don't
    // set them again. `buildActionRow` sets `_rollback`, so it has to run after this for the
    // pointer to last.
    _rollback = nullptr;
    _scroll = nullptr;
    _summary = nullptr;
    if (!_loaded) {
        _bodyState = BodyState::loading;
        auto *ring = new SharedProgressRing(28);
        ring->setObjectName(QStringLiteral("analysis-history-progress"));
        return historyCentred(ring);
    }
    // Tested before the empty list: a failed load clears `_rows` too, and would otherwise read as
    // a work without runs.
    if (_loadError) {
        _bodyState = BodyState::failed;
        auto *text = aiReviewLabel(*_loadError);
        text->setObjectName(QStringLiteral("analysis-history-error"));
        text->setAlignment(Qt::AlignCenter);
        return historyCentred(text);
    }
    if (_rows.isEmpty()) {
        _bodyState = BodyState::empty;
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("analysis-history-empty"));
        auto *column = new QVBoxLayout(box);
        column->setSpacing(8);
        auto *icon = new QLabel(box);
        sharedBindLineIcon(icon, QStringLiteral("history"), [] { return aiReviewMutedColor(); }, 48);
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto *title = aiReviewLabel(aiReviewText(MessageKeys::historyEmptyTitle), box);
        aiReviewFont(title, 1.15, true);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto *body = aiReviewLabel(aiReviewText(MessageKeys::historyEmptyBody), box);
        body->setAlignment(Qt::AlignCenter);
        aiReviewTextColor(body, aiReviewMutedColor());
        column->addWidget(body);
        return historyCentred(box);
    }
    _bodyState = BodyState::list;
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("analysis-history-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(8);

    // Totals over whole-book runs only.
    qint64 runs = 0, succeeded = 0, failed = 0;
    WholeBookAnalysisMetrics total;
    for (const AiAnalysisRun &run : _rows) {
        if (run.mode != analysisWholeBookMode) continue;
        ++runs;
        // Runs in other statuses count only in the number of runs, so the parts needn't add up: 3
        // completed, 1 failed and 1 cancelled show 5 runs, 3 succeeded and 1 failed.
        const WholeBookAnalysisRunStatus status = wholeBookAnalysisRunStatusFromName(run.status);
        if (status == WholeBookAnalysisRunStatus::completed) ++succeeded;
        if (status == WholeBookAnalysisRunStatus::failed) ++failed;
        // Runs of every status add their figures here. One with unreadable metrics still counts as
        // a run but adds only default values.
        total += AnalysisHistoryFormat::metricsOf(run);
    }
    const qint64 chapters = total.analyzedChapters;
    const qint64 facts = AnalysisHistoryFormat::factsWritten(total);
    const qint64 summaries = historyLadderCount(total);
    // Added up as `AiNumber` and turned into a double only for display. Unlike on a tile, the
    // total is shown even when it is 0.
    const AiNumber cost = total.cost;
    auto *card = new HistoryCard(content);
    card->setObjectName(QStringLiteral("analysis-history-summary"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 12, 16, 12);
    cardColumn->setSpacing(8);
    auto *cardTitle = aiReviewLabel(aiReviewText(MessageKeys::historySummary), card);
    aiReviewFont(cardTitle, 1.05, true);
    cardColumn->addWidget(cardTitle);
    auto *chips = new QWidget(card);
    auto *wrap = new SharedWrapLayout(16, 8, chips);
    const QList<std::pair<QLatin1StringView, QString>> values{
        {MessageKeys::historyRuns, historyNumber(runs)},
        {MessageKeys::historySucceeded, historyNumber(succeeded)},
        {MessageKeys::historyFailed, historyNumber(failed)},
        {MessageKeys::historyChapters, historyNumber(chapters)},
        {MessageKeys::historyFacts, historyNumber(facts)},
        {MessageKeys::historySummaries, historyNumber(summaries)},
        {MessageKeys::historyTotalCost, AnalysisHistoryFormat::formatCost(cost.toDouble())},
    };
    for (const auto &[label, value] : values) {
        auto *chip = new QWidget(chips);
        // `summaryChips` finds the chip and its two labels by their object names, so a new name is
        // needed there as well.
        chip->setObjectName(QStringLiteral("analysis-history-chip"));
        auto *chipColumn = new QVBoxLayout(chip);
        chipColumn->setContentsMargins(0, 0, 0, 0);
        chipColumn->setSpacing(0);
        auto *labelText = aiReviewLabel(aiReviewText(label), chip, false);
        labelText->setObjectName(QStringLiteral("analysis-history-chip-label"));
        aiReviewFont(labelText, 0.85, false);
        aiReviewTextColor(labelText, aiReviewMutedColor());
        auto *valueText = aiReviewLabel(value, chip, false);
        valueText->setObjectName(QStringLiteral("analysis-history-chip-value"));
        aiReviewFont(valueText, 1.1, true);
        chipColumn->addWidget(labelText);
        chipColumn->addWidget(valueText);
        wrap->addWidget(chip);
    }
    cardColumn->addWidget(chips);
    column->addWidget(card);
    _summary = card;

    for (const AiAnalysisRun &run : _rows) {
        const QString id = run.id;
        // The callback holds its own copy of the run, so it doesn't depend on `_rows`, which a
        // reload replaces.
        column->addWidget(new AnalysisRunTile(run, _selection.contains(id), _selectionMode,
                                              [this, run] { _handleTap(run); }, content));
    }
    // Takes up the spare height, so a few tiles stay together at the top instead of spreading over
    // the page.
    column->addStretch(1);
    scroll->setWidget(content);
    _scroll = scroll;
    return scroll;
}

QList<AnalysisRunTile *> AnalysisHistoryPage::tiles() const {
    QList<AnalysisRunTile *> result;
    // There may be no body yet, which gives an empty list. Otherwise the tiles come in the order
    // in which `buildBody` made them, that of `_rows`.
    if (!_body) return result;
    for (AnalysisRunTile *tile : _body->findChildren<AnalysisRunTile *>()) result << tile;
    return result;
}

// Gives null for a run that isn't listed and whenever the body shows something other than the
// list, so callers have to test the result.
AnalysisRunTile *AnalysisHistoryPage::tileFor(const QString &runId) const {
    for (AnalysisRunTile *tile : tiles()) {
        if (tile->run().id == runId) return tile;
    }
    return nullptr;
}

QList<std::pair<QString, QString>> AnalysisHistoryPage::summaryChips() const {
    QList<std::pair<QString, QString>> chips;
    // Set only while the list is shown; the other states give no chips.
    if (!_summary) return chips;
    for (QWidget *chip : _summary->findChildren<QWidget *>(QStringLiteral("analysis-history-chip"))) {
        // `buildBody` gives each chip both labels, so the results of `findChild` are used without
        // a test. A label renamed there would make this a null pointer.
        chips.append({chip->findChild<QLabel *>(QStringLiteral("analysis-history-chip-label"))->text(),
                      chip->findChild<QLabel *>(QStringLiteral("analysis-history-chip-value"))->text()});
    }
    return chips;
}

QStringList AnalysisHistoryPage::bodyTexts() const {
    QStringList texts;
    if (!_body) return texts;
    for (QLabel *label : _body->findChildren<QLabel *>()) {
        // Leaves out labels that hold only a picture, such as the status badges.
        if (!label->text().isEmpty()) texts << label->text();
    }
    return texts;
}

void AnalysisHistoryPage::_handleTap(const AiAnalysisRun &run) {
    // Outside selection mode a tap opens the details, whatever the run's status.
    if (!_selectionMode) {
        detachTask(this, _showDetails(run), historySource);
        return;
    }
    // Returns without a rebuild: the selection hasn't changed, and a tapped check box has already
    // put back its old state.
    if (!AnalysisHistoryFormat::isReversible(run)) {
        AppSnackBar::show(this, aiReviewText(MessageKeys::historyRunNotFinished));
        return;
    }
    // One call serves as test and removal: `removeOne` returns false if the id wasn't selected,
    // and only then is it appended. So an id is never in the list twice.
    if (!_selection.removeOne(run.id)) _selection.append(run.id);
    rebuild();
}

// Takes the run by value, because the coroutine goes on after `_handleTap` has returned. A
// reference could point into a tile that has been replaced by then.
UiTask<> AnalysisHistoryPage::_showDetails(AiAnalysisRun run) {
    AppSheetConfig config;
    config.title = aiReviewText(MessageKeys::historyRunDetails,
                                {{QStringLiteral("time"), AnalysisHistoryFormat::formatTime(run.startedAt)}});
    config.maxWidth = 560;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.contentKey = QStringLiteral("analysis-run-details-dialog");
    const std::shared_ptr<WholeBookAnalysisRepository> runs = _runs;
    AppSheet::Builder builder = [run, runs](AppSheetFrame &frame) -> QWidget * {
        // The pointer turns null when the frame is destroyed, so a late click on the button does
        // nothing instead of reaching a deleted frame.
        QPointer<AppSheetFrame> guard(&frame);
        auto *details = new AnalysisRunDetails(run, runs, [guard] {
            if (guard) guard->pop(true);
        });
        // The rows sit in a scroll area, whose size doesn't follow its content; without a minimum
        // the sheet could open with little more than the button in view.
        details->setMinimumHeight(360);
        return details;
    };
    co_await AppSheet::show(this, config, std::move(builder));
}

UiTask<> AnalysisHistoryPage::_rollbackSelected() {
    // Stops a second rollback while one is running, and any before the list has been loaded.
    if (!_loaded || _busy) co_return;
    QList<AiAnalysisRun> chosen;
    // Goes through `_rows` rather than the selection, so the runs come in list order and an id
    // that is no longer listed drops out. The copies are made before the question is asked, so a
    // reload during it doesn't change what is rolled back.
    for (const AiAnalysisRun &run : _rows) {
        if (_selection.contains(run.id)) chosen << run;
    }
    if (chosen.isEmpty()) co_return;
    const std::shared_ptr<AnalysisHistoryService> service = _service;
    SharedConfirmSheet question;
    question.title = aiReviewText(MessageKeys::historyRollbackConfirmTitle);
    question.body = aiReviewText(MessageKeys::historyRollbackConfirmBody,
                                 {{QStringLiteral("count"), historyNumber(chosen.size())}});
    question.confirmText = aiReviewText(MessageKeys::historyRollback);
    question.cancelText = aiReviewText(MessageKeys::historyCancel);
    question.objectPrefix = QStringLiteral("analysis-history-confirm");
    question.contentKey = QStringLiteral("analysis-history-confirm-sheet");
    const bool confirmed = co_await showSharedConfirmSheet(this, question);
    if (!confirmed) co_return;
    // Set only after the answer, so a cancelled question leaves the page as it was. The rebuild
    // then shows the button disabled while the service works.
    _busy = true;
    rebuild();
    BatchRollbackSummary summary;
    try {
        summary = co_await service->rollbackRuns(chosen);
    } catch (...) {
        // If the whole call throws, each chosen run is reported as failed with no items: 3 chosen
        // runs give 3 failed, so the result sheet still accounts for all of them.
        summary.results.clear();
        for (qsizetype i = 0; i < chosen.size(); ++i) summary.results << RunRollbackResult{RunRollbackOutcome::failed, 0};
    }
    // Cleared before the reload, so that the widgets built by it get an enabled button. The reload
    // follows a failure too, since the stored runs may have changed either way.
    _busy = false;
    co_await refresh();
    QString text = aiReviewText(MessageKeys::historyRollbackResult,
                                {{QStringLiteral("runs"), historyNumber(summary.rolledBackRuns())},
                                 {QStringLiteral("items"), historyNumber(summary.rolledBackItems())},
                                 {QStringLiteral("skipped"), historyNumber(summary.skippedRuns())},
                                 {QStringLiteral("failed"), historyNumber(summary.failedRuns())}});
    // Mentioned only when something was kept, so the usual result stays one short message.
    if (summary.keptItems() > 0) {
        text += aiReviewText(MessageKeys::historyRollbackKept, {{QStringLiteral("count"), historyNumber(summary.keptItems())}});
    }
    AppSheetConfig config;
    config.title = aiReviewText(MessageKeys::historyRollbackDone);
    config.maxWidth = 440;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.contentKey = QStringLiteral("analysis-history-rollback-result");
    AppSheet::Builder builder = [text](AppSheetFrame &frame) -> QWidget * {
        QPointer<AppSheetFrame> guard(&frame);
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        auto *label = aiReviewLabel(text, box);
        label->setObjectName(QStringLiteral("analysis-history-rollback-text"));
        column->addWidget(label);
        auto *ok = aiReviewButton(aiReviewText(MessageKeys::historyOk), QStringLiteral("analysis-history-rollback-ok"),
                                  QStringLiteral("filled"), box);
        ok->setDefault(true);
        // With `box` as context the connection ends together with the sheet's content. The guard
        // covers a frame that is destroyed first.
        QObject::connect(ok, &QPushButton::clicked, box, [guard] {
            if (guard) guard->pop(true);
        });
        column->addWidget(ok, 0, Qt::AlignRight);
        return box;
    };
    co_await AppSheet::show(this, config, std::move(builder));
}

// ---------------------------------------------------------------- pushed form

QCoro::Task<> showAnalysisHistoryPage(QWidget *context, std::shared_ptr<StoryWorkspaceRepository> workspaceRepository,
                                      QString workId) {
    // The repository is dereferenced without a test, so it must not be null. The coroutine holds
    // its own shared pointer, which keeps the repository alive until the sheet has closed.
    const AiReviewServices services = AiReviewServices::forWorkspace(*workspaceRepository);
    AppSheetConfig config;
    config.showHeader = false;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.maxWidth = 960;
    // Equal upper and lower fractions keep the sheet at one height, so it doesn't jump when the
    // ring gives way to a short or a long list.
    config.maxHeightFraction = 0.92;
    config.minHeightFraction = 0.92;
    config.headerSpacing = 8;
    config.contentKey = QStringLiteral("analysis-history-page-sheet");
    AppSheet::Builder builder = [services, workId](AppSheetFrame &frame) -> QWidget * {
        QPointer<AppSheetFrame> guard(&frame);
        // Made as the standalone form, not the embedded one, and without a parent. Closing goes
        // through the frame, again guarded in case it is already gone.
        return new AnalysisHistoryPage(services.service, services.runs, workId, false, nullptr, [guard] {
            if (guard) guard->requestClose();
        });
    };
    co_await AppSheet::show(context, config, std::move(builder));
}

} // namespace inkvale
