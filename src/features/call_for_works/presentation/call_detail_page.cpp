/*
 * Shows one call and runs the actions a viewer or its owner may take on it. The constructor builds
 * the frame and starts _loadItem, which fetches the call into _item; _render then picks a loading
 * view, an error panel with a retry, or the content made by _buildContent. The handlers are
 * coroutines that await the repository, a dialog or the launcher. Those that change the call store
 * the server's reply in _item and render again, so the widgets follow _item and are not patched
 * one by one. Strings are looked up while rendering, which is why a language change also renders
 * again.
 */
#include "features/call_for_works/presentation/call_detail_page.h"

#include "app/navigation/app_location.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/shell/app_url_launcher.h"
#include "app/theme_service.h"
#include "features/call_for_works/data/call_repository.h"
#include "features/call_for_works/presentation/call_cards.h"
#include "features/call_for_works/presentation/call_error_message.h"
#include "features/call_for_works/presentation/call_page_chrome.h"
#include "features/comments/data/remote_social_comment_repository.h"
#include "features/comments/presentation/comment_copy.h"
#include "features/comments/presentation/comment_panel.h"
#include "features/community/presentation/community_state_panel.h"
#include "features/community/presentation/community_text_prompt.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The string is built once, on the first call, and lives until the program ends, so the returned
// reference stays good inside a suspended task.
const QString &callDetailSource() {
    static const QString source = QStringLiteral("call.detail");
    return source;
}

// Asks the theme service anew on each call. The colour lambdas below call it when they run instead
// of capturing a colour, so they pick up a changed theme.
const AppColorScheme &detailScheme() { return ThemeService::instance()->theme().scheme; }

// In a URL path "." and ".." are steps, not names, and may be resolved away before a request is
// made. Just these exact texts are refused; an id such as "a.b" passes.
bool callIdUsable(const QString &id) {
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..");
}

// The role is stored as the "appText" property and no font is set here. The name becomes the
// object name by which the label can be found.
QLabel *detailLabel(const QString &text, const QString &role, const QString &name, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Server text is never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("appText", role);
    return label;
}

// Fill and border are functions, not colours, because they are asked again after each theme
// change. Left out, they fall back to the surface and outlineVariant colours of the current
// scheme.
SharedRoundedBox *detailBox(QWidget *parent, const QString &name, std::function<QColor()> fill = {},
                            std::function<QColor()> border = {}) {
    auto *box = new SharedRoundedBox(parent);
    box->setObjectName(name);
    // Calling an empty std::function throws, so the defaults must be in place before restyle
    // copies both functions.
    if (!fill) fill = [] { return detailScheme().surface; };
    if (!border) border = [] { return detailScheme().outlineVariant; };
    const auto restyle = [box, fill, border] { box->setLook(fill(), border(), 20); };
    // The signal reports later changes alone, so the first look has to be set by hand. With box as
    // the context object, Qt drops the connection when the box is destroyed.
    restyle();
    QObject::connect(ThemeService::instance(), &ThemeService::changed, box, restyle);
    return box;
}

QLabel *detailIcon(const QString &name, int size, std::function<QColor()> color, QWidget *parent) {
    auto *icon = new QLabel(parent);
    icon->setFixedSize(size, size);
    sharedBindLineIcon(icon, name, std::move(color), size);
    return icon;
}

// QString::number adds no group separators and ignores the locale: 12000 becomes "12000".
QString plainCount(qint64 value) { return QString::number(value); }

} // namespace

bool callSourceUrlOpens(const QString &address) {
    const QString trimmed = TextRules::trim(address);
    if (trimmed.isEmpty()) return false;
    // Strict mode rejects malformed text that QUrl's default tolerant mode would try to repair, so
    // a damaged address counts as unusable and is not guessed at.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return false;
    const QString scheme = url.scheme().toLower();
    // A web scheme alone is not enough: an address with nothing where the host belongs is refused
    // too.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// With 3000 and 8000 the range text is used; with 3000 alone, the minimum text; with 8000 alone,
// the maximum text. A lone bound of exactly 1 takes its own singular message. A bound of 0 is
// still a present bound, because the optional is tested and not its number.
std::optional<QString> callWordCountText(const std::optional<CallRequirement> &requirement) {
    if (!requirement) return std::nullopt;
    const AppLocalizations t(LocalizationRuntime::current());
    const std::optional<qint64> min = requirement->minWordCount;
    const std::optional<qint64> max = requirement->maxWordCount;
    if (min && max) return t.callDetailWordCountRange(plainCount(*min), plainCount(*max));
    if (min) return *min == 1 ? t.callDetailWordCountMinOnlyOne(plainCount(*min)) : t.callDetailWordCountMinOnly(plainCount(*min));
    if (max) return *max == 1 ? t.callDetailWordCountMaxOnlyOne(plainCount(*max)) : t.callDetailWordCountMaxOnly(plainCount(*max));
    return std::nullopt;
}

CommentTarget callCommentTarget(const CallItem &item) {
    // A publisher without a user id is passed on as an empty string. The id is encoded before it
    // joins the path, since a character such as a slash would otherwise start a new segment.
    return CommentTarget::call(item.id, item.publisher.userId.value_or(QString()), QStringLiteral("/calls/") + AppLocation::encodePathSegment(item.id),
                               item.title);
}

// The four toolbar buttons are made once and kept for the life of the page; _render merely shows
// or hides them, while the content below is replaced each time. _loading starts as true, so a
// render that comes before the first load shows the loading view and not the error panel.
CallDetailPage::CallDetailPage(QString callId, std::shared_ptr<CallRepository> repository,
                               std::shared_ptr<AppUrlLauncher> launcher, std::shared_ptr<InkvaleSocialClient> client,
                               QWidget *parent)
    : QWidget(parent), _callId(std::move(callId)), _repository(std::move(repository)), _launcher(std::move(launcher)),
      _client(std::move(client)) {
    setObjectName(QStringLiteral("call-detail-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(720, this);
    layout->addWidget(_scaffold);
    _edit = _scaffold->addAction(QStringLiteral("call-detail-edit"), QStringLiteral("pencil"), [this] { _handleEdit(); });
    _close = _scaffold->addAction(QStringLiteral("call-detail-close"), QStringLiteral("archive"),
                                  [this] { detachTask(this, _handleClose(), callDetailSource()); });
    _delete = _scaffold->addAction(QStringLiteral("call-detail-delete"), QStringLiteral("delete"),
                                   [this] { detachTask(this, _handleDelete(), callDetailSource()); });
    _report = _scaffold->addAction(QStringLiteral("call-detail-report"), QStringLiteral("flag"),
                                   [this] { detachTask(this, _handleReport(), callDetailSource()); });
    // Registered after the four addAction calls because the callback uses their buttons. It ends
    // in _render since the content's texts are fixed when its widgets are built.
    connectRetranslate(this, [this] {
        _scaffold->setTitle(appText(MessageKeys::callDetailTitle));
        SharedFeatureScaffold::setActionLabel(_edit, appText(MessageKeys::callDetailEditTooltip));
        SharedFeatureScaffold::setActionLabel(_close, appText(MessageKeys::callDetailCloseTooltip));
        SharedFeatureScaffold::setActionLabel(_delete, appText(MessageKeys::callDetailDeleteTooltip));
        SharedFeatureScaffold::setActionLabel(_report, appText(MessageKeys::callDetailReportTooltip));
        _render();
    });
    detachTask(this, _loadItem(), callDetailSource());
}

UiTask<> CallDetailPage::_loadItem() {
    // Each load takes a new number and compares it after the await. If load 1 is still waiting
    // when a retry starts load 2, _generation is 2; when load 1 returns, 1 differs from 2 and it
    // leaves without touching the state, rendering or emitting loadFinished.
    const quint64 generation = ++_generation;
    _loading = true;
    // The old error has to go before the new attempt, because _render prefers an error message to
    // an item. _item itself is kept until a reply replaces it.
    _errorMessage.reset();
    _render();
    // An empty or dot id would ask for another address than a call's: nothing is sent.
    if (callIdUsable(_callId)) {
        try {
            CallItem item = co_await _repository->getCall(_callId);
            if (generation != _generation) co_return;
            _item = std::move(item);
        } catch (...) {
            // An outdated failure is dropped like an outdated success, or it would put its error
            // over the result of the newer load.
            if (generation != _generation) co_return;
            _errorMessage = callErrorMessage(*_repository, std::current_exception());
        }
    }
    _loading = false;
    _render();
    emit loadFinished();
}

UiTask<> CallDetailPage::_handleToggleFavorite() {
    // The busy flag is set before the first await, so a second click during the request ends here
    // and sends nothing.
    if (!_item || _favoriteBusy) co_return;
    _favoriteBusy = true;
    // _favorite is null while the loading or error view is up, hence the test.
    if (_favorite) _favorite->setEnabled(false);
    try {
        // Requests the opposite of the state now held: a call that is not a favourite sends true.
        // The star does not change until the reply arrives, and after a failure the render below
        // draws the old state again.
        CallItem updated = co_await _repository->setFavorite(_item->id, !_item->isFavorited);
        _item = std::move(updated);
    } catch (...) {
        AppSnackBar::show(this, callErrorMessage(*_repository, std::current_exception()));
    }
    // Must be cleared before _render, because _buildContent enables the new favourite button from
    // this flag.
    _favoriteBusy = false;
    _render();
    emit actionFinished();
}

UiTask<> CallDetailPage::_handleOpenOriginal() {
    // A missing item and a missing address both become an empty string, which callSourceUrlOpens
    // refuses, so one branch covers all three cases.
    const QString address = _item ? _item->sourceUrl.value_or(QString()) : QString();
    if (!callSourceUrlOpens(address)) {
        AppSnackBar::show(this, appText(MessageKeys::callDetailOriginalUnavailable));
        emit actionFinished();
        co_return;
    }
    // Stays false when the page was given no launcher, so that case ends in the same message as a
    // launch that failed.
    bool opened = false;
    if (_launcher) opened = co_await _launcher->launchExternal(address);
    if (!opened) AppSnackBar::show(this, appText(MessageKeys::callDetailOpenLinkFailed));
    emit actionFinished();
}

// The item is taken by value on purpose: the coroutine keeps its own copy, while a reference to
// _item could change or go stale when a reload or a favourite reply replaces it.
UiTask<> CallDetailPage::_openComments(CallItem item) {
    const std::shared_ptr<CommentRepository> repository = std::make_shared<RemoteSocialCommentRepository>(_client);
    const CommentTarget target = callCommentTarget(item);
    AppSheetConfig config;
    config.maxWidth = 720;
    config.showHeader = false;
    config.dismissible = true;
    config.contentKey = QStringLiteral("call-comments");
    // A panel rising from the bottom over most of the window, whatever its width.
    config.form = AppSheetForm::bottomSheet;
    // Equal lower and upper fractions leave no room between them, so the height does not depend on
    // how many comments there are.
    config.minHeightFraction = 0.72;
    config.maxHeightFraction = 0.72;
    // Captures by value, so the builder holds its own share of the repository and its own copy of
    // the target.
    const AppSheet::Builder builder = [repository, target](AppSheetFrame &) -> QWidget * {
        auto *panel = new CommentPanel(repository, target, CommentCopy::remotePanelStrings());
        panel->setObjectName(QStringLiteral("call-comments-panel"));
        return panel;
    };
    co_await AppSheet::show(this, config, builder);
}

UiTask<> CallDetailPage::_handleReport() {
    if (!_item) co_return;
    // The id is copied before the dialog opens, because _item may be replaced while the user is
    // typing. The report then still concerns the call it was started from.
    const QString callId = _item->id;
    CommunityTextPrompt prompt;
    prompt.title = appText(MessageKeys::callDetailReportDialogTitle);
    prompt.label = appText(MessageKeys::callDetailReportReasonLabel);
    prompt.lines = 3;
    prompt.confirmText = appText(MessageKeys::confirm);
    prompt.objectPrefix = QStringLiteral("call-report");
    const std::optional<QString> answer = co_await showCommunityTextPrompt(this, prompt);
    // No answer means the prompt was left without confirming: nothing is sent and actionFinished
    // is not emitted. An empty answer is different and goes on, as a report without a reason.
    if (!answer) co_return;
    const QString trimmed = TextRules::trim(*answer);
    // A blank reason is no reason.
    const std::optional<QString> reason = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    try {
        co_await _repository->reportCall(callId, reason);
        AppSnackBar::show(this, appText(MessageKeys::callDetailReportSubmitted));
    } catch (...) {
        _showApiError(std::current_exception());
    }
    emit actionFinished();
}

UiTask<> CallDetailPage::_handleClose() {
    if (!_item) co_return;
    const QString callId = _item->id;
    // The false argument asks for the closing question; _handleDelete passes true for the deleting
    // one. Declining leaves the page as it was, with no signal.
    const bool confirmed = co_await callConfirmCloseOrDelete(this, false, QStringLiteral("call-close"));
    if (!confirmed) co_return;
    try {
        CallItem updated = co_await _repository->closeCall(callId);
        // The reply replaces the held item, and the render that follows hides the edit and close
        // buttons once its status is archived. If closeCall throws, neither line runs and the page
        // keeps its former state.
        _item = std::move(updated);
        _render();
        AppSnackBar::show(this, appText(MessageKeys::callMineActionSaved));
    } catch (...) {
        _showApiError(std::current_exception());
    }
    emit actionFinished();
}

UiTask<> CallDetailPage::_handleDelete() {
    if (!_item) co_return;
    const QString callId = _item->id;
    const bool confirmed = co_await callConfirmCloseOrDelete(this, true, QStringLiteral("call-delete"));
    if (!confirmed) co_return;
    try {
        co_await _repository->deleteCall(callId);
    } catch (...) {
        _showApiError(std::current_exception());
        emit actionFinished();
        // Returning here keeps the user on the page after a failed delete; falling through would
        // leave a call that still exists.
        co_return;
    }
    // Emitted before navigating, so listeners are told while the page is still in place.
    emit actionFinished();
    if (AppRouter *router = AppRouter::of(this)) {
        // Reached from another page, the router has something to go back to and pops. Opened
        // directly, with nothing beneath it, the page goes to the call list instead of staying on
        // a deleted call.
        if (router->canPop()) {
            router->pop();
        } else {
            router->goNamed(QStringLiteral("call-list"));
        }
    }
}

void CallDetailPage::_handleEdit() {
    if (!_item) return;
    // Just the id is handed over, not the loaded item.
    callPushNamed(this, QStringLiteral("call-publish"), {}, {{QStringLiteral("callId"), _item->id}});
}

// A rate limit is handled apart because it can name the wait: 30 gives the plural text with "30",
// 1 the singular one. Other failures get the shared message. This is a plain function, so it can
// be called inside a catch block, where co_await is not allowed.
void CallDetailPage::_showApiError(std::exception_ptr error) {
    const SocialApiException normalized = _repository->normalizeError(std::move(error));
    if (const std::optional<int> wait = normalized.retryAfter()) {
        const AppLocalizations t(LocalizationRuntime::current());
        const QString seconds = QString::number(*wait);
        AppSnackBar::show(this, *wait == 1 ? t.callDetailRateLimitedOne(seconds) : t.callDetailRateLimited(seconds));
        return;
    }
    AppSnackBar::show(this, callErrorMessage(normalized));
}

void CallDetailPage::_render() {
    // An item kept from an earlier load does not count as shown during a reload, so its
    // permissions are not applied until that load ends.
    const bool shown = !_loading && _item;
    const CallInteraction can = shown ? _item->interaction : CallInteraction();
    const bool archived = shown && _item->status == CallStatus::archived;
    // An archived call can no longer be edited or closed, but its owner may still delete it, so
    // the delete button ignores the status.
    _edit->setVisible(can.canEdit && !archived);
    _close->setVisible(can.canEdit && !archived);
    _delete->setVisible(can.canEdit);
    _report->setVisible(can.canReport);
    // The old button belongs to the content about to be replaced. Clearing the pointer first means
    // it is null in the loading and error views; _buildContent sets it again.
    _favorite = nullptr;
    if (_loading) {
        _scaffold->setContent(callLoadingView());
        return;
    }
    // A message wins even when an older item is still held. With neither item nor message, the
    // text for a missing call is used. The retry action starts a fresh _loadItem.
    if (_errorMessage || !_item) {
        _scaffold->setContent(callStatePanel(QStringLiteral("call-detail-error"), appText(MessageKeys::callRetryTitle),
                                             _errorMessage.value_or(appText(MessageKeys::callDetailMissing)),
                                             appText(MessageKeys::callRetryAction),
                                             [this] { detachTask(this, _loadItem(), callDetailSource()); }));
        return;
    }
    _scaffold->setContent(_buildContent(*_item));
}

// Builds a new widget tree for each render and returns it without a parent; _render passes it
// straight to the scaffold. Besides returning the tree, it points _favorite at the new button.
QWidget *CallDetailPage::_buildContent(const CallItem &item) {
    const AppLocalizations t(LocalizationRuntime::current());
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("call-detail-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(14);
    QLabel *headline = detailLabel(item.title, QStringLiteral("titleLarge"), QStringLiteral("call-detail-headline"), content);
    headline->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(headline);

    // Decides three things: an author box or a source box, the wording of the disclaimer, and
    // whether there is a button for the original page, which a platform call does not get.
    const bool platform = item.source == CallSource::platform;
    if (platform) {
        SharedRoundedBox *author = detailBox(content, QStringLiteral("call-detail-author"));
        auto *row = new QHBoxLayout(author);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        const QString name = item.publisher.displayName;
        row->addWidget(new CallInitialAvatar(name, 40, author), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(6);
        auto *shownName = new SharedText(name.isEmpty() ? t.callDetailAuthorFallback() : name,
                                         sharedTextFont(SharedTextRole::titleSmall, 700), detailScheme().onSurface, 1, author);
        shownName->setColorSource([] { return detailScheme().onSurface; });
        shownName->setObjectName(QStringLiteral("call-detail-author-name"));
        texts->addWidget(shownName);
        // Both conditions are needed: a verified publisher without an organization gets no badge,
        // nor does an organization that is not verified.
        if (item.publisher.trustLevel == CallTrustLevel::verified && item.publisher.organization) {
            texts->addWidget(new CallPublisherBadge(item.publisher.organization, false, author), 0, Qt::AlignLeft);
        }
        row->addLayout(texts, 1);
        column->addWidget(author);
    } else {
        SharedRoundedBox *source = detailBox(content, QStringLiteral("call-detail-source"));
        auto *row = new QHBoxLayout(source);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(detailIcon(QStringLiteral("globe"), 22, [] { return detailScheme().primary; }, source), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        const QString name = item.publisher.displayName.isEmpty() ? t.callDetailPublisherFallback() : item.publisher.displayName;
        QLabel *line = detailLabel(t.callDetailSourceLabel() + QStringLiteral(" \u00b7 ") + name, QStringLiteral("bodyMedium"),
                                   QStringLiteral("call-detail-source-line"), source);
        line->setStyleSheet(QStringLiteral("font-weight: 700;"));
        texts->addWidget(line);
        if (item.fetchedAt) {
            texts->addWidget(detailLabel(t.callDetailFetchedAt(callDateText(*item.fetchedAt)), QStringLiteral("bodySmall"),
                                         QStringLiteral("call-detail-fetched"), source));
        }
        row->addLayout(texts, 1);
        column->addWidget(source);
    }

    column->addWidget(detailLabel(item.summary, QStringLiteral("bodyMedium"), QStringLiteral("call-detail-summary"), content));
    // Content made of nothing but white space is treated as absent, so it leaves no empty label
    // and no double spacing.
    if (item.content && !TextRules::isBlank(*item.content)) {
        QLabel *body = detailLabel(*item.content, QStringLiteral("bodyMedium"), QStringLiteral("call-detail-body"), content);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(body);
    }

    if (item.requirement && !item.requirement->isEmpty()) {
        const CallRequirement &requirement = *item.requirement;
        SharedRoundedBox *box = detailBox(content, QStringLiteral("call-detail-requirements"));
        auto *rows = new QVBoxLayout(box);
        rows->setContentsMargins(14, 14, 14, 14);
        rows->setSpacing(12);
        // Adds one captioned row. The fixed caption width lines up the values of all rows, and the
        // value is named here, which is why valueText sets no object name: "words" gives
        // "call-detail-row-words".
        const auto addRow = [box, rows](const QString &name, const QString &label, QWidget *value) {
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            QLabel *caption = detailLabel(label, QStringLiteral("bodySmall"), QStringLiteral("call-detail-row-label-") + name, box);
            caption->setFixedWidth(72);
            row->addWidget(caption, 0, Qt::AlignTop);
            value->setObjectName(QStringLiteral("call-detail-row-") + name);
            row->addWidget(value, 1, Qt::AlignTop);
            rows->addLayout(row);
        };
        const auto valueText = [box](const QString &text) {
            auto *label = new QLabel(text, box);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setProperty("appText", QStringLiteral("bodyMedium"));
            return label;
        };
        if (!requirement.genres.isEmpty()) {
            auto *chips = new QWidget(box);
            auto *wrap = new SharedWrapLayout(6, 6, chips);
            wrap->setContentsMargins(0, 0, 0, 0);
            for (const QString &genre : requirement.genres) wrap->addWidget(callGenreChip(genre, chips));
            addRow(QStringLiteral("genres"), t.callDetailGenresLabel(), chips);
        }
        // callWordCountText returns nothing when neither bound is set, and the row is then left
        // out.
        if (const std::optional<QString> words = callWordCountText(item.requirement)) {
            addRow(QStringLiteral("words"), t.callDetailWordCountLabel(), valueText(*words));
        }
        if (requirement.compensationKind) {
            addRow(QStringLiteral("compensation"), t.callDetailCompensationLabel(), valueText(*requirement.compensationKind));
        }
        if (requirement.contractKind) {
            addRow(QStringLiteral("contract"), t.callDetailContractLabel(), valueText(*requirement.contractKind));
        }
        if (item.deadline) addRow(QStringLiteral("deadline"), t.callDetailDeadlineLabel(), valueText(callDateText(*item.deadline)));
        if (requirement.extraNote && !TextRules::isBlank(*requirement.extraNote)) {
            addRow(QStringLiteral("note"), t.callDetailNoteLabel(), valueText(*requirement.extraNote));
        }
        column->addWidget(box);
    }

    SharedRoundedBox *banner = detailBox(
        content, QStringLiteral("call-detail-disclaimer"),
        [] {
            // The error colour at 0.12 opacity gives a faint tint, an alpha of about 31 out of
            // 255. It is worked out inside the lambda so that a theme change recomputes it.
            QColor fill = detailScheme().error;
            fill.setAlphaF(0.12);
            return fill;
        },
        [] { return QColor(Qt::transparent); });
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(14, 12, 14, 12);
    bannerRow->setSpacing(10);
    bannerRow->addWidget(detailIcon(QStringLiteral("shield"), 20, [] { return detailScheme().error; }, banner), 0, Qt::AlignTop);
    bannerRow->addWidget(detailLabel(platform ? t.callDetailDisclaimerPlatform() : t.callDetailDisclaimer(),
                                     QStringLiteral("bodySmall"), QStringLiteral("call-detail-disclaimer-text"), banner),
                         1);
    column->addWidget(banner);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    const QString favoriteText = item.isFavorited ? t.callDetailFavoritedAction() : t.callDetailFavoriteAction();
    _favorite = sharedAppButton(favoriteText, QStringLiteral("call-detail-favorite"), QStringLiteral("outlined"), content);
    // A render can happen while a favourite request is still running, for instance after a
    // language change. The new button must then start out disabled like the one it replaces.
    _favorite->setEnabled(!_favoriteBusy);
    // Copied into a local because the icon's colour function outlives this call, whereas item is a
    // reference to an object that a later reply may overwrite.
    const bool favorited = item.isFavorited;
    sharedBindLineIcon(_favorite, QStringLiteral("star"),
                       [favorited] { return favorited ? detailScheme().primary : detailScheme().onSurfaceVariant; }, 18, favorited);
    connect(_favorite, &QPushButton::clicked, this, [this] { detachTask(this, _handleToggleFavorite(), callDetailSource()); });
    actions->addWidget(_favorite, 1);
    if (!platform) {
        QPushButton *original =
            sharedAppButton(t.callDetailViewOriginal(), QStringLiteral("call-detail-original"), QStringLiteral("filled"), content);
        sharedBindLineIcon(original, QStringLiteral("openInNew"), [] { return detailScheme().onPrimary; }, 18);
        connect(original, &QPushButton::clicked, this, [this] { detachTask(this, _handleOpenOriginal(), callDetailSource()); });
        actions->addWidget(original, 1);
    }
    column->addLayout(actions);
    if (item.interaction.canComment) {
        QPushButton *comments =
            sharedAppButton(t.callDetailCommentsAction(), QStringLiteral("call-detail-comments"), QStringLiteral("outlined"), content);
        sharedBindLineIcon(comments, QStringLiteral("forum"), [] { return detailScheme().primary; }, 18);
        connect(comments, &QPushButton::clicked, this, [this] {
            // Reads _item at the moment of the click instead of capturing item, which is a
            // reference. The test is needed because dereferencing an empty optional is undefined.
            if (_item) detachTask(this, _openComments(*_item), callDetailSource());
        });
        column->addWidget(comments);
    }
    // Takes up spare height at the bottom, so a short call stays packed at the top.
    column->addStretch(1);
    return content;
}

} // namespace inkvale
