/*
 * Shows one forum article: a bar with back, share and a managing menu above a body that holds a
 * loading ring, an error view or the article with its comments. _loadArticle fetches the article,
 * then the academy's policy, and stores both together before _render draws them. offeredActions
 * derives from these what the user may do, and the bar, the menu and runAction go by that list.
 * The coroutines raise a running flag, await a repository, update _article and redraw the part
 * that changed. The article's header sits inside the comment panel, so _ensurePanel must run
 * before _renderHeader has anything to fill.
 */
#include "features/forum/presentation/forum_article_detail_page.h"

#include "app/navigation/app_location.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/comments/data/comment_repository.h"
#include "features/comments/domain/comment_models.h"
#include "features/comments/presentation/comment_copy.h"
#include "features/comments/presentation/comment_panel.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_avatar.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/forum/data/forum_repository.h"
#include "features/forum/presentation/forum_article_editor_sheet.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/safe_detail_pop_scope.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_confirm_sheet.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Passed to detachTask as the source of the tasks this page starts.
constexpr QLatin1StringView articlePageSource{"community-forum-article"};
// Where returnFromDetail is told to go as a fallback, for the back button, for Alt+Left and after
// a deletion.
constexpr QLatin1StringView articlePageFallback{"/community-home"};

// Colours are passed as functions that read the current scheme on each call, so a widget that
// keeps one can ask again after a theme change. A plain QColor would stay at the old theme's
// value.
std::function<QColor()> articleMuted() {
    return [] { return SharedSchemeColors::current().onSurfaceVariant; };
}
std::function<QColor()> articleInk() {
    return [] { return SharedSchemeColors::current().onSurface; };
}

// The constructor gets an invalid QColor only to fill the parameter; the real colour comes from
// the source set right after.
SharedText *articleText(const QString &text, SharedTextRole role, int weight, std::function<QColor()> color, int lines, QWidget *parent) {
    auto *label = new SharedText(text, sharedTextFont(role, weight), QColor(), lines, parent);
    label->setColorSource(std::move(color));
    return label;
}

// The label serves as both tooltip and accessible name. The bar's buttons pass an empty one here,
// because their texts are set later and again on a language change.
QToolButton *articleIconButton(const QString &name, const QString &icon, const QString &label, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(button, icon, articleInk(), 20);
    button->setToolTip(sharedPlainToolTip(label));
    button->setAccessibleName(label);
    return button;
}

QWidget *articleChip(const QString &text, const QString &name, QWidget *parent) {
    auto *chip = new SharedRoundedBox(parent);
    chip->setObjectName(name);
    const auto restyle = [chip] { chip->setLook(SharedSchemeColors::current().surfaceContainerHighest, Qt::transparent, 999); };
    restyle();
    // restyle has already run once by hand, as the signal only reports later changes. The chip is
    // the connection's context, so the connection ends with it; chips go each time the header is
    // rebuilt, and the lambda holds a bare pointer to its chip.
    QObject::connect(ThemeService::instance(), &ThemeService::changed, chip, restyle);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 3, 10, 3);
    row->addWidget(articleText(text, SharedTextRole::labelSmall, 600, articleInk(), 1, chip));
    chip->setAccessibleName(text);
    return chip;
}

} // namespace

// title and objectPrefix are taken by value, so the coroutine owns its copies while the sheet is
// open, whatever happens to the caller's strings or article meanwhile.
QCoro::Task<bool> confirmForumArticleDelete(QWidget *context, QString title, QString objectPrefix) {
    SharedConfirmSheet sheet;
    sheet.title = appText(MessageKeys::communityForumDeleteConfirmTitle);
    sheet.body = appText(MessageKeys::communityForumDeleteConfirmBody, {{QStringLiteral("title"), title}});
    sheet.cancelText = appText(MessageKeys::cancel);
    sheet.confirmText = appText(MessageKeys::communityForumActionDelete);
    sheet.objectPrefix = objectPrefix;
    sheet.confirmName = QStringLiteral("confirm");
    // The prefix "forum-article-delete" gives the key "forum-article-delete-sheet", so each
    // caller's sheet can be told apart.
    sheet.contentKey = objectPrefix + QStringLiteral("-sheet");
    // Deleting cannot be undone: Enter answers no.
    sheet.cancelIsDefault = true;
    const bool confirmed = co_await showSharedConfirmSheet(context, sheet);
    co_return confirmed;
}

// A blank id or a missing router ends the call quietly. The id is trimmed first, so one made of
// spaces counts as blank.
void openForumAuthor(QWidget *context, const QString &authorId) {
    const QString id = TextRules::trim(authorId);
    if (id.isEmpty()) return;
    AppRouter *router = AppRouter::of(context);
    if (!router) return;
    // This runs from a button's click, and Qt does not support exceptions leaving a slot, so a
    // failed navigation is logged and goes no further.
    try {
        router->pushNamed(QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), id}});
    } catch (const std::exception &error) {
        qWarning("community-forum: cannot open the author: %s", error.what());
    }
}

// Builds the lasting frame once: the bar, the body's column, the shortcut and the language hook.
// Whatever depends on the article is left to the render methods, which fill these widgets again
// and again.
ForumArticleDetailPage::ForumArticleDetailPage(ForumArticleDetailPageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("forum-article-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("forum-article-bar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    barRow->setSpacing(4);
    auto *back = articleIconButton(QStringLiteral("forum-article-back"), QStringLiteral("back"), QString(), bar);
    connect(back, &QToolButton::clicked, this, [this] { returnFromDetail(this, articlePageFallback); });
    barRow->addWidget(back);
    _title = new QLabel(bar);
    _title->setObjectName(QStringLiteral("forum-article-title"));
    _title->setTextFormat(Qt::PlainText);
    _title->setProperty("appText", QStringLiteral("titleMedium"));
    _title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    barRow->addWidget(_title, 1);
    _share = articleIconButton(QStringLiteral("forum-article-share"), QStringLiteral("share"), QString(), bar);
    connect(_share, &QToolButton::clicked, this, &ForumArticleDetailPage::_shareArticle);
    barRow->addWidget(_share);
    _more = articleIconButton(QStringLiteral("forum-article-menu"), QStringLiteral("moreVertical"), QString(), bar);
    _more->setPopupMode(QToolButton::InstantPopup);
    // setMenu does not take ownership of the menu, so the button is made its parent to have it
    // deleted along with the button.
    _menu = new QMenu(_more);
    _menu->setObjectName(QStringLiteral("forum-article-menu-list"));
    _more->setMenu(_menu);
    barRow->addWidget(_more);
    column->addWidget(bar);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("forum-article-body"));
    _bodyColumn = new QVBoxLayout(body);
    _bodyColumn->setContentsMargins(16, 4, 16, 12);
    column->addWidget(body, 1);

    auto *backKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    // The shortcut works only while the focus is in this page or one of its children, so other
    // widgets in the same window can use Alt+Left for themselves.
    backKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backKey, &QShortcut::activated, this, [this] { returnFromDetail(this, articlePageFallback); });

    // The back button gets its texts here because _renderBar sets only those of the title, share
    // and menu. Capturing the local pointer works because the button is a descendant of the page
    // and lives as long as it does.
    connectRetranslate(this, [this, back] {
        back->setToolTip(sharedPlainToolTip(appText(MessageKeys::commonBack)));
        back->setAccessibleName(appText(MessageKeys::commonBack));
        _render();
    });
    // Must come last: _loadArticle renders before its first await, and rendering uses the title,
    // the buttons, the menu and the body's column made above.
    detachTask(this, _loadArticle(), articlePageSource);
}

// ---- Derived values

QString ForumArticleDetailPage::_effectiveCommunityId() const { return TextRules::trim(_effectiveId.value_or(_inputs.communityId)); }

// Either permission is enough. Without a policy the answer is no, so a failed policy request takes
// away pinning and hiding but leaves an author the editing of their own article.
bool ForumArticleDetailPage::_canManageForum() const {
    return _article && _policy && (_policy->permissions.canManageForum || _policy->permissions.canModerate);
}

// The author may edit without any policy; for everybody else the managing permissions decide. With
// no repository there is no current user to compare, so ownership cannot apply.
bool ForumArticleDetailPage::_canEditArticle() const {
    if (!_article) return false;
    return (_inputs.forumRepository && _article->isOwnedBy(_inputs.forumRepository->currentUserId())) || _canManageForum();
}

// The order here is the order in the menu. An author without managing rights gets edit and delete;
// a manager gets edit, pin, hide and delete; any other reader gets an empty list, which also hides
// the share button.
QStringList ForumArticleDetailPage::offeredActions() const {
    QStringList actions;
    if (_canEditArticle()) actions << QStringLiteral("edit");
    if (_canManageForum()) actions << QStringLiteral("pin") << QStringLiteral("hide");
    if (_canEditArticle()) actions << QStringLiteral("delete");
    return actions;
}

// The id in the attached user record wins over the article's own userId, which stands in when the
// record is missing or its id is blank. The result is trimmed and may be empty, so callers check
// it before use.
QString ForumArticleDetailPage::_articleAuthorId() const {
    if (!_article) return {};
    if (_article->user && !TextRules::isBlank(_article->user->id)) return TextRules::trim(_article->user->id);
    return TextRules::trim(_article->userId);
}

QString ForumArticleDetailPage::articleLocation(const QString &articleId, const QList<std::pair<QString, QString>> &query) {
    // The id is one segment and the query is encoded: an id holding "?", "&" or "#" adds nothing.
    QString location = QStringLiteral("/community-forum-article/") + AppLocation::encodePathSegment(articleId);
    // Without pairs the location ends after the id, with no trailing "?".
    if (!query.isEmpty()) location += QLatin1Char('?') + AppLocation::encodeQuery(query);
    return location;
}

// Reads _article unchecked, so the caller must make sure there is one; _ensurePanel does. Empty
// ids are left out of the link instead of being sent as empty parameters.
CommentTarget ForumArticleDetailPage::_commentTarget() const {
    const QString communityId = _effectiveCommunityId();
    QList<std::pair<QString, QString>> query;
    if (!communityId.isEmpty()) query.append({QStringLiteral("communityId"), communityId});
    if (!_article->forumId.isEmpty()) query.append({QStringLiteral("forumId"), _article->forumId});
    return CommentTarget::forumArticle(_article->id, communityId, _article->userId, articleLocation(_article->id, query),
                                       _article->title);
}

// Puts the text on one line and cuts it if it is too long: "  one\n\n two  " is trimmed and each
// run of whitespace becomes one space, giving "one two". A text of exactly the limit stays whole;
// a longer one keeps that many characters and gains an ellipsis.
QString ForumArticleDetailPage::shareSubtitle(const QString &content) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QString flat = TextRules::trim(content).replace(spaces, QStringLiteral(" "));
    if (TextRules::graphemeCount(flat) <= shareSubtitleCharacters) return flat;
    // Counting and cutting go by grapheme, so an emoji or an accented letter made of several code
    // units is never split.
    return TextRules::graphemePrefix(flat, shareSubtitleCharacters) + QStringLiteral("…");
}

// Builds two lists: linkQuery belongs to the article's own link, and that finished link travels as
// the single "path" value of the outer list. Title and path are present whenever there is an
// article; subtitle, academy id and academy name are added only when not empty.
QList<std::pair<QString, QString>> ForumArticleDetailPage::shareQuery() const {
    QList<std::pair<QString, QString>> query;
    if (!_article) return query;
    const QString communityId = _effectiveCommunityId();
    // The article's own forum id comes first; the one the page was opened with is used when the
    // article has none.
    const QString forumId = TextRules::trim(_article->forumId.isEmpty() ? _inputs.forumId : _article->forumId);
    QList<std::pair<QString, QString>> linkQuery;
    if (!communityId.isEmpty()) linkQuery.append({QStringLiteral("communityId"), communityId});
    if (!forumId.isEmpty()) linkQuery.append({QStringLiteral("forumId"), forumId});
    query.append({QStringLiteral("title"), _article->title});
    query.append({QStringLiteral("path"), articleLocation(_article->id, linkQuery)});
    const QString subtitle = shareSubtitle(_article->content);
    if (!subtitle.isEmpty()) query.append({QStringLiteral("subtitle"), subtitle});
    if (!communityId.isEmpty()) query.append({QStringLiteral("communityId"), communityId});
    const QString communityName = TextRules::trim(_article->communityName.value_or(QString()));
    if (!communityName.isEmpty()) query.append({QStringLiteral("communityName"), communityName});
    return query;
}

// Checks the shape of the signal at every level, so unexpected JSON yields fewer reasons or none
// instead of an exception. For example reasonCodes of ["spam", 3, " ", " ad "] gives "spam" and
// "ad": the number is skipped, the blank is dropped and the last one is trimmed.
QStringList ForumArticleDetailPage::_extractRiskReasons() const {
    QStringList reasons;
    if (!_article || !_article->aiSignal || !_article->aiSignal->is_object()) return reasons;
    const auto codes = _article->aiSignal->find("reasonCodes");
    if (codes == _article->aiSignal->end() || !codes->is_array()) return reasons;
    for (const Json &code : *codes) {
        if (!code.is_string()) continue;
        const QString text = TextRules::trim(json::toQString(code.get<std::string>()));
        if (!text.isEmpty()) reasons << text;
    }
    return reasons;
}

// ---- Loading

UiTask<> ForumArticleDetailPage::_loadArticle() {
    // Takes the number of the newest load. An older load that finishes later finds its number
    // outdated and leaves without touching the page.
    const quint64 load = _loads.next();
    _loading = true;
    _error.reset();
    // Shows the ring while no article is there yet; an article already on screen stays in view
    // during a reload.
    _render();
    try {
        // Thrown inside the try, so a missing repository ends in the same error view as a failed
        // request.
        if (!_inputs.forumRepository) throw SocialApiException(appText(MessageKeys::communityDetailMissing));
        const ForumArticleItem article = co_await _inputs.forumRepository->getArticle(_inputs.articleId);
        // The article's own academy wins over the one the page was opened with. With " c7 " in the
        // article and "c1" in the inputs the result is "c7"; with a blank or missing id in the
        // article it is "c1".
        const QString effective =
            TextRules::trim(article.communityId && !TextRules::isBlank(*article.communityId) ? *article.communityId : _inputs.communityId);
        std::optional<CommunityPolicySnapshot> policy;
        if (!effective.isEmpty() && _inputs.communityRepository) {
            // A try of its own, so that a failed policy request does not reach the outer handler
            // and turn a readable article into an error.
            try {
                const CommunityPolicySnapshot snapshot = co_await _inputs.communityRepository->getCommunityPolicySnapshot(effective);
                policy = snapshot;
            } catch (const std::exception &error) {
                // Only the managing actions depend on it.
                qInfo("community-forum: no policy for the article's academy: %s", error.what());
            }
        }
        // Checked after the last await and before the first member is written, so article, academy
        // id, policy and like state come from the same load.
        if (!_loads.isCurrent(load)) co_return;
        _article = article;
        _effectiveId = effective;
        _policy = std::move(policy);
        _liked = article.likedByViewer.value_or(false);
    } catch (const std::exception &) {
        if (!_loads.isCurrent(load)) co_return;
        // current_exception must be read inside the handler, while the exception is still being
        // handled. _article is left as it was, and _render prefers an article to an error, so this
        // text appears only when there is nothing else to show.
        _error = communityFailureText(ForumRepository::normalizeError(std::current_exception()));
    }
    _loading = false;
    _render();
}

// ---- Like and follow

UiTask<> ForumArticleDetailPage::_handleToggleLike() {
    // _likeRunning lets one request through at a time, so quick clicks cannot send opposite wishes
    // that are answered out of order.
    if (!_article || _likeRunning || !_inputs.forumRepository) co_return;
    // The wish and the id are fixed before the await, because _liked and _article may change while
    // the request is under way.
    const bool wanted = !_liked;
    const QString articleId = _article->id;
    _likeRunning = true;
    try {
        const ForumArticleItem answer = co_await _inputs.forumRepository->toggleLike(articleId, wanted);
        // Merged into the article as it is now: an edit or a comment meanwhile stays.
        if (_article && _article->id == articleId) _article = mergeForumLikeMutation(*_article, answer, wanted);
        _liked = answer.likedByViewer.value_or(wanted);
    } catch (const SocialApiException &error) {
        // The server already holds the like, so the heart is filled and no message is shown. The
        // article's count is not touched.
        if (error.code() == QLatin1String("already_liked")) {
            _liked = true;
        } else {
            AppSnackBar::show(this, communityFailureText(error));
        }
    } catch (const std::exception &) {
        AppSnackBar::show(this, appText(MessageKeys::communityRetryTitle));
    }
    _likeRunning = false;
    _renderHeader();
}

UiTask<> ForumArticleDetailPage::_handleToggleAuthorFollow() {
    // Needs the user record as well as an id, which matches the header: it offers the follow
    // button only when that record exists.
    if (!_article || _followRunning || !_article->user || !_inputs.communityRepository) co_return;
    const QString authorId = _articleAuthorId();
    if (authorId.isEmpty()) co_return;
    const bool wanted = !_article->authorIsFollowed;
    _followRunning = true;
    // Rebuilds the header so that the follow button is disabled while the request runs.
    _renderHeader();
    try {
        if (wanted) co_await _inputs.communityRepository->followAuthor(authorId);
        else co_await _inputs.communityRepository->unfollowAuthor(authorId);
        // Copies from the article as it is after the await, so only the follow mark changes and a
        // comment count updated meanwhile is kept.
        if (_article) _article = _article->copyWith({.authorIsFollowed = wanted});
    } catch (const SocialApiException &error) {
        AppSnackBar::show(this, communityFailureText(error));
    } catch (const std::exception &) {
        AppSnackBar::show(this, appText(MessageKeys::communityRetryTitle));
    }
    // Cleared before the redraw, because the header reads this flag when it enables the new follow
    // button.
    _followRunning = false;
    _renderHeader();
}

// ---- Managing

UiTask<> ForumArticleDetailPage::_runAction(QCoro::Task<ForumArticleItem> request, QString successMessage) {
    _actionRunning = true;
    _renderBar();
    try {
        const ForumArticleItem updated = co_await std::move(request);
        _article = updated;
        AppSnackBar::show(this, successMessage);
    } catch (const SocialApiException &error) {
        AppSnackBar::show(this, communityFailureText(error));
    } catch (const std::exception &error) {
        // Never left to escape: the menu would stay disabled and nothing be said.
        qWarning("community-forum: article action failed: %s", error.what());
        AppSnackBar::show(this, appText(MessageKeys::communityRetryTitle));
    }
    // Must come before _render, which enables the menu button by this flag. The full render is
    // needed because a pin or a hide changes the menu's labels as well as the header.
    _actionRunning = false;
    _render();
}

UiTask<> ForumArticleDetailPage::runAction(QString value) {
    // Asks offeredActions again instead of relying on the menu entry, since the article or the
    // policy may have changed since the menu was filled. An unknown value ends here too.
    if (!_article || _actionRunning || !_inputs.forumRepository || !offeredActions().contains(value)) co_return;
    const ForumArticleItem article = *_article;
    if (value == QLatin1String("edit")) {
        co_await _edit();
    } else if (value == QLatin1String("pin")) {
        QCoro::Task<ForumArticleItem> request = _inputs.forumRepository->togglePin(article.id, !article.isPinned);
        // Chosen from the copy taken before the request, as the answer will carry the new state.
        // For a pinned article the request asks for false and the message is the one for
        // unpinning.
        const QString message = appText(article.isPinned ? MessageKeys::communityForumUnpinSuccess : MessageKeys::communityForumPinSuccess);
        co_await _runAction(std::move(request), message);
    } else if (value == QLatin1String("hide")) {
        // Any status other than hidden is turned into hidden; a hidden article goes back to
        // approved, whatever its status was before it was hidden.
        const bool hiding = article.status != ForumArticleStatus::hidden;
        QCoro::Task<ForumArticleItem> request =
            _inputs.forumRepository->updateStatus(article.id, hiding ? ForumArticleStatus::hidden : ForumArticleStatus::approved);
        const QString message = appText(hiding ? MessageKeys::communityForumHideSuccess : MessageKeys::communityForumRestoreSuccess);
        co_await _runAction(std::move(request), message);
    } else if (value == QLatin1String("delete")) {
        co_await _delete();
    }
}

UiTask<> ForumArticleDetailPage::_edit() {
    // Awaited from a local: a temporary draft inside the await would not live long enough.
    const ForumArticleDraft given = ForumArticleDraft::fromArticle(*_article, _effectiveCommunityId());
    const std::optional<ForumArticleDraft> draft = co_await showForumArticleEditorSheet(this, given, true);
    // No draft means there is nothing to save. The article is checked again because the sheet may
    // have been open for a long time.
    if (!draft || !_article) co_return;
    QCoro::Task<ForumArticleItem> request = _inputs.forumRepository->updateArticle(*draft);
    const QString message = appText(MessageKeys::communityForumSaveSuccess);
    co_await _runAction(std::move(request), message);
}

// Does not go through _runAction, because a deletion gives back no article to store and success
// means leaving the page.
UiTask<> ForumArticleDetailPage::_delete() {
    const bool confirmed = co_await confirmForumArticleDelete(this, _article->title, QStringLiteral("forum-article-delete"));
    if (!confirmed || !_article) co_return;
    _actionRunning = true;
    _renderBar();
    // Remembers the outcome so that the success message and the navigation happen outside the try:
    // trouble while leaving is then not reported as a failed deletion.
    bool deleted = false;
    try {
        co_await _inputs.forumRepository->deleteArticle(_article->id);
        deleted = true;
    } catch (const SocialApiException &error) {
        AppSnackBar::show(this, communityFailureText(error));
    } catch (const std::exception &error) {
        qWarning("community-forum: deleting the article failed: %s", error.what());
        AppSnackBar::show(this, appText(MessageKeys::communityRetryTitle));
    }
    _actionRunning = false;
    _renderBar();
    if (!deleted) co_return;
    // Shown before leaving, while the page that serves as the message's context is still in place.
    AppSnackBar::show(this, appText(MessageKeys::communityForumDeleteSuccess));
    returnFromDetail(this, articlePageFallback);
}

void ForumArticleDetailPage::_shareArticle() {
    // The same condition that hides the share button in _renderBar, so the method does nothing
    // where the button would not be offered.
    if (!_article || offeredActions().isEmpty()) return;
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    try {
        router->pushNamed(QStringLiteral("entity-share"), {}, shareQuery());
    } catch (const std::exception &error) {
        qWarning("community-forum: cannot share: %s", error.what());
    }
}

void ForumArticleDetailPage::_openAuthor() { openForumAuthor(this, _articleAuthorId()); }

// ---- Comments

void ForumArticleDetailPage::_onSubmitted() {
    if (!_article) return;
    // Counts the new comment at once, without loading the article again.
    _article = _article->copyWith({.commentCount = _article->commentCount + 1});
    _renderHeader();
}

void ForumArticleDetailPage::_onTopLevelCount(qsizetype count) {
    // An unchanged count ends here, which spares a needless rebuild of the header.
    if (!_article || count == _article->commentCount) return;
    // The panel asks for one page: past it the count would shrink to that page's threads.
    if (!_panel || _panel->comments().size() >= 50) return;
    _article = _article->copyWith({.commentCount = qint64(count)});
    _renderHeader();
}

// Makes the panel once; later renders stop at the first check, so the panel survives them. It
// waits for an article because the comment target is built from it, and it needs the comment
// repository.
void ForumArticleDetailPage::_ensurePanel() {
    if (_panel || !_article || !_inputs.commentRepository) return;
    // Has no parent yet: it is handed to the panel through the options below and filled later by
    // _renderHeader.
    _header = new QWidget;
    _header->setObjectName(QStringLiteral("forum-article-header"));
    auto *headerColumn = new QVBoxLayout(_header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    CommentPanelOptions options;
    options.header = _header;
    options.embedded = true;
    options.hintOverride = appText(MessageKeys::communityForumReplyHint);
    options.submitLabelOverride = appText(MessageKeys::communityForumSend);
    // The panel keeps these callbacks, so they hold a QPointer, which turns null once the page is
    // gone, instead of a bare this.
    QPointer<ForumArticleDetailPage> page(this);
    options.onSubmitted = [page] {
        if (page) page->_onSubmitted();
    };
    options.onTopLevelCountChanged = [page](qsizetype count) {
        if (page) page->_onTopLevelCount(count);
    };
    _panel = new CommentPanel(_inputs.commentRepository, _commentTarget(), CommentCopy::remotePanelStrings(), options, this);
    _bodyColumn->addWidget(_panel, 1);
}

// ---- Building

void ForumArticleDetailPage::_render() {
    _renderBar();
    if (_bodyState) {
        _bodyState->hide();
        // Deleted later and only hidden now, because the retry button inside this view can lead
        // here through its own click; deleting it at once would destroy the sender in the middle
        // of its signal.
        _bodyState->deleteLater();
        _bodyState = nullptr;
    }
    if (_article) {
        // The panel comes first because it creates the header widget that _renderHeader fills.
        _ensurePanel();
        _renderHeader();
        return;
    }
    if (_loading) {
        auto *holder = new QWidget(this);
        holder->setObjectName(QStringLiteral("forum-article-loading"));
        auto *column = new QVBoxLayout(holder);
        column->addStretch(1);
        column->addWidget(new SharedProgressRing(28, SharedSchemeColors::current().primary, holder), 0, Qt::AlignHCenter);
        column->addStretch(1);
        _bodyState = holder;
    } else {
        _bodyState = _buildErrorView();
    }
    _bodyColumn->addWidget(_bodyState, 1);
}

QWidget *ForumArticleDetailPage::_buildErrorView() {
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("forum-article-error"));
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *title = articleText(appText(MessageKeys::communityRetryTitle), SharedTextRole::titleMedium, 700, articleInk(), 2, view);
    column->addWidget(title, 0, Qt::AlignHCenter);
    // Falls back to a general text when no error has been stored.
    auto *message = articleText(_error.value_or(appText(MessageKeys::communityDetailMissing)), SharedTextRole::bodyMedium, 400,
                                articleMuted(), 4, view);
    message->setObjectName(QStringLiteral("forum-article-error-message"));
    column->addWidget(message, 0, Qt::AlignHCenter);
    auto *retry = sharedAppButton(appText(MessageKeys::communityRetryAction), QStringLiteral("forum-article-retry"),
                                  QStringLiteral("filled"), view);
    connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, _loadArticle(), articlePageSource); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

// Runs on each render and whenever an action starts or ends. Share and menu appear together, and
// only if there is at least one action to offer.
void ForumArticleDetailPage::_renderBar() {
    _title->setText(appText(MessageKeys::communityForumDetailTitle));
    const QStringList actions = offeredActions();
    const bool any = !actions.isEmpty();
    _share->setVisible(any);
    _more->setVisible(any);
    _share->setToolTip(sharedPlainToolTip(appText(MessageKeys::communityShareAction)));
    _share->setAccessibleName(appText(MessageKeys::communityShareAction));
    _more->setToolTip(sharedPlainToolTip(appText(MessageKeys::communityForumDetailTitle)));
    _more->setAccessibleName(appText(MessageKeys::communityForumDetailTitle));
    _more->setEnabled(!_actionRunning);
    // The entries are made anew each time, since their labels depend on the article's pin and
    // status. Without clearing, every render would add them once more.
    _menu->clear();
    if (!_article) return;
    for (const QString &value : actions) {
        QString icon;
        QString label;
        if (value == QLatin1String("edit")) {
            icon = QStringLiteral("pencil");
            label = appText(MessageKeys::communityForumActionEdit);
        } else if (value == QLatin1String("pin")) {
            icon = QStringLiteral("pin");
            label = appText(_article->isPinned ? MessageKeys::communityForumActionUnpin : MessageKeys::communityForumActionPin);
        } else if (value == QLatin1String("hide")) {
            const bool hidden = _article->status == ForumArticleStatus::hidden;
            icon = hidden ? QStringLiteral("visibility") : QStringLiteral("visibilityOff");
            label = appText(hidden ? MessageKeys::communityForumActionRestore : MessageKeys::communityForumActionHide);
        } else {
            // Only "delete" remains of the values offeredActions gives. A new action needs its own
            // branch here and in runAction, or it would be labelled as a deletion.
            icon = QStringLiteral("delete");
            label = appText(MessageKeys::communityForumActionDelete);
        }
        QAction *action = _menu->addAction(sharedLineIcon(icon, SharedSchemeColors::current().onSurface, 18,
                                                          value == QLatin1String("pin") && _article->isPinned),
                                           label);
        action->setData(value);
        // The value is captured by copy, because the loop's variable and its list are gone by the
        // time the entry is chosen.
        connect(action, &QAction::triggered, this, [this, value] { detachTask(this, runAction(value), articlePageSource); });
    }
}

// Replaces the header's content as a whole instead of updating single labels; the comment panel
// around it stays. Without a header or an article there is nothing to do.
void ForumArticleDetailPage::_renderHeader() {
    if (!_header || !_article) return;
    if (_headerContent) {
        // Taken out of the layout and hidden at once, so it uses no room beside its successor, but
        // deleted later because the like and follow buttons whose clicks lead here are inside it.
        _header->layout()->removeWidget(_headerContent);
        _headerContent->hide();
        _headerContent->deleteLater();
    }
    _headerContent = _buildHeaderContent(_header);
    _header->layout()->addWidget(_headerContent);
}

// Expects _article to be set, which _renderHeader checks. The reference to it is used only while
// building; the handlers capture the page instead, since _article may be replaced before a click.
QWidget *ForumArticleDetailPage::_buildHeaderContent(QWidget *parent) {
    const ForumArticleItem &article = *_article;
    auto *content = new QWidget(parent);
    content->setObjectName(QStringLiteral("forum-article-view"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(10);

    // The academy, the time and the comments.
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    const QString communityName = article.communityName.value_or(appText(MessageKeys::communityTab));
    line->addWidget(articleChip(communityName, QStringLiteral("forum-article-community"), content));
    // Hours and minutes in the reader's time zone, without a date: 22:30 UTC reads "00:30" two
    // hours east of it.
    auto *time = articleText(article.createdAt.toLocalTime().toString(QStringLiteral("HH:mm")), SharedTextRole::labelSmall, 400,
                             articleMuted(), 1, content);
    time->setObjectName(QStringLiteral("forum-article-time"));
    line->addWidget(time);
    line->addStretch(1);
    auto *comments = articleText(QString::number(article.commentCount) + QLatin1Char(' ') + appText(MessageKeys::communityForumOpenComments),
                                 SharedTextRole::labelSmall, 500, articleMuted(), 1, content);
    comments->setObjectName(QStringLiteral("forum-article-comment-count"));
    line->addWidget(comments);
    column->addLayout(line);

    auto *title = articleText(article.title, SharedTextRole::headlineMedium, 700, articleInk(), 4, content);
    title->setObjectName(QStringLiteral("forum-article-heading"));
    column->addWidget(title);

    // The author.
    auto *authorRow = new QHBoxLayout;
    authorRow->setSpacing(10);
    const QString authorName =
        article.user && !TextRules::isBlank(article.user->nickname) ? article.user->nickname : appText(MessageKeys::authorFallback);
    auto *author = new QPushButton(content);
    author->setObjectName(QStringLiteral("forum-article-author"));
    author->setFlat(true);
    author->setCursor(Qt::PointingHandCursor);
    author->setAccessibleName(authorName);
    author->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; padding: 2px; }"));
    auto *authorInner = new QHBoxLayout(author);
    authorInner->setContentsMargins(2, 2, 2, 2);
    authorInner->setSpacing(8);
    auto *avatar = new CommunityAvatar(authorName, article.user ? article.user->avatarUrl : std::nullopt, 18, author);
    // The avatar and the labels lie on top of the button, so they let the mouse through; otherwise
    // a click on them would not reach it.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    authorInner->addWidget(avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    auto *name = articleText(authorName, SharedTextRole::labelLarge, 700, articleInk(), 1, author);
    name->setObjectName(QStringLiteral("forum-article-author-name"));
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    names->addWidget(name);
    auto *role = articleText(appText(MessageKeys::communityForumPostAuthorRole), SharedTextRole::labelSmall, 400, articleMuted(), 1, author);
    role->setAttribute(Qt::WA_TransparentForMouseEvents);
    names->addWidget(role);
    authorInner->addLayout(names);
    // A push button works out its size from its own text and icon, not from a layout placed in it.
    // With no text here it would be too small for the avatar and the names, so the layout's size
    // is set as the minimum.
    author->setMinimumSize(authorInner->sizeHint());
    connect(author, &QPushButton::clicked, this, &ForumArticleDetailPage::_openAuthor);
    authorRow->addWidget(author);
    if (article.user) {
        auto *follow = sharedAppButton(appText(article.authorIsFollowed ? MessageKeys::communityAuthorFollowing : MessageKeys::communityAuthorFollow),
                                       QStringLiteral("forum-article-follow"),
                                       article.authorIsFollowed ? QStringLiteral("tonal") : QStringLiteral("filled"), content);
        follow->setEnabled(!_followRunning);
        connect(follow, &QPushButton::clicked, this, [this] { detachTask(this, _handleToggleAuthorFollow(), articlePageSource); });
        authorRow->addWidget(follow);
    }
    authorRow->addStretch(1);
    if (article.isPinned) authorRow->addWidget(articleChip(appText(MessageKeys::communityForumBadgePinned), QStringLiteral("forum-article-pinned"), content));
    column->addLayout(authorRow);

    const QStringList reasons = _extractRiskReasons();
    if (!reasons.isEmpty()) {
        auto *banner = new SharedRoundedBox(content);
        banner->setObjectName(QStringLiteral("forum-article-risk"));
        banner->setLook(SharedSchemeColors::current().surfaceContainerHighest, Qt::transparent, 10);
        auto *row = new QHBoxLayout(banner);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        auto *glyph = new QLabel(banner);
        sharedBindLineIcon(glyph, QStringLiteral("info"), articleMuted(), 16);
        glyph->setFixedSize(16, 16);
        row->addWidget(glyph, 0, Qt::AlignTop);
        // Several reasons become one line, such as "spam / ad".
        auto *text = new QLabel(appText(MessageKeys::communityForumRiskReason, {{QStringLiteral("reason"), reasons.join(QStringLiteral(" / "))}}),
                                banner);
        text->setObjectName(QStringLiteral("forum-article-risk-text"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        column->addWidget(banner);
    }

    auto *body = new QLabel(article.content, content);
    body->setObjectName(QStringLiteral("forum-article-content"));
    // The content is shown exactly as typed; left to detect the format itself, the label could
    // render something like "<b>" as markup.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    body->setProperty("appText", QStringLiteral("bodyLarge"));
    column->addWidget(body);

    if (!article.tags.isEmpty()) {
        QStringList tags;
        // The tags "a" and "b" end up as "#a  #b", with two spaces between them.
        for (const QString &tag : article.tags) tags << QStringLiteral("#") + tag;
        auto *tagText = new QLabel(tags.join(QStringLiteral("  ")), content);
        tagText->setObjectName(QStringLiteral("forum-article-tags"));
        tagText->setTextFormat(Qt::PlainText);
        tagText->setWordWrap(true);
        tagText->setStyleSheet(QStringLiteral("color: %1;").arg(SharedSchemeColors::current().primary.name()));
        column->addWidget(tagText);
    }

    // Like and comments.
    auto *actions = new QHBoxLayout;
    actions->setSpacing(16);
    auto *like = new QToolButton(content);
    like->setObjectName(QStringLiteral("forum-article-like"));
    like->setAutoRaise(true);
    like->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    like->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(like, _liked ? QStringLiteral("heartFilled") : QStringLiteral("heart"),
                       _liked ? std::function<QColor()>([] { return SharedSchemeColors::current().primary; }) : articleMuted(), 20);
    like->setText(QString::number(article.likeCount));
    like->setCheckable(true);
    like->setChecked(_liked);
    like->setAccessibleName(appText(MessageKeys::communityForumActionLike, {{QStringLiteral("count"), QString::number(article.likeCount)}}));
    connect(like, &QToolButton::clicked, this, [this, like] {
        // A checkable button flips itself on a click. It is set back to the stored state, so the
        // heart changes only when the header is rebuilt after the server's answer.
        like->setChecked(_liked);
        if (!_likeRunning) detachTask(this, _handleToggleLike(), articlePageSource);
    });
    actions->addWidget(like);
    auto *commentMetric = new QWidget(content);
    auto *commentRow = new QHBoxLayout(commentMetric);
    commentRow->setContentsMargins(0, 0, 0, 0);
    commentRow->setSpacing(4);
    auto *commentGlyph = new QLabel(commentMetric);
    sharedBindLineIcon(commentGlyph, QStringLiteral("chatBubble"), articleMuted(), 18);
    commentGlyph->setFixedSize(18, 18);
    commentRow->addWidget(commentGlyph);
    auto *commentCount = articleText(QString::number(article.commentCount), SharedTextRole::labelMedium, 500, articleMuted(), 1, commentMetric);
    commentCount->setObjectName(QStringLiteral("forum-article-comment-metric"));
    commentRow->addWidget(commentCount);
    actions->addWidget(commentMetric);
    actions->addStretch(1);
    column->addLayout(actions);

    auto *threadsRow = new QHBoxLayout;
    threadsRow->addWidget(articleText(appText(MessageKeys::communityCommentAllReplies), SharedTextRole::titleSmall, 700, articleInk(), 1, content));
    threadsRow->addStretch(1);
    threadsRow->addWidget(articleText(appText(MessageKeys::communityCommentSortByHeat), SharedTextRole::labelSmall, 400, articleMuted(), 1, content));
    column->addLayout(threadsRow);
    return content;
}

// Null until an article has been loaded and _ensurePanel has made the panel.
CommentPanel *ForumArticleDetailPage::commentPanel() const { return _panel; }

} // namespace inkvale
