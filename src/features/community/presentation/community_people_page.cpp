#include "features/community/presentation/community_people_page.h"

#include "app/app_background.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_clock.h"
#include "app/shell/shell_chrome_scope.h"
#include "app/theme_service.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/community/presentation/community_filter_chips.h"
#include "features/user/domain/user_session_controller.h"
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

QString peopleCountsLine(const CommunityMemberItem &member) {
    return QString::number(member.workCount) + QLatin1Char(' ') + appText(MessageKeys::communityPeopleWorksUnit) +
           QStringLiteral(" · ") + QString::number(member.followerCount) + QLatin1Char(' ') +
           appText(MessageKeys::communityPeopleFansUnit);
}

SharedText *peopleLine(const QString &text, const QFont &font, bool muted, QWidget *parent) {
    auto *line = new SharedText(text, font, QColor(), 1, parent);
    line->setColorSource([muted] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        return muted ? colors.onSurfaceVariant : colors.onSurface;
    });
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return line;
}

} // namespace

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

CommunityPeoplePage::CommunityPeoplePage(CommunityPeoplePageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)), _gridView(_inputs.initialGridView) {
    setObjectName(QStringLiteral("community-people-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget;
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("community-people-back"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(back, QStringLiteral("back"), [] { return SharedSchemeColors::current().onSurface; }, 22);
    connect(back, &QToolButton::clicked, this, [this] { returnFromDetail(this, QStringLiteral("/community-home")); });
    barRow->addWidget(back);
    auto *title = new QLabel(bar);
    title->setObjectName(QStringLiteral("community-people-title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(sharedTextFont(SharedTextRole::titleLarge, 700));
    barRow->addWidget(title, 1);
    _viewSwitch = new SharedViewModeButton(
        _gridView, {[](bool grid) { return appText(grid ? MessageKeys::communityPeopleListView : MessageKeys::communityPeopleGridView); }, true},
        bar);
    _viewSwitch->setObjectName(QStringLiteral("community-people-view-switch"));
    connect(_viewSwitch, &QToolButton::clicked, this, [this] {
        _gridView = !_gridView;
        _viewSwitch->setGrid(_gridView);
        _render();
    });
    barRow->addWidget(_viewSwitch);
    column->addWidget(new AppGlassAppBar(bar, this));
    connectRetranslate(this, [this, title, back] {
        title->setText(appText(MessageKeys::communityPeopleTitle));
        back->setAccessibleName(appText(MessageKeys::commonBack));
        back->setToolTip(appText(MessageKeys::commonBack));
        if (!_loading) _render();
    });

    _body = new QStackedWidget(this);
    column->addWidget(_body, 1);
    _loadingView = new QWidget(_body);
    auto *loadingColumn = new QVBoxLayout(_loadingView);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new SharedProgressRing(28, SharedSchemeColors::current().primary, _loadingView), 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    _body->addWidget(_loadingView);
    _errorLabel = new QLabel(_body);
    _errorLabel->setObjectName(QStringLiteral("community-people-error"));
    _errorLabel->setTextFormat(Qt::PlainText);
    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    _body->addWidget(_errorLabel);
    if (_inputs.session) connect(_inputs.session.get(), &UserSessionController::stateChanged, this, [this] {
        if (!_loading) _render();
    });
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] {
        if (!_loading) _render();
    });
    _render();
    detachTask(this, _load(), QStringLiteral("community"));
}

UiTask<> CommunityPeoplePage::_load() {
    _loading = true;
    _error.reset();
    _render();
    try {
        const QList<CommunityMemberItem> members = co_await _inputs.repository->listMembers(_inputs.communityId, pageSize);
        _members = members.mid(0, pageSize);
    } catch (const std::exception &) {
        _error = appText(MessageKeys::communityRetryTitle);
    }
    _loading = false;
    _render();
    emit loadFinished();
}

QList<CommunityMemberItem> CommunityPeoplePage::_visible() const {
    QList<CommunityMemberItem> shown;
    if (_filter == 1) {
        const std::shared_ptr<AppClock> clock = _inputs.clock ? _inputs.clock : AppClock::system();
        const QDateTime since = QDateTime::fromMSecsSinceEpoch(clock->nowMs() - newMemberSeconds * 1000, Qt::UTC);
        for (const CommunityMemberItem &member : _members) {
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
        const qint64 left = a.joinedAt.isValid() ? a.joinedAt.toMSecsSinceEpoch() : 0;
        const qint64 right = b.joinedAt.isValid() ? b.joinedAt.toMSecsSinceEpoch() : 0;
        return left > right;
    });
    return shown;
}

QString CommunityPeoplePage::_currentUserId() const {
    if (!_inputs.session) return {};
    const UserSessionState state = _inputs.session->state();
    return state.identity ? TextRules::trim(state.identity->id) : QString();
}

QString CommunityPeoplePage::_academyLabel() const {
    const QString name = TextRules::trim(_inputs.communityName.value_or(QString()));
    return name.isEmpty() ? appText(MessageKeys::communityForumPostAuthorRole) : name;
}

void CommunityPeoplePage::_onAction(const CommunityMemberItem &member) {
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

void CommunityPeoplePage::_setFollowed(const QString &userId, bool followed) {
    for (CommunityMemberItem &loaded : _members) {
        if (loaded.userId == userId) loaded = loaded.copyWith(followed);
    }
    _render();
}

UiTask<> CommunityPeoplePage::_toggleFollow(CommunityMemberItem member) {
    if (member.isFollowed) co_return;
    _setFollowed(member.userId, true);
    try {
        co_await _inputs.repository->followAuthor(member.userId);
    } catch (const std::exception &) {
        _setFollowed(member.userId, false);
    }
}

void CommunityPeoplePage::_openMessage(const CommunityMemberItem &member) {
    if (TextRules::trim(member.userId).isEmpty()) return;
    QList<std::pair<QString, QString>> query{{QStringLiteral("peerName"), member.nickname}};
    const QString avatar = TextRules::trim(member.avatarUrl.value_or(QString()));
    if (!avatar.isEmpty()) query.append({QStringLiteral("peerAvatarUrl"), avatar});
    communityPushNamed(this, QStringLiteral("message-private-conversation"), {{QStringLiteral("peerId"), member.userId}}, query);
}

void CommunityPeoplePage::_openProfile(const CommunityMemberItem &member) {
    // "/community-author/" names nobody.
    if (TextRules::trim(member.userId).isEmpty()) return;
    communityPushNamed(this, QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), member.userId}});
}

QWidget *CommunityPeoplePage::_endOf(const CommunityMemberItem &member, bool isSelf, QWidget *parent) {
    if (isSelf) {
        auto *self = new QLabel(appText(MessageKeys::communityPeopleSelf), parent);
        self->setObjectName(QStringLiteral("community-people-self"));
        self->setTextFormat(Qt::PlainText);
        self->setFont(sharedTextFont(SharedTextRole::labelMedium, 600));
        self->setStyleSheet(QStringLiteral("color: %1;").arg(SharedSchemeColors::current().onSurfaceVariant.name()));
        return self;
    }
    QPushButton *button = communityPeopleFollowButton(member.isFollowed, parent);
    button->setAccessibleName(button->text() + QStringLiteral(" ") + member.nickname);
    const CommunityMemberItem shown = member;
    connect(button, &QPushButton::clicked, this, [this, shown] { _onAction(shown); });
    return button;
}

QWidget *CommunityPeoplePage::_personCard(const CommunityMemberItem &member, bool isSelf, QWidget *parent) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *card = new SharedInkBox(parent);
    card->setObjectName(QStringLiteral("community-people-card-") + member.userId);
    card->setLook(colors.surface, colors.outlineVariant, 14);
    card->setTappable(true);
    card->setFocusPolicy(Qt::StrongFocus);
    card->setAccessibleName(member.nickname + QStringLiteral(", ") + peopleCountsLine(member));
    card->setFixedHeight(peopleGridCellHeight);
    const CommunityMemberItem shown = member;
    connect(card, &SharedInkBox::tapped, this, [this, shown] { _openProfile(shown); });
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(8, 14, 8, 12);
    column->setSpacing(4);
    column->addWidget(new UserCircleAvatar(member.nickname, member.avatarUrl, 34, {}, card), 0, Qt::AlignHCenter);
    column->addSpacing(4);
    const auto centred = [](SharedText *line) {
        line->setAlignment(Qt::AlignHCenter);
        return line;
    };
    column->addWidget(centred(peopleLine(member.nickname, sharedTextFont(SharedTextRole::titleSmall, 700), false, card)));
    column->addWidget(centred(peopleLine(_academyLabel(), sharedTextFont(SharedTextRole::labelSmall), true, card)));
    column->addWidget(centred(peopleLine(peopleCountsLine(member), sharedTextFont(SharedTextRole::labelSmall), true, card)));
    column->addStretch(1);
    column->addWidget(_endOf(member, isSelf, card), 0, Qt::AlignHCenter);
    return card;
}

QWidget *CommunityPeoplePage::_personRow(const CommunityMemberItem &member, bool isSelf, QWidget *parent) {
    auto *row = new SharedInkBox(parent);
    row->setObjectName(QStringLiteral("community-people-row-") + member.userId);
    row->setLook(Qt::transparent, Qt::transparent, 0);
    row->setTappable(true);
    row->setFocusPolicy(Qt::StrongFocus);
    row->setAccessibleName(member.nickname + QStringLiteral(", ") + peopleCountsLine(member));
    const CommunityMemberItem shown = member;
    connect(row, &SharedInkBox::tapped, this, [this, shown] { _openProfile(shown); });
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);
    line->addWidget(new UserCircleAvatar(member.nickname, member.avatarUrl, 22, {}, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(peopleLine(member.nickname, sharedTextFont(SharedTextRole::titleSmall, 600), false, row));
    texts->addWidget(peopleLine(_academyLabel(), sharedTextFont(SharedTextRole::labelSmall), true, row));
    texts->addWidget(peopleLine(peopleCountsLine(member), sharedTextFont(SharedTextRole::labelSmall), true, row));
    line->addLayout(texts, 1);
    line->addWidget(_endOf(member, isSelf, row));
    return row;
}

void CommunityPeoplePage::_render() {
    if (_loading) {
        _body->setCurrentWidget(_loadingView);
        return;
    }
    if (_error) {
        _errorLabel->setText(*_error);
        _body->setCurrentWidget(_errorLabel);
        return;
    }
    // A follow redraws the people in place: the scroll position stays.
    int scrolled = 0;
    if (_content) {
        if (auto *oldScroll = _content->findChild<QScrollArea *>()) scrolled = oldScroll->verticalScrollBar()->value();
        _body->removeWidget(_content);
        _content->deleteLater();
    }
    _content = new QWidget(_body);
    _content->setObjectName(QStringLiteral("community-people-content"));
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QStringList labels{appText(MessageKeys::communityPeopleActive), appText(MessageKeys::communityPeopleNew),
                             appText(MessageKeys::communityPeopleAuthors)};
    column->addWidget(new CommunityFilterChips(labels, _filter, QStringLiteral("community-people-filter-"), [this](int index) {
        _filter = index;
        _render();
    }, _content));

    const QList<CommunityMemberItem> shown = _visible();
    if (shown.isEmpty()) {
        auto *empty = new QLabel(appText(MessageKeys::communityPeopleEmpty), _content);
        empty->setObjectName(QStringLiteral("community-people-empty"));
        empty->setTextFormat(Qt::PlainText);
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color: %1;").arg(SharedSchemeColors::current().onSurfaceVariant.name()));
        column->addWidget(empty, 1);
    } else {
        auto *scroll = new QScrollArea(_content);
        scroll->setObjectName(QStringLiteral("community-people-scroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("community-people-list"));
        const int bottom = int(ShellChromeScope::bottomOverlapOf(this)) + 24;
        const QString self = _currentUserId();
        if (_gridView) {
            auto *grid = new QGridLayout(list);
            grid->setContentsMargins(16, 4, 16, bottom);
            grid->setHorizontalSpacing(10);
            grid->setVerticalSpacing(10);
            for (int column = 0; column < 3; ++column) grid->setColumnStretch(column, 1);
            for (qsizetype index = 0; index < shown.size(); ++index) {
                const CommunityMemberItem &member = shown.at(index);
                grid->addWidget(_personCard(member, !self.isEmpty() && member.userId == self, list), int(index / 3), int(index % 3));
            }
            grid->setRowStretch(int((shown.size() + 2) / 3), 1);
        } else {
            auto *rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 4, 0, bottom);
            rows->setSpacing(0);
            for (qsizetype index = 0; index < shown.size(); ++index) {
                if (index > 0) {
                    auto *divider = new QFrame(list);
                    divider->setFixedHeight(1);
                    divider->setStyleSheet(QStringLiteral("background: %1;").arg(SharedSchemeColors::current().outlineVariant.name()));
                    rows->addWidget(divider);
                }
                const CommunityMemberItem &member = shown.at(index);
                rows->addWidget(_personRow(member, !self.isEmpty() && member.userId == self, list));
            }
            rows->addStretch(1);
        }
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
        // Once the people are laid out, the range allows the old position.
        QTimer::singleShot(0, scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
    }
    _body->addWidget(_content);
    _body->setCurrentWidget(_content);
}

} // namespace inkvale
