/*
 * Shows a community's members as a grid of cards under a filter bar, with the actions the viewer
 * may take on each. Members, viewer rights and callbacks arrive together in `_inputs`; a change to
 * them, to the filter, the language, the theme or a pending follow ends in `_rebuild`, which drops
 * the cards and makes new ones from `visible()`. Static helpers work out order, access, actions
 * and cell height from their arguments. Follow and the action sheet run as coroutines that await
 * the callbacks. The member list is not edited here, so the outcome of an action appears once new
 * members are passed in.
 */
#include "features/community/presentation/community_members_list.h"

#include "app/navigation/app_router.h"
#include "app/theme_service.h"
#include "features/community/presentation/community_action_sheet.h"
#include "features/community/presentation/community_avatar.h"
#include "features/community/presentation/community_detail_chrome.h"
#include "features/community/presentation/community_member_name.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr auto membersSource = "community";

// Lower weights come first. The primary owner is matched by id before the role is read, so one
// whose role is "editor" still gets 0. A role not named here lands at 3 with the plain members.
int memberSortWeight(const CommunityMemberItem &member, const QString &primaryOwnerId) {
    if (member.userId == primaryOwnerId) return 0;
    if (member.role == QLatin1String("owner")) return 1;
    if (member.role == QLatin1String("editor")) return 2;
    return 3;
}

QLabel *plainLabel(const QString &text, const QString &name, QFont font, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // A label's default format guesses, so text that looks like markup would be rendered; this
    // shows it letter for letter.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}


// A member's card, holding the manager's "more" button at its top right corner.
class CommunityMemberCell final : public SharedInkBox {
public:
    using SharedInkBox::SharedInkBox;
    // Null on cards whose member the viewer can't manage. The button is a child of the card but
    // sits in no layout, so `resizeEvent` is what places it.
    QPointer<QToolButton> more;

protected:
    void resizeEvent(QResizeEvent *event) override {
        SharedInkBox::resizeEvent(event);
        // The right edge moves with the column width: on a card 120 wide, a button 28 wide goes to
        // x = 120 - 28 - 4 = 88.
        if (more) more->move(width() - more->width() - 4, 4);
    }
};

} // namespace

CommunityMembersList::CommunityMembersList(CommunityMembersListInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("community-members-list"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(8);
    _filterBar = new CommunitySegmentTabBar(this);
    _filterBar->setObjectName(QStringLiteral("community-members-filter"));
    connect(_filterBar, &CommunitySegmentTabBar::segmentTapped, this, [this](int index) { setFilter(CommunityMemberFilter(index)); });
    column->addWidget(_filterBar);
    // The banner, the empty text and the grid stay in the column for good; `_rebuild` fills them
    // and decides which are visible.
    _banner = new QLabel(this);
    _banner->setObjectName(QStringLiteral("community-members-read-only"));
    _banner->setTextFormat(Qt::PlainText);
    _banner->setWordWrap(true);
    _banner->setContentsMargins(12, 10, 12, 10);
    column->addWidget(_banner);
    _empty = new QLabel(this);
    _empty->setObjectName(QStringLiteral("community-members-empty"));
    _empty->setTextFormat(Qt::PlainText);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setContentsMargins(16, 48, 16, 48);
    column->addWidget(_empty);
    _grid = new QWidget(this);
    _gridLayout = new QGridLayout(_grid);
    _gridLayout->setContentsMargins(16, 0, 16, 0);
    _gridLayout->setHorizontalSpacing(10);
    _gridLayout->setVerticalSpacing(10);
    column->addWidget(_grid);
    connectRetranslate(this, [this] { _retranslate(); });
    // Cards take some colours and their height when they are built, so a theme change needs new
    // cards rather than a repaint.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _rebuild(); });
}

void CommunityMembersList::_retranslate() {
    // The labels must stand in the order of the `CommunityMemberFilter` values: a tapped index is
    // cast straight to the enum, and `_filter` is cast back to an index below.
    _filterBar->setLabels({appText(MessageKeys::communityAllAction), appText(MessageKeys::communityPeopleActive),
                           appText(MessageKeys::communityPeopleNew)});
    _filterBar->setCurrent(int(_filter));
    _rebuild();
}

// Replaces the members alone; the rights and callbacks in `_inputs` stay. The filter and the
// pending follows live outside `_inputs`, so they survive both this and `setInputs`.
void CommunityMembersList::setMembers(QList<CommunityMemberItem> members) {
    _inputs.members = std::move(members);
    _rebuild();
}

void CommunityMembersList::setInputs(CommunityMembersListInputs inputs) {
    _inputs = std::move(inputs);
    _rebuild();
}

// Taps on the bar arrive here too. Setting the bar as well keeps its marked segment in step with
// `_filter` whoever calls.
void CommunityMembersList::setFilter(CommunityMemberFilter filter) {
    _filter = filter;
    _filterBar->setCurrent(int(filter));
    _rebuild();
}

QList<CommunityMemberItem> CommunityMembersList::sortedMembers(const QList<CommunityMemberItem> &members,
                                                               const QString &primaryOwnerId) {
    QList<CommunityMemberItem> sorted = members;
    // The join time counts only within one weight: a primary owner who joined last still precedes
    // an editor who joined first. The sort is stable, so members equal in both keep their incoming
    // order and don't swap places between rebuilds.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const CommunityMemberItem &a, const CommunityMemberItem &b) {
        const int left = memberSortWeight(a, primaryOwnerId);
        const int right = memberSortWeight(b, primaryOwnerId);
        if (left != right) return left < right;
        return a.joinedAt < b.joinedAt;
    });
    return sorted;
}

QList<CommunityMemberItem> CommunityMembersList::visibleMembers(const QList<CommunityMemberItem> &members,
                                                                const QString &primaryOwnerId, CommunityMemberFilter filter) {
    QList<CommunityMemberItem> sorted = sortedMembers(members, primaryOwnerId);
    switch (filter) {
    case CommunityMemberFilter::all:
        return sorted;
    // Members without works are dropped. Works outrank followers, so 3 works and 1 follower come
    // before 2 works and 90 followers. The sort is stable, so full ties keep the role order of
    // `sortedMembers`.
    case CommunityMemberFilter::active: {
        QList<CommunityMemberItem> active;
        for (const CommunityMemberItem &member : sorted) {
            if (member.workCount > 0) active << member;
        }
        std::stable_sort(active.begin(), active.end(), [](const CommunityMemberItem &a, const CommunityMemberItem &b) {
            if (a.workCount != b.workCount) return a.workCount > b.workCount;
            return a.followerCount > b.followerCount;
        });
        return active;
    }
    // Newest first, with no age limit: nobody is dropped, and roles matter only between members
    // with the same join time, through the stable sort.
    case CommunityMemberFilter::newMembers:
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const CommunityMemberItem &a, const CommunityMemberItem &b) { return a.joinedAt > b.joinedAt; });
        return sorted;
    }
    // Reached only by a value outside the enum, which a cast from an index could produce; it then
    // acts like `all`.
    return sorted;
}

// Ids are compared as they stand; trimming serves just to refuse messages to a blank id. Without a
// current user nobody counts as self.
CommunityMemberAccess CommunityMembersList::memberAccess(const CommunityMemberItem &member, const QString &primaryOwnerId,
                                                         const std::optional<QString> &currentUserId, bool canManageMembers) {
    CommunityMemberAccess access;
    access.isPrimaryOwner = member.userId == primaryOwnerId;
    access.isSelf = currentUserId && member.userId == *currentUserId;
    access.canMessage = !TextRules::trim(member.userId).isEmpty() && !access.isSelf;
    // A manager gets no management actions on the primary owner or on their own entry, so neither
    // can be demoted, muted or removed from this list.
    access.canManage = canManageMembers && !access.isPrimaryOwner && !access.isSelf;
    return access;
}

// The order here is the order of the rows in the sheet. The current role and mute state leave out
// what would change nothing: a muted "editor" who can be messaged and managed gets message,
// makeMember, transferPrimaryOwner, unmute, remove. An "owner" who isn't the primary owner is
// offered both role changes.
QList<CommunityMemberMenuAction> CommunityMembersList::memberActions(const CommunityMemberItem &member,
                                                                    const CommunityMemberAccess &access) {
    QList<CommunityMemberMenuAction> actions;
    if (access.canMessage) actions << CommunityMemberMenuAction::message;
    if (access.canManage) {
        if (member.role != QLatin1String("editor")) actions << CommunityMemberMenuAction::makeEditor;
        if (member.role != QLatin1String("member")) actions << CommunityMemberMenuAction::makeMember;
        actions << CommunityMemberMenuAction::transferPrimaryOwner;
        actions << (member.status == QLatin1String("muted") ? CommunityMemberMenuAction::unmute : CommunityMemberMenuAction::mute);
        actions << CommunityMemberMenuAction::remove;
    }
    return actions;
}

// The height grows with the text so that the lines still fit, within limits: scale 1.0 or less
// gives 204, 1.5 gives 204 + 64 * 0.5 = 236, and 1.6 or more stays at 242.4, which `_rebuild`
// rounds to 242.
double CommunityMembersList::memberCellExtent(double textScale) {
    const double scale = std::clamp(textScale, 1.0, 1.6);
    return 204 + 64 * (scale - 1);
}

// An unknown role reads as a plain member, in line with its weight in `memberSortWeight`.
QString CommunityMembersList::roleLabel(const QString &role) {
    if (role == QLatin1String("owner")) return appText(MessageKeys::communityRoleOwner);
    if (role == QLatin1String("editor")) return appText(MessageKeys::communityRoleEditor);
    return appText(MessageKeys::communityRoleMember);
}

QString CommunityMembersList::memberActionLabel(CommunityMemberMenuAction action) {
    switch (action) {
    case CommunityMemberMenuAction::message:
        return appText(MessageKeys::communityMembersMessageAction);
    case CommunityMemberMenuAction::makeEditor:
        return appText(MessageKeys::communityRoleEditor);
    case CommunityMemberMenuAction::makeMember:
        return appText(MessageKeys::communityRoleMember);
    case CommunityMemberMenuAction::transferPrimaryOwner:
        return appText(MessageKeys::communityMembersTransferPrimaryOwnerAction);
    case CommunityMemberMenuAction::mute:
        return appText(MessageKeys::communityMembersMuteAction);
    case CommunityMemberMenuAction::unmute:
        return appText(MessageKeys::communityMembersUnmuteAction);
    case CommunityMemberMenuAction::remove:
        return appText(MessageKeys::communityMembersRemoveAction);
    }
    return {};
}

QList<CommunityMemberItem> CommunityMembersList::visible() const {
    return visibleMembers(_inputs.members, _inputs.primaryOwnerId, _filter);
}

// Null when the filter hides the member or the id is unknown. The name prefix must match the one
// set in `_buildGridCell`.
QWidget *CommunityMembersList::cell(const QString &userId) const {
    return _grid->findChild<QWidget *>(QStringLiteral("community-member-grid-") + userId);
}

// Cards hold copies of what they show, so this has to run after each change to `_inputs`,
// `_filter` or `_followBusyIds`.
void CommunityMembersList::_rebuild() {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    _banner->setVisible(!_inputs.canManageMembers);
    _banner->setText(appText(MessageKeys::communityMembersManageReadOnlyHint));
    // The selector goes by object name, so renaming the banner without changing it here would lose
    // the look. The colours are written with their alpha.
    _banner->setStyleSheet(QStringLiteral("QLabel#community-members-read-only { background: %1; color: %2; border-radius: 10px; }")
                               .arg(colors.surfaceContainer.name(QColor::HexArgb), colors.onSurfaceVariant.name(QColor::HexArgb)));
    _banner->setContentsMargins(12, 10, 12, 10);
    while (QLayoutItem *item = _gridLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Its name goes at once, so a lookup finds only the cell that replaces it.
            widget->setObjectName(QString());
            // A follow pressed on a card leads back here, so the card may still be handling its
            // own click; deletion waits for the event loop. Hiding it now keeps it from showing
            // among the new cards meanwhile.
            widget->hide();
            widget->deleteLater();
        }
        // `takeAt` hands over the layout item, and deleting that does not delete its widget.
        delete item;
    }
    const QList<CommunityMemberItem> shown = visible();
    _empty->setVisible(shown.isEmpty());
    // An empty community and a filter that matches nobody get different texts.
    _empty->setText(appText(_filter == CommunityMemberFilter::all ? MessageKeys::communityPeopleEmpty
                                                                   : MessageKeys::communityMembersFilterEmpty));
    _grid->setVisible(!shown.isEmpty());
    const int height = int(std::lround(memberCellExtent(ThemeService::instance()->textScale())));
    // Equal stretch keeps the columns the same width, also when the last row or the whole grid has
    // fewer cards than columns.
    for (int column = 0; column < columns; ++column) _gridLayout->setColumnStretch(column, 1);
    for (qsizetype index = 0; index < shown.size(); ++index) {
        QWidget *cell = _buildGridCell(shown.at(index));
        cell->setFixedHeight(height);
        _gridLayout->addWidget(cell, int(index / columns), int(index % columns));
    }
    // Comes last, so a listener can already find the new cards through `cell()`.
    emit rebuilt();
}

// The handlers capture `member` by value, because `_inputs.members` may be replaced while the card
// still exists. Access is worked out once here and holds until the next rebuild.
QWidget *CommunityMembersList::_buildGridCell(const CommunityMemberItem &member) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    const CommunityMemberAccess access =
        memberAccess(member, _inputs.primaryOwnerId, _inputs.currentUserId, _inputs.canManageMembers);
    // Long press is offered when a message is the sole action too, while the "more" button further
    // down needs `canManage`. The viewer's own card has neither.
    const bool hasActions = access.canManage || access.canMessage;
    auto *card = new CommunityMemberCell(_grid);
    card->setObjectName(QStringLiteral("community-member-grid-") + member.userId);
    card->setLook(colors.surface, colors.outlineVariant, 14);
    card->setTappable(true);
    card->setLongPressable(hasActions);
    card->setFocusPolicy(Qt::StrongFocus);
    const QString role = roleLabel(member.role);
    card->setAccessibleName(communityMemberName(member) + QStringLiteral(", ") + role);
    connect(card, &SharedInkBox::tapped, this, [this, member] { _openMemberProfile(member); });
    if (hasActions) {
        connect(card, &SharedInkBox::longPressed, this,
                [this, member] { detachTask(this, _showMemberActions(member), membersSource); });
    }
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(8, 14, 8, 12);
    column->setSpacing(4);
    auto *avatarButton = new QToolButton(card);
    avatarButton->setObjectName(QStringLiteral("community-member-avatar"));
    avatarButton->setAutoRaise(true);
    // The card itself takes the focus and opens the same profile, so the avatar is not a second
    // stop for the keyboard.
    avatarButton->setFocusPolicy(Qt::NoFocus);
    avatarButton->setFixedSize(64, 64);
    avatarButton->setAccessibleName(communityMemberName(member));
    avatarButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    auto *avatar = new CommunityAvatar(communityMemberGivenName(member), member.avatarUrl, 32, avatarButton);
    // The avatar covers the button, so it must let the mouse through for `clicked` to fire.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(avatarButton, &QToolButton::clicked, this, [this, member] { _openMemberProfile(member); });
    column->addWidget(avatarButton, 0, Qt::AlignHCenter);
    // Lines that are cut with an ellipsis at whatever width the column leaves them.
    const auto line = [card](const QString &text, const QString &name, const QFont &font, std::function<QColor()> ink) {
        auto *label = new SharedText(text, font, QColor(), 1, card);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignHCenter);
        // The ink is asked for through a function that reads the scheme of `card`; capturing the
        // card is fine since it is the label's parent and outlives it.
        label->setColorSource(std::move(ink));
        // With the width hint ignored, a long name can't widen its column.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        return label;
    };
    column->addWidget(line(communityMemberName(member), QStringLiteral("community-member-name"), sharedTextFont(SharedTextRole::titleSmall, 600),
                           [card] { return SharedSchemeColors::of(card).onSurface; }));
    auto *roleText = plainLabel(role, QStringLiteral("community-member-role"), sharedTextFont(SharedTextRole::labelSmall), card);
    roleText->setStyleSheet(QStringLiteral("color: %1;").arg(colors.primary.name()));
    column->addWidget(roleText);
    const QString countsText = communityPersonCountsLine(member.workCount, member.followerCount);
    column->addWidget(line(countsText, QStringLiteral("community-member-counts"), sharedTextFont(SharedTextRole::labelSmall),
                           [card] { return SharedSchemeColors::of(card).onSurfaceVariant; }));
    column->addStretch(1);
    // Self is tested first, or the viewer's own card would offer to follow or message themselves.
    // The others get Follow until `isFollowed` is set, then Message.
    if (access.isSelf) {
        column->addWidget(plainLabel(appText(MessageKeys::communityPeopleSelf), QStringLiteral("community-member-self"),
                                     sharedTextFont(SharedTextRole::labelMedium, 600), card));
    } else if (!member.isFollowed) {
        // The mark is kept by user id in the list, not in the button, so the ring comes back on
        // the new card when something else rebuilds the grid during the wait.
        const bool busy = _followBusyIds.contains(member.userId);
        const QString label = appText(MessageKeys::communityAuthorFollow);
        // While busy the text gives way to the ring laid out in the button's centre; the
        // accessible name still tells a screen reader what the button does.
        auto *follow = sharedAppButton(busy ? QString() : label, QStringLiteral("community-member-follow"), QStringLiteral("filled"), card);
        follow->setAccessibleName(label + QStringLiteral(" ") + communityMemberName(member));
        follow->setEnabled(!busy);
        follow->setFixedHeight(30);
        // Narrow columns cut the label rather than widen the grid past its page.
        follow->setMinimumWidth(48);
        if (busy) {
            auto *ring = new SharedProgressRing(14, colors.onPrimary, follow);
            ring->setObjectName(QStringLiteral("community-member-follow-busy"));
            auto *centre = new QHBoxLayout(follow);
            centre->setContentsMargins(0, 0, 0, 0);
            centre->addWidget(ring, 0, Qt::AlignCenter);
        }
        connect(follow, &QPushButton::clicked, this, [this, member] { detachTask(this, _handleFollow(member), membersSource); });
        column->addWidget(follow, 0, Qt::AlignHCenter);
    } else {
        const QString label = appText(MessageKeys::communityAuthorProfileMessageAction);
        auto *message = sharedAppButton(label, QStringLiteral("community-member-message"), QStringLiteral("outlined"), card);
        message->setAccessibleName(label + QStringLiteral(" ") + communityMemberName(member));
        // Self was handled above, so this is false just for a member with a blank id.
        message->setEnabled(access.canMessage);
        message->setFixedHeight(30);
        message->setMinimumWidth(48);
        connect(message, &QPushButton::clicked, this, [this, member] {
            // The callback is looked up at the press, so it is the one currently in `_inputs`;
            // without one the press does nothing.
            if (_inputs.onMessage) _inputs.onMessage(member);
        });
        column->addWidget(message, 0, Qt::AlignHCenter);
    }
    if (access.canManage) {
        auto *more = new QToolButton(card);
        more->setObjectName(QStringLiteral("community-member-actions-") + member.userId);
        more->setAutoRaise(true);
        more->setCursor(Qt::PointingHandCursor);
        more->setIcon(sharedLineIcon(QStringLiteral("moreVertical"), colors.onSurfaceVariant, 18));
        more->setIconSize(QSize(18, 18));
        more->setFixedSize(28, 28);
        const QString tip = appText(MessageKeys::communityMembersManageMemberTooltip);
        more->setToolTip(sharedPlainToolTip(tip));
        more->setAccessibleName(tip + QStringLiteral(" ") + communityMemberName(member));
        connect(more, &QToolButton::clicked, this, [this, member] { detachTask(this, _showMemberActions(member), membersSource); });
        // Set before `_rebuild` gives the card its size, so that `resizeEvent` finds the button.
        // Raising it keeps it above the widgets of the column.
        card->more = more;
        more->raise();
    }
    return card;
}

// Takes `member` by value: the rebuild below discards the card whose handler held it, and the
// coroutine still needs it after the wait.
UiTask<> CommunityMembersList::_handleFollow(CommunityMemberItem member) {
    // Refuses a second follow for the same id while one is pending. The guard and the insert run
    // without a wait between them, so two presses can't both pass.
    if (_followBusyIds.contains(member.userId) || !_inputs.onSetFollow) co_return;
    _followBusyIds.insert(member.userId);
    _rebuild();
    std::exception_ptr failure;
    // The failure is held back so that success and failure share the cleanup below: the mark goes,
    // the button works again, and then the error is passed on to the task's caller.
    try {
        co_await _inputs.onSetFollow(member, true);
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    _followBusyIds.remove(member.userId);
    // This ends the ring but doesn't turn Follow into Message; that takes members whose
    // `isFollowed` is set.
    _rebuild();
    if (failure) std::rethrow_exception(failure);
}

// By value again, since the grid may be rebuilt while the sheet is open. The access comes from the
// current `_inputs`, and the same `member` is later handed to the chosen callback.
UiTask<> CommunityMembersList::_showMemberActions(CommunityMemberItem member) {
    const CommunityMemberAccess access =
        memberAccess(member, _inputs.primaryOwnerId, _inputs.currentUserId, _inputs.canManageMembers);
    const QList<CommunityMemberMenuAction> actions = memberActions(member, access);
    if (actions.isEmpty()) co_return;
    // Indexed by the value of the action, like `keys` below; a new or moved enum value needs the
    // same change in both, or rows get the wrong icon or key, or read past the end.
    static const char *const icons[] = {"chatBubble", "shield", "personOutline", "swap", "volumeOff", "volumeUp", "personRemove"};
    QList<CommunitySheetAction> rows;
    for (const CommunityMemberMenuAction action : actions) {
        CommunitySheetAction row;
        // The id is the enum value itself, which lets the answer of the sheet be cast back to an
        // action at the end.
        row.id = int(action);
        row.icon = QString::fromLatin1(icons[int(action)]);
        row.label = memberActionLabel(action);
        if (action == CommunityMemberMenuAction::transferPrimaryOwner) {
            row.subtitle = appText(MessageKeys::communityMembersTransferPrimaryOwnerSubtitle);
        }
        row.destructive = action == CommunityMemberMenuAction::remove;
        static const char *const keys[] = {"message", "make-editor", "make-member", "transfer", "mute", "unmute", "remove"};
        row.key = QStringLiteral("community-member-action-") + QString::fromLatin1(keys[int(action)]);
        rows << row;
    }
    CommunityActionSheetConfig config;
    config.title = communityMemberName(member);
    config.maxWidth = 640;
    config.showHeader = true;
    config.contentKey = QStringLiteral("community-member-actions-sheet");
    const std::optional<int> chosen = co_await showCommunityActionSheet(this, config, rows);
    // No value means the sheet ended without a choice, so nothing is run.
    if (!chosen) co_return;
    co_await _dispatchMemberAction(CommunityMemberMenuAction(*chosen), member);
}

// A callback that isn't set makes its action do nothing. Those that change the member are awaited,
// so the task started by the press lasts until the change is through; the message callback is
// simply called.
UiTask<> CommunityMembersList::_dispatchMemberAction(CommunityMemberMenuAction action, CommunityMemberItem member) {
    switch (action) {
    case CommunityMemberMenuAction::message:
        if (_inputs.onMessage) _inputs.onMessage(member);
        co_return;
    case CommunityMemberMenuAction::makeEditor:
        // The role strings are the ones `memberActions` compares against, so after the change the
        // matching row is no longer offered.
        if (_inputs.onChangeRole) co_await _inputs.onChangeRole(member, QStringLiteral("editor"));
        co_return;
    case CommunityMemberMenuAction::makeMember:
        if (_inputs.onChangeRole) co_await _inputs.onChangeRole(member, QStringLiteral("member"));
        co_return;
    case CommunityMemberMenuAction::transferPrimaryOwner:
        if (_inputs.onTransferPrimaryOwner) co_await _inputs.onTransferPrimaryOwner(member);
        co_return;
    case CommunityMemberMenuAction::mute:
        if (_inputs.onSetMuted) co_await _inputs.onSetMuted(member, true);
        co_return;
    case CommunityMemberMenuAction::unmute:
        if (_inputs.onSetMuted) co_await _inputs.onSetMuted(member, false);
        co_return;
    case CommunityMemberMenuAction::remove:
        if (_inputs.onRemove) co_await _inputs.onRemove(member);
        co_return;
    }
}

void CommunityMembersList::_openMemberProfile(const CommunityMemberItem &member) {
    // The trimmed id serves only to detect a blank one; the route gets the id as it stands.
    // Without a router around this widget nothing opens.
    const QString id = TextRules::trim(member.userId);
    if (id.isEmpty()) return;
    if (AppRouter *router = AppRouter::of(this)) {
        router->pushNamed(QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), member.userId}});
    }
}

} // namespace inkvale
