/*
 * Shows an academy's people as a filtered grid or list and lets the viewer follow or message them.
 * _load fills _members, and later changes of filter, view, language, theme, session or follow
 * state go through _render, which builds the widgets again from _visible. Each card or row keeps
 * its own copy of a member, so _onAction looks in _members for the current follow state. A follow
 * is marked there before the server answers and taken back if the request fails.
 */
#include "features/community/presentation/community_people_page.h"

#include "app/app_background.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_clock.h"
#include "app/shell/shell_chrome_scope.h"
#include "app/theme_service.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/community/presentation/community_filter_chips.h"
#include "features/community/presentation/community_list_page_frame.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/community/presentation/community_member_name.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/safe_detail_pop_scope.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_view_mode_icon.h"
#include "shared/presentation/user_avatar.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

constexpr int peopleGridCellHeight = 214;

// Used for both the visible line and the accessible text, so the two give the same counts.
QString peopleCountsLine(const CommunityMemberItem &member) {
    return communityPersonCountsLine(member.workCount, member.followerCount);
}

} // namespace

// The flag picks the text, object name and colours together: someone already followed gets the
// message button, not a way to unfollow. The colours are written into the style sheet as plain
// values, so a theme change needs a new button, which the page's redraw provides.
QPushButton *communityPeopleFollowButton(bool followed, QWidget *parent) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *button = new QPushButton(
        appText(followed ? MessageKeys::communityAuthorProfileMessageAction : MessageKeys::communityPeopleFollow), parent);
    button->setObjectName(followed ? QStringLiteral("community-people-message") : QStringLiteral("community-people-follow"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(sharedTextFont(SharedTextRole::labelMedium, 600));
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 14px;"
                                         " padding: 4px 12px; color: %2; }")
                              .arg((followed ? colors.outlineVariant : colors.primary).name(),
                                   (followed ? colors.onSurfaceVariant : colors.primary).name()));
    return button;
}

// _gridView is read from _inputs, not from the parameter, which has been moved from by then.
// Members are initialised in declaration order, so _inputs has to be declared before _gridView.
CommunityPeoplePage::CommunityPeoplePage(CommunityPeoplePageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)), _gridView(_inputs.initialGridView),
      _frame(this, QStringLiteral("community-people"), MessageKeys::communityPeopleTitle) {
    setObjectName(QStringLiteral("community-people-page"));
    // The choice is stored before drawing because _render reads _gridView to pick cards or rows.
    _viewSwitch = _frame.addViewSwitch(_gridView, true, [this](bool grid) {
        _gridView = grid;
        _render();
    });
    _viewSwitch->setObjectName(QStringLiteral("community-people-view-switch"));
    // Texts, the viewer and the theme all redraw the people.
    const auto redraw = [this] {
        // Nothing is lost by skipping this during a load, since _load draws when it ends.
        if (!_loading) _render();
    };
    connectRetranslate(this, redraw);
    // The session is optional; without one no person is marked as the viewer.
    if (_inputs.session) connect(_inputs.session.get(), &UserSessionController::stateChanged, this, redraw);
    connect(ThemeService::instance(), &ThemeService::changed, this, redraw);
    _render();
    detachTask(this, _load(), QStringLiteral("community"));
}

UiTask<> CommunityPeoplePage::_load() {
    _loading = true;
    _error.reset();
    _render();
    try {
        const QList<CommunityMemberItem> members = co_await _inputs.repository->listMembers(_inputs.communityId, pageSize);
        // Keeps at most pageSize people, even if the repository returns more. On failure this line
        // is not reached and the earlier members stay.
        _members = members.mid(0, pageSize);
    } catch (const std::exception &) {
        _error = appText(MessageKeys::communityRetryTitle);
    }
    // Cleared after success and failure alike, and before drawing, so that the result or the error
    // can show. The signal follows once the page is in its final state.
    _loading = false;
    _render();
    emit loadFinished();
}

// Returns a copy and leaves _members in its loaded order. Filters 1 and 2 pick people out in that
// order; any other value keeps everyone and sorts by joining time, newest first.
QList<CommunityMemberItem> CommunityPeoplePage::_visible() const {
    QList<CommunityMemberItem> shown;
    if (_filter == 1) {
        const std::shared_ptr<AppClock> clock = _inputs.clock ? _inputs.clock : AppClock::system();
        // The clock counts in milliseconds and the window in seconds, hence the factor. With a
        // window of 3,600 seconds and a clock at 10,000,000 ms, the border would be 6,400,000 ms.
        const QDateTime since = QDateTime::fromMSecsSinceEpoch(clock->nowMs() - newMemberSeconds * 1000, Qt::UTC);
        for (const CommunityMemberItem &member : _members) {
            // Someone without a valid joining time is never counted as new, and a time exactly on
            // the border is left out.
            if (member.joinedAt.isValid() && member.joinedAt > since) shown << member;
        }
        return shown;
    }
    if (_filter == 2) {
        for (const CommunityMemberItem &member : _members) {
            if (member.workCount > 0) shown << member;
        }
        return shown;
    }
    shown = _members;
    std::stable_sort(shown.begin(), shown.end(), [](const CommunityMemberItem &a, const CommunityMemberItem &b) {
        // An invalid time counts as 0, the start of 1970, so these people sink below those with a
        // later date. The stable sort keeps equal times in loaded order.
        const qint64 left = a.joinedAt.isValid() ? a.joinedAt.toMSecsSinceEpoch() : 0;
        const qint64 right = b.joinedAt.isValid() ? b.joinedAt.toMSecsSinceEpoch() : 0;
        return left > right;
    });
    return shown;
}

QString CommunityPeoplePage::_currentUserId() const {
    // An empty result means that no viewer is known. _render checks for that before comparing, so
    // a person with an empty id is not taken for the viewer.
    if (!_inputs.session) return {};
    const UserSessionState state = _inputs.session->state();
    return state.identity ? TextRules::trim(state.identity->id) : QString();
}

QString CommunityPeoplePage::_academyLabel() const {
    // A missing name and a blank one are treated alike: both fall back to the general label.
    const QString name = TextRules::trim(_inputs.communityName.value_or(QString()));
    return name.isEmpty() ? appText(MessageKeys::communityForumPostAuthorRole) : name;
}

void CommunityPeoplePage::_onAction(const CommunityMemberItem &member) {
    // The viewer's own entry has no button, but the session may have changed since the button was
    // made, so this is checked again at the click.
    if (member.userId == _currentUserId()) return;
    // The loaded copy decides: a person whose follow is on its way is already followed.
    bool followed = member.isFollowed;
    for (const CommunityMemberItem &loaded : std::as_const(_members)) {
        if (loaded.userId == member.userId) followed = loaded.isFollowed;
    }
    if (!followed) {
        detachTask(this, _toggleFollow(member), QStringLiteral("community"));
    } else {
        _openMessage(member);
    }
}

// Changes each entry with this id, so duplicates stay in step. An id that is no longer loaded
// changes nothing, though the page is still redrawn.
void CommunityPeoplePage::_setFollowed(const QString &userId, bool followed) {
    for (CommunityMemberItem &loaded : _members) {
        if (loaded.userId == userId) loaded = loaded.copyWith(followed);
    }
    _render();
}

// The member is taken by value because the coroutine outlives the call: its own copy is still
// there after the wait, when the redraw has replaced the button that started it.
UiTask<> CommunityPeoplePage::_toggleFollow(CommunityMemberItem member) {
    if (member.isFollowed) co_return;
    // Marked before the request so that the button changes at once. A second click during the wait
    // then finds the person followed and opens a conversation instead of sending another follow.
    _setFollowed(member.userId, true);
    try {
        co_await _inputs.repository->followAuthor(member.userId);
    } catch (const std::exception &) {
        // The failure shows as the button turning back to the follow action, which lets the viewer
        // try again.
        _setFollowed(member.userId, false);
    }
}

void CommunityPeoplePage::_openMessage(const CommunityMemberItem &member) {
    // Without an id there is no peer to put in the route, so nothing opens.
    if (TextRules::trim(member.userId).isEmpty()) return;
    QList<std::pair<QString, QString>> query{{QStringLiteral("peerName"), communityMemberName(member)}};
    const QString avatar = TextRules::trim(member.avatarUrl.value_or(QString()));
    // The avatar is an optional part of the query and is left out when blank instead of being sent
    // as an empty value.
    if (!avatar.isEmpty()) query.append({QStringLiteral("peerAvatarUrl"), avatar});
    communityPushNamed(this, QStringLiteral("message-private-conversation"), {{QStringLiteral("peerId"), member.userId}}, query);
}

void CommunityPeoplePage::_openProfile(const CommunityMemberItem &member) {
    // "/community-author/" names nobody.
    if (TextRules::trim(member.userId).isEmpty()) return;
    communityPushNamed(this, QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), member.userId}});
}

// Supplies the last element of both the card and the row: a plain label for the viewer, a follow
// or message button for anyone else.
QWidget *CommunityPeoplePage::_endOf(const CommunityMemberItem &member, bool isSelf, QWidget *parent) {
    if (isSelf) {
        auto *self = new QLabel(appText(MessageKeys::communityPeopleSelf), parent);
        self->setObjectName(QStringLiteral("community-people-self"));
        // Stops QLabel from guessing that the translated text is rich text.
        self->setTextFormat(Qt::PlainText);
        self->setFont(sharedTextFont(SharedTextRole::labelMedium, 600));
        self->setStyleSheet(QStringLiteral("color: %1;").arg(SharedSchemeColors::current().onSurfaceVariant.name()));
        return self;
    }
    QPushButton *button = communityPeopleFollowButton(member.isFollowed, parent);
    // Many buttons on the page carry the same text, so the person's name is added to tell them
    // apart when read out.
    button->setAccessibleName(button->text() + QStringLiteral(" ") + communityMemberName(member));
    // The reference points into a list that is local to _render and gone by the time of a click,
    // so the handler keeps a copy.
    const CommunityMemberItem shown = member;
    connect(button, &QPushButton::clicked, this, [this, shown] { _onAction(shown); });
    return button;
}

QWidget *CommunityPeoplePage::_personCard(const CommunityMemberItem &member, bool isSelf, QWidget *parent) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    const CommunityMemberItem shown = member;
    SharedInkBox *card = communityListTile(QStringLiteral("community-people-card-") + member.userId,
                                           communityMemberName(member) + QStringLiteral(", ") + peopleCountsLine(member), colors.surface,
                                           colors.outlineVariant, 14, [this, shown] { _openProfile(shown); }, parent);
    // The same height for each card keeps the grid even; the stretch further down takes up what
    // the texts leave free.
    card->setFixedHeight(peopleGridCellHeight);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(8, 14, 8, 12);
    column->setSpacing(4);
    column->addWidget(new UserCircleAvatar(communityMemberGivenName(member), member.avatarUrl, 34, {}, card), 0, Qt::AlignHCenter);
    column->addSpacing(4);
    // Returns the line it was given, so that a label can be created, centred and added in one
    // expression.
    const auto centred = [](SharedText *line) {
        line->setAlignment(Qt::AlignHCenter);
        return line;
    };
    column->addWidget(centred(communityListLine(communityMemberName(member), sharedTextFont(SharedTextRole::titleSmall, 700), false, card)));
    column->addWidget(centred(communityListLine(_academyLabel(), sharedTextFont(SharedTextRole::labelSmall), true, card)));
    column->addWidget(centred(communityListLine(peopleCountsLine(member), sharedTextFont(SharedTextRole::labelSmall), true, card)));
    // Pushes the button or the viewer's label to the bottom of the card.
    column->addStretch(1);
    column->addWidget(_endOf(member, isSelf, card), 0, Qt::AlignHCenter);
    return card;
}

// Shows the same facts as the card, but without surface, border or fixed height: the row is as
// tall as its contents.
QWidget *CommunityPeoplePage::_personRow(const CommunityMemberItem &member, bool isSelf, QWidget *parent) {
    const CommunityMemberItem shown = member;
    SharedInkBox *row = communityListTile(QStringLiteral("community-people-row-") + member.userId,
                                          communityMemberName(member) + QStringLiteral(", ") + peopleCountsLine(member), Qt::transparent,
                                          Qt::transparent, 0, [this, shown] { _openProfile(shown); }, parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);
    line->addWidget(new UserCircleAvatar(communityMemberGivenName(member), member.avatarUrl, 22, {}, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(communityListLine(communityMemberName(member), sharedTextFont(SharedTextRole::titleSmall, 600), false, row));
    texts->addWidget(communityListLine(_academyLabel(), sharedTextFont(SharedTextRole::labelSmall), true, row));
    texts->addWidget(communityListLine(peopleCountsLine(member), sharedTextFont(SharedTextRole::labelSmall), true, row));
    // The texts take the spare width, which lines up the buttons at the far end.
    line->addLayout(texts, 1);
    line->addWidget(_endOf(member, isSelf, row));
    return row;
}

void CommunityPeoplePage::_render() {
    // When the frame shows the loading or error state instead, drawing ends here and the people
    // are not built.
    if (_frame.showState(_loading, _error)) return;
    // A follow redraws the people in place: the scroll position stays.
    int scrolled = 0;
    // Has to be read before the new content takes the old one's place. On the first draw there is
    // no content yet and the position stays 0.
    if (QWidget *shown = _frame.content()) {
        if (auto *oldScroll = shown->findChild<QScrollArea *>()) scrolled = oldScroll->verticalScrollBar()->value();
    }
    // The build callback below captures this list and the viewer's id by reference, so it may run
    // only before _render returns and must not be stored.
    const QList<CommunityMemberItem> shown = _visible();
    const QString self = _currentUserId();
    const CommunityFilteredListContent list = communityFilteredListContent(
        {.name = QStringLiteral("community-people"),
         .filters = {appText(MessageKeys::communityPeopleActive), appText(MessageKeys::communityPeopleNew),
                     appText(MessageKeys::communityPeopleAuthors)},
         .filter = _filter,
         .filterPrefix = QStringLiteral("community-people-filter-"),
         .onFilter =
             [this](int index) {
                 // The index follows the order of the filter texts above: 0 is the sorted full
                 // list, 1 the new people and 2 those with works, matching the numbers tested in
                 // _visible. Changing that order means changing _visible too.
                 _filter = index;
                 _render();
             },
         .count = shown.size(),
         .emptyName = QStringLiteral("community-people-empty"),
         .emptyText = appText(MessageKeys::communityPeopleEmpty),
         .grid = _gridView,
         .bottom = int(ShellChromeScope::bottomOverlapOf(this)) + 24,
         .build =
             [this, &shown, &self](qsizetype index, QWidget *parent) {
                 const CommunityMemberItem &member = shown.at(index);
                 const bool isSelf = !self.isEmpty() && member.userId == self;
                 return _gridView ? _personCard(member, isSelf, parent) : _personRow(member, isSelf, parent);
             }},
        _frame.body());
    // The content may come without a scroll area, and then there is no position to restore.
    if (QScrollArea *scroll = list.scroll) {
        // Once the people are laid out, the range allows the old position.
        QTimer::singleShot(0, scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
    }
    // QScrollBar limits a value to its range, so after a switch to a shorter list an old position
    // of 900 with a new maximum of 300 ends at 300. The timer is tied to the new scroll area and
    // does not fire if another redraw has deleted it first.
    _frame.showContent(list.content);
}

} // namespace inkvale
