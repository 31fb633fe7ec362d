/*
 * Lists the signed-in user's submissions as cards, with actions to open the work, withdraw a
 * pending submission or visit the academy of an approved one. A load fetches submissions,
 * academies and local works, then replaces the page's state in one go. Every change of state ends
 * in a render that rebuilds the content from the members, so code here changes the members first
 * and renders after. A generation number discards outdated loads, and a flag allows one withdrawal
 * at a time. Actions run as detached tasks that take their own copy of the item.
 */
#include "features/submission/presentation/my_submissions_page.h"

#include "app/shell/app_snack_bar.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_governance_views.h"
#include "features/community/presentation/community_state_panel.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/social_json_readers.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/submission/data/submission_repository.h"
#include "features/submission/presentation/submission_page_states.h"
#include "features/submission/presentation/submission_status_visuals.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_confirm_sheet.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_managed_work_tile.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace inkvale {

namespace {

// The one label under which this page's detached tasks are started.
const QString &mySubmissionsSource() {
    static const QString source = QStringLiteral("submission.mine");
    return source;
}

// Lets a blank id count as no id, so "  " does not become a filter that matches nothing.
std::optional<QString> nonBlank(const std::optional<QString> &text) {
    if (!text || TextRules::isBlank(*text)) return std::nullopt;
    return text->trimmed();
}

// A unit's count: its stored number, else the code points of its body.
qint64 snapshotUnitWords(const Json &unit) {
    qint64 count = 0;
    if (const auto it = unit.find("wordCount"); it != unit.end()) count = socialjson::readInteger(*it).value_or(0);
    // A stored count of 0, a negative one and an unreadable one are all treated as missing: with a
    // stored 0 and a body of five letters the result is 5.
    if (count < 1) {
        if (const auto content = unit.find("content"); content != unit.end() && content->is_object()) {
            if (const auto body = content->find("body"); body != content->end() && body->is_string()) {
                count = QString::fromStdString(body->get<std::string>()).toUcs4().size();
            }
        }
    }
    // A negative stored count survives to this point when there is no text body to count, so it is
    // raised to 0 before it can lower the total.
    return std::max<qint64>(count, 0);
}

} // namespace

// Case and outer spaces are ignored, so " E-Book " is an ebook. Any other kind, "novel" included,
// is shown as a long novel.
PlumetGenre genreForRemoteWorkKind(const QString &kind) {
    const QString k = kind.trimmed().toLower();
    if (k == QLatin1String("medium-short") || k == QLatin1String("medium_short")) return PlumetGenre::mediumShort;
    if (k == QLatin1String("ebook") || k == QLatin1String("e-book")) return PlumetGenre::ebook;
    if (k == QLatin1String("article")) return PlumetGenre::article;
    return PlumetGenre::longNovel;
}

// Chooses what a card shows. A local work that is neither archived nor in the trash is used as it
// stands, so its present title and counts appear, not those submitted. Otherwise a stand-alone
// work is put together from the submission's snapshot, with the item's own fields filling gaps.
PlumetWork resolveSubmissionDisplayWork(const SubmissionItem &item, const std::optional<PlumetWork> &local) {
    if (local && !local->isArchived && !local->trashedAt) return *local;
    const Json &snapshot = item.snapshot;
    Json units = Json::array();
    // The first of these keys that is present decides, even if it holds no unit list; later keys
    // are then not looked at. A snapshot with none of them, such as one holding only title,
    // author, summary and cover, gives 0 chapters and 0 words.
    for (const char *key : {"publishedRevision", "revision", "readRevision"}) {
        const auto revision = snapshot.find(key);
        if (revision == snapshot.end()) continue;
        if (revision->is_object()) {
            if (const auto list = revision->find("units"); list != revision->end() && list->is_array()) units = *list;
        }
        break;
    }
    PlumetWork work;
    work.id = item.work.id;
    qint64 words = 0;
    for (const Json &unit : units) {
        if (unit.is_object()) words += snapshotUnitWords(unit);
    }
    work.wordCount = words;
    work.title = socialjson::readText(snapshot, "title").value_or(item.work.title);
    // Tried in order: the author, the older-style or alternative "authorName" key, the submitter's
    // name, then an empty text.
    work.author = socialjson::readText(snapshot, "author")
                      .value_or(socialjson::readText(snapshot, "authorName").value_or(item.submitterName.value_or(QString())));
    work.summary = socialjson::readText(snapshot, "summary").value_or(QString());
    work.primaryGenre = toStorage(genreForRemoteWorkKind(item.work.kind));
    work.chapterCount = qint64(units.size());
    // There is no local cover to refer to, so only a web address from the snapshot is used, and it
    // goes into the remote field.
    work.coverUri = QString();
    if (const auto cover = socialjson::readText(snapshot, "coverUrl");
        cover && (cover->startsWith(QLatin1String("https://")) || cover->startsWith(QLatin1String("http://")))) {
        work.remoteCoverUrl = *cover;
    }
    work.isArchived = false;
    work.isModelEssay = false;
    work.chapterNumberStyle = QStringLiteral("chapter-arabic");
    work.autoChapterNumbering = false;
    work.updatedAt = item.updatedAt.toMSecsSinceEpoch();
    return work;
}

MySubmissionsPage::MySubmissionsPage(MySubmissionsPageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("my-submissions-page"));
    // Both filters are cleaned before the first load reads them.
    _inputs.workId = nonBlank(_inputs.workId);
    _inputs.communityId = nonBlank(_inputs.communityId);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(760, this);
    layout->addWidget(_scaffold);
    connectRetranslate(this, [this] {
        _scaffold->setTitle(appText(MessageKeys::communitySubmissionStatusPageTitle));
        _render();
    });
    // Watched: a sign-out shows the sign-in block at once; signing in does not load.
    if (_inputs.session) connect(_inputs.session.get(), &UserSessionController::stateChanged, this, [this] { _render(); });
    detachTask(this, _load(), mySubmissionsSource());
}

// A page given no session counts as signed out.
bool MySubmissionsPage::_signedIn() const { return _inputs.session && _inputs.session->state().isAuthenticated(); }

// The fallback text appears when the academy is not among those the last load returned, or when
// its name is blank.
QString MySubmissionsPage::academyNameOf(const SubmissionItem &item) const {
    const auto it = _academies.constFind(item.communityId);
    if (it != _academies.constEnd() && !TextRules::isBlank(it->name)) return it->name.trimmed();
    return appText(MessageKeys::communitySubmissionStatusCommunityFallback);
}

UiTask<> MySubmissionsPage::_load() {
    // Each call takes a new number, which makes any load still waiting outdated. That includes a
    // call made while signed out.
    const quint64 load = ++_loadGeneration;
    if (!_signedIn()) {
        _loading = false;
        _errorText.reset();
        _render();
        // Listeners hear the end of this short path as well as that of a full load.
        emit loadFinished();
        co_return;
    }
    // The loading view is up before the first wait, and an earlier error is cleared so that it
    // cannot reappear afterwards.
    _loading = true;
    _errorText.reset();
    _render();
    try {
        SocialPagedResponse<SubmissionItem> page = co_await _inputs.submissions->listSubmissions(_inputs.communityId, true);
        SocialPagedResponse<CommunityListItem> academies = co_await _inputs.communities->listMineCommunities(100);
        QList<SubmissionItem> kept;
        for (SubmissionItem &item : page.items) {
            // The community filter goes with the request, while the work filter is applied here to
            // the items that came back.
            if (!_inputs.workId || item.work.id == *_inputs.workId) kept.append(std::move(item));
        }
        // Newest first. Items with equal times keep the order they arrived in, and those without a
        // date, read as the epoch, go to the end.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const SubmissionItem &a, const SubmissionItem &b) { return a.updatedAt > b.updatedAt; });
        // Every local work is asked for at once, then awaited in turn.
        std::vector<QCoro::Task<std::optional<PlumetWork>>> reads;
        reads.reserve(kept.size());
        for (const SubmissionItem &item : std::as_const(kept)) reads.push_back(_inputs.workspace->getWork(item.work.id));
        // Filled in the order of the kept items, so the same index names an item and its local
        // work.
        QList<std::optional<PlumetWork>> locals;
        for (auto &read : reads) {
            std::optional<PlumetWork> local = co_await read;
            locals.append(std::move(local));
        }
        // Checked after the last wait and before any member is touched. There is no suspension
        // from here to the render, so items, works and academies change together and a slower,
        // older load cannot overwrite a newer one.
        if (load != _loadGeneration) co_return;
        _items = kept;
        _displayWorks.clear();
        for (qsizetype i = 0; i < _items.size(); ++i) {
            _displayWorks.insert(_items[i].work.id, resolveSubmissionDisplayWork(_items[i], locals[i]));
        }
        _academies.clear();
        for (const CommunityListItem &academy : std::as_const(academies.items)) _academies.insert(academy.id, academy);
    } catch (const std::exception &error) {
        // An outdated load must not show its error either: the newer load owns the page by now.
        if (load != _loadGeneration) co_return;
        // Errors from the social API are only shown to the user; anything else is unexpected here
        // and is logged too.
        if (!dynamic_cast<const SocialApiException *>(&error)) qWarning().noquote() << "my submissions load failed:" << error.what();
        _errorText = communityFailureText(error);
    }
    // Reached after success and failure alike. On failure the earlier items stay in memory, but
    // the error notice is rendered in their place.
    _loading = false;
    _render();
    emit loadFinished();
}

// Takes the item by value, since the card that started this may be rebuilt while the sheet or the
// request is waited for.
UiTask<> MySubmissionsPage::_withdraw(SubmissionItem item) {
    if (_withdrawing || !submissionStatusIsPending(item.status)) co_return;
    const PlumetWork work = _displayWorks.value(item.work.id);
    SharedConfirmSheet sheet;
    sheet.title = appText(MessageKeys::communitySubmissionWithdrawConfirmTitle);
    // The title shown on the card is preferred; the one stored with the submission covers an
    // unknown or untitled work.
    sheet.body = appText(MessageKeys::communitySubmissionWithdrawConfirmBody,
                         {{QStringLiteral("title"), work.title.isEmpty() ? item.work.title : work.title},
                          {QStringLiteral("community"), academyNameOf(item)}});
    sheet.confirmText = appText(MessageKeys::communitySubmissionStatusWithdrawAction);
    sheet.cancelText = appText(MessageKeys::cancel);
    sheet.objectPrefix = QStringLiteral("my-submission-withdraw");
    sheet.confirmName = QStringLiteral("confirm");
    sheet.contentKey = QStringLiteral("my-submission-withdraw-sheet");
    // A withdrawal cannot be taken back: Enter answers no.
    sheet.cancelIsDefault = true;
    const bool confirmed = co_await showSharedConfirmSheet(this, std::move(sheet));
    // The flag is tested again because another withdrawal may have started while this sheet was
    // open.
    if (!confirmed || _withdrawing) co_return;
    _withdrawing = true;
    // Rendering with the flag set removes the withdraw button from every card, not just this one,
    // until the request ends.
    _render();
    try {
        SubmissionItem updated = co_await _inputs.submissions->withdrawSubmission(item.id);
        // Looked up by id because the list may have been reloaded during the request. The item
        // keeps its place although its update time may have changed, and an id that is no longer
        // listed changes nothing.
        for (SubmissionItem &held : _items) {
            if (held.id == updated.id) held = updated;
        }
        AppSnackBar::show(this, appText(MessageKeys::communitySubmissionStatusWithdrawSuccess));
    } catch (const std::exception &error) {
        if (!dynamic_cast<const SocialApiException *>(&error)) qWarning().noquote() << "withdraw failed:" << error.what();
        AppSnackBar::show(this, communityFailureText(error));
    }
    // Cleared on both outcomes; otherwise a failed request would leave the page without withdraw
    // buttons.
    _withdrawing = false;
    _render();
}

// Opens the reader on the first chapter of the local copy. A blank work id ends the call silently,
// while a work without local chapters gets a message, so a card built from a snapshot alone may
// have nothing to open.
UiTask<> MySubmissionsPage::_open(SubmissionItem item) {
    const QString workId = item.work.id.trimmed();
    if (workId.isEmpty()) co_return;
    const QList<PlumetChapter> chapters = co_await _inputs.workspace->listChapters(workId);
    if (chapters.isEmpty()) {
        AppSnackBar::show(this, appText(MessageKeys::noChapters));
        co_return;
    }
    communityPushNamed(this, QStringLiteral("reader-chapter"),
                       {{QStringLiteral("workId"), workId}, {QStringLiteral("chapterId"), chapters.first().id}},
                       {{QStringLiteral("restoreProgress"), QStringLiteral("1")}});
}

// Builds one tile: a footer with status chip, notes and buttons, then the cover, texts and tags.
// The buttons depend on the item's status and on the withdrawal flag at the time of rendering, so
// a change to either shows only after another render.
QWidget *MySubmissionsPage::_card(const SubmissionItem &item, QWidget *parent) {
    // If no display work is stored under this id, one is derived from the item alone, as if there
    // were no local copy.
    const PlumetWork work = _displayWorks.value(item.work.id, resolveSubmissionDisplayWork(item, std::nullopt));
    const PlumetGenre genre = plumetGenreFromStorage(work.primaryGenre);
    auto *footer = new QWidget;
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *chipRow = new QHBoxLayout;
    chipRow->addWidget(new SubmissionStatusChip(item.status, footer));
    chipRow->addStretch(1);
    column->addLayout(chipRow);
    column->addWidget(new SubmissionNoteTimeline(item, footer));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The link needs an academy id to lead to, so an approved item without one gets no button.
    if (item.status == SubmissionStatus::approved && !TextRules::isBlank(item.communityId)) {
        auto *view = sharedAppButton(appText(MessageKeys::communitySubmissionViewApprovedWork),
                                     QStringLiteral("my-submission-view-") + item.id, QStringLiteral("filled"), footer);
        sharedBindLineIcon(view, QStringLiteral("openInNew"), [] { return SharedSchemeColors::current().onPrimary; }, 18);
        // Copied because the item is only a reference here and the click comes long after this
        // call has returned.
        const QString communityId = item.communityId;
        connect(view, &QPushButton::clicked, this, [this, communityId] {
            communityPushNamed(this, QStringLiteral("community-detail"), {{QStringLiteral("id"), communityId}},
                               {{QStringLiteral("tab"), QStringLiteral("works")}});
        });
        buttons->addWidget(view);
    }
    if (!_withdrawing && submissionStatusIsPending(item.status)) {
        auto *withdraw = sharedAppButton(appText(MessageKeys::communitySubmissionStatusWithdrawAction),
                                         QStringLiteral("my-submission-withdraw-") + item.id, QStringLiteral("outlined"), footer);
        // The visible text is the same on every card, so the title is added to let a screen reader
        // tell the buttons apart.
        withdraw->setAccessibleName(withdraw->text() + QStringLiteral(" ") + work.title);
        sharedBindLineIcon(withdraw, QStringLiteral("undo"), [] { return SharedSchemeColors::current().primary; }, 18);
        connect(withdraw, &QPushButton::clicked, this, [this, item] { detachTask(this, _withdraw(item), mySubmissionsSource()); });
        buttons->addWidget(withdraw);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    SharedManagedWorkTileConfig config;
    config.key = QStringLiteral("my-submission-card-") + item.id;
    config.title = work.title;
    config.genre = genre;
    config.authorName = work.author;
    config.summary = TextRules::isBlank(work.summary) ? appText(MessageKeys::noIntro) : work.summary;
    LibraryWorkCoverInputs cover;
    cover.genre = genre;
    cover.repository = _inputs.workspace;
    cover.workId = work.id;
    cover.coverUri = work.coverUri;
    cover.coverImageUrl = work.remoteCoverUrl;
    config.coverView = new LibraryWorkCover(std::move(cover));
    // Picks the singular message for exactly 1 and the general one otherwise, 0 included: 1 word,
    // but 0 words and 2 words.
    const auto counted = [](const QString &key, const QString &one, qint64 count) {
        return appText(count == 1 ? one : key, {{QStringLiteral("count"), QString::number(count)}});
    };
    config.tags = {academyNameOf(item),
                   counted(MessageKeys::communitySubmissionWordCount, MessageKeys::communitySubmissionWordCountOne, work.wordCount),
                   counted(MessageKeys::communitySubmissionChapterCount, MessageKeys::communitySubmissionChapterCountOne,
                           work.chapterCount),
                   appText(MessageKeys::communitySubmissionReviewRound, {{QStringLiteral("round"), QString::number(item.reviewRound)}})};
    // Captures a copy of the item, so the tap does not depend on the list entry it was built from.
    config.onTap = [this, item] { detachTask(this, _open(item), mySubmissionsSource()); };
    config.footer = footer;
    auto *tile = new SharedManagedWorkTile(std::move(config), parent);
    tile->setAccessibleName(work.title);
    return tile;
}

// Shows the first state that applies: signed out, loading, failed, empty, then the list. The order
// matters, because the sign-in notice has to hide items still held from an earlier load, and the
// loading view has to come before the empty notice while nothing has arrived yet.
void MySubmissionsPage::_render() {
    if (!_signedIn()) {
        _scaffold->setContent(submissionNotice(QStringLiteral("my-submissions-login"),
                                               appText(MessageKeys::communitySubmissionStatusLoginTitle),
                                               appText(MessageKeys::communitySubmissionStatusLoginDescription)));
        return;
    }
    if (_loading) {
        _scaffold->setContent(communityGovernanceLoadingView());
        return;
    }
    if (_errorText) {
        _scaffold->setContent(submissionErrorNotice(QStringLiteral("my-submissions-error"), *_errorText,
                                                    [this] { detachTask(this, _load(), mySubmissionsSource()); }));
        return;
    }
    if (_items.isEmpty()) {
        _scaffold->setContent(submissionNotice(QStringLiteral("my-submissions-empty"),
                                               appText(MessageKeys::communitySubmissionStatusEmptyTitle),
                                               appText(MessageKeys::communitySubmissionStatusEmptyBody)));
        return;
    }
    // The cards are built anew on each render instead of being updated, so they always match the
    // current members, language and withdrawal flag.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(12);
    for (const SubmissionItem &item : std::as_const(_items)) column->addWidget(_card(item, content));
    // Takes up the spare height, so that a few cards stay at the top instead of spreading out.
    column->addStretch(1);
    _scaffold->setContent(content);
}

} // namespace inkvale
