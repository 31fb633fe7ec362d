/*
 * Shows a moderator the articles of one community's forums as cards and sends approve, hide or
 * reject decisions for those still submitted. The constructor starts load(), which gathers the
 * articles forum by forum into _articles; _render() then builds the widgets anew from the fields.
 * A button on a card calls decide(), which puts the repository's answer into the same list and
 * renders again. The two tasks may overlap, so load() numbers its runs and lets only the newest
 * write, while decide() marks an article's id in _deciding until its request ends. A change to a
 * field shows only after the next _render().
 */
#include "features/community/presentation/forum_moderation_page.h"

#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/community/presentation/community_governance_views.h"
#include "features/forum/data/forum_repository.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Label handed to detachTask with each task this page starts; the function-local static is built
// once, on first use.
const QString &forumModerationSource() {
    static const QString source = QStringLiteral("community.forum-moderation");
    return source;
}

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// status. Until it gets its own case, such a status would read as pending.
QString forumModerationStatusLabel(ForumArticleStatus status) {
    switch (status) {
    case ForumArticleStatus::approved: return appText(MessageKeys::communityForumModerationStatusApproved);
    case ForumArticleStatus::hidden: return appText(MessageKeys::communityForumModerationStatusHidden);
    case ForumArticleStatus::rejected: return appText(MessageKeys::communityForumModerationStatusRejected);
    // Submitted and archived both read as waiting.
    case ForumArticleStatus::submitted:
    case ForumArticleStatus::archived: break;
    }
    return appText(MessageKeys::communityForumModerationStatusPending);
}

} // namespace

ForumModerationPage::ForumModerationPage(QString communityId, std::shared_ptr<ForumRepository> repository, QWidget *parent)
    : QWidget(parent), _communityId(std::move(communityId)), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("forum-moderation-page"));
    // While loading the whole page is the progress ring, without its bar.
    _scaffold = communityLoadingDeskFrame(this, &_stack, [this] { detachTask(this, load(), forumModerationSource()); });
    // Labels hold finished text, not message keys, so a language change has to set the title again
    // and rebuild the cards. The articles come from _articles, without a new request.
    connectRetranslate(this, [this] {
        _scaffold->setTitle(appText(MessageKeys::communityForumModerationPageTitle));
        _render();
    });
    detachTask(this, load(), forumModerationSource());
}

// Each run takes a number, and only the newest may touch the fields after a wait. If run 1 is
// waiting for its second forum when a retry starts run 2, run 1 leaves at its next check without
// emitting loadFinished, and _loading stays true until run 2 clears it.
UiTask<> ForumModerationPage::load() {
    const quint64 load = _loads.next();
    _loading = true;
    _failed = false;
    _render();
    // Results gather in locals, so the fields keep their former values until the whole run has
    // ended.
    QList<ForumArticleItem> articles;
    bool failed = false;
    bool forbidden = false;
    try {
        // Tasks made in their own statements: GCC 12 mishandles temporaries of a co_await operand.
        QCoro::Task<QList<ForumSummary>> forumsTask = _repository->listForums(_communityId);
        const QList<ForumSummary> forums = co_await std::move(forumsTask);
        ForumArticleListOptions options;
        options.includeHidden = true;
        // One forum after the other, in the order the server gave them.
        for (const ForumSummary &forum : forums) {
            QCoro::Task<QList<ForumArticleItem>> partTask = _repository->listArticles(forum.id, options);
            const QList<ForumArticleItem> part = co_await std::move(partTask);
            // Checked after each forum, so an outdated run stops here and does not ask for the
            // remaining ones.
            if (!_loads.isCurrent(load)) co_return;
            articles += part;
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "forum moderation load failed:" << error.what();
        // Never a partial list.
        articles.clear();
        failed = true;
        // std::current_exception() yields the error only inside the handler, so the status code
        // must be read here. A 403 selects the text about a missing right in failureText(); other
        // codes get the retry text.
        forbidden = ForumRepository::normalizeError(std::current_exception()).statusCode() == 403;
    }
    // The check in the loop is not reached when there are no forums or when a request throws, so
    // an outdated run is caught here too, before it can overwrite newer results.
    if (!_loads.isCurrent(load)) co_return;
    // No wait lies between these assignments, so _render() cannot meet the new list together with
    // the old failure flags. After a failure the list is empty, which replaces the articles shown
    // before.
    _articles = std::move(articles);
    _failed = failed;
    _forbidden = forbidden;
    _loading = false;
    _render();
    emit loadFinished();
}

// The strings are taken by value because the coroutine still needs them after the caller's own
// copies may be gone. A failure ends in a snack bar, leaves the article as it was and gives its
// buttons back.
UiTask<> ForumModerationPage::decide(QString articleId, QString decision) {
    if (_deciding.contains(articleId)) co_return;
    // The match is exact: "hidden" hides, but "Hidden" would fall through to rejected.
    const ForumArticleStatus status = decision == QLatin1String("approved") ? ForumArticleStatus::approved
                                      : decision == QLatin1String("hidden") ? ForumArticleStatus::hidden
                                                                            : ForumArticleStatus::rejected;
    // Marked before the first wait, so a second click on the same article returns at the guard
    // above. Other articles can still be decided meanwhile.
    _deciding.insert(articleId);
    _render();
    try {
        QCoro::Task<ForumArticleItem> task = _repository->updateStatus(articleId, status);
        const ForumArticleItem updated = co_await std::move(task);
        // Found again by id: a reload may have replaced the list meanwhile.
        for (ForumArticleItem &article : _articles) {
            // The whole item is replaced by the repository's answer, so the next render picks the
            // section from the status it returned, not from the one requested. If the reloaded
            // list no longer has the id, nothing changes.
            if (article.id == articleId) article = updated;
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "forum moderation decision failed:" << error.what();
        AppSnackBar::show(this, appText(MessageKeys::communityOperationFailed));
    }
    // Reached after success and failure alike, since the handler above does not return. Without it
    // the article's buttons would stay disabled and later decisions would be dropped.
    _deciding.remove(articleId);
    _render();
    emit decisionFinished();
}

// Meaningful only after a failed load: _forbidden is written when a run ends and is not reset when
// the next one starts.
QString ForumModerationPage::failureText() const {
    return appText(_forbidden ? MessageKeys::communityActionForbidden : MessageKeys::communityRetryTitle);
}

// Page 0 of the stack is the loading view, page 1 the scaffold. While a load runs the method only
// switches to page 0, so a decision that ends meanwhile becomes visible when the load renders at
// its end.
void ForumModerationPage::_render() {
    if (_loading) {
        _stack->setCurrentIndex(0);
        return;
    }
    _stack->setCurrentIndex(1);
    // Covers both failure and a community without articles, because a failed load leaves the list
    // empty. Only the failure passes an error text; otherwise it stays unset.
    if (_articles.isEmpty()) {
        std::optional<QString> failure;
        if (_failed) failure = failureText();
        _scaffold->setContent(communityDeskStateView({.errorText = failure,
                                                      .retry = [this] { detachTask(this, load(), forumModerationSource()); },
                                                      .empty = true,
                                                      .emptyText = appText(MessageKeys::communityForumModerationEmpty),
                                                      .emptyObjectName = QStringLiteral("forum-moderation-empty")}));
        return;
    }
    QList<ForumArticleItem> pending;
    QList<ForumArticleItem> handled;
    // Only submitted articles get decision buttons; all other statuses go to the handled section.
    // Both lists keep the loaded order: submitted A, hidden B, submitted C gives pending A, C and
    // handled B.
    for (const ForumArticleItem &article : _articles) (article.status == ForumArticleStatus::submitted ? pending : handled) << article;
    QVBoxLayout *column = nullptr;
    QWidget *content = communityDeskContent(&column);
    const auto section = [&](const QString &title, const QList<ForumArticleItem> &articles, const QString &name, bool decisions) {
        QLabel *header = communityGovernanceLabel(title, QStringLiteral("titleSmall"), content, 700);
        header->setObjectName(name);
        column->addWidget(header);
        for (const ForumArticleItem &article : articles) column->addWidget(_card(article, decisions));
    };
    if (!pending.isEmpty()) {
        section(appText(MessageKeys::communityForumModerationPendingSection), pending, QStringLiteral("forum-moderation-pending"), true);
    }
    if (!handled.isEmpty()) {
        // The gap separates two sections, so it is left out when the handled one stands alone.
        if (!pending.isEmpty()) column->addSpacing(12);
        section(appText(MessageKeys::communityForumModerationHandledSection), handled, QStringLiteral("forum-moderation-handled"), false);
    }
    column->addStretch(1);
    _scaffold->setContent(content);
}

// The card is made without a parent; adding it to the column in _render() gives it one. The
// pending flag decides whether it gets buttons.
QWidget *ForumModerationPage::_card(const ForumArticleItem &article, bool pending) {
    QVBoxLayout *cardColumn = nullptr;
    QFrame *card = communityGovernanceCard(nullptr, &cardColumn);
    card->setObjectName(QStringLiteral("forum-moderation-card-") + article.id);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    QLabel *title = communityGovernanceLabel(article.title, QStringLiteral("titleSmall"), card, 700);
    title->setObjectName(QStringLiteral("forum-moderation-title"));
    head->addWidget(title, 1);
    auto *chip = new CommunityGovernancePill(forumModerationStatusLabel(article.status),
                                             [] { return SharedSchemeColors::current().primary; }, 0.14, card);
    chip->setObjectName(QStringLiteral("forum-moderation-status"));
    head->addWidget(chip, 0, Qt::AlignTop);
    cardColumn->addLayout(head);
    if (article.user) {
        QLabel *author = communityGovernanceLabel(
            appText(MessageKeys::communityForumModerationAuthorLabel, {{QStringLiteral("name"), article.user->nickname}}),
            QStringLiteral("bodySmall"), card);
        author->setObjectName(QStringLiteral("forum-moderation-author"));
        cardColumn->addWidget(author);
    }
    if (pending) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        // Read once while the card is built, so each change to _deciding needs a _render() to show
        // on the buttons.
        const bool waiting = _deciding.contains(article.id);
        // A click comes long after the article reference has ended, so the handler needs its own
        // copy of the id.
        const QString id = article.id;
        // Capturing by reference works here because the helper runs only before _card() returns.
        // The click handler inside it outlives the call and therefore copies id and decision.
        const auto add = [&](const QString &name, const QString &label, const QString &decision, bool destructive) {
            auto *button = new QPushButton(label, card);
            button->setObjectName(QStringLiteral("forum-moderation-") + name + QLatin1Char('-') + id);
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            // Named with its article, so a list of them reads apart.
            button->setAccessibleName(label + QLatin1Char(' ') + article.title);
            button->setEnabled(!waiting);
            if (destructive) button->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeService::instance()->theme().scheme.error.name()));
            connect(button, &QPushButton::clicked, this, [this, id, decision] { detachTask(this, decide(id, decision), forumModerationSource()); });
            buttons->addWidget(button);
        };
        add(QStringLiteral("approve"), appText(MessageKeys::communityForumModerationApproveAction), QStringLiteral("approved"), false);
        add(QStringLiteral("hide"), appText(MessageKeys::communityForumModerationHideAction), QStringLiteral("hidden"), false);
        add(QStringLiteral("reject"), appText(MessageKeys::communityForumModerationRejectAction), QStringLiteral("rejected"), true);
        cardColumn->addLayout(buttons);
    }
    return card;
}

} // namespace inkvale
