// The author page's four tab pages: works, favourites, following and followers.
#include "features/online_store/presentation/author_profile_page.h"

#include "app/platform/platform_profile.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/community/presentation/community_member_name.h"
#include "features/community/presentation/community_detail_chrome.h"
#include "shared/domain/plumet_genre.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/online_store/presentation/online_store_work_card.h"
#include "features/online_store/presentation/online_work_detail_page.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/one_decimal.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_person_cards.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_work_card_list.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Shared by the work grids and the person grid. The person grid uses it both to set up its columns
// and to turn a list index into a row and a column, so the two stay in step when it changes.
constexpr int authorTabColumns = 3;

// The badge has no parent here and may be placed outside a layout, so adjustSize gives it the size
// of its text and padding before it is handed over.
QWidget *authorStatusBadge(bool completed) {
    auto *badge = new QLabel(appText(completed ? MessageKeys::communityWorksCompleted : MessageKeys::communityWorksOngoing));
    badge->setObjectName(QStringLiteral("author-work-status"));
    badge->setTextFormat(Qt::PlainText);
    badge->setFont(sharedTextFont(SharedTextRole::labelSmall, 600, 9));
    badge->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 150); border-radius: 4px; padding: 2px 6px; }"));
    badge->adjustSize();
    return badge;
}

// The name marks the box, and the same name with "-title" marks the heading, so
// "community-author-following-empty" gives "community-author-following-empty-title". Each empty
// tab therefore needs a name of its own.
QWidget *authorPlaceholderTab(const QString &name, const QString &title, const QString &message, QWidget *parent) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 40, 24, 40);
    column->setSpacing(6);
    auto *heading = new QLabel(title, box);
    heading->setObjectName(name + QStringLiteral("-title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setFont(sharedTextFont(SharedTextRole::titleSmall, 700));
    column->addWidget(heading);
    auto *body = new QLabel(message, box);
    body->setTextFormat(Qt::PlainText);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    body->setFont(sharedTextFont(SharedTextRole::bodySmall));
    body->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurfaceVariant.name()));
    column->addWidget(body);
    return box;
}

// The first work whose identity is the card's, else the first work.
const OnlineStoreWorkItem *authorMatchingWork(const QList<OnlineStoreWorkItem> &works, const WorkCardData &card) {
    // The result points into the list passed in, so it is good only while the caller keeps that
    // list. The card builders below hold their own copy for this reason. Null comes back only for
    // an empty list.
    for (const OnlineStoreWorkItem &work : works) {
        if (work.identity() == card.id) return &work;
    }
    return works.isEmpty() ? nullptr : &works.first();
}

// Used for taps, where falling back to the first work would open something the reader did not
// choose. An id that matches nothing gives null, and the tap then does nothing.
const OnlineStoreWorkItem *authorExactWork(const QList<OnlineStoreWorkItem> &works, const QString &id) {
    for (const OnlineStoreWorkItem &work : works) {
        if (work.identity() == id) return &work;
    }
    return nullptr;
}

// The store's covers only by address: another author's cover is never read from disk.
WorkCardViewBuilder authorCoverBuilder(const QList<OnlineStoreWorkItem> &works) {
    // The list is captured by value because the card list may call this builder after the function
    // has returned. QList shares its data between copies, so holding one more costs little.
    return [works](const WorkCardData &card) -> QWidget * {
        const OnlineStoreWorkItem *work = authorMatchingWork(works, card);
        if (!work) return nullptr;
        LibraryWorkCoverInputs cover;
        // The two kinds are listed in the same order.
        cover.genre = PlumetGenre(int(work->genre));
        cover.coverImageUrl = work->coverUrl;
        return new LibraryWorkCover(cover);
    };
}

// Holds what the works and favourites grids have in common. Each tab then adds its own subtitle
// and figures, and workGrid adds the cover and the tap handler. The prefix keeps the keys of the
// two grids apart: the same work is "author-work-" plus its id on one tab and "author-favorite-"
// plus its id on the other.
SharedWorkCardListConfig authorGridConfig(const QString &keyPrefix) {
    SharedWorkCardListConfig config;
    config.mode = WorkCardMode::grid;
    config.communityStyle = true;
    config.gridCrossAxisCount = authorTabColumns;
    config.gridCaption = WorkCardGridCaption::titled;
    config.keyBuilder = [keyPrefix](const WorkCardData &card) { return keyPrefix + card.id; };
    return config;
}

QString authorCompactCount(qint64 count, const QString &languageCode) {
    // Plain digits below ten thousand; above, a Chinese screen counts in ten thousands, others in K and M.
    if (count < 10000) return QString::number(count);
    return OnlineWorkDetailPage::compactReaderCount(count, languageCode);
}

} // namespace

// The rating is left out unless it is above zero, so an unrated work does not show as 0.0. With a
// rating of 4.5, no readers and 8200 views, the line is "4.5 · 8200" followed by the unit.
QString CommunityAuthorProfilePage::workMetaLine(const OnlineStoreWorkItem &work, const QString &languageCode) {
    // Views stand in only when the reader count is below one. With 3 readers and 500 views the
    // line shows 3, since the larger figure is not preferred.
    const qint64 count = work.readerCount >= 1 ? work.readerCount : work.viewCount;
    const QString reads = authorCompactCount(count, languageCode) + appText(MessageKeys::communityWorksReadingUnit);
    if (work.rating > 0) return formatOneDecimal(work.rating) + QStringLiteral(" · ") + reads;
    return reads;
}

// Searches by the object name that _renderTabPage gives the button, so the two spellings must
// agree. Null means that no tab has been drawn yet, that the shown tab lists no such user, or that
// the user has no button, as with the viewer's own cell.
QPushButton *CommunityAuthorProfilePage::userFollowButton(const QString &userId) const {
    return _tabPage ? _tabPage->findChild<QPushButton *>(QStringLiteral("author-follow-button-") + userId) : nullptr;
}

// Builds a whole new page from the members for the current tab, then swaps it for the old one.
// Nothing is patched in place, so a change to the lists, the followed ids or the pending users
// shows only after another call.
void CommunityAuthorProfilePage::_renderTabPage() {
    if (!_profile) return;
    // A tapped follow button is rebuilt: the keyboard goes to its successor.
    QWidget *focused = QApplication::focusWidget();
    // The name is taken before the old page goes, because it is the only link between a control
    // and its rebuilt twin. It stays empty when the focus is elsewhere, and the swap then leaves
    // the focus alone.
    const QString focusedName = _tabPage && focused && _tabPage->isAncestorOf(focused) ? focused->objectName() : QString();
    const QString language = AppLanguage::currentLanguageCode().toLower();
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(12);

    // The config comes in by value, so the tab's own settings are kept while the cover and tap
    // handlers are added to this copy. Both handlers keep the list that the cards were made from,
    // so a later load that replaces the member lists cannot leave a card without its work.
    const auto workGrid = [this, page](const QList<OnlineStoreWorkItem> &works, SharedWorkCardListConfig config) {
        QList<WorkCardData> cards;
        for (const OnlineStoreWorkItem &work : works) cards << workCardDataFromOnlineStoreItem(work);
        config.coverBuilder = authorCoverBuilder(works);
        config.onTap = [this, works](const WorkCardData &card, qsizetype) {
            if (const OnlineStoreWorkItem *work = authorExactWork(works, card.id)) _openWork(*work);
        };
        return new SharedWorkCardList(cards, config, page);
    };

    switch (_tab) {
    case AuthorProfileTab::works: {
        page->setObjectName(QStringLiteral("community-author-tab-works"));
        // A copy rather than a reference into the profile, since the builders below outlive this
        // call and the profile may be replaced before they run.
        const QList<OnlineStoreWorkItem> works = _profile->works;
        SharedWorkCardListConfig config = authorGridConfig(QStringLiteral("author-work-"));
        config.emptyText = appText(MessageKeys::communityAuthorProfileEmptyWorks);
        config.topLeftBadgeBuilder = [works](const WorkCardData &card) -> QWidget * {
            const OnlineStoreWorkItem *work = authorMatchingWork(works, card);
            // Only the exact value "completed" gives the finished badge; any other status, an
            // empty one included, is shown as ongoing.
            return work ? authorStatusBadge(work->serialStatus == QLatin1String("completed")) : nullptr;
        };
        config.subtitleBuilder = [](const WorkCardData &card) -> std::optional<QString> { return card.authorName.value_or(QString()); };
        config.metaTextBuilder = [works, language](const WorkCardData &card) -> std::optional<QString> {
            const OnlineStoreWorkItem *work = authorMatchingWork(works, card);
            if (!work) return std::nullopt;
            return workMetaLine(*work, language);
        };
        column->addWidget(workGrid(works, config));
        break;
    }
    case AuthorProfileTab::favorites: {
        page->setObjectName(QStringLiteral("community-author-tab-favorites"));
        // Leaving early skips the grid, so the favourites config needs no empty text of its own.
        if (_favorites.isEmpty()) {
            column->addWidget(authorPlaceholderTab(QStringLiteral("community-author-favorites-empty"),
                                                   appText(MessageKeys::communityAuthorProfileEmptyFavorites),
                                                   appText(MessageKeys::communityAuthorProfilePendingBackend), page));
            break;
        }
        SharedWorkCardListConfig config = authorGridConfig(QStringLiteral("author-favorite-"));
        config.subtitleBuilder = [](const WorkCardData &card) -> std::optional<QString> {
            return card.authorName.value_or(QString()) + QStringLiteral(" · ") + card.communityName.value_or(QString());
        };
        config.metaTextBuilder = [](const WorkCardData &card) -> std::optional<QString> {
            // This tab shows plain views, with a missing count read as 0. It does not go through
            // workMetaLine, so neither the rating nor the compact form appears here.
            return appText(MessageKeys::communityWorkViewCount, {{QStringLiteral("count"), QString::number(card.viewCount.value_or(0))}});
        };
        column->addWidget(workGrid(_favorites, config));
        break;
    }
    case AuthorProfileTab::following:
    case AuthorProfileTab::followers: {
        // Both person tabs share one layout. This flag picks the list, the object names, the texts
        // and the tab that the full list opens on.
        const bool followingTab = _tab == AuthorProfileTab::following;
        page->setObjectName(followingTab ? QStringLiteral("community-author-tab-following")
                                         : QStringLiteral("community-author-tab-followers"));
        const QList<FollowUserItem> users = followingTab ? _following : _followers;
        if (users.isEmpty()) {
            column->addWidget(authorPlaceholderTab(
                followingTab ? QStringLiteral("community-author-following-empty") : QStringLiteral("community-author-followers-empty"),
                appText(followingTab ? MessageKeys::communityAuthorProfileFollowingEmpty
                                     : MessageKeys::communityAuthorProfileFollowersEmpty),
                appText(MessageKeys::communityAuthorProfilePendingBackend), page));
            break;
        }
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(12);
        // Equal stretch is set on all three columns even when fewer are filled, so a single user
        // takes a third of the width instead of the whole row.
        for (int index = 0; index < authorTabColumns; ++index) grid->setColumnStretch(index, 1);
        for (qsizetype index = 0; index < users.size(); ++index) {
            const FollowUserItem user = users.at(index);
            const QString id = user.userId;
            // Without a nickname, a neutral word rather than the bare id.
            const QString name = TextRules::isBlank(user.nickname) ? appText(MessageKeys::communityMemberNameFallback) : TextRules::trim(user.nickname);
            const QString subtitle = communityPersonCountsLine(user.workCount, user.followerCount);
            QPushButton *button = nullptr;
            // A blank id has nobody to follow, and viewers cannot follow themselves; in both cases
            // the cell is built with a null button. An empty _viewer equals no usable id, so every
            // listed user with an id then gets one.
            if (!TextRules::isBlank(id) && TextRules::trim(id) != _viewer) {
                const bool followed = _followedIds.contains(id);
                button = new QPushButton(appText(followed ? MessageKeys::communityAuthorFollowing : MessageKeys::communityAuthorFollow));
                button->setObjectName(QStringLiteral("author-follow-button-") + id);
                button->setProperty("appButton", followed ? QStringLiteral("outlined") : QStringLiteral("tonal"));
                button->setAccessibleName(button->text() + QStringLiteral(", ") + name);
                // A user whose change is still on its way has a disabled button, so a second click
                // cannot start another request. The next render after the id leaves the set
                // enables it again.
                button->setEnabled(!_pendingUsers.contains(id));
                // The user and the follow state are copied as they were drawn, so the task acts on
                // what the label said at the click even if the sets change later.
                connect(button, &QPushButton::clicked, this, [this, user, followed] {
                    detachTask(this, _toggleUserFollow(user, followed), QStringLiteral("online_store"));
                });
            }
            auto *cell = new SharedUserGridCell(name, user.avatarUrl, subtitle, 26, [this, id] { _openUserProfile(id); }, button, page);
            cell->setObjectName(QStringLiteral("author-follow-cell-") + id);
            cell->setAccessibleName(name + QStringLiteral(", ") + subtitle);
            if (TextRules::isBlank(id)) {
                // Nothing to open.
                cell->setTappable(false);
            } else {
                // Focus and a button role let the keyboard and assistive tools reach the cell.
                // Activation raises the cell's own tapped signal, so they share one signal with a
                // pointer tap.
                cell->setFocusPolicy(Qt::StrongFocus);
                sharedExposeAsButton(cell, [cell] { emit cell->tapped(); });
            }
            // Fills row by row: index 7 goes to row 2, column 1. Top alignment keeps a cell
            // without a button level with its taller neighbours.
            grid->addWidget(cell, int(index / authorTabColumns), int(index % authorTabColumns), Qt::AlignTop);
        }
        column->addLayout(grid);
        // The whole list on a page of its own.
        auto *all = new QPushButton(appText(MessageKeys::communityAllAction), page);
        all->setObjectName(followingTab ? QStringLiteral("community-author-following-all")
                                        : QStringLiteral("community-author-followers-all"));
        all->setProperty("appButton", QStringLiteral("text"));
        all->setAccessibleName(appText(MessageKeys::communityAllAction) + QStringLiteral(", ") +
                               appText(followingTab ? MessageKeys::communityAuthorProfileFollowing
                                                    : MessageKeys::communityAuthorProfileFollowers));
        // The id is copied out because the click comes later, when the profile may have changed.
        // The button then still opens the list of the author it was drawn for.
        const QString authorId = _profile->authorId;
        connect(all, &QPushButton::clicked, this, [this, authorId, followingTab] {
            communityPushNamed(this, QStringLiteral("community-author-follow"), {},
                               {{QStringLiteral("authorId"), authorId},
                                {QStringLiteral("tab"), followingTab ? QStringLiteral("following") : QStringLiteral("followers")}});
        });
        column->addWidget(all, 0, Qt::AlignHCenter);
        break;
    }
    }

    if (_tabPage) {
        _column->replaceWidget(_tabPage, page);
        _tabPage->hide();
        // Deletion waits for the event loop, since this render may have been started by a click on
        // a button inside the old page, and destroying that button while its signal is still being
        // delivered would crash. Hiding it first keeps the two pages from showing together.
        _tabPage->deleteLater();
    } else {
        // On the first draw there is nothing to replace, so the page goes directly below the tab
        // track: a track at index 1 puts it at 2.
        _column->insertWidget(_column->indexOf(_tabs) + 1, page);
    }
    // Set before the focus is restored, so userFollowButton already searches the new page and not
    // the old one, which holds the same names until it is deleted.
    _tabPage = page;
    if (!focusedName.isEmpty()) {
        // The twin can be missing, for example after a tab change, or disabled while its request
        // runs. The author page itself then takes the focus, so the keyboard stays on this screen.
        if (auto *again = page->findChild<QWidget *>(focusedName); again && again->isEnabled()) {
            again->setFocus(Qt::OtherFocusReason);
        } else {
            setFocus(Qt::OtherFocusReason);
        }
    }
}

} // namespace inkvale
