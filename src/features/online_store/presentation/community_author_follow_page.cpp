/*
 * Shows the people who follow an author, or whom the author follows, as rows that open a profile
 * and carry a follow button. Loading fetches the list together with the viewer's own followed
 * authors, and the frame then shows a loading, error or content state. Rows are drawn from three
 * shared pieces of state: the users, the followed ids and the ids with a request under way. Code
 * that changes any of them must render again, because the content is rebuilt as a whole. A follow
 * change shows at once and is taken back if its request throws.
 */
#include "features/online_store/presentation/community_author_follow_page.h"

#include "app/shell/shell_chrome_scope.h"
#include "app/theme_service.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/community/presentation/community_member_name.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/online_store/data/online_store_repository.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/user_avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// A profile without a nickname is named by a neutral word: its bare id means nothing to a reader.
QString followListName(const FollowUserItem &user) {
    // Trimming comes first, so a nickname made only of spaces counts as missing and gets the
    // neutral word.
    const QString nickname = TextRules::trim(user.nickname);
    return nickname.isEmpty() ? appText(MessageKeys::communityMemberNameFallback) : nickname;
}

QString followListCounts(const FollowUserItem &user) {
    return communityPersonCountsLine(user.workCount, user.followerCount);
}

} // namespace

// The frame's title is chosen from _inputs, not from the parameter, which has been moved from by
// then. Members are initialised in the order they are declared, so _inputs has to be declared
// before _frame.
CommunityAuthorFollowPage::CommunityAuthorFollowPage(CommunityAuthorFollowPageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)),
      _frame(this, QStringLiteral("community-author-follow"),
             _inputs.followersMode ? MessageKeys::communityAuthorProfileFollowers : MessageKeys::communityAuthorProfileFollowing) {
    setObjectName(QStringLiteral("community-author-follow-page"));
    const auto redraw = [this] {
        // A change of language or theme during a load needs no redraw here, since the load ends
        // with a render that picks up the new texts and colours.
        if (!_loading) _render();
    };
    connectRetranslate(this, redraw);
    connect(ThemeService::instance(), &ThemeService::changed, this, redraw);
    _render();
    detachTask(this, _load(), QStringLiteral("online_store"));
}

// Read from the session at each call, so a sign-in or sign-out counts from the next render. Empty
// stands for no session, no authenticated state or no identity.
QString CommunityAuthorFollowPage::_viewerId() const {
    if (!_inputs.session || !_inputs.session->state().isAuthenticated()) return {};
    const auto identity = _inputs.session->state().identity;
    return identity ? TextRules::trim(identity->id) : QString();
}

UiTask<> CommunityAuthorFollowPage::_load() {
    _loading = true;
    _error.reset();
    _render();
    try {
        const bool signedIn = !_viewerId().isEmpty();
        // Both at once: whom the viewer follows decides the buttons' first labels.
        QCoro::Task<QList<FollowUserItem>> listed = _inputs.followersMode ? _inputs.repository->listAuthorFollowers(_inputs.authorId)
                                                                          : _inputs.repository->listAuthorFollowing(_inputs.authorId);
        // Stays empty for a signed-out viewer, who has no followed authors to ask for; the
        // followed set is then empty and every button reads Follow.
        std::optional<QCoro::Task<SocialPagedResponse<FollowedAuthorItem>>> followed;
        if (signedIn) followed.emplace(_inputs.repository->listFollowedAuthors(OnlineStoreRepository::maxFollowedAuthors));
        // A failure here reaches the outer handler and shows the error state. The followed authors
        // have a handler of their own, so losing them costs only the labels and not the list.
        const QList<FollowUserItem> users = co_await std::move(listed);
        QSet<QString> followedIds;
        if (followed) {
            try {
                const SocialPagedResponse<FollowedAuthorItem> authors = co_await std::move(*followed);
                for (const FollowedAuthorItem &author : authors.items) {
                    if (!TextRules::isBlank(author.authorId)) followedIds.insert(author.authorId);
                }
            } catch (const std::exception &) {
                // Without it every button starts at Follow.
            }
        }
        // Both members are replaced together, after the last wait, so a load that fails leaves the
        // earlier users and followed ids as they were.
        _users = users;
        _followed = followedIds;
    } catch (const std::exception &error) {
        // No server text: a lost connection says so, anything else asks to retry.
        _error = communityLoadFailureText(error);
    }
    // Reached after success and failure alike. The flag must drop before the render, which would
    // otherwise show the loading state again, and loadFinished therefore does not by itself mean
    // success.
    _loading = false;
    _render();
    emit loadFinished();
}

// The user is taken by value because the coroutine outlives the click, and the first render below
// already replaces the row it came from.
UiTask<> CommunityAuthorFollowPage::_toggle(FollowUserItem user) {
    const QString id = user.userId;
    if (_pending.contains(id)) co_return;
    // The direction comes from the current set, not from the button's label. If "u7" is not in it,
    // the id is added and the button reads Following at once; should the request throw, "u7" is
    // removed and the label returns to Follow.
    const bool follow = !_followed.contains(id);
    if (follow) {
        _followed.insert(id);
    } else {
        _followed.remove(id);
    }
    _pending.insert(id);
    _render();
    bool failed = false;
    try {
        QCoro::Task<bool> sending = _inputs.repository->setAuthorProfileFollow(id, user.nickname, user.avatarUrl, follow);
        co_await std::move(sending);
    } catch (const std::exception &) {
        failed = true;
    }
    // Removed on both outcomes and before the last render, or the button would stay disabled and
    // the guard above would turn away every later click.
    _pending.remove(id);
    if (failed) {
        if (follow) {
            _followed.remove(id);
        } else {
            _followed.insert(id);
        }
    }
    _render();
}

void CommunityAuthorFollowPage::_openProfile(const QString &userId) {
    const QString id = TextRules::trim(userId);
    if (id.isEmpty()) return;
    communityPushNamed(this, QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), id}});
}

// Relies on the object name set in _row. Null is returned when the frame has no content or the
// user's row has no button.
QPushButton *CommunityAuthorFollowPage::followButtonOf(const QString &userId) const {
    QWidget *shown = _frame.content();
    return shown ? shown->findChild<QPushButton *>(QStringLiteral("community-author-follow-button-") + userId) : nullptr;
}

// Builds one row from the current followed and pending sets. The person area and the follow button
// are separate children, so following someone does not also open the profile.
QWidget *CommunityAuthorFollowPage::_row(const FollowUserItem &user, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("community-author-follow-row-") + user.userId);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);
    const QString name = followListName(user);
    const QString id = user.userId;
    // The avatar and the texts open the profile together.
    auto *person = new SharedInkBox(row);
    person->setObjectName(QStringLiteral("community-author-follow-person-") + user.userId);
    person->setLook(Qt::transparent, Qt::transparent, 8);
    // Without an id there is no profile to open, so the area takes neither taps nor keyboard
    // focus, though the row is still listed.
    person->setTappable(!TextRules::isBlank(id));
    person->setFocusPolicy(TextRules::isBlank(id) ? Qt::NoFocus : Qt::StrongFocus);
    person->setAccessibleName(name + QStringLiteral(", ") + followListCounts(user));
    connect(person, &SharedInkBox::tapped, this, [this, id] { _openProfile(id); });
    auto *personRow = new QHBoxLayout(person);
    personRow->setContentsMargins(0, 0, 0, 0);
    personRow->setSpacing(12);
    // The avatar receives the trimmed nickname itself, which may be empty, and not the neutral
    // word used in the texts.
    personRow->addWidget(new UserCircleAvatar(TextRules::trim(user.nickname), user.avatarUrl, 22, {}, person));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString shortId = TextRules::trim(user.shortId.value_or(QString()));
    // The short id is added only when it has visible characters: "Mira" with "m42" reads "Mira
    // @m42", and without one just "Mira".
    texts->addWidget(communityListLine(shortId.isEmpty() ? name : name + QStringLiteral(" @") + shortId,
                                       sharedTextFont(SharedTextRole::titleSmall, 600), false, person));
    const QString bio = TextRules::trim(user.bio.value_or(QString()));
    if (!bio.isEmpty()) texts->addWidget(communityListLine(bio, sharedTextFont(SharedTextRole::bodySmall), true, person));
    texts->addWidget(communityListLine(followListCounts(user), sharedTextFont(SharedTextRole::labelSmall), true, person));
    personRow->addLayout(texts, 1);
    line->addWidget(person, 1);
    const QString viewer = _viewerId();
    // The viewer's own row has no button. For a signed-out viewer the id is empty, so each row
    // with a usable id still shows one.
    if (!TextRules::isBlank(id) && id != viewer) {
        auto *button = new QPushButton(
            appText(_followed.contains(id) ? MessageKeys::communityAuthorFollowing : MessageKeys::communityAuthorFollow), row);
        button->setObjectName(QStringLiteral("community-author-follow-button-") + id);
        button->setProperty("appButton", QStringLiteral("outlined"));
        button->setAccessibleName(button->text() + QStringLiteral(", ") + name);
        button->setEnabled(!_pending.contains(id));
        const FollowUserItem shown = user;
        connect(button, &QPushButton::clicked, this, [this, shown] { detachTask(this, _toggle(shown), QStringLiteral("online_store")); });
        line->addWidget(button);
    }
    return row;
}

// Loading wins over an error, and an error over the list, so _load can set its flag and render
// without first clearing the old users.
void CommunityAuthorFollowPage::_render() {
    if (_loading) {
        _frame.showLoading();
        return;
    }
    if (_error) {
        _frame.showError(*_error);
        return;
    }
    // Each follow click rebuilds the content, so the position is read from the old list first;
    // otherwise every click would throw the reader back to the top.
    int scrolled = 0;
    if (QWidget *shown = _frame.content()) {
        if (auto *oldScroll = shown->findChild<QScrollArea *>()) scrolled = oldScroll->verticalScrollBar()->value();
    }
    auto *content = new QWidget(_frame.body());
    content->setObjectName(QStringLiteral("community-author-follow-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    if (_users.isEmpty()) {
        column->addWidget(communityEmptyListText(QStringLiteral("community-author-follow-empty"),
                                                 appText(_inputs.followersMode ? MessageKeys::communityAuthorProfileFollowersEmpty
                                                                               : MessageKeys::communityAuthorProfileFollowingEmpty),
                                                 content),
                          1);
    } else {
        const QList<FollowUserItem> users = _users;
        QScrollArea *scroll = communityGridOrList(
            QStringLiteral("community-author-follow"), false, users.size(), int(ShellChromeScope::bottomOverlapOf(this)) + 24,
            [this, &users](qsizetype index, QWidget *list) { return _row(users.at(index), list); }, content);
        column->addWidget(scroll, 1);
        // A new scroll area has no range until it is laid out, and a value set now would be cut to
        // 0, so the position is restored on a later turn of the event loop. Passing the scroll
        // area as context drops the call if another render has destroyed it by then.
        QTimer::singleShot(0, scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
    }
    _frame.showContent(content);
}

} // namespace inkvale
