/*
 * Builds an author's profile page: a bar, then a stack of loading, error and profile views, the
 * last holding a header, a tab track and the chosen tab's content. A load fetches the profile
 * first and then, as a detached task, the follow lists and favourites. Results land in members,
 * and the render methods redraw from those, so a change is made by updating the state and calling
 * the matching render method. Generation counters make a late answer lose to a newer request.
 * Following, copying the id and changing the cover are coroutines that wait for a service, then
 * redraw or tell the outcome. The helpers at the top load preset pictures and upload a new cover.
 */
#include "features/online_store/presentation/author_profile_page.h"

#include "app/app_theme_tokens.h"
#include "app/navigation/app_auth_navigation.h"
#include "app/navigation/app_location.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_clock.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/community/presentation/community_detail_chrome.h"
#include "features/cover/data/cover_image_preprocessor.h"
#include "shared/data/cover_legacy_catalog.h"
#include "features/growth/presentation/growth_previews.h"
#include "features/online_store/data/online_store_repository.h"
#include "features/online_store/presentation/author_profile_cover.h"
#include "features/online_store/presentation/online_store_state_panel.h"
#include "features/online_store/presentation/online_store_work_list.h"
#include "features/social_core/domain/storage_quota_exceeded_exception.h"
#include "features/storage_remote/domain/remote_storage_repository.h"
#include "features/upload/presentation/storage_quota_exceeded_dialog.h"
#include "features/user/application/user_session_notifier.h"
#include "features/user/domain/user_auth_records.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/safe_detail_pop_scope.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Only the exact code "zh" counts, so the argument has to be lower case already;
// authorProfileLanguage() delivers it that way.
bool authorProfileChinese(const QString &languageCode) { return languageCode == QLatin1String("zh"); }

QString authorProfileLanguage() { return AppLanguage::currentLanguageCode().toLower(); }

// A preset picture of the application's assets, scaled to cover its tile.
class AuthorCoverPresetPreview : public QWidget {
public:
    // The picture is read once, here, and painting only draws the result. Bytes that cannot be
    // decoded leave a null image, which paintEvent replaces with a plain fill.
    explicit AuthorCoverPresetPreview(const QString &assetPath, QWidget *parent = nullptr) : QWidget(parent) {
        // Clicks fall through to the widget underneath, so the preview never swallows the choice
        // of a tile.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QByteArray bytes = AppAssetBundle::shared()->load(assetPath);
        // The buffer only refers to the bytes and the reader only refers to the buffer, so all
        // three must stay alive until read() has returned.
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        // Tiles are small: decode at a reduced size.
        const QSize full = reader.size();
        // The scaled size has to be set before read(). A 1600 x 900 picture becomes 568 x 320, the
        // shorter side filling the 320 square. Pictures at most 320 wide, and formats that cannot
        // tell their size beforehand, are decoded as they are.
        if (full.isValid() && full.width() > 320) reader.setScaledSize(full.scaled(320, 320, Qt::KeepAspectRatioByExpanding));
        _picture = reader.read();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        if (_picture.isNull()) {
            painter.fillRect(rect(), SharedSchemeColors::current().surfaceContainerHighest);
            return;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scales until both sides are covered and centres the overflow, which the widget's edge
        // clips. A 320 x 200 picture in a 100 x 100 tile is drawn 160 x 100 starting at x = -30.
        const QSize covered = _picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRect((width() - covered.width()) / 2, (height() - covered.height()) / 2, covered.width(),
                                covered.height()),
                          _picture);
    }

private:
    QImage _picture;
};

// The catalogue's pictures after its first entry, as preset tiles; none on any failure.
QCoro::Task<QList<CoverPickerPresetItem>> authorCoverPresetItems() {
    QList<CoverPickerPresetItem> presets;
    try {
        const CoverLegacyCatalog catalog;
        QCoro::Task<QList<CoverLegacyCatalogItem>> loading = catalog.loadPictures();
        const QList<CoverLegacyCatalogItem> items = co_await std::move(loading);
        // Starting at 1 skips the first entry; a list with one entry or none gives no presets.
        for (qsizetype index = 1; index < items.size(); ++index) {
            const QString path = items.at(index).previewAssetPath.value_or(QString());
            // An entry without a preview path has nothing to show or to select, so it is left out
            // rather than becoming an empty tile.
            if (path.isEmpty()) continue;
            CoverPickerPresetItem item;
            item.id = items.at(index).id;
            item.assetPath = path;
            item.label = items.at(index).displayName(!authorProfileChinese(authorProfileLanguage()));
            // The factory runs after this loop has moved on, so it captures the path by value. The
            // tile is made without a parent, so the caller of the factory has to take it over.
            item.preview = [path] { return new AuthorCoverPresetPreview(path); };
            presets << item;
        }
    } catch (const std::exception &) {
        // A failure halfway leaves no partial list: the tiles gathered so far are dropped too, and
        // the sheet then opens without a preset group.
        presets.clear();
    }
    co_return presets;
}

// Re-encodes the picture as an author cover and stores it; a full storage is told in its own
// dialog and stores nothing, any other failure goes on to the picker, which reports it.
QCoro::Task<std::optional<QString>> authorUploadCoverBytes(QPointer<QWidget> page, std::shared_ptr<RemoteStorageRepository> storage,
                                                          std::shared_ptr<AppClock> clock, QByteArray bytes) {
    CoverImagePreprocessor preprocessor = CoverImagePreprocessor::communityCover();
    // The input limit is 20 x 1024 x 1024 bytes, that is 20 MiB, and has to be set before
    // prepare() runs.
    preprocessor.maxInputBytes = 20'971'520;
    QCoro::Task<ProcessedCoverImage> preparing = preprocessor.prepare(std::move(bytes), QStringLiteral("author-cover"));
    // This await stands outside the try block, so a picture that cannot be prepared ends the task
    // with its exception before any ticket is requested.
    const ProcessedCoverImage prepared = co_await std::move(preparing);
    // The clock's milliseconds keep successive uploads apart: at 5000 the name is
    // author-cover-5000.jpg.
    const QString fileName = QStringLiteral("author-cover-%1.jpg").arg(clock->nowMs());
    bool quotaFull = false;
    try {
        QCoro::Task<UploadTicket> ticketing = storage->createUploadTicket(fileName, UploadScene::cover);
        const UploadTicket ticket = co_await std::move(ticketing);
        // The upload uses the ticket just issued, so the two requests cannot run side by side. The
        // prepared bytes live in the coroutine's frame and outlast the wait.
        QCoro::Task<RemoteObjectDescriptor> uploading = storage->uploadFile(prepared.bytes, QStringLiteral("image/jpeg"), ticket);
        const RemoteObjectDescriptor stored = co_await std::move(uploading);
        co_return stored.url;
    } catch (const StorageQuotaExceededException &) {
        // A co_await is not allowed inside a catch handler, so the handler only sets a flag and
        // the dialog is opened after it.
        quotaFull = true;
    }
    // The page may have been destroyed during the upload; the QPointer is then null and the dialog
    // is skipped, while the result is still empty.
    if (quotaFull && page) {
        QCoro::Task<> telling = showStorageQuotaExceededDialog(page);
        co_await std::move(telling);
    }
    co_return std::nullopt;
}

// Gives the address of the chosen or uploaded picture, or nothing when the picker ends without a
// result. The presets are loaded before the sheet opens, so the sheet starts with its full set.
QCoro::Task<std::optional<QString>> showCommunityAuthorCoverSheet(QWidget *context, CoverUploadCallback upload) {
    const QPointer<QWidget> view(context);
    QCoro::Task<QList<CoverPickerPresetItem>> loading = authorCoverPresetItems();
    const QList<CoverPickerPresetItem> presets = co_await std::move(loading);
    // Loading the presets suspends this coroutine, and the widget can be gone when it resumes, so
    // it is checked before it serves as the sheet's context.
    if (!view) co_return std::nullopt;
    CoverPickerConfig config;
    config.title = appText(MessageKeys::communityAuthorProfileChangeCover);
    config.onUpload = std::move(upload);
    config.allowReset = false;
    // The group is added only when it has tiles, which keeps an empty preset section with a
    // heading out of the sheet.
    if (!presets.isEmpty()) {
        CoverPickerPresetGroup group;
        group.title = appText(MessageKeys::coverWorkPresetTab);
        group.layout = CoverPresetLayout::grid;
        group.items = presets;
        config.presetGroups = {group};
    }
    QCoro::Task<std::optional<CoverPickerResult>> picking = showCoverPickerSheet(view, std::move(config));
    const std::optional<CoverPickerResult> result = co_await std::move(picking);
    if (!result) co_return std::nullopt;
    co_return result->imageUrl;
}

// Forces plain text because a QLabel otherwise guesses the format, and text that looks like markup
// would be rendered as rich text.
QLabel *authorProfilePlainLabel(const QString &text, const QFont &font, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

// Creates the lasting widgets once; the header, the tab page and the error panel are made later by
// the render methods. All the widgets those methods use must exist before the first restyle() at
// the end, because that call already renders.
CommunityAuthorProfilePage::CommunityAuthorProfilePage(CommunityAuthorProfilePageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("community-author-profile-page"));
    // Read once: the page does not follow later sign-ins.
    if (_inputs.session && _inputs.session->state().isAuthenticated()) {
        if (const auto identity = _inputs.session->state().identity) _viewer = TextRules::trim(identity->id);
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("community-author-profile-bar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("community-author-profile-back"));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] { returnFromDetail(this, fallbackLocation(_inputs.returnTo)); });
    barRow->addWidget(back);
    auto *title = new QLabel(bar);
    title->setObjectName(QStringLiteral("community-author-profile-title"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(sharedTextFont(SharedTextRole::titleMedium, 700));
    barRow->addWidget(title, 1);
    // The works tab's pull to refresh, as a button and F5.
    _refresh = onlineStoreRefreshControl(this, QStringLiteral("community-author-profile-refresh"),
                                         [this] { detachTask(this, _loadProfile(), QStringLiteral("online_store")); });
    barRow->addWidget(_refresh);
    _menuButton = new QToolButton(bar);
    _menuButton->setObjectName(QStringLiteral("community-author-profile-menu"));
    _menuButton->setAutoRaise(true);
    connect(_menuButton, &QToolButton::clicked, this, [this] { _renderMenu(); });
    barRow->addWidget(_menuButton);
    column->addWidget(bar);

    // The stack shows one of three views at a time, and _render() alone decides which.
    _body = new QStackedWidget(this);
    _loadingView = new QWidget(_body);
    auto *loadingColumn = new QVBoxLayout(_loadingView);
    loadingColumn->addStretch(1);
    auto *ring = new SharedProgressRing(28, SharedSchemeColors::current().primary, _loadingView);
    ring->setObjectName(QStringLiteral("community-author-profile-loading"));
    loadingColumn->addWidget(ring, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    _body->addWidget(_loadingView);
    _errorView = new QWidget(_body);
    _errorView->setObjectName(QStringLiteral("community-author-profile-error"));
    // The layout stays empty until _render() puts a retry panel into it, and _render() fetches it
    // again through _errorView->layout().
    new QVBoxLayout(_errorView);
    _body->addWidget(_errorView);

    _profileView = new QWidget(_body);
    auto *profileColumn = new QVBoxLayout(_profileView);
    profileColumn->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(_profileView);
    _scroll->setObjectName(QStringLiteral("community-author-profile-scroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so with the horizontal bar switched off it grows
    // only downwards.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(_scroll);
    content->setObjectName(QStringLiteral("community-author-profile-content"));
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _tabs = new CommunitySegmentTabBar(content);
    _tabs->setObjectName(QStringLiteral("community-author-segment-tabs"));
    // The track is the first item for now; _renderHeader() later inserts the header at index 0,
    // above it. The stretch after the track keeps short content at the top.
    _column->addWidget(_tabs);
    _column->addStretch(1);
    _scroll->setWidget(content);
    profileColumn->addWidget(_scroll);
    // The same track over the top once the header has scrolled away, bound to the same tab.
    _pinnedTabs = new CommunitySegmentTabBar(_profileView);
    _pinnedTabs->setObjectName(QStringLiteral("community-author-segment-tabs-pinned"));
    // This track belongs to no layout, as it has to lie over the scroll area; _placePinnedTabs()
    // sets its geometry by hand.
    _pinnedTabs->hide();
    for (CommunitySegmentTabBar *track : {_tabs, _pinnedTabs}) {
        connect(track, &CommunitySegmentTabBar::segmentTapped, this, [this](int index) {
            // The segment's index is cast straight to the enum, so the order of the
            // AuthorProfileTab values has to match the order of the labels in _renderTabs().
            const auto tapped = AuthorProfileTab(index);
            // Every tap on the favourites asks again, also on the tab already shown.
            if (tapped == AuthorProfileTab::favorites) detachTask(this, _refreshFavorites(), QStringLiteral("online_store"));
            selectTab(tapped);
        });
    }
    // Pinning depends on the scroll position, so it is worked out again on each change of the
    // scroll bar's value.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _placePinnedTabs(); });
    _body->addWidget(_profileView);
    column->addWidget(_body, 1);

    // Runs once at construction and again after each language or theme change. Icons carry their
    // colour and texts are resolved when set, so both have to be made anew; the closing _render()
    // does the same for the header, the tabs and the page.
    const auto restyle = [this, back, title] {
        const QColor ink = SharedSchemeColors::current().onSurface;
        back->setIcon(sharedLineIcon(QStringLiteral("back"), ink, 22));
        back->setToolTip(appText(MessageKeys::commonBack));
        back->setAccessibleName(appText(MessageKeys::commonBack));
        title->setText(appText(MessageKeys::communityAuthorProfileTitle));
        _menuButton->setIcon(sharedLineIcon(QStringLiteral("moreVertical"), ink, 22));
        _menuButton->setToolTip(appText(MessageKeys::commonMore));
        _menuButton->setAccessibleName(appText(MessageKeys::commonMore));
        onlineStoreRestyleRefresh(_refresh);
        _render();
    };
    restyle();
    connectRetranslate(this, restyle);
    connect(ThemeService::instance(), &ThemeService::changed, this, restyle);
    detachTask(this, _loadProfile(), QStringLiteral("online_store"));
}

// Only "/invite" is honoured as a way back. A missing value or another path, such as "/settings",
// gives "/community-home", so a caller cannot send the page to an arbitrary place.
QString CommunityAuthorProfilePage::fallbackLocation(const std::optional<QString> &returnTo) {
    return returnTo && *returnTo == QLatin1String("/invite") ? QStringLiteral("/invite") : QStringLiteral("/community-home");
}

// The profile's own cover wins, then the cover of the first work. Blank addresses count as
// missing, and later works are not tried: if the first has no cover and the second has one, the
// result is still empty.
std::optional<QString> CommunityAuthorProfilePage::coverPicture(const OnlineStoreAuthorProfile &profile) {
    const QString own = TextRules::trim(profile.coverUrl.value_or(QString()));
    if (!own.isEmpty()) return own;
    if (profile.works.isEmpty()) return std::nullopt;
    const QString first = TextRules::trim(profile.works.first().coverUrl.value_or(QString()));
    if (first.isEmpty()) return std::nullopt;
    return first;
}

// A community role comes before authorship. With no role, or one not listed here, the number of
// works decides: 3 works give the authors label, 0 works the post author label. An empty optional
// compares unequal to each text, so it needs no check of its own.
QString CommunityAuthorProfilePage::badgeLabelKey(const OnlineStoreAuthorProfile &profile) {
    const std::optional<QString> role = profile.strongestCommunityRole();
    if (role == QLatin1String("owner")) return QString(MessageKeys::communityRoleOwner);
    if (role == QLatin1String("editor")) return QString(MessageKeys::communityRoleEditor);
    if (role == QLatin1String("member")) return QString(MessageKeys::communityRoleMember);
    return QString(profile.workCount > 0 ? MessageKeys::communityPeopleAuthors : MessageKeys::communityForumPostAuthorRole);
}

QList<std::pair<QString, QString>> CommunityAuthorProfilePage::shareQuery(const OnlineStoreAuthorProfile &profile) {
    // The title and the path are present in each query. The id is encoded before it joins the
    // path, so a slash inside it does not start a new segment.
    QList<std::pair<QString, QString>> query{
        {QStringLiteral("title"), profile.authorName},
        {QStringLiteral("path"), QStringLiteral("/community-author/") + AppLocation::encodeUriComponent(profile.authorId)}};
    QStringList parts;
    const QString numericId = profile.inkvaleNumericId.value_or(QString());
    if (!numericId.isEmpty()) {
        // The full-width colon in every language.
        parts << appText(MessageKeys::userProfileUserId) + QChar(0xFF1A) + numericId;
    }
    const QString bio = TextRules::trim(profile.bio.value_or(QString()));
    if (!bio.isEmpty()) parts << bio;
    // The subtitle is left out when there is neither an id nor a bio. With id 1024 and bio "Hello"
    // it reads as the id label, the colon and 1024, then " · " and Hello; with the bio alone there
    // is no separator.
    if (!parts.isEmpty()) query.append({QStringLiteral("subtitle"), parts.join(QStringLiteral(" · "))});
    return query;
}

bool CommunityAuthorProfilePage::_isOwnProfile() const {
    // The empty check comes first so that a visitor who is not signed in never matches, even if
    // the page was opened with a blank id. The comparison uses the requested id, so it holds
    // before the profile has loaded.
    return !_viewer.isEmpty() && _viewer == TextRules::trim(_inputs.authorId);
}

// ---- Loading

UiTask<> CommunityAuthorProfilePage::_loadProfile() {
    // Each load takes the next number and checks after its wait that it is still the newest. If
    // load 1 is waiting when a refresh starts load 2, load 1 comes back, sees 1 != 2 and leaves
    // without touching the profile, the error or the loading state.
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    // Only the error is cleared. The former profile stays in place, so if this load fails
    // _render() goes back to showing it instead of the error view.
    _error.reset();
    _render();
    bool stale = false;
    try {
        QCoro::Task<OnlineStoreAuthorProfile> loading = _inputs.repository->getAuthorProfile(_inputs.authorId);
        const OnlineStoreAuthorProfile loaded = co_await std::move(loading);
        stale = generation != _loadGeneration;
        if (!stale) {
            _profile = loaded;
            // The lists load on their own, so the profile shows without waiting for them. They
            // carry this load's number, and a later load thereby makes both outdated at once.
            detachTask(this, _loadFollowLists(loaded.authorId, generation), QStringLiteral("online_store"));
        }
    } catch (const std::exception &) {
        stale = generation != _loadGeneration;
        // No server text: the page says it in its own words.
        if (!stale) _error = appText(MessageKeys::communityAuthorProfileLoadFailed);
    }
    // A later load owns the page now.
    if (stale) co_return;
    // The flag has to fall before _render(), which would otherwise stay on the loading view. The
    // signal comes last, so listeners find the page already drawn.
    _loading = false;
    _render();
    emit loadFinished();
}

// The id is taken by value because the coroutine goes on after the caller's local profile is gone.
// Failures are swallowed here: the profile itself is already usable without the lists.
UiTask<> CommunityAuthorProfilePage::_loadFollowLists(QString authorId, quint64 generation) {
    _listsLoading = true;
    try {
        // Followers and following at once, then the favourites.
        QCoro::Task<QList<FollowUserItem>> followersLoading = _inputs.repository->listAuthorFollowers(authorId);
        // Both requests are created before either is awaited; awaiting the first straight away
        // would put them one after the other.
        QCoro::Task<QList<FollowUserItem>> followingLoading = _inputs.repository->listAuthorFollowing(authorId);
        const QList<FollowUserItem> followers = co_await std::move(followersLoading);
        const QList<FollowUserItem> following = co_await std::move(followingLoading);
        QCoro::Task<QList<OnlineStoreWorkItem>> favoritesLoading = _inputs.repository->listAuthorFavorites(authorId);
        const QList<OnlineStoreWorkItem> favorites = co_await std::move(favoritesLoading);
        // The lists are stored together after the last answer, so a failure in one of them leaves
        // the earlier set untouched instead of mixing old and new.
        if (generation == _loadGeneration) {
            _followers = followers;
            _following = following;
            _favorites = favorites;
            _followedIds.clear();
            for (const FollowUserItem &user : following) _followedIds.insert(user.userId);
        }
    } catch (const std::exception &) {
        // The tabs keep what they had and show their empty texts.
    }
    // An outdated call leaves _listsLoading alone, because the flag now belongs to the newer load.
    if (generation != _loadGeneration) co_return;
    _listsLoading = false;
    // While the profile load has not finished, drawing is left to the _render() at its end, which
    // picks up the lists stored here.
    if (_profile && !_loading) {
        _renderTabs();
        _renderTabPage();
    }
    emit listsLoaded();
}

// Counts its requests separately from _loadGeneration, so a tap on the favourites does not make a
// running profile load outdated.
UiTask<> CommunityAuthorProfilePage::_refreshFavorites() {
    const quint64 generation = ++_favoritesGeneration;
    try {
        QCoro::Task<QList<OnlineStoreWorkItem>> loading = _inputs.repository->listAuthorFavorites(_inputs.authorId);
        const QList<OnlineStoreWorkItem> favorites = co_await std::move(loading);
        // Only the newest tap's answer counts.
        if (generation != _favoritesGeneration) co_return;
        _favorites = favorites;
    } catch (const std::exception &) {
        // A failed newest request falls through: the old favourites are drawn again and the signal
        // is still sent, so a listener is not left waiting.
        if (generation != _favoritesGeneration) co_return;
    }
    if (_profile && !_loading) {
        // The tabs are redrawn whichever one is open, since the favourites' count may have
        // changed; the page below only when it is the one showing them.
        _renderTabs();
        if (_tab == AuthorProfileTab::favorites) _renderTabPage();
    }
    emit favoritesRefreshed();
}

// ---- Actions

UiTask<> CommunityAuthorProfilePage::_toggleAuthorFollow() {
    // The busy flag admits one request at a time. The redraw that follows shows the button
    // disabled, and the check here also stops a call that arrives by another way.
    if (!_profile || _followBusy) co_return;
    _followBusy = true;
    _renderHeader();
    // A copy is needed because a reload can replace _profile during the wait. The request and the
    // later comparison then still speak of the author the user acted on.
    const OnlineStoreAuthorProfile shown = *_profile;
    bool failed = false;
    try {
        QCoro::Task<bool> sending = _inputs.repository->setAuthorProfileFollow(shown.authorId, shown.authorName,
                                                                              shown.authorAvatar, !shown.isFollowed);
        const bool followed = co_await std::move(sending);
        // The answer is applied to the current profile, not to the copy, so data reloaded in the
        // meantime is kept. The state comes from the repository's answer rather than from the
        // value asked for, and is carried into each work as well.
        if (_profile && _profile->authorId == shown.authorId) {
            QList<OnlineStoreWorkItem> works;
            for (const OnlineStoreWorkItem &work : _profile->works) works << work.copyWith(followed);
            OnlineStoreAuthorProfile::Changes changes;
            changes.isFollowed = followed;
            changes.works = works;
            _profile = _profile->copyWith(changes);
        }
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed) {
        // Any failure leads to the login page, whatever its cause. The wait stands outside the
        // catch handler, where co_await is not allowed, and the button stays disabled until it
        // ends.
        QCoro::Task<bool> telling = openLoginRequiredPage(this);
        co_await std::move(telling);
    }
    _followBusy = false;
    _renderHeader();
}

// Shows the new state at once and takes it back if the request fails. For a user not yet followed,
// the id goes into the set, true is sent, and a failure removes the id again. The item is passed
// by value since the list it came from may be replaced during the wait.
UiTask<> CommunityAuthorProfilePage::_toggleUserFollow(FollowUserItem user, bool wasFollowed) {
    const QString id = user.userId;
    // One request a user at a time: answers out of order would leave the button wrong.
    if (TextRules::isBlank(id) || _pendingUsers.contains(id)) co_return;
    _pendingUsers.insert(id);
    if (wasFollowed) {
        _followedIds.remove(id);
    } else {
        _followedIds.insert(id);
    }
    _renderTabPage();
    bool failed = false;
    try {
        QCoro::Task<bool> sending = _inputs.repository->setAuthorProfileFollow(id, user.nickname, user.avatarUrl, !wasFollowed);
        co_await std::move(sending);
    } catch (const std::exception &) {
        failed = true;
    }
    // The id is released before the last redraw and on both outcomes; left in the set, it would
    // block later taps on this user.
    _pendingUsers.remove(id);
    if (failed) {
        if (wasFollowed) {
            _followedIds.insert(id);
        } else {
            _followedIds.remove(id);
        }
    }
    _renderTabPage();
}

// Does nothing without a profile, a clipboard service or an id. The notice appears after the
// copying has finished, so it is not shown when the copy throws.
UiTask<> CommunityAuthorProfilePage::_copyNumericId() {
    if (!_profile || !_inputs.clipboard) co_return;
    const QString numericId = _profile->inkvaleNumericId.value_or(QString());
    if (numericId.isEmpty()) co_return;
    QCoro::Task<> copying = _inputs.clipboard->copyText(numericId);
    co_await std::move(copying);
    AppSnackBar::show(this, appText(MessageKeys::userProfileUserIdCopied));
}

// The trimmed id goes into the route's parameters, and a blank one opens nothing. Name and avatar
// travel in the query, the avatar only when it has an address.
void CommunityAuthorProfilePage::_openMessageConversation() {
    if (!_profile) return;
    const QString peerId = TextRules::trim(_profile->authorId);
    if (peerId.isEmpty()) return;
    QList<std::pair<QString, QString>> query{{QStringLiteral("peerName"), _profile->authorName}};
    const QString avatar = TextRules::trim(_profile->authorAvatar.value_or(QString()));
    if (!avatar.isEmpty()) query.append({QStringLiteral("peerAvatarUrl"), avatar});
    communityPushNamed(this, QStringLiteral("message-private-conversation"), {{QStringLiteral("peerId"), peerId}}, query);
}

void CommunityAuthorProfilePage::_shareProfile() {
    if (!_profile) return;
    communityPushNamed(this, QStringLiteral("entity-share"), {}, shareQuery(*_profile));
}

// Opens a further profile page on top of this one, so going back returns to the list the person
// was picked from.
void CommunityAuthorProfilePage::_openUserProfile(const QString &userId) {
    const QString id = TextRules::trim(userId);
    if (id.isEmpty()) return;
    communityPushNamed(this, QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), id}});
}

void CommunityAuthorProfilePage::_openWork(const OnlineStoreWorkItem &work) { openOnlineStoreWork(this, work); }

UiTask<> CommunityAuthorProfilePage::_changeCover() {
    if (!_inputs.storage) co_return;
    // The callback can outlive the page while an upload is running. It therefore holds the page
    // weakly and shares ownership of the storage and the clock, and does not capture this.
    const QPointer<QWidget> self(this);
    const std::shared_ptr<RemoteStorageRepository> storage = _inputs.storage;
    const std::shared_ptr<AppClock> clock = AppClock::system();
    // The offered file name and type are not used: every cover is stored as a JPEG.
    const CoverUploadCallback upload = [self, storage, clock](QByteArray bytes, QString, QString) {
        return authorUploadCoverBytes(self, storage, clock, std::move(bytes));
    };
    // A sheet supplied with the inputs takes the place of the built-in one; both receive the same
    // upload callback and give back an address or nothing.
    QCoro::Task<std::optional<QString>> picking =
        _inputs.coverSheet ? _inputs.coverSheet(this, upload) : showCommunityAuthorCoverSheet(this, upload);
    const std::optional<QString> address = co_await std::move(picking);
    if (!address || TextRules::isBlank(*address)) co_return;
    co_await _applyCover(TextRules::trim(*address));
}

// Saves the address to the account first and changes the page only after that succeeded, so the
// header does not show a cover that was not stored.
UiTask<> CommunityAuthorProfilePage::_applyCover(QString address) {
    bool saved = false;
    try {
        // Without an account service saved stays false, so the user gets the failure message
        // instead of silence.
        if (_inputs.account) {
            UserProfileChanges changes;
            changes.coverUrl = address;
            QCoro::Task<bool> saving = _inputs.account->updateProfile(changes);
            saved = co_await std::move(saving);
        }
    } catch (const std::exception &) {
        saved = false;
    }
    if (!saved) {
        AppSnackBar::show(this, appText(MessageKeys::communityAuthorProfileLoadFailed));
        co_return;
    }
    if (!_profile) co_return;
    // The shown profile is patched in place, which spares a reload; only the cover differs, so
    // redrawing the header is enough.
    OnlineStoreAuthorProfile::Changes changes;
    changes.coverUrl = std::optional<QString>(address);
    _profile = _profile->copyWith(changes);
    _renderHeader();
}

// ---- What shows

void CommunityAuthorProfilePage::selectTab(AuthorProfileTab tab) {
    // The comparison has to come before _tab is overwritten. Both tracks are set even if the tab
    // is the same, which keeps them in step, while the page is rebuilt only on a real change.
    const bool changed = tab != _tab;
    _tab = tab;
    _tabs->setCurrent(int(tab));
    _pinnedTabs->setCurrent(int(tab));
    _refresh->setVisible(_profile && tab == AuthorProfileTab::works);
    if (!changed) return;
    // A pinned track stays pinned: the new page starts under it.
    const int trackTop = _tabs->y();
    // Read before the page is rebuilt, because the new content can change the scroll range and
    // with it the position.
    const bool pinned = _scroll->verticalScrollBar()->value() > trackTop;
    _renderTabPage();
    if (pinned) {
        // Waits for the event loop so that the layout knows the new page's height; the scroll bar
        // clamps a value beyond its range. With the track at 400 and the view scrolled to 900, the
        // new page opens at 400. The scroll area is the timer's context, so the call is dropped if
        // it is destroyed.
        QTimer::singleShot(0, _scroll, [scroll = _scroll, trackTop] { scroll->verticalScrollBar()->setValue(trackTop); });
    }
}

// The states are checked in order: loading covers everything, the error view needs an error and no
// profile, and having neither shows the ring. Whatever remains has a profile to draw.
void CommunityAuthorProfilePage::_render() {
    _menuButton->setVisible(!_loading && _profile.has_value());
    _refresh->setVisible(!_loading && _profile && _tab == AuthorProfileTab::works);
    if (_loading) {
        _body->setCurrentWidget(_loadingView);
        return;
    }
    if (!_profile && _error) {
        QLayout *layout = _errorView->layout();
        // An item taken from a layout belongs to the caller, and deleting it does not delete its
        // widget, so both are disposed of. The widget goes through deleteLater(), since the retry
        // button's own handler can lead back here.
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *old = item->widget()) old->deleteLater();
            delete item;
        }
        auto *panel = new OnlineStoreStatePanel(appText(MessageKeys::communityRetryTitle), *_error,
                                                appText(MessageKeys::communityRetryAction),
                                                [this] { detachTask(this, _loadProfile(), QStringLiteral("online_store")); },
                                                _errorView);
        panel->setObjectName(QStringLiteral("community-author-profile-retry"));
        layout->addWidget(panel);
        _body->setCurrentWidget(_errorView);
        return;
    }
    if (!_profile) {
        _body->setCurrentWidget(_loadingView);
        return;
    }
    // The view is switched first because _renderTabs() ends in _placePinnedTabs(), which asks
    // whether the track is visible, and it is not while another view is in front.
    _body->setCurrentWidget(_profileView);
    _renderHeader();
    _renderTabs();
    _renderTabPage();
}

// Gives the keyboard focus back to the control of the same object name after the header was
// rebuilt. The names must therefore stay the same from one build to the next. A control that no
// longer exists leaves the focus alone.
void CommunityAuthorProfilePage::_refocus(const QString &name) {
    _keptFocus.clear();
    if (name.isEmpty() || !_header) return;
    if (auto *again = _header->findChild<QWidget *>(name)) {
        if (again->isEnabled()) {
            again->setFocus(Qt::OtherFocusReason);
        } else {
            // A disabled button cannot hold the keyboard: the page keeps it until the button is back.
            _keptFocus = name;
            setFocus(Qt::OtherFocusReason);
        }
    }
}

// Builds a whole new header and swaps it for the old one instead of updating single parts. The
// focus is noted beforehand, because the focused button disappears with the old header.
void CommunityAuthorProfilePage::_renderHeader() {
    if (!_profile) return;
    QWidget *focused = QApplication::focusWidget();
    QString focusedName = _header && focused && _header->isAncestorOf(focused) ? focused->objectName() : QString();
    // Completes the round trip of the follow button. A click redraws it disabled, so _refocus()
    // parks the focus on the page and keeps the name; the redraw after the answer finds the page
    // focused, takes the name from here and returns the focus to the enabled button.
    if (focusedName.isEmpty() && focused == this) focusedName = _keptFocus;
    const OnlineStoreAuthorProfile &profile = *_profile;
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("community-author-profile-header"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(6);
    const QString name = TextRules::trim(profile.authorName);
    auto *cover = new AuthorProfileCover(coverPicture(profile), TextRules::trim(profile.bio.value_or(QString())), name,
                                         profile.authorAvatar, header);
    column->addWidget(cover);

    auto *identity = new QHBoxLayout;
    identity->setContentsMargins(16, 0, 16, 0);
    identity->setSpacing(8);
    auto *nameText = new SharedText(profile.authorName, sharedTextFont(SharedTextRole::titleLarge, 700), colors.onSurface, 1, header);
    nameText->setObjectName(QStringLiteral("community-author-name"));
    identity->addWidget(nameText, 0);
    auto *badge = authorProfilePlainLabel(appText(badgeLabelKey(profile)), sharedTextFont(SharedTextRole::labelSmall, 600), header);
    badge->setObjectName(QStringLiteral("community-author-role"));
    // The background is written with its alpha, as the plain name() would drop it and turn the 12
    // percent tint into a solid block.
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 2px 8px; }")
                             .arg(colors.primary.name(), AppColors::atAlpha(colors.primary, 0.12).name(QColor::HexArgb)));
    identity->addWidget(badge, 0, Qt::AlignVCenter);
    identity->addStretch(1);
    // The owner gets the edit button, others get follow and message, so nobody is offered to
    // follow or write to themselves.
    if (_isOwnProfile()) {
        auto *edit = new QPushButton(appText(MessageKeys::communityAuthorProfileEdit), header);
        edit->setObjectName(QStringLiteral("community-author-profile-edit"));
        edit->setProperty("appButton", QStringLiteral("outlined"));
        edit->setAccessibleName(edit->text());
        connect(edit, &QPushButton::clicked, this, [this] { communityPushNamed(this, QStringLiteral("user-profile")); });
        identity->addWidget(edit);
    } else {
        auto *follow = new QPushButton(
            appText(profile.isFollowed ? MessageKeys::communityAuthorUnfollow : MessageKeys::communityAuthorFollow), header);
        follow->setObjectName(QStringLiteral("community-author-profile-follow"));
        follow->setProperty("appButton", QStringLiteral("tonal"));
        follow->setAccessibleName(follow->text());
        follow->setToolTip(follow->text());
        follow->setEnabled(!_followBusy);
        connect(follow, &QPushButton::clicked, this, [this] { detachTask(this, _toggleAuthorFollow(), QStringLiteral("online_store")); });
        identity->addWidget(follow);
        auto *message = new QToolButton(header);
        message->setObjectName(QStringLiteral("community-author-profile-message"));
        message->setIcon(sharedLineIcon(QStringLiteral("mail"), colors.onSurface, 20));
        message->setToolTip(appText(MessageKeys::communityAuthorProfileMessageAction));
        message->setAccessibleName(message->toolTip());
        message->setProperty("appButton", QStringLiteral("outlined"));
        message->setIconSize(QSize(20, 20));
        message->setFixedSize(40, 40);
        connect(message, &QToolButton::clicked, this, [this] { _openMessageConversation(); });
        identity->addWidget(message);
    }
    column->addLayout(identity);

    const QString authorId = TextRules::trim(profile.authorId);
    // The badge needs both the growth service and an id that is not blank. The trimmed id serves
    // only for this check; the badge receives the id as the profile holds it.
    if (_inputs.growth && !authorId.isEmpty()) {
        auto *growth = new GrowthPublicBadge(_inputs.growth, profile.authorId, header);
        growth->setObjectName(QStringLiteral("growth-public-") + profile.authorId);
        auto *growthRow = new QHBoxLayout;
        growthRow->setContentsMargins(16, 0, 16, 0);
        growthRow->addWidget(growth);
        growthRow->addStretch(1);
        column->addLayout(growthRow);
    }

    const QString numericId = profile.inkvaleNumericId.value_or(QString());
    if (!numericId.isEmpty()) {
        auto *idRow = new QHBoxLayout;
        idRow->setContentsMargins(16, 0, 16, 0);
        idRow->setSpacing(4);
        auto *idText = authorProfilePlainLabel(appText(MessageKeys::userProfileUserId) + QStringLiteral(" · ") + numericId,
                                               sharedTextFont(SharedTextRole::bodySmall), header);
        idText->setObjectName(QStringLiteral("author-numeric-id"));
        idText->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurfaceVariant.name()));
        idRow->addWidget(idText);
        auto *copy = new QToolButton(header);
        copy->setObjectName(QStringLiteral("author-numeric-id-copy"));
        copy->setAutoRaise(true);
        copy->setIcon(sharedLineIcon(QStringLiteral("copy"), colors.onSurfaceVariant, 16));
        copy->setToolTip(appText(MessageKeys::userProfileCopyUserId));
        copy->setAccessibleName(copy->toolTip());
        connect(copy, &QToolButton::clicked, this, [this] { detachTask(this, _copyNumericId(), QStringLiteral("online_store")); });
        idRow->addWidget(copy);
        idRow->addStretch(1);
        column->addLayout(idRow);
    }

    if (_header) {
        _column->replaceWidget(_header, header);
        // The old header is hidden at once but deleted later: a click on one of its own buttons
        // may have started this redraw, and deleting it now would destroy the button during its
        // signal.
        _header->hide();
        _header->deleteLater();
    } else {
        _column->insertWidget(0, header);
    }
    _header = header;
    // Has to follow the assignment, since _refocus() searches in _header and would otherwise find
    // the button about to be deleted.
    _refocus(focusedName);
}

void CommunityAuthorProfilePage::_renderTabs() {
    if (!_profile) return;
    // The order of the labels, of the counts below and of the AuthorProfileTab values must agree,
    // because the tabs are addressed by index alone.
    const QStringList labels{appText(MessageKeys::communityAuthorProfileWorksTitle),
                             appText(MessageKeys::communityAuthorProfileTabFavorites),
                             appText(MessageKeys::communityAuthorProfileFollowing),
                             appText(MessageKeys::communityAuthorProfileFollowers)};
    // Three counts are taken from the profile, while the favourites are counted from the loaded
    // list and so change when that list arrives.
    const QStringList counts{QString::number(_profile->workCount), QString::number(_favorites.size()),
                             QString::number(_profile->followingCount), QString::number(_profile->followerCount)};
    for (CommunitySegmentTabBar *track : {_tabs, _pinnedTabs}) {
        track->setLabels(labels);
        track->setCounts(counts);
        track->setCurrent(int(_tab));
    }
    _placePinnedTabs();
}

void CommunityAuthorProfilePage::_placePinnedTabs() {
    if (!_pinnedTabs || !_scroll) return;
    // The track is placed by hand, so its height is not enforced by a layout; the larger of the
    // hint and the minimum is used.
    const int height = std::max(_pinnedTabs->sizeHint().height(), _pinnedTabs->minimumHeight());
    _pinnedTabs->setGeometry(0, _scroll->y(), _scroll->viewport()->width(), height);
    // The comparison is strict: with the track at 360, a scroll value of 360 still shows it
    // exactly at the top edge, and from 361 on it starts to slide out and the pinned one takes
    // over.
    const bool pinned = _profile && _tabs->isVisible() && _scroll->verticalScrollBar()->value() > _tabs->y();
    _pinnedTabs->setVisible(pinned);
    // The scroll area is a sibling of the pinned track, so the track is lifted to the front or it
    // could be covered.
    if (pinned) _pinnedTabs->raise();
}

void CommunityAuthorProfilePage::_renderMenu() {
    if (!_profile) return;
    // Closing the former menu also deletes it through WA_DeleteOnClose, so repeated clicks do not
    // pile up menus.
    if (_menu) _menu->close();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("community-author-profile-menu-list"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 44px; padding: 0 20px 0 12px; }"));
    const QColor ink = SharedSchemeColors::current().onSurface;
    // Changing the cover needs the viewer's own profile and a storage to upload to; without either
    // the menu holds only the share entry.
    if (_isOwnProfile() && _inputs.storage) {
        QAction *cover = menu->addAction(sharedLineIcon(QStringLiteral("image"), ink, 20),
                                         appText(MessageKeys::communityAuthorProfileChangeCover));
        cover->setObjectName(QStringLiteral("community-author-profile-change-cover"));
        cover->setData(QStringLiteral("cover"));
        connect(cover, &QAction::triggered, this, [this] { detachTask(this, _changeCover(), QStringLiteral("online_store")); });
    }
    QAction *share = menu->addAction(sharedLineIcon(QStringLiteral("share"), ink, 20), appText(MessageKeys::communityShareAction));
    share->setObjectName(QStringLiteral("community-author-profile-share"));
    share->setData(QStringLiteral("share"));
    connect(share, &QAction::triggered, this, [this] { _shareProfile(); });
    _menu = menu;
    // Lines up the menu's right edge with the button's and opens it just below: a button 36 wide
    // and a menu 200 wide give an x offset of -164. The size hint is used because the menu has not
    // been shown yet. popup() returns at once, so the chosen action arrives through its signal.
    menu->popup(_menuButton->mapToGlobal(QPoint(_menuButton->width() - menu->sizeHint().width(), _menuButton->height())));
}

QMenu *CommunityAuthorProfilePage::menu() const { return _menu.data(); }

// The base class goes first. The pinned track is in no layout, so without this call it would keep
// its old width after a resize.
void CommunityAuthorProfilePage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _placePinnedTabs();
}

} // namespace inkvale
