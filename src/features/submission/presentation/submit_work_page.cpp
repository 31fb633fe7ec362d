/*
 * Prepares a work for submission to an academy, checks it against that academy's policy and sends
 * it, all from one page widget. Loading settles on a published revision and an academy, then the
 * context step fetches the policy and the submissions to compute a precheck. Rendering rebuilds
 * the content from that stored state, while the button in the bottom bar is kept and refreshed
 * separately. The tasks are coroutines, so state can change at each wait; two generation counters
 * let a newer load or context request make older ones drop their results. Submitting needs a
 * passing precheck, resolves the cover first, then builds the draft and creates the submission.
 */
#include "features/submission/presentation/submit_work_page.h"

#include "app/navigation/app_auth_navigation.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_governance_views.h"
#include "features/community/presentation/community_state_panel.h"
#include "features/cover/data/cover_image_preprocessor.h"
#include "features/social_core/domain/community_policy_snapshot.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/social_json_readers.h"
#include "features/social_core/domain/storage_quota_exceeded_exception.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/submission/data/submission_repository.h"
#include "features/submission/domain/submission_snapshot_builder.h"
#include "features/submission/presentation/submission_page_states.h"
#include "features/upload/application/cached_asset_upload_resolver.h"
#include "features/upload/application/upload_orchestrator.h"
#include "features/upload/presentation/storage_quota_exceeded_dialog.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/open_editor_registry.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/app_help_icon_button.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The name given to `detachTask` for the tasks this page starts. The local static is built on
// first use and then shared, so returning a reference is valid for the rest of the run.
const QString &submitSource() {
    static const QString source = QStringLiteral("submission.submit");
    return source;
}

// A flag as policies write it: a boolean, a non-zero number, "true" in any case or "1".
std::optional<bool> policyFlag(const Json &value) {
    // Any string gives an answer: "TRUE" and "1" are true, while "yes" or an empty text is false,
    // not absent. Only other kinds of value, such as null, an array or an object, return nothing
    // and let the caller go on to another key.
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>());
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
    }
    return std::nullopt;
}

// Tries the keys in the order given, so earlier names win. A key whose value `read` can't use
// counts as missing: with `requireCover` null and `coverRequired` false, the first yields nothing
// and the result is false. Rules that aren't an object give no value, which leaves the default to
// the caller.
template <typename T, typename Read>
std::optional<T> firstOf(const Json &rules, std::initializer_list<const char *> keys, Read read) {
    if (!rules.is_object()) return std::nullopt;
    for (const char *key : keys) {
        const auto it = rules.find(key);
        if (it == rules.end()) continue;
        if (const std::optional<T> value = read(*it)) return value;
    }
    return std::nullopt;
}

// Why a cover could not be made ready; the author is told in these words.
class SubmissionCoverUploadError : public std::runtime_error {
public:
    // The base class is initialised before the member, so the parameter is read for `what()`
    // before it is moved into `key`. The text is a catalogue key, not a sentence; `_submit`
    // translates it when it shows the snack bar.
    explicit SubmissionCoverUploadError(QString key) : std::runtime_error(key.toStdString()), key(std::move(key)) {}
    QString key;
};

// The comparison is case-sensitive and looks at the very start of the text, so callers trim first.
bool isWebAddress(const QString &text) {
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

// One slot shared by all submit pages. It starts out empty, and `_render` then leaves the work
// card out.
SubmitWorkCardBuilder &submitWorkCardBuilder() {
    static SubmitWorkCardBuilder builder;
    return builder;
}

} // namespace

// Missing rules fall back to the strict side: a cover and membership are required and 500 words
// are the minimum. The pending limit has no default and stays empty. With `requireCover` set to
// "0" the flag reads as false, so the cover stops being required while the other rules keep their
// defaults.
SubmissionPolicyRules SubmissionPolicyRules::fromJson(const Json &submission) {
    const auto number = [](const Json &value) { return socialjson::readInteger(value); };
    SubmissionPolicyRules rules;
    rules.coverRequired = firstOf<bool>(submission, {"requireCover", "coverRequired"}, policyFlag).value_or(true);
    rules.minWordCount = firstOf<qint64>(submission, {"minWordCount", "minWords"}, number).value_or(500);
    rules.membershipRequired = firstOf<bool>(submission, {"requireCommunityMember"}, policyFlag).value_or(true);
    rules.pendingLimit = firstOf<qint64>(
        submission, {"pendingReviewLimitPerUser", "pendingSubmissionLimitPerUser", "pendingLimitPerUser"}, number);
    return rules;
}

// Works from its arguments alone, without requests or page state. The result holds every check
// separately, so the checklist can show each one and `canSubmit` can combine them.
SubmissionPrecheckResult computeSubmissionPrecheck(const CommunityPolicySnapshot &policy,
                                                   const QList<SubmissionItem> &ownSubmissions, const PlumetWork &work,
                                                   const StoryPublishedRevisionBundle &bundle) {
    const SubmissionPolicyRules rules = SubmissionPolicyRules::fromJson(policy.policies.submission);
    const QString academyId = policy.community.id;
    // Either source will do: the work's own cover reference or its remote address. Text of blanks
    // counts as no cover.
    const bool hasCover = !TextRules::isBlank(work.coverUri) || !TextRules::isBlank(work.remoteCoverUrl.value_or(QString()));
    qint64 pending = 0;
    bool duplicate = false;
    for (const SubmissionItem &item : ownSubmissions) {
        // Submissions to other academies count neither towards the pending limit nor as
        // duplicates.
        if (item.communityId != academyId) continue;
        if (submissionStatusIsPending(item.status)) ++pending;
        // A duplicate is the same revision of the same work in a submission that isn't closed. If
        // revision A is still open and the bundle holds revision B, the work may be sent again,
        // though the open one can still count as pending.
        if (item.work.id == work.id && item.work.revisionId == bundle.revision.id && !submissionStatusIsClosed(item.status)) {
            duplicate = true;
        }
    }
    SubmissionPrecheckResult result;
    // True by construction, since the caller has to pass a published bundle to get here.
    result.hasPublishedRevision = true;
    result.wordCount = SubmissionSnapshotBuilder::countWords(bundle);
    result.minWordCount = rules.minWordCount;
    result.coverReady = !rules.coverRequired || hasCover;
    result.wordCountReady = result.wordCount >= rules.minWordCount;
    result.membershipReady = !rules.membershipRequired || policy.community.isMember;
    result.hasActiveDuplicate = duplicate;
    // A limit below 1 means no limit, just as a missing one does. With a limit of 2, one pending
    // submission passes and a second one reaches the limit; with 0, any number passes.
    result.pendingLimitReached = rules.pendingLimit && *rules.pendingLimit >= 1 && pending >= *rules.pendingLimit;
    result.canSubmitWork = policy.permissions.canSubmitWork;
    return result;
}

// Covers the two failures that have no row in the checklist. The missing permission comes first,
// so an author with both problems reads about the permission. `pendingLimit` is used for the text
// alone; whether the limit is reached was decided in the precheck.
std::optional<QString> submitBlockedReason(const SubmissionPrecheckResult &precheck, qint64 pendingLimit) {
    if (!precheck.canSubmitWork) return appText(MessageKeys::communitySubmitPermissionMissing);
    if (precheck.pendingLimitReached) {
        return appText(MessageKeys::communitySubmitPendingLimitReached, {{QStringLiteral("limit"), QString::number(pendingLimit)}});
    }
    return std::nullopt;
}

// Replaces the builder for all pages. A page already on screen picks it up when its content is
// next rebuilt.
void SubmitWorkPage::setWorkCardBuilder(SubmitWorkCardBuilder builder) { submitWorkCardBuilder() = std::move(builder); }

SubmitWorkPage::SubmitWorkPage(SubmitWorkPageInputs inputs, QWidget *parent) : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("submit-work-page"));
    // `_load` takes any id present here as the chosen academy, so a blank one is dropped to let
    // the first listed academy be chosen instead.
    if (_inputs.communityId && TextRules::isBlank(*_inputs.communityId)) _inputs.communityId.reset();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(720, this);
    layout->addWidget(_scaffold);
    if (_inputs.embedded) {
        _scaffold->setAppBarVisible(false);
    } else {
        // The help action sits in the app bar, so it is made only where that bar is shown.
        auto *help = new AppHelpIconButton(AppHelpArticle::submission, appText(MessageKeys::helpOpenArticle),
                                           appText(MessageKeys::settingsSupportLinkUnavailableTitle), _inputs.launcher);
        help->setObjectName(QStringLiteral("submit-work-help"));
        help->setAccessibleName(help->toolTip());
        _scaffold->addActionWidget(help);
    }
    // The content's texts are fixed when the widgets are built, so a language change rebuilds the
    // content as well as setting the title.
    connectRetranslate(this, [this] {
        _scaffold->setTitle(appText(MessageKeys::communitySubmitPageTitle));
        _render();
    });
    // Signing in or out changes just the button's text, icon and enabled state here; the loaded
    // revision and checks are kept.
    if (_inputs.session) connect(_inputs.session.get(), &UserSessionController::stateChanged, this, [this] { _renderButton(); });
    detachTask(this, _load(), submitSource());
}

bool SubmitWorkPage::_signedIn() const { return _inputs.session && _inputs.session->state().isAuthenticated(); }

// Tests the whole state afresh, and is used both to enable the button and as the guard at the
// start of `_submit`. Every checklist failure blocks, including those drawn as mere warnings.
bool SubmitWorkPage::canSubmit() const {
    if (!_precheck || _submitting || !_selected || _selected->isEmpty() || !_work || !_bundle) return false;
    const SubmissionPrecheckResult &p = *_precheck;
    return p.coverReady && p.wordCountReady && p.membershipReady && !p.hasActiveDuplicate && !p.pendingLimitReached &&
           p.canSubmitWork;
}

// Brings the page from nothing to a state that can be submitted; the error notice's retry runs it
// again from the start. Opening the page can itself create a published revision, even if the
// author then leaves without submitting.
UiTask<> SubmitWorkPage::_load() {
    // Each run remembers its own number. If a second load starts while the first waits, the first
    // finds 1 against 2, and returns without changing the page or emitting `loadFinished`.
    const quint64 load = ++_loadGeneration;
    // Also outdates a context request still under way, whose checks would belong to the bundle
    // from before this load.
    ++_contextGeneration;
    _loading = true;
    _errorText.reset();
    _render();
    try {
        // What the author typed last must be in the text that is frozen: the open editors
        // save first, and a failed save stops here before any revision is made.
        if (_inputs.editors) co_await _inputs.editors->waitForQuiescence(_inputs.workId);
        std::optional<PlumetWork> work = co_await _inputs.workspace->getWork(_inputs.workId);
        // Ends in the handler below, so a missing work shows the general retry text and the
        // precise cause goes to the log.
        if (!work) throw std::runtime_error("submit: the work does not exist");
        const std::shared_ptr<StoryRepository> story = _inputs.workspace->sharedStoryRepository();
        std::optional<StoryPublishedRevisionBundle> bundle;
        QList<StoryPublishedEmptyUnit> emptyUnits;
        // The current revision is reused as long as its reading content still matches the work, so
        // reopening an unchanged work makes no further revision.
        const std::optional<StoryPublishedRevision> current = co_await story->getCurrentPublishedRevisionForWork(_inputs.workId);
        if (current) {
            StoryPublishedRevisionBundle stored = co_await story->getPublishedRevisionBundle(current->id);
            const bool changed = co_await story->hasReadingContentChanged(stored, _inputs.workId);
            if (!changed) bundle = std::move(stored);
        }
        // Reached when the work has no revision yet or its text has changed since. The empty units
        // are known only from this creation; with a reused revision the list stays empty and no
        // warning appears.
        if (!bundle) {
            StoryPublishedRevisionCreated created = co_await story->createPublishedRevision(_inputs.workId);
            bundle = std::move(created.bundle);
            emptyUnits = std::move(created.emptyUnits);
        }
        SocialPagedResponse<CommunityListItem> academies = co_await _inputs.communities->listMineCommunities(100);
        // Everything fetched is held in locals up to this point. A failed or outdated load
        // therefore leaves the members as they were, rather than pairing a new work with an old
        // bundle.
        if (load != _loadGeneration) co_return;
        _work = std::move(work);
        _bundle = std::move(bundle);
        _emptyUnits = std::move(emptyUnits);
        _academies = std::move(academies.items);
        // The academy given to the page wins over the author's list, even when it isn't in it. A
        // reload chooses again by the same rule, so it doesn't keep a choice made in the picker.
        if (_inputs.communityId) {
            _selected = _inputs.communityId;
        } else if (!_academies.isEmpty()) {
            _selected = _academies.first().id;
        } else {
            _selected.reset();
        }
    } catch (const std::exception &error) {
        if (load != _loadGeneration) co_return;
        qWarning().noquote() << "submit page load failed:" << error.what();
        _errorText = appText(MessageKeys::communityRetryTitle);
    }
    // Runs with `_loading` still true, so `_reloadContext` skips its own rendering and the page is
    // drawn once below, with the checks in place. A failure there is caught inside it and arrives
    // here as `_errorText`.
    if (!_errorText && _selected) co_await _reloadContext();
    // The context request was another wait, so a newer load may have taken over and now owns the
    // loading flag.
    if (load != _loadGeneration) co_return;
    _loading = false;
    _render();
    emit loadFinished();
}

// Recomputes the precheck for the selected academy without touching the work or the bundle. It
// serves both the end of a load and a change in the picker.
UiTask<> SubmitWorkPage::_reloadContext() {
    if (!_work || !_bundle || !_selected) co_return;
    const quint64 context = ++_contextGeneration;
    // Copied because `_selected` may change during the waits; both requests must ask about the
    // same academy.
    const QString academyId = *_selected;
    try {
        CommunityPolicySnapshot policy = co_await _inputs.communities->getCommunityPolicySnapshot(academyId);
        SocialPagedResponse<SubmissionItem> own = co_await _inputs.submissions->listSubmissions(academyId, true);
        if (context != _contextGeneration) co_return;
        // Set only once both answers are in, so the checks don't mix one academy's policy with
        // another's submissions.
        _precheck = computeSubmissionPrecheck(policy, own.items, *_work, *_bundle);
        // The 0 stands for no limit and isn't shown: the message that prints this number needs a
        // reached limit, which is at least 1.
        _pendingLimit = SubmissionPolicyRules::fromJson(policy.policies.submission).pendingLimit.value_or(0);
        _errorText.reset();
    } catch (const std::exception &error) {
        if (context != _contextGeneration) co_return;
        // Service errors reach the author as text below and aren't logged; anything else is
        // unexpected here and leaves a trace in the log.
        if (!dynamic_cast<const SocialApiException *>(&error)) qWarning().noquote() << "submit context failed:" << error.what();
        // Without a precheck `canSubmit` is false, so checks from an earlier academy can't enable
        // the button after a failure. The error text then replaces the content with the retry
        // notice.
        _precheck.reset();
        _errorText = communityFailureText(error);
    }
    // During a load, `_load` does the rendering once it has finished.
    if (!_loading) _render();
    emit contextReloaded();
}

// Ignores the call while a submission is running, and for an empty id or the academy already
// selected, so choosing the same entry again costs no requests.
void SubmitWorkPage::selectAcademy(const QString &communityId) {
    if (_submitting || communityId.isEmpty() || (_selected && *_selected == communityId)) return;
    _selected = communityId;
    // The previous academy's checks stay until the new ones are in.
    _renderButton();
    // Two quick choices start two requests, but the second raises the context generation, so the
    // first one's answer is dropped whichever arrives last.
    detachTask(this, _reloadContext(), submitSource());
}

namespace {

// A free function taking its arguments by value, so the coroutine's own frame holds them until the
// merge is done. The key written here must stay the same as the one `_resolveCoverUrl` reads.
QCoro::Task<> submitMergeCoverRecord(std::shared_ptr<StoryWorkspaceRepository> workspace, QString workId,
                                     CachedAssetUploadRecord record) {
    Json metadata = Json::object();
    metadata["submissionCoverUpload"] = record.toJson();
    co_await workspace->mergeWorkCoverMetadata(std::move(workId), std::move(metadata));
}

} // namespace

// Ends in one of three ways: a web address, nothing when the work has no cover reference, or an
// exception carrying the text for the author. A remote address is preferred. With none set and a
// local name in `coverUri`, the image is read, prepared and handed to the upload resolver, and the
// asset's address is returned.
UiTask<std::optional<QString>> SubmitWorkPage::_resolveCoverUrl() {
    const QString remote = TextRules::trim(_work->remoteCoverUrl.value_or(QString()));
    const QString reference = TextRules::trim(_work->coverUri);
    const QString named = remote.isEmpty() ? reference : remote;
    if (isWebAddress(named)) co_return named;
    if (reference.isEmpty()) co_return std::nullopt;
    // Checked after the two early returns, so a work with a web cover or none can be submitted
    // without an orchestrator.
    if (!_inputs.orchestrator) throw SubmissionCoverUploadError(MessageKeys::communitySubmitCoverUploadUnavailable);
    // Local copies keep the services alive and the id fixed across the waits below.
    const std::shared_ptr<UploadOrchestrator> orchestrator = _inputs.orchestrator;
    const std::shared_ptr<StoryWorkspaceRepository> workspace = _inputs.workspace;
    const QString workId = _inputs.workId;
    const std::optional<QByteArray> bytes = co_await workspace->readWorkCoverImageBytes(workId);
    if (!bytes || bytes->isEmpty()) throw SubmissionCoverUploadError(MessageKeys::communitySubmitCoverLocalImageMissing);
    const QString fileName = QStringLiteral("work-cover-%1.png").arg(workId);
    // Filled only if preparation succeeds. The processing error's details go to the log, and the
    // empty value is turned into the author's message after the handler.
    std::optional<ProcessedCoverImage> prepared;
    try {
        ProcessedCoverImage image = co_await CoverImagePreprocessor::submissionCover().prepare(*bytes, fileName);
        prepared = std::move(image);
    } catch (const CoverImageProcessingException &error) {
        qWarning().noquote() << "submission cover unusable:" << error.message();
    }
    if (!prepared) throw SubmissionCoverUploadError(MessageKeys::communitySubmitCoverLocalImageUnusable);
    const Json metadata = co_await workspace->readWorkCoverMetadata(workId);
    // The record left by an earlier upload, if the metadata has one. It goes to the resolver
    // together with the newly prepared bytes.
    std::optional<CachedAssetUploadRecord> previous;
    if (metadata.is_object()) {
        if (const auto it = metadata.find("submissionCoverUpload"); it != metadata.end()) {
            previous = CachedAssetUploadRecord::fromJson(*it);
        }
    }
    // A plain lambda that calls a coroutine rather than being one. Were it a coroutine, its
    // captures would live in the closure and could be gone before the merge finished.
    const CachedAssetUploadResolver::OnUploaded onUploaded = [workspace, workId](CachedAssetUploadRecord record) {
        return submitMergeCoverRecord(workspace, workId, std::move(record));
    };
    const UploadedAsset asset =
        co_await CachedAssetUploadResolver::resolve(prepared->bytes, previous, fileName, onUploaded, *orchestrator);
    co_return asset.url;
}

// Sends the submission and reports the outcome. Every failure is caught here and leaves the page
// usable for another try.
UiTask<> SubmitWorkPage::_submit() {
    if (!canSubmit()) co_return;
    // The academy, work and bundle are copied before the first wait, so the draft is built from
    // what was checked at the click even if the members change.
    const QString academyId = *_selected;
    const PlumetWork work = *_work;
    const StoryPublishedRevisionBundle bundle = *_bundle;
    std::optional<QString> author;
    if (_inputs.session) {
        const UserSessionState state = _inputs.session->state();
        if (state.identity) author = state.identity->displayName;
    }
    // Set before the first wait, so a second click meets a false `canSubmit`. The rendering that
    // follows also disables the picker.
    _submitting = true;
    _stage.reset();
    _render();
    bool done = false;
    try {
        // The cover comes first because the draft needs its final address; if it fails, no draft
        // is built and nothing is submitted.
        const std::optional<QString> coverUrl = co_await _resolveCoverUrl();
        // The callback may outlive the page, so it checks this guarded pointer, which turns null
        // when the widget is destroyed.
        const QPointer<SubmitWorkPage> self(this);
        const PublicationUploadStageCallback onStage = [self](PublicationUploadStage stage) {
            if (!self) return;
            self->_stage = stage;
            // A stage changes just the button's label, so the content isn't rebuilt and keeps its
            // focus and scroll position.
            self->_renderButton();
            emit self->stageChanged(stage);
        };
        SubmissionCreateDraft draft = co_await SubmissionSnapshotBuilder::buildDraft(author, bundle, academyId, coverUrl, onStage, work);
        const SubmissionItem created = co_await _inputs.submissions->createSubmission(std::move(draft));
        Q_UNUSED(created);
        done = true;
    } catch (const StorageQuotaExceededException &) {
        // Started as a separate task because a coroutine can't wait inside an exception handler.
        detachTask(showStorageQuotaExceededDialog(this), submitSource());
    } catch (const SubmissionCoverUploadError &error) {
        AppSnackBar::show(this, appText(error.key));
    } catch (const SocialApiException &error) {
        AppSnackBar::show(this, communityFailureText(error));
    } catch (const std::exception &error) {
        qWarning().noquote() << "submission failed:" << error.what();
        AppSnackBar::show(this, appText(MessageKeys::communityRetryTitle));
    }
    // Cleared before any rendering below, so the button leaves its progress label and the picker
    // is enabled again.
    _submitting = false;
    _stage.reset();
    if (done) {
        AppSnackBar::show(this, appText(MessageKeys::communitySubmitSuccess));
        emit submitFinished();
        if (_inputs.embedded) {
            // The dialog has no page stack; the submission is under My submissions.
            if (_inputs.onClose) _inputs.onClose();
            co_return;
        }
        if (AppRouter *router = AppRouter::of(this)) {
            router->replaceNamed(QStringLiteral("social-my-submissions"), {},
                                 {{QStringLiteral("workId"), _inputs.workId}, {QStringLiteral("communityId"), academyId}});
            co_return;
        }
    }
    _render();
    emit submitFinished();
}

namespace {

// No stage means that no progress has been reported, and the button shows its normal action. The
// switch has no default, which lets a compiler warn about a stage added without a label; the last
// return covers a value outside the enumeration.
QString submitStageLabel(std::optional<PublicationUploadStage> stage) {
    if (!stage) return appText(MessageKeys::communitySubmitAction);
    switch (*stage) {
    case PublicationUploadStage::preparing: return appText(MessageKeys::communitySubmitPreparing);
    case PublicationUploadStage::uploading: return appText(MessageKeys::communitySubmitUploading);
    case PublicationUploadStage::verifying: return appText(MessageKeys::communitySubmitVerifying);
    case PublicationUploadStage::submitting: return appText(MessageKeys::communitySubmitSending);
    }
    return appText(MessageKeys::communitySubmitAction);
}

// Labels can carry text written by authors, such as chapter titles. Plain text format shows a
// title like "<b>One" literally instead of reading it as markup.
QLabel *submitText(const QString &text, SharedTextRole role, QWidget *parent, std::optional<int> weight = std::nullopt) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(sharedTextFont(role, weight));
    return label;
}

} // namespace

// Reads `_precheck` without testing it, so call it only when the checks are there, as `_render`
// does.
QWidget *SubmitWorkPage::_checklist(QWidget *parent) {
    QVBoxLayout *column = nullptr;
    QFrame *card = communityGovernanceCard(parent, &column);
    card->setObjectName(QStringLiteral("submit-work-checklist"));
    column->setSpacing(8);
    column->addWidget(submitText(appText(MessageKeys::communitySubmitChecklistTitle), SharedTextRole::titleMedium, card, 700));
    const SubmissionPrecheckResult &p = *_precheck;
    // `fatal` affects only how a failed row looks. The cover and word rows are drawn as warnings,
    // yet failing either one still keeps `canSubmit` false.
    struct Line {
        QString name;
        QString title;
        QString hint;
        bool passed;
        bool fatal;
    };
    // The wording follows the author's count, not the required one: 1 of 500 takes the singular
    // text, 2 of 500 the plural.
    const QString wordHintKey = p.wordCount == 1 ? QString(MessageKeys::communitySubmitCheckWordCountHintOne)
                                                 : QString(MessageKeys::communitySubmitCheckWordCountHint);
    const QList<Line> lines{
        {QStringLiteral("revision"), appText(MessageKeys::communitySubmitCheckPublishedRevision),
         appText(MessageKeys::communitySubmitCheckPublishedRevisionHint), p.hasPublishedRevision, true},
        {QStringLiteral("cover"), appText(MessageKeys::communitySubmitCheckCover), appText(MessageKeys::communitySubmitCheckCoverHint),
         p.coverReady, false},
        {QStringLiteral("words"), appText(MessageKeys::communitySubmitCheckWordCount),
         appText(wordHintKey, {{QStringLiteral("current"), QString::number(p.wordCount)},
                               {QStringLiteral("required"), QString::number(p.minWordCount)}}),
         p.wordCountReady, false},
        {QStringLiteral("member"), appText(MessageKeys::communitySubmitCheckMember), appText(MessageKeys::communitySubmitCheckMemberHint),
         p.membershipReady, true},
        {QStringLiteral("duplicate"), appText(MessageKeys::communitySubmitCheckDuplicate),
         appText(MessageKeys::communitySubmitCheckDuplicateHint), !p.hasActiveDuplicate, true},
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        // Dividers go between rows, so the five rows get four.
        if (i > 0) {
            auto *divider = new QFrame(card);
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            column->addWidget(divider);
        }
        auto *row = new QWidget(card);
        row->setObjectName(QStringLiteral("submit-check-") + line.name);
        // A passed row shows the check mark whatever its weight. If it failed, membership gives
        // "close" and too few words give "warning".
        const QString icon = line.passed ? QStringLiteral("checkCircle") : line.fatal ? QStringLiteral("close") : QStringLiteral("warning");
        row->setProperty("checkIcon", icon);
        row->setProperty("checkPassed", line.passed);
        const QString result = appText(line.passed ? MessageKeys::communitySubmitCheckPassed : MessageKeys::communitySubmitCheckFailed);
        // The result is visible only as an icon, so it is spelled out in the name. Tab focus makes
        // the row reachable by keyboard, which a plain widget isn't by default.
        row->setAccessibleName(line.title + QStringLiteral(": ") + result);
        row->setAccessibleDescription(line.hint);
        row->setFocusPolicy(Qt::TabFocus);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(10);
        auto *mark = new QLabel(row);
        mark->setFixedSize(22, 22);
        const bool passed = line.passed;
        const bool fatal = line.fatal;
        // The function captures the two flags by value because `line` belongs to a local list that
        // is gone once this method returns. The theme is read inside it, so each call gets the
        // colours then in force; the fixed amber stands in where the theme has no warning colour.
        sharedBindLineIcon(mark, icon, [passed, fatal] {
            const AppTheme &theme = ThemeService::instance()->theme();
            if (passed) return theme.scheme.primary;
            if (fatal) return theme.scheme.error;
            return theme.tokens.warning.isValid() ? theme.tokens.warning : QColor(0xE0, 0x9A, 0x1B);
        }, 22);
        layout->addWidget(mark, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *title = submitText(line.title, SharedTextRole::bodyMedium, row, 600);
        title->setObjectName(QStringLiteral("submit-check-title-") + line.name);
        texts->addWidget(title);
        QLabel *hint = submitText(line.hint, SharedTextRole::bodySmall, row);
        hint->setObjectName(QStringLiteral("submit-check-hint-") + line.name);
        texts->addWidget(hint);
        layout->addLayout(texts, 1);
        column->addWidget(row);
    }
    return card;
}

// Picks one view by priority: loading, then error, then missing revision, then the full form. Each
// path also refreshes the button, whose visibility depends on the same state.
void SubmitWorkPage::_render() {
    if (_loading) {
        _scaffold->setContent(communityGovernanceLoadingView());
        _renderButton();
        return;
    }
    if (_errorText) {
        _scaffold->setContent(submissionErrorNotice(QStringLiteral("submit-work-error"), *_errorText,
                                                    [this] { detachTask(this, _load(), submitSource()); }));
        _renderButton();
        return;
    }
    if (!_work || !_bundle) {
        _scaffold->setContent(submissionNotice(QStringLiteral("submit-work-revision-missing"),
                                               appText(MessageKeys::communitySubmitRevisionMissingTitle),
                                               appText(MessageKeys::communitySubmitRevisionMissingBody)));
        _renderButton();
        return;
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(14);
    if (const SubmitWorkCardBuilder &buildCard = submitWorkCardBuilder()) {
        // The builder has to return a widget, since the result is used at once.
        QWidget *card = buildCard(*_work, _inputs.workspace, content);
        card->setObjectName(QStringLiteral("submit-work-card"));
        column->addWidget(card);
    }
    // Uses the same count as the precheck, so this line and the checklist's word row agree.
    const qint64 words = SubmissionSnapshotBuilder::countWords(*_bundle);
    QLabel *meta = submitText(appText(MessageKeys::communitySubmitRevisionMeta,
                                      {{QStringLiteral("revision"), QString::number(_bundle->revision.revisionNumber)},
                                       {QStringLiteral("chapters"), QString::number(_bundle->units.size())},
                                       {QStringLiteral("words"), QString::number(words)}}),
                              SharedTextRole::bodySmall, content);
    meta->setObjectName(QStringLiteral("submit-work-revision-meta"));
    column->addWidget(meta);
    // Units titled "Intro" and "Notes" are listed as "Intro, Notes". The warning informs the
    // author and doesn't block the submission.
    if (!_emptyUnits.isEmpty()) {
        QStringList titles;
        for (const StoryPublishedEmptyUnit &unit : std::as_const(_emptyUnits)) titles << unit.title;
        QLabel *warning = submitText(appText(MessageKeys::communitySubmitEmptyUnitsWarning,
                                             {{QStringLiteral("titles"), titles.join(QStringLiteral(", "))}}),
                                     SharedTextRole::bodySmall, content, 600);
        warning->setObjectName(QStringLiteral("submit-work-empty-units"));
        column->addWidget(warning);
    }

    column->addWidget(submitText(appText(MessageKeys::communitySubmitCommunityLabel), SharedTextRole::titleMedium, content, 700));
    // An academy that was given to the page keeps the picker even if the author's list is empty.
    if (_academies.isEmpty() && !_selected) {
        QLabel *body = submitText(appText(MessageKeys::communitySubmitNoCommunityBody), SharedTextRole::bodyMedium, content);
        body->setObjectName(QStringLiteral("submit-work-no-academy-body"));
        column->addWidget(body);
        QLabel *title = submitText(appText(MessageKeys::communitySubmitNoCommunityTitle), SharedTextRole::bodyMedium, content, 700);
        title->setObjectName(QStringLiteral("submit-work-no-academy-title"));
        column->addWidget(title);
    } else {
        auto *picker = new QComboBox(content);
        picker->setObjectName(QStringLiteral("submit-work-academy"));
        picker->setAccessibleName(appText(MessageKeys::communitySubmitCommunityLabel));
        // Sizes the box by a fixed 12 characters instead of its longest entry, so a long academy
        // name can't force the page wider; the expanding policy still lets it fill the row.
        picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        picker->setMinimumContentsLength(12);
        picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        bool listed = false;
        for (const CommunityListItem &academy : std::as_const(_academies)) {
            picker->addItem(academy.name, academy.id);
            listed = listed || (_selected && academy.id == *_selected);
        }
        // An academy named by the route but not among the author's: the server decides.
        if (_selected && !listed) picker->insertItem(0, appText(MessageKeys::communitySubmissionStatusCommunityFallback), *_selected);
        // `findData` returns -1 when nothing matches, and the maximum turns that into the first
        // entry. An unlisted academy was inserted at index 0, so it is found there and the listed
        // ones follow it.
        picker->setCurrentIndex(std::max(0, picker->findData(_selected.value_or(QString()))));
        picker->setEnabled(!_submitting);
        // `activated` fires for the user's choice and not for `setCurrentIndex`, so filling the
        // picker doesn't start a context request.
        connect(picker, &QComboBox::activated, this, [this, picker](int index) {
            selectAcademy(picker->itemData(index).toString());
        });
        column->addWidget(picker);
    }
    if (_precheck) column->addWidget(_checklist(content));
    if (_precheck) {
        if (const std::optional<QString> reason = submitBlockedReason(*_precheck, _pendingLimit)) {
            QLabel *line = submitText(*reason, SharedTextRole::bodyMedium, content, 600);
            line->setObjectName(QStringLiteral("submit-work-blocked"));
            column->addWidget(line);
        }
    }
    column->addStretch(1);
    _scaffold->setContent(content);
    _renderButton();
}

// Creates the bar on the first call and afterwards only updates it. Building it once also keeps a
// single click handler on the button, so one click starts one submission.
void SubmitWorkPage::_renderButton() {
    const bool shown = !_loading && !_errorText && _work && _bundle;
    if (!_bottomBar) {
        _bottomBar = new QWidget;
        _bottomBar->setObjectName(QStringLiteral("submit-work-bar"));
        auto *bar = new QHBoxLayout(_bottomBar);
        bar->setContentsMargins(16, 10, 16, 14);
        _button = sharedAppButton(QString(), QStringLiteral("submit-work-button"), QStringLiteral("filled"), _bottomBar);
        _button->setMinimumHeight(44);
        bar->addWidget(_button);
        connect(_button, &QPushButton::clicked, this, [this] {
            // The session is asked at the click, not when the button was drawn, and a signed-out
            // author is sent to the login.
            if (!_signedIn()) {
                AppAuthNavigation::pushLoginRequired(this);
                return;
            }
            detachTask(this, _submit(), submitSource());
        });
        _scaffold->setBottomBar(_bottomBar);
    }
    _bottomBar->setVisible(shown);
    if (!shown) return;
    if (!_signedIn()) {
        _button->setText(appText(MessageKeys::communitySubmitLoginTitle));
        sharedBindLineIcon(_button, QStringLiteral("login"), [] { return SharedSchemeColors::current().onPrimary; }, 18);
        // Enabled whatever the checks say, because the button now leads to the login rather than
        // to a submission.
        _button->setEnabled(true);
    } else {
        _button->setText(submitStageLabel(_stage));
        sharedBindLineIcon(_button, _submitting ? QStringLiteral("hourglass") : QStringLiteral("publish"),
                           [] { return SharedSchemeColors::current().onPrimary; }, 18);
        _button->setEnabled(canSubmit());
    }
    // Set after both branches, so a screen reader hears the current text, including the upload
    // stage.
    _button->setAccessibleName(_button->text());
}

} // namespace inkvale
