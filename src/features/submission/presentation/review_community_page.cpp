/*
 * Builds a review queue for one community: a page that loads the community and its submissions,
 * and a sheet that collects a verdict with a note. The free functions hold the rules for
 * filtering, ordering and accepting decisions, and both the page and the sheet ask them. Loading
 * and deciding are coroutines that change the page's members and then call _render, which rebuilds
 * the whole content from those members. A generation counter discards the outcome of a superseded
 * load, and a busy flag keeps a second decision from being sent while one is under way.
 */
#include "features/submission/presentation/review_community_page.h"

#include "app/navigation/app_router.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_detail_chrome.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_governance_views.h"
#include "features/community/presentation/community_state_panel.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/social_json_readers.h"
#include "features/submission/data/submission_repository.h"
#include "features/submission/presentation/submission_page_states.h"
#include "features/submission/presentation/submission_routes.h"
#include "features/submission/presentation/submission_status_visuals.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_managed_work_tile.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QButtonGroup>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

const QString &reviewSource() {
    static const QString source = QStringLiteral("submission.review");
    return source;
}

// Snapshot texts count only as non-blank strings; anything else falls back.
std::optional<QString> reviewSnapshotText(const Json &snapshot, const char *key) {
    return socialjson::readText(snapshot, key);
}

// The title stored in the snapshot wins over the one on the linked work, which serves only when
// the snapshot has no usable text.
QString reviewCardTitle(const SubmissionItem &item) {
    return reviewSnapshotText(item.snapshot, "title").value_or(item.work.title);
}

// Tries the snapshot's keys in this order and takes the first usable text, so a snapshot with
// "author" and "penName" but no "authorName" shows "author". The submitter's name comes last, and
// without one the result is an empty string.
QString reviewCardAuthor(const SubmissionItem &item) {
    for (const char *key : {"authorName", "author", "penName"}) {
        if (const auto text = reviewSnapshotText(item.snapshot, key)) return *text;
    }
    return item.submitterName.value_or(QString());
}

// The order here is the order of the buttons in the decision sheet, and the second value is the
// icon's name. A verdict can be chosen there only if it is listed here.
const QList<std::pair<SubmissionStatus, QString>> &reviewVerdicts() {
    static const QList<std::pair<SubmissionStatus, QString>> verdicts = {
        {SubmissionStatus::approved, QStringLiteral("checkCircle")},
        {SubmissionStatus::revisionRequired, QStringLiteral("pencil")},
        {SubmissionStatus::rejected, QStringLiteral("close")},
    };
    return verdicts;
}

// Approval shares the default branch, so a status added to reviewVerdicts without its own case
// here would be labelled as approval.
QString reviewVerdictLabel(SubmissionStatus status) {
    switch (status) {
    case SubmissionStatus::revisionRequired: return appText(MessageKeys::communityReviewDecisionRevise);
    case SubmissionStatus::rejected: return appText(MessageKeys::communityReviewDecisionReject);
    default: return appText(MessageKeys::communityReviewDecisionApprove);
    }
}

} // namespace

// The switch names each segment and has no default, which lets a compiler warn when a segment is
// added. The return after it covers an integer cast to a value outside the enum, which then shows
// everything.
bool reviewFilterShows(ReviewFilterSegment filter, SubmissionStatus status) {
    switch (filter) {
    case ReviewFilterSegment::all: return true;
    case ReviewFilterSegment::pending: return submissionStatusIsPending(status);
    case ReviewFilterSegment::revision: return status == SubmissionStatus::revisionRequired;
    case ReviewFilterSegment::closed: return submissionStatusIsClosed(status);
    }
    return true;
}

// Splits the filtered items in two and sorts each part its own way. Open items updated on days 3
// and 1 with closed ones from days 2 and 5 come out as 1, 3, 5, 2. The sorts are stable, so items
// with equal times keep the order they had in the input.
QList<SubmissionItem> reviewVisibleItems(const QList<SubmissionItem> &items, ReviewFilterSegment filter) {
    QList<SubmissionItem> open;
    QList<SubmissionItem> closed;
    for (const SubmissionItem &item : items) {
        if (!reviewFilterShows(filter, item.status)) continue;
        (submissionStatusIsClosed(item.status) ? closed : open).append(item);
    }
    std::stable_sort(open.begin(), open.end(),
                     [](const SubmissionItem &a, const SubmissionItem &b) { return a.updatedAt < b.updatedAt; });
    std::stable_sort(closed.begin(), closed.end(),
                     [](const SubmissionItem &a, const SubmissionItem &b) { return a.updatedAt > b.updatedAt; });
    return open + closed;
}

// Draft is named on its own, so it is accepted whatever submissionStatusIsPending says about it.
// _card uses this to choose whether a card gets a decide button.
bool reviewAcceptsDecision(SubmissionStatus status) {
    return status == SubmissionStatus::draft || submissionStatusIsPending(status);
}

// A note of blanks counts as none: a rejection with "  " is not ready, while an approval with an
// empty note is. The sheet asks this both to enable its send button and again on the click.
bool reviewDecisionReady(SubmissionStatus status, const QString &note) {
    return status == SubmissionStatus::approved || !note.trimmed().isEmpty();
}

// Shows the sheet and suspends until it closes. The verdict and note travel back through the
// sheet's QVariant result as a map, which is turned into a ReviewActionResult at the end; closing
// without an answer gives nullopt.
QCoro::Task<std::optional<ReviewActionResult>> showReviewDecisionSheet(QWidget *context) {
    AppSheetConfig config;
    config.title = appText(MessageKeys::communityReviewReasonDialogTitle);
    config.maxWidth = 520;
    config.contentKey = QStringLiteral("review-decision-sheet");
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, [](AppSheetFrame &frame) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("review-decision-content"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto *choices = new QHBoxLayout;
        choices->setSpacing(6);
        auto *group = new QButtonGroup(content);
        // Exclusive checking leaves exactly one verdict checked once the loop has checked the
        // first, so checkedId can be cast to a status at any later time.
        group->setExclusive(true);
        for (const auto &[status, icon] : reviewVerdicts()) {
            auto *button = new QToolButton(content);
            button->setObjectName(QStringLiteral("review-decision-") + toWire(status));
            button->setText(reviewVerdictLabel(status));
            button->setAccessibleName(button->text());
            button->setCheckable(true);
            // Approval starts out checked. With nothing checked, checkedId would return -1, which
            // stands for no status in the list.
            button->setChecked(status == SubmissionStatus::approved);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setProperty("appButton", QStringLiteral("segment"));
            button->setCursor(Qt::PointingHandCursor);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            sharedBindLineIcon(button, icon, [] { return SharedSchemeColors::current().primary; }, 18);
            // The status value itself is the button's id, so the choice is read back with a cast
            // and needs no lookup table.
            group->addButton(button, int(status));
            choices->addWidget(button);
        }
        column->addLayout(choices);
        auto *note = new QPlainTextEdit(content);
        note->setObjectName(QStringLiteral("review-decision-note"));
        note->setTabChangesFocus(true);
        const int line = note->fontMetrics().lineSpacing();
        // The field grows between two and four text lines plus 16 pixels; with a line spacing of
        // 20 that is 56 to 96.
        note->setMinimumHeight(line * 2 + 16);
        note->setMaximumHeight(line * 4 + 16);
        column->addWidget(note);
        auto *send = sharedAppButton(QString(), QStringLiteral("review-decision-send"), QStringLiteral("filled"), content);
        send->setDefault(true);
        sharedBindLineIcon(send, QStringLiteral("send"), [] { return SharedSchemeColors::current().onPrimary; }, 18);
        column->addWidget(send);
        const auto chosen = [group] { return static_cast<SubmissionStatus>(group->checkedId()); };
        // Brings everything that depends on the verdict or the note up to date in one place: the
        // hint, the send button's text and whether it can be pressed. It must run after a change
        // to either one.
        const auto refresh = [note, send, chosen] {
            const SubmissionStatus status = chosen();
            note->setPlaceholderText(status == SubmissionStatus::approved
                                         ? appText(MessageKeys::communityReviewNoteHintOptional)
                                         : appText(MessageKeys::communityReviewNoteHintRequired));
            note->setAccessibleName(note->placeholderText());
            send->setText(submissionStatusLabel(status));
            send->setAccessibleName(send->text());
            send->setEnabled(reviewDecisionReady(status, note->toPlainText()));
        };
        // Changing the verdict toggles two buttons, the old one off and the new one on. Only the
        // second matters, so refresh runs once per change.
        QObject::connect(group, &QButtonGroup::idToggled, content, [refresh](int, bool on) {
            if (on) refresh();
        });
        QObject::connect(note, &QPlainTextEdit::textChanged, content, refresh);
        refresh();
        // Once more after the first frame, when the field may hold restored text.
        QTimer::singleShot(0, content, refresh);
        // The click handler holds the frame weakly: if the frame has been destroyed, the pointer
        // is null and the click does nothing.
        QPointer<AppSheetFrame> sheet(&frame);
        QObject::connect(send, &QPushButton::clicked, content, [sheet, chosen, note] {
            const QString text = note->toPlainText().trimmed();
            // The rule is checked again at the click, so sending does not depend on the button's
            // enabled state being current.
            if (!sheet || !reviewDecisionReady(chosen(), text)) return;
            QVariantMap answer;
            // The status travels as a plain int, so the enum needs no conversion of its own inside
            // QVariant. Both keys must match the ones read after the sheet closes.
            answer.insert(QStringLiteral("status"), int(chosen()));
            answer.insert(QStringLiteral("note"), text);
            sheet->pop(answer);
        });
        return content;
    });
    // No result means the sheet was closed without sending; _decide then returns and changes
    // nothing.
    if (!result) co_return std::nullopt;
    const QVariantMap answer = result->toMap();
    co_return ReviewActionResult{static_cast<SubmissionStatus>(answer.value(QStringLiteral("status")).toInt()),
                                 answer.value(QStringLiteral("note")).toString()};
}

ReviewCommunityPage::ReviewCommunityPage(QString communityId, std::shared_ptr<CommunityRepository> communities,
                                         std::shared_ptr<SubmissionRepository> submissions,
                                         std::shared_ptr<UserSessionController> session, QWidget *parent)
    : QWidget(parent), _communityId(std::move(communityId)), _communities(std::move(communities)),
      _submissions(std::move(submissions)), _session(std::move(session)) {
    setObjectName(QStringLiteral("review-community-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The scaffold has to exist before the retranslate hook, the session watcher and the load are
    // set up, because all of them lead to _render, which uses it unchecked.
    _scaffold = new SharedFeatureScaffold(760, this);
    layout->addWidget(_scaffold);
    connectRetranslate(this, [this] {
        _scaffold->setTitle(title());
        _render();
    });
    // Watched: a sign-out shows the sign-in block at once.
    if (_session) connect(_session.get(), &UserSessionController::stateChanged, this, [this] { _render(); });
    // The load starts whatever the session state is; while nobody is signed in, _render shows the
    // sign-in block in front of its outcome.
    detachTask(this, _load(), reviewSource());
}

// A page without a session object counts as signed out.
bool ReviewCommunityPage::_signedIn() const { return _session && _session->state().isAuthenticated(); }

// The plain title serves until a load has delivered the community. A later load that fails leaves
// _community as it was, so the name stays in the title.
QString ReviewCommunityPage::title() const {
    if (!_community) return appText(MessageKeys::communityReviewPageTitle);
    return appText(MessageKeys::communityReviewPageTitleWithName, {{QStringLiteral("name"), _community->name}});
}

// Filtering works on the items already held, so a change costs a rebuild and no request. Choosing
// the current segment again returns early and keeps the widgets.
void ReviewCommunityPage::setFilter(ReviewFilterSegment filter) {
    if (_filter == filter) return;
    _filter = filter;
    _render();
}

UiTask<> ReviewCommunityPage::_load() {
    // Each load takes its own number. If load 1 is still waiting when a retry starts load 2, load
    // 1 resumes, finds 1 != 2 and leaves without touching the page or emitting loadFinished.
    const quint64 load = ++_loadGeneration;
    _loading = true;
    _errorText.reset();
    _render();
    try {
        // The two requests run one after the other, and their results stay in locals until both
        // have succeeded. A failure in either leaves the earlier community and items untouched.
        CommunityListItem community = co_await _communities->getCommunity(_communityId);
        SocialPagedResponse<SubmissionItem> page = co_await _submissions->listSubmissions(_communityId, false);
        // Checked after the last wait and before the first member is written, so a superseded load
        // cannot overwrite newer data.
        if (load != _loadGeneration) co_return;
        // reviewVisibleItems sorts again for display; this order is what items() returns.
        std::stable_sort(page.items.begin(), page.items.end(),
                         [](const SubmissionItem &a, const SubmissionItem &b) { return a.updatedAt > b.updatedAt; });
        _community = std::move(community);
        _items = std::move(page.items);
    } catch (const std::exception &error) {
        // The failure of a superseded load is dropped too, or it would put an error over the newer
        // load's state.
        if (load != _loadGeneration) co_return;
        // Any failure says so with a retry: an empty queue is never the answer to an error.
        if (!dynamic_cast<const SocialApiException *>(&error)) qWarning().noquote() << "review queue load failed:" << error.what();
        _errorText = communityFailureText(error);
    }
    // Reached after success and failure alike. The signal comes last, so a listener finds the
    // loading flag cleared and the page already rendered.
    _loading = false;
    _scaffold->setTitle(title());
    _render();
    emit loadFinished();
}

// The item is taken by value because the coroutine outlives the call, and a reload may replace
// _items while the sheet or the request is waiting.
UiTask<> ReviewCommunityPage::_decide(SubmissionItem item) {
    if (_busy) co_return;
    const std::optional<ReviewActionResult> decision = co_await showReviewDecisionSheet(this);
    // Busy is tested a second time because another decision may have started while this sheet was
    // open.
    if (!decision || _busy) co_return;
    // Set before the render, so the cards are rebuilt with their decide buttons disabled for the
    // length of the request.
    _busy = true;
    _render();
    try {
        SubmissionItem updated =
            co_await _submissions->updateSubmissionStatus(item.id, decision->status, decision->note, decision->note);
        // Replaces the held copy by id with the item the server returned. If a reload has since
        // removed that id, nothing matches and the list stays as it is. The render below files the
        // item under its new state.
        for (SubmissionItem &held : _items) {
            if (held.id == updated.id) held = updated;
        }
        AppSnackBar::show(this, appText(MessageKeys::communityReviewSaved,
                                        {{QStringLiteral("status"), submissionStatusLabel(decision->status)}}));
    } catch (const std::exception &error) {
        // Errors of the social API type are only shown to the user; any other exception type is
        // also logged.
        if (!dynamic_cast<const SocialApiException *>(&error)) qWarning().noquote() << "review decision failed:" << error.what();
        // On failure the held items are left alone, so the card keeps its old state and the
        // decision can be tried again.
        AppSnackBar::show(this, communityFailureText(error));
    }
    // Both outcomes come through here; without the reset the decide buttons would stay disabled
    // and _decide would return at once.
    _busy = false;
    _render();
}

void ReviewCommunityPage::_openPreview(const SubmissionItem &item) {
    // Without a router above this widget the tap has no effect.
    if (AppRouter *router = AppRouter::of(this)) openSubmissionPreview(*router, item);
}

// Builds the footer first, with the notes and buttons, and then passes it to the tile through the
// config. The read button and a tap on the tile lead to the same preview.
QWidget *ReviewCommunityPage::_card(const SubmissionItem &item, QWidget *parent) {
    auto *footer = new QWidget;
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SubmissionNoteTimeline(item, footer));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *read = sharedAppButton(appText(MessageKeys::communityReviewReadSubmission),
                                 QStringLiteral("review-read-submission-") + item.id, QStringLiteral("outlined"), footer);
    sharedBindLineIcon(read, QStringLiteral("book"), [] { return SharedSchemeColors::current().primary; }, 18);
    // The handlers capture a copy of the item, since a reload can replace the list it came from
    // while the card is still there.
    connect(read, &QPushButton::clicked, this, [this, item] { _openPreview(item); });
    buttons->addWidget(read);
    if (reviewAcceptsDecision(item.status)) {
        auto *decide = sharedAppButton(appText(MessageKeys::communityReviewActionReviewing),
                                       QStringLiteral("review-decide-") + item.id, QStringLiteral("filled"), footer);
        // The visible text is the same on every card, so the title is added to let a screen reader
        // tell the buttons apart.
        decide->setAccessibleName(decide->text() + QStringLiteral(" ") + reviewCardTitle(item));
        sharedBindLineIcon(decide, QStringLiteral("rule"), [] { return SharedSchemeColors::current().onPrimary; }, 18);
        decide->setEnabled(!_busy);
        connect(decide, &QPushButton::clicked, this, [this, item] { detachTask(this, _decide(item), reviewSource()); });
        buttons->addWidget(decide);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    SharedManagedWorkTileConfig config;
    config.key = QStringLiteral("review-card-") + item.id;
    config.title = reviewCardTitle(item);
    // There are only two outcomes: the kind "article" gives the article genre, and any other value
    // is shown as a long novel.
    config.genre = item.work.kind == QLatin1String("article") ? PlumetGenre::article : PlumetGenre::longNovel;
    config.authorName = reviewCardAuthor(item);
    // Summary and cover have no fallback: when the snapshot lacks them, they stay unset in the
    // config.
    config.summary = reviewSnapshotText(item.snapshot, "summary");
    config.coverUrl = reviewSnapshotText(item.snapshot, "coverUrl");
    config.tags = {submissionStatusLabel(item.status),
                   appText(MessageKeys::communitySubmissionReviewRound, {{QStringLiteral("round"), QString::number(item.reviewRound)}})};
    config.onTap = [this, item] { _openPreview(item); };
    config.footer = footer;
    auto *tile = new SharedManagedWorkTile(std::move(config), parent);
    // The config has been moved from by now, so the title is worked out again from the item.
    tile->setAccessibleName(reviewCardTitle(item));
    return tile;
}

// Rebuilds the content from the members each time. The early returns set the precedence: signed
// out, then loading, then error, then empty, and only then the queue. Code that changes one of
// these members must call this for the change to be seen.
void ReviewCommunityPage::_render() {
    if (!_signedIn()) {
        _scaffold->setContent(submissionNotice(QStringLiteral("review-login"), appText(MessageKeys::communityReviewLoginTitle),
                                               appText(MessageKeys::communityReviewLoginDescription)));
        return;
    }
    // Comes before the error and the items, so a reload shows the loading view in place of the old
    // list.
    if (_loading) {
        _scaffold->setContent(communityGovernanceLoadingView());
        return;
    }
    // Items from an earlier load may still be held here, but the error is shown in their place
    // until a load succeeds.
    if (_errorText) {
        _scaffold->setContent(submissionErrorNotice(QStringLiteral("review-error"), *_errorText,
                                                    [this] { detachTask(this, _load(), reviewSource()); }));
        return;
    }
    // Used for a queue without items and for a filter that matches none. In the second case the
    // banner and filter bar stay above it, so another segment can be chosen.
    const auto emptyPanel = [] {
        return submissionNotice(QStringLiteral("review-empty"), appText(MessageKeys::communityReviewEmptyTitle),
                                appText(MessageKeys::communityReviewEmptyBody));
    };
    if (_items.isEmpty()) {
        _scaffold->setContent(emptyPanel());
        return;
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(12);

    QVBoxLayout *bannerColumn = nullptr;
    QFrame *banner = communityGovernanceCard(content, &bannerColumn);
    banner->setObjectName(QStringLiteral("review-summary"));
    // Counted over all items, not the filtered ones, so the banner does not change with the
    // filter. Five items of which two are closed give a pill of 5 and a summary with 3 pending out
    // of 5.
    qsizetype open = 0;
    for (const SubmissionItem &item : std::as_const(_items)) {
        if (!submissionStatusIsClosed(item.status)) ++open;
    }
    auto *head = new QHBoxLayout;
    head->addWidget(communityGovernanceLabel(title(), QStringLiteral("titleMedium"), banner, 700), 1);
    auto *pill = new CommunityGovernancePill(QString::number(_items.size()), [] { return SharedSchemeColors::current().primary; },
                                             0.14, banner);
    pill->setObjectName(QStringLiteral("review-summary-total"));
    head->addWidget(pill, 0, Qt::AlignTop);
    bannerColumn->addLayout(head);
    QLabel *summary = communityGovernanceLabel(
        appText(MessageKeys::communityReviewQueueSummary,
                {{QStringLiteral("pending"), QString::number(open)}, {QStringLiteral("total"), QString::number(_items.size())}}),
        QStringLiteral("bodyMedium"), banner);
    summary->setObjectName(QStringLiteral("review-summary-text"));
    bannerColumn->addWidget(summary);
    column->addWidget(banner);

    auto *filters = new CommunitySegmentTabBar(content);
    filters->setObjectName(QStringLiteral("review-filters"));
    // The labels must follow the order of ReviewFilterSegment, because the bar's index is cast to
    // that enum and back.
    filters->setLabels({appText(MessageKeys::communityReviewFilterAll), appText(MessageKeys::communityReviewFilterPending),
                        appText(MessageKeys::communityReviewFilterRevision), appText(MessageKeys::communityReviewFilterClosed)});
    // The bar is new on each render, so the chosen segment has to be set again from the member.
    filters->setCurrent(int(_filter));
    // Narrower than its labels, the bar scrolls sideways in place of cutting them.
    filters->setMinimumWidth(filters->wholeLabelsWidth());
    connect(filters, &CommunitySegmentTabBar::segmentTapped, this, [this](int index) {
        // The control is rebuilt with the list: let its click finish first.
        QTimer::singleShot(0, this, [this, index] { setFilter(static_cast<ReviewFilterSegment>(index)); });
    });
    auto *filterScroll = new QScrollArea(content);
    filterScroll->setFrameShape(QFrame::NoFrame);
    filterScroll->setWidgetResizable(true);
    filterScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    filterScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    filterScroll->setWidget(filters);
    // The height is fixed at the bar's own hint, but at least 40, plus 4: a hint of 36 gives 44
    // and one of 52 gives 56.
    filterScroll->setFixedHeight(std::max(filters->sizeHint().height(), 40) + 4);
    column->addWidget(filterScroll);

    const QList<SubmissionItem> visible = reviewVisibleItems(_items, _filter);
    if (visible.isEmpty()) column->addWidget(emptyPanel());
    for (const SubmissionItem &item : visible) column->addWidget(_card(item, content));
    // The stretch takes up the spare height, so a short list stays at the top and its cards are
    // not pulled apart.
    column->addStretch(1);
    _scaffold->setContent(content);
}

} // namespace inkvale
