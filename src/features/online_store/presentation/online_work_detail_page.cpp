/*
 * Shows one store work in full and lets the viewer favourite, follow, share, read and comment on
 * it. _load gathers the work, the viewer's relation to it and the saved progress, sets the page's
 * fields together, and _render builds a new body from those fields. The handlers change a field or
 * wait for the repository and then render again, so the body is replaced rather than edited, while
 * the two bars are built once and updated in place. Reading and commenting end with another load,
 * which brings their effects onto the page.
 */
#include "features/online_store/presentation/online_work_detail_page.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_auth_navigation.h"
#include "app/navigation/app_location.h"
#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/comments/data/comment_repository.h"
#include "features/comments/domain/comment_models.h"
#include "features/comments/presentation/comment_copy.h"
#include "features/comments/presentation/comment_panel.h"
#include "features/community/presentation/community_alliance_views.h"
#include "shared/presentation/cover_display.h"
#include "features/online_store/data/online_store_repository.h"
#include "features/online_store/presentation/online_store_state_panel.h"
#include "features/online_store/presentation/online_store_work_list.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/data/network_image_loader.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/one_decimal.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/safe_detail_pop_scope.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_person_cards.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/user_avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

namespace inkvale {

namespace {

// The route handed to the back button's return. The string is built on first use and kept, so the
// reference stays valid after the call.
const QString &workDetailFallback() {
    static const QString fallback = QStringLiteral("/community-home");
    return fallback;
}

// The singular text is for exactly 1, so both 0 and 2 take the general key. The number goes in as
// plain digits, without grouping or shortening.
QString workDetailCount(const char *key, const char *oneKey, qint64 count) {
    return appText(QString::fromLatin1(count == 1 ? oneKey : key), {{QStringLiteral("count"), QString::number(count)}});
}

// A blank name falls back to the owner id, and the result is empty when both are blank or absent.
// A name of two spaces with the id "u7" shows as "u7".
QString workDetailOwnerName(const OnlineStoreReadSurfaceWork &work) {
    const QString name = TextRules::trim(work.ownerName.value_or(QString()));
    if (!name.isEmpty()) return name;
    return TextRules::trim(work.ownerId.value_or(QString()));
}

// The format is fixed because QLabel otherwise guesses it and could read markup in a text that
// happens to contain some.
QLabel *workDetailPlainLabel(const QString &text, const QFont &font, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// A text button at the section's right edge.
QToolButton *workDetailToggle(const QString &name, const QString &text, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAccessibleName(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Gives a section whose heading is already its first item. Its layout must stay a QVBoxLayout: the
// intro, chapter and comment builders cast section->layout() to that type to add their own rows.
QWidget *workDetailSection(const QString &name, const QString &title, QWidget *parent) {
    auto *section = new QWidget(parent);
    section->setObjectName(name);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *heading = new SharedText(title, sharedTextFont(SharedTextRole::titleMedium, 700), QColor(), 1, section);
    heading->setObjectName(name + QStringLiteral("-title"));
    heading->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    column->addWidget(heading);
    return section;
}

QLabel *workDetailChip(const QString &name, const QString &text, QWidget *parent) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *chip = workDetailPlainLabel(text, sharedTextFont(SharedTextRole::labelMedium), parent);
    chip->setObjectName(name);
    chip->setAccessibleName(text);
    // The colours are written into the style sheet as they are now, so a chip does not follow a
    // theme change by itself; the page builds new chips on each render.
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px; padding: 4px 10px; }")
                            .arg(colors.surfaceContainerHighest.name(), colors.onSurfaceVariant.name()));
    return chip;
}

} // namespace

// The placeholder is ready before any picture is asked for, so there is something to paint while
// the picture loads and also when it never comes.
OnlineWorkCover::OnlineWorkCover(const QString &title, const std::optional<QString> &coverUrl, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("online-work-cover"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One grapheme a line: take them one by one off the front.
    QString rest = TextRules::trim(title);
    QStringList lines;
    // Stops at the limit or when the title runs out. An empty prefix would leave rest as it was
    // and repeat without end, hence the break. As far as the limit allows, "ABC" becomes A, B and
    // C on three lines.
    while (!rest.isEmpty() && lines.size() < placeholderGraphemes) {
        const QString first = TextRules::graphemePrefix(rest, 1);
        if (first.isEmpty()) break;
        lines << first;
        rest = rest.mid(first.size());
    }
    _placeholder = lines.join(QLatin1Char('\n'));
    const QString address = TextRules::trim(coverUrl.value_or(QString()));
    // Only what the image loader may fetch; anything else keeps the placeholder.
    if (!address.isEmpty() && NetworkImageLoader::acceptedUrl(address, NetworkImageLoader::shared().policy())) {
        detachTask(this, _fetch(address), QStringLiteral("online_store"));
    }
}

// The address is taken by value because the coroutine goes on after the constructor's string is
// gone. A null picture leaves the placeholder in place.
UiTask<> OnlineWorkCover::_fetch(QString address) {
    const QImage picture = co_await NetworkImageLoader::shared().load(address);
    if (picture.isNull()) co_return;
    _picture = picture;
    update();
}

void OnlineWorkCover::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    if (!_picture.isNull()) {
        // The picture fills the whole cover in its own proportions, and what sticks out is cut
        // evenly on both sides. A 200 by 200 picture in a 100 by 150 cover is scaled to 150 by 150
        // and drawn from x = -25.
        const QSize covered = _picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRect((width() - covered.width()) / 2, (height() - covered.height()) / 2, covered.width(),
                                covered.height()),
                          _picture);
        return;
    }
    // Read on each paint, so a repaint after a theme change shows the new colours.
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QLinearGradient ground(rect().topLeft(), rect().bottomRight());
    ground.setColorAt(0, colors.primaryContainer);
    ground.setColorAt(1, colors.primaryContainer.darker(115));
    painter.fillRect(rect(), ground);
    painter.setPen(colors.onPrimaryContainer);
    painter.setFont(sharedSizedFont(16, 700));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, _placeholder);
}

// Builds the parts that last as long as the page: top bar, body slot and bottom bar. The first
// retranslate must come after all of them, since it renders into the slot and updates the bottom
// bar.
OnlineWorkDetailPage::OnlineWorkDetailPage(OnlineWorkDetailPageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("online-work-detail-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("online-work-detail-bar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("online-work-detail-back"));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] { returnFromDetail(this, workDetailFallback()); });
    barRow->addWidget(back);
    barRow->addStretch(1);
    // The button and F5 both go through _load, which joins a run already under way, so repeated
    // presses do not pile up requests.
    _refresh = onlineStoreRefreshControl(this, QStringLiteral("online-work-detail-refresh"),
                                         [this] { detachTask(this, _load(), QStringLiteral("online_store")); });
    barRow->addWidget(_refresh);
    column->addWidget(bar);

    // Takes all the spare height and holds the current body. Swapping the body inside this slot
    // leaves the bars where they are.
    auto *slot = new QWidget(this);
    _bodySlot = new QVBoxLayout(slot);
    _bodySlot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(slot, 1);

    _bottomBar = new QWidget(this);
    _bottomBar->setObjectName(QStringLiteral("online-work-detail-bottom-bar"));
    auto *bottom = new QHBoxLayout(_bottomBar);
    bottom->setContentsMargins(16, 8, 16, 12);
    bottom->setSpacing(8);
    _favorite = new QToolButton(_bottomBar);
    _favorite->setObjectName(QStringLiteral("online-work-detail-favorite"));
    _favorite->setAutoRaise(true);
    _favorite->setIconSize(QSize(24, 24));
    connect(_favorite, &QToolButton::clicked, this, [this] { detachTask(this, _toggleFavorite(), QStringLiteral("online_store")); });
    bottom->addWidget(_favorite);
    _shareButton = new QToolButton(_bottomBar);
    _shareButton->setObjectName(QStringLiteral("online-work-detail-share"));
    _shareButton->setAutoRaise(true);
    _shareButton->setIconSize(QSize(24, 24));
    connect(_shareButton, &QToolButton::clicked, this, [this] { _share(); });
    bottom->addWidget(_shareButton);
    _read = new QPushButton(_bottomBar);
    _read->setObjectName(QStringLiteral("online-work-detail-read"));
    _read->setProperty("appButton", QStringLiteral("filled"));
    _read->setMinimumHeight(40);
    // The saved chapter is read at the click, so it is the one from the latest load. With none
    // saved an empty id is passed, and _openReader leaves the chapter out of the route.
    connect(_read, &QPushButton::clicked, this, [this] {
        detachTask(this, _openReader(_progressChapterId.value_or(QString())), QStringLiteral("online_store"));
    });
    bottom->addWidget(_read, 1);
    AppSnackBar::markBottomBar(_bottomBar);
    column->addWidget(_bottomBar);

    // Icons, texts and several colours are fixed when they are set, so a change of language or
    // theme sets those of the top bar again and lets _render build the rest anew.
    const auto retranslate = [this, back] {
        const QColor ink = SharedSchemeColors::current().onSurface;
        back->setIcon(sharedLineIcon(QStringLiteral("back"), ink, 22));
        back->setToolTip(appText(MessageKeys::commonBack));
        back->setAccessibleName(appText(MessageKeys::commonBack));
        onlineStoreRestyleRefresh(_refresh);
        _render();
    };
    retranslate();
    connectRetranslate(this, retranslate);
    connect(ThemeService::instance(), &ThemeService::changed, this, retranslate);
    detachTask(this, _load(), QStringLiteral("online_store"));
}

QString OnlineWorkDetailPage::compactReaderCount(qint64 count, const QString &languageCode) {
    const bool chinese = languageCode == QLatin1String("zh");
    // Tested before the 10000 step, which would otherwise take these numbers too.
    if (count >= 1000000 && !chinese) return formatOneDecimal(double(count) / 1000000.0) + QLatin1Char('M');
    if (count >= 10000) {
        return chinese ? formatOneDecimal(double(count) / 10000.0) + QStringLiteral("万")
                       : formatOneDecimal(double(count) / 1000.0) + QLatin1Char('K');
    }
    if (count >= 1000 && !chinese) return formatOneDecimal(double(count) / 1000.0) + QLatin1Char('K');
    return QString::number(count);
}

// False without a loaded work or without a viewer. The empty check is needed because an absent
// viewer and an absent owner are both empty after trimming and would otherwise count as the same
// person.
bool OnlineWorkDetailPage::_isOwnWork() const {
    if (!_surface) return false;
    const QString viewer = TextRules::trim(_inputs.viewerId.value_or(QString()));
    return !viewer.isEmpty() && viewer == TextRules::trim(_surface->work.ownerId.value_or(QString()));
}

QString OnlineWorkDetailPage::_chapterId(const OnlineStoreReadSurfaceUnit &unit) const {
    return _surface ? _chapterIdIn(*_surface, unit) : QString();
}

// Builds the chapter id that saved progress is compared with and the reader is opened by. A
// package work uses the unit's own id; otherwise work "w9" and order 3 give "w9:3", with the store
// item id in place of a blank work id. The surface is a parameter because _runLoad needs these ids
// before it has stored the new surface.
QString OnlineWorkDetailPage::_chapterIdIn(const OnlineStoreReadSurface &surface, const OnlineStoreReadSurfaceUnit &unit) const {
    if (surface.fromPackage) return unit.id;
    QString base = TextRules::trim(surface.work.id);
    if (base.isEmpty()) base = _inputs.storeItemId;
    return base + QLatin1Char(':') + QString::number(unit.order);
}

// Describes the work as the page now shows it: the flags and the favourite count come from the
// page's fields, which may have changed since the surface was read. Without a surface only the two
// ids are filled in.
OnlineStoreWorkItem OnlineWorkDetailPage::_buildWorkItem() const {
    if (!_surface) {
        OnlineStoreWorkItem item;
        item.id = _inputs.storeItemId;
        item.storeItemId = _inputs.storeItemId;
        return item;
    }
    return _workItemFor(*_surface, _collected, _authorFollowed, _favoriteCount);
}

// Flags and count are parameters so that _runLoad can build the item while the page's fields still
// hold their old values. Both ids are the page's store item id; the surface's own work id goes
// into workId.
OnlineStoreWorkItem OnlineWorkDetailPage::_workItemFor(const OnlineStoreReadSurface &surface, bool collected,
                                                       bool followed, qint64 favoriteCount) const {
    OnlineStoreWorkItem item;
    item.id = _inputs.storeItemId;
    item.storeItemId = _inputs.storeItemId;
    const OnlineStoreReadSurfaceWork &work = surface.work;
    item.workId = work.id;
    item.revisionId = surface.revision.id;
    item.appId = work.appId;
    item.remoteWorkKind = work.kind;
    item.category = work.kind;
    item.genre = onlineStoreGenreFromWorkKind(work.kind);
    item.title = work.title;
    item.summary = work.summary;
    item.coverUrl = work.coverUrl;
    item.authorAvatarUrl = work.ownerAvatar;
    item.authorId = work.ownerId.value_or(QString());
    // Only an absent name falls back to the owner id; a present one is taken as it is.
    item.authorName = work.ownerName ? *work.ownerName : work.ownerId.value_or(QString());
    item.communityId = work.communityId.value_or(QString());
    item.communityName = work.communityName.value_or(QString());
    item.viewCount = work.viewCount;
    item.favoriteCount = favoriteCount;
    item.isCollected = collected;
    item.isAuthorFollowed = followed;
    // From here on the values are fixed rather than read from the surface. The header takes its
    // rating, reader count and serial status from the surface, not from this item.
    item.updatedAt = QDateTime::fromMSecsSinceEpoch(0);
    item.sortOrder = 0;
    item.rating = 0;
    item.readerCount = 0;
    item.status = QStringLiteral("listed");
    item.serialStatus = QStringLiteral("ongoing");
    item.isDailyPick = false;
    item.isPinned = false;
    return item;
}

UiTask<> OnlineWorkDetailPage::_load() {
    // A second load joins the one under way: one answer, one history entry.
    if (!_running || _running->isDone()) {
        _running = std::make_shared<AppSharedTask<void>>(untilOwnerGone(_runLoad()));
    }
    // This local share keeps the task alive through the wait, even if _running is given another
    // one meanwhile.
    const std::shared_ptr<AppSharedTask<void>> running = _running;
    co_await running->result();
}

// Collects the results in locals and copies them to the page in one go, so a failure on the way
// leaves the work shown before and its counts untouched. Success and a caught failure both end
// with _loading off, a render and loadFinished.
UiTask<> OnlineWorkDetailPage::_runLoad() {
    _loading = true;
    _error.reset();
    _render();
    try {
        const OnlineStoreReadSurface surface = co_await _inputs.repository->getReadSurface(_inputs.storeItemId);
        // The surface's flags are the starting point. The viewer's lists below can turn them on
        // but not off.
        bool collected = surface.work.isCollected;
        bool followed = surface.work.isAuthorFollowed;
        const QString viewer = TextRules::trim(_inputs.viewerId.value_or(QString()));
        const QString owner = TextRules::trim(surface.work.ownerId.value_or(QString()));
        if (!viewer.isEmpty()) {
            // Each of the two lookups has its own try, so a failing list costs only what it would
            // have added and the work still shows.
            try {
                const QList<OnlineStoreWorkItem> favorites = co_await _inputs.repository->listAuthorFavorites(viewer);
                for (const OnlineStoreWorkItem &favorite : favorites) {
                    // A favourite counts if it names this store item or the same work. The work id
                    // must not be empty, or a favourite without one would match a surface without
                    // one.
                    if (favorite.identity() == _inputs.storeItemId || (!surface.work.id.isEmpty() && favorite.workId == surface.work.id)) {
                        collected = true;
                    }
                }
            } catch (const std::exception &) {
            }
            // Viewers do not follow themselves, so their own work needs no request.
            if (viewer != owner) {
                try {
                    const QList<FollowUserItem> following = co_await _inputs.repository->listAuthorFollowing(viewer);
                    for (const FollowUserItem &user : following) {
                        // An empty owner is ruled out first, since it could match an entry whose
                        // user id is empty.
                        if (!owner.isEmpty() && user.userId == owner) followed = true;
                    }
                } catch (const std::exception &) {
                }
            }
        }
        // The page's own fields change only once everything is read.
        const OnlineStoreWorkItem item = _workItemFor(surface, collected, followed, surface.work.favoriteCount);
        // A history this device cannot write never keeps the work from showing.
        try {
            _inputs.repository->recordHistory(item);
        } catch (const std::exception &error) {
            AppDiagnostics::log(QStringLiteral("[store] history: ") + describeException(error));
        }
        // Once a view has been recorded, a reload keeps the count the page holds instead of the
        // surface's.
        qint64 views = _viewRecorded ? _viewCount : surface.work.viewCount;
        if (!_viewRecorded) {
            // Set before the wait and not taken back on failure, so a page asks for at most one
            // view to be counted, however often it loads again, for instance on the way back from
            // the reader.
            _viewRecorded = true;
            try {
                const OnlineStoreWorkItem counted = co_await _inputs.repository->recordView(item);
                // An answer below 1 cannot include the view just recorded, so the surface's number
                // stands.
                if (counted.viewCount >= 1) views = counted.viewCount;
            } catch (const std::exception &) {
            }
        }
        std::optional<ReaderProgressSnapshot> progress;
        if (_inputs.readerState) {
            progress = co_await _inputs.readerState->loadProgress(
                remoteStoreReaderStateWorkId(_inputs.viewerId, _inputs.storeItemId));
        }
        // Both stay unset unless the saved chapter is among this revision's units, and the read
        // button then offers a start from the beginning.
        std::optional<QString> progressChapter;
        std::optional<int> progressNumber;
        if (progress) {
            const QList<OnlineStoreReadSurfaceUnit> &units = surface.revision.units;
            for (qsizetype i = 0; i < units.size(); ++i) {
                if (_chapterIdIn(surface, units.at(i)) == progress->chapterId) {
                    progressChapter = progress->chapterId;
                    // The number is the position in the list counted from 1, not unit.order: a
                    // match at index 4 is chapter 5.
                    progressNumber = int(i + 1);
                    break;
                }
            }
        }
        // No wait lies between these assignments, so a render cannot meet a mix of old and new
        // values.
        _surface = surface;
        _collected = collected;
        _authorFollowed = followed;
        _favoriteCount = surface.work.favoriteCount;
        _viewCount = views;
        _progressChapterId = progressChapter;
        _progressChapterNumber = progressNumber;
    } catch (const std::exception &) {
        // _surface is left alone, so after a failed reload _render shows the earlier work again.
        // This text appears only when there is no work to show.
        _error = appText(MessageKeys::workDetailLoadFailed);
    }
    _loading = false;
    _render();
    // Sent after the render, so a listener finds the new body in place.
    emit loadFinished();
}

// The flag turns away a second press while the first one waits, and redrawing the bottom bar alone
// greys the button out without touching the body. The page keeps its old values until the
// repository answers, then takes the state and count from that answer.
UiTask<> OnlineWorkDetailPage::_toggleFavorite() {
    if (!_surface || _favoriteBusy) co_return;
    _favoriteBusy = true;
    _renderBottomBar();
    bool failed = false;
    try {
        const OnlineStoreWorkItem updated = co_await _inputs.repository->setFavorite(_buildWorkItem(), !_collected);
        _collected = updated.isCollected;
        _favoriteCount = updated.favoriteCount;
    } catch (const std::exception &) {
        // A coroutine may not wait inside a catch block, so the failure is only noted here and
        // handled after the cleanup.
        failed = true;
    }
    _favoriteBusy = false;
    // A full render, because the favourite count also stands in the stats row of the body.
    _render();
    if (failed) co_await openLoginRequiredPage(this);
}

UiTask<> OnlineWorkDetailPage::_toggleFollow() {
    // Own works are refused here as well as in the header, which shows no follow button for them.
    if (!_surface || _followBusy || _isOwnWork()) co_return;
    // Someone not signed in goes to the login page before the busy flag is set or the repository
    // is asked.
    if (TextRules::trim(_inputs.viewerId.value_or(QString())).isEmpty()) {
        co_await openLoginRequiredPage(this);
        co_return;
    }
    _followBusy = true;
    _render();
    try {
        const OnlineStoreWorkItem updated = co_await _inputs.repository->setAuthorFollow(_buildWorkItem(), !_authorFollowed);
        // Taken from the answer rather than by flipping the field, so the button shows what the
        // repository reports. On a failure the field keeps its value and the render below brings
        // back the former text.
        _authorFollowed = updated.isAuthorFollowed;
    } catch (const std::exception &) {
        AppSnackBar::show(this, appText(MessageKeys::communityRetryTitle));
    }
    _followBusy = false;
    _render();
}

// Pushes the reader, waits for that route's result and loads again, so that the read button shows
// the progress made meanwhile. A blank chapter id is left out of the query.
UiTask<> OnlineWorkDetailPage::_openReader(QString chapterId) {
    AppRouter *router = AppRouter::of(this);
    if (!_surface || !router) co_return;
    QList<std::pair<QString, QString>> query{{QStringLiteral("restoreProgress"), QStringLiteral("1")}};
    if (!TextRules::isBlank(chapterId)) query.append({QStringLiteral("chapterId"), chapterId});
    QHash<QString, QString> path{{QStringLiteral("storeItemId"), _inputs.storeItemId},
                                 {QStringLiteral("revisionId"), _surface->revision.id}};
    co_await AppRouteResult::pushNamed(router, QStringLiteral("reader-online-revision"), std::move(path), std::move(query));
    co_await _load();
    // The read button outlives the reload, so it can take the focus back directly. It is disabled
    // for a work without chapters and is then passed over.
    if (_read->isEnabled()) _read->setFocus(Qt::OtherFocusReason);
}

UiTask<> OnlineWorkDetailPage::_openComments() {
    if (!_inputs.comments || !_surface) co_return;
    const OnlineStoreReadSurfaceWork work = _surface->work;
    const CommentTarget target =
        CommentTarget::storeItem(_inputs.storeItemId, work.ownerId.value_or(QString()), work.title, work.appId,
                                 work.communityId.value_or(QString()), _surface->revision.id, work.id);
    // The builder gets its own share of the repository and a copy of the target, so it does not
    // reach back into the page.
    const std::shared_ptr<CommentRepository> repository = _inputs.comments;
    AppSheetConfig config;
    config.showHeader = false;
    config.showDragHandle = true;
    config.maxHeightFraction = 1.0;
    config.contentKey = QStringLiteral("online-work-comments");
    // Built before the wait, not inside it: a temporary in an awaited call does not outlive it.
    const AppSheet::Builder builder = [repository, target](AppSheetFrame &) -> QWidget * {
        return new CommentPanel(repository, target, CommentCopy::remotePanelStrings());
    };
    co_await AppSheet::show(this, config, builder);
    // The sheet finishes taking itself down before the page below is built again.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Comments may have come or gone in the sheet, and the count in the section's title is read
    // with the surface.
    co_await _load();
    // The reload built the entry anew: the keyboard goes back to it.
    _refocus(QStringLiteral("online-work-detail-open-comments"));
}

// Searches by object name because a render replaces the body's widgets, so a pointer kept from
// before would be to the old one. Without a body or a control of that name nothing happens.
void OnlineWorkDetailPage::_refocus(const QString &name) {
    if (!_body) return;
    if (QWidget *control = _body->findChild<QWidget *>(name)) control->setFocus(Qt::OtherFocusReason);
}

// Passes what is to be shared as query values. The optional ones are added only when they are not
// blank, so a key that is present carries text.
void OnlineWorkDetailPage::_share() {
    if (!_surface) return;
    const OnlineStoreReadSurfaceWork &work = _surface->work;
    QList<std::pair<QString, QString>> query{
        {QStringLiteral("title"), work.title},
        {QStringLiteral("path"), QStringLiteral("/work/") + AppLocation::encodeUriComponent(_inputs.storeItemId)}};
    const QString summary = TextRules::trim(work.summary);
    if (!summary.isEmpty()) query.append({QStringLiteral("subtitle"), summary});
    const QString communityId = TextRules::trim(work.communityId.value_or(QString()));
    if (!communityId.isEmpty()) query.append({QStringLiteral("communityId"), communityId});
    const QString communityName = TextRules::trim(work.communityName.value_or(QString()));
    if (!communityName.isEmpty()) query.append({QStringLiteral("communityName"), communityName});
    communityPushNamed(this, QStringLiteral("entity-share"), {}, query);
}

void OnlineWorkDetailPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The introduction is measured at the width it has. Built again on the next turn: a resize
    // comes in the middle of a layout pass, which must not see its widgets go.
    if (_remeasureQueued) return;
    // One queued check serves all the resizes that arrive before it runs.
    _remeasureQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        _remeasureQueued = false;
        // Renders only when the toggle's presence would change, so most resizes keep the built
        // widgets. The 32 is the content's left and right margin of 16 each.
        if (_surface && !_loading && _scroll && _introNeedsToggle(_scroll->viewport()->width() - 32) != _introToggleShown) _render();
    }, Qt::QueuedConnection);
}

// Lays the summary out without painting it, in the font the intro text uses, and stops counting
// once the limit is passed. A width of 0 or less, from before the page has a size, answers false.
bool OnlineWorkDetailPage::_introNeedsToggle(int width) const {
    if (!_surface) return false;
    const QString summary = TextRules::trim(_surface->work.summary);
    if (summary.isEmpty() || width <= 0) return false;
    int lines = 0;
    // Line breaks are split off first, since each layout handles one paragraph.
    for (const QString &paragraph : summary.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, sharedTextFont(SharedTextRole::bodyMedium));
        layout.beginLayout();
        int inParagraph = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A line takes its text only once it has a width, and the next createLine goes on from
            // where this one ended.
            line.setLineWidth(width);
            ++inParagraph;
        }
        layout.endLayout();
        // An empty paragraph still takes up a line: in a wide column "a", a blank line and "b"
        // count 1 + 1 + 1 = 3.
        lines += std::max(1, inParagraph);
        if (lines > introLines) return true;
    }
    return false;
}

// Chooses between the loading ring, the retry panel and the full page, in that order, so a reload
// shows the ring even when a work is already held. Controls inside the old body can cause the
// call, so that body is hidden now and deleted only after their event is done.
void OnlineWorkDetailPage::_render() {
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    // The old scroll area goes with the old body. Cleared here so that the resize check does not
    // measure it while the ring or the retry panel is shown.
    _scroll = nullptr;
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QWidget *body = nullptr;
    if (_loading) {
        body = new QWidget;
        auto *centre = new QVBoxLayout(body);
        centre->addStretch(1);
        centre->addWidget(new SharedProgressRing(28, colors.primary, body), 0, Qt::AlignCenter);
        centre->addStretch(1);
        body->setObjectName(QStringLiteral("online-work-detail-loading"));
    } else if (!_surface) {
        // The message is blank while no load has failed yet. The button starts the same shared
        // load as the refresh control.
        body = new OnlineStoreStatePanel(appText(MessageKeys::communityRetryTitle), _error.value_or(QString()),
                                         appText(MessageKeys::communityRetryAction),
                                         [this] { detachTask(this, _load(), QStringLiteral("online_store")); });
    } else {
        _scroll = new QScrollArea;
        _scroll->setObjectName(QStringLiteral("online-work-detail-scroll"));
        _scroll->setWidgetResizable(true);
        _scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("online-work-detail-content"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 12, 16, 16);
        column->setSpacing(12);
        column->addWidget(_buildHeader(content));
        column->addWidget(_buildStats(content));
        // The intro and the comments give null when they have nothing to show, and the column then
        // keeps no gap for them.
        if (QWidget *intro = _buildIntro(content)) column->addWidget(intro);
        column->addWidget(_buildChapters(content));
        if (QWidget *comments = _buildComments(content)) column->addWidget(comments);
        // Takes the spare height, so short content stays at the top instead of being spread out.
        column->addStretch(1);
        // The content has its layout before it is handed over, as QScrollArea requires, and
        // belongs to the scroll area from here on.
        _scroll->setWidget(content);
        body = _scroll;
    }
    _body = body;
    // The body was made without a parent; adding it to the layout makes the slot its owner.
    _bodySlot->addWidget(body);
    _renderBottomBar();
}

// Updates the lasting bar in place, which lets _toggleFavorite call it without a new body. The bar
// is hidden until a work has been loaded, since its buttons act on one, and stays visible during
// later loads.
void OnlineWorkDetailPage::_renderBottomBar() {
    _bottomBar->setVisible(_surface.has_value());
    if (!_surface) return;
    const SharedSchemeColors colors = SharedSchemeColors::current();
    _favorite->setIcon(_collected ? sharedLineIcon(QStringLiteral("heartFilled"), colors.primary, 24, true)
                                  : sharedLineIcon(QStringLiteral("heart"), colors.onSurfaceVariant, 24));
    const QString favoriteText = workDetailCount("communityWorkFavoriteCount", "communityWorkFavoriteCountOne", _favoriteCount);
    _favorite->setToolTip(favoriteText);
    _favorite->setAccessibleName(favoriteText);
    _favorite->setEnabled(!_favoriteBusy);
    _shareButton->setIcon(sharedLineIcon(QStringLiteral("share"), colors.onSurfaceVariant, 24));
    _shareButton->setToolTip(appText(MessageKeys::libraryMenu));
    _shareButton->setAccessibleName(appText(MessageKeys::libraryMenu));
    const QString readText = _progressChapterNumber
                                 ? appText(MessageKeys::workDetailContinueReading,
                                           {{QStringLiteral("chapter"), QString::number(*_progressChapterNumber)}})
                                 : appText(MessageKeys::workDetailStartReading);
    _read->setText(readText);
    _read->setAccessibleName(readText);
    _read->setEnabled(!_surface->revision.units.isEmpty());
}

// Sets the cover beside a column of title, author, status and follow button. Like the other
// section builders it reads _surface without a test, so it may be called only when a work is
// loaded, as _render makes sure.
QWidget *OnlineWorkDetailPage::_buildHeader(QWidget *parent) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    const OnlineStoreReadSurfaceWork &work = _surface->work;
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("online-work-detail-header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto *cover = new OnlineWorkCover(work.title, work.coverUrl, header);
    cover->setFixedSize(coverWidth, coverHeight);
    row->addWidget(cover, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *title = new SharedText(work.title, sharedTextFont(SharedTextRole::titleLarge, 700), QColor(), 2, header);
    title->setObjectName(QStringLiteral("online-work-detail-title"));
    title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    column->addWidget(title);

    // The name shown may itself be the id, but only the id decides whether the author can be
    // opened: a name without an id stays a plain line.
    const QString ownerName = workDetailOwnerName(work);
    const QString ownerId = TextRules::trim(work.ownerId.value_or(QString()));
    auto *author = new SharedInkBox(header);
    author->setObjectName(QStringLiteral("online-work-detail-author"));
    author->setLook(Qt::transparent, Qt::transparent, 8);
    auto *authorRow = new QHBoxLayout(author);
    authorRow->setContentsMargins(0, 2, 0, 2);
    authorRow->setSpacing(6);
    authorRow->addWidget(new UserCircleAvatar(ownerName, work.ownerAvatar, 10, {}, author));
    auto *name = new SharedText(ownerName, sharedTextFont(SharedTextRole::bodyMedium), QColor(), 1, author);
    name->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    authorRow->addWidget(name, 1);
    if (!ownerId.isEmpty()) {
        author->setTappable(true);
        author->setFocusPolicy(Qt::StrongFocus);
        author->setAccessibleName(ownerName);
        // The id is captured by value because work refers into _surface, which a later load
        // replaces.
        connect(author, &SharedInkBox::tapped, this, [this, ownerId] {
            communityPushNamed(this, QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), ownerId}});
        });
    }
    column->addWidget(author);

    // Only the exact value "completed" reads as completed; anything else is shown as ongoing.
    const QString status = appText(work.serialStatus == QLatin1String("completed") ? MessageKeys::communityWorksCompleted
                                                                                  : MessageKeys::communityWorksOngoing);
    const QString readers = compactReaderCount(work.readerCount, AppLanguage::currentLanguageCode().toLower()) +
                            appText(MessageKeys::communityWorksReadingUnit);
    // A rating of 0 or less counts as none and leaves the reader count alone. A rating of 4.5 puts
    // "4.5 · " in front of it.
    const QString readerLine = work.rating > 0 ? formatOneDecimal(work.rating) + QStringLiteral(" · ") + readers : readers;
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    statusRow->addWidget(workDetailChip(QStringLiteral("online-work-detail-status"), status, header));
    auto *readerLabel = workDetailPlainLabel(readerLine, sharedTextFont(SharedTextRole::bodySmall), header);
    readerLabel->setObjectName(QStringLiteral("online-work-detail-reader-line"));
    readerLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurfaceVariant.name()));
    statusRow->addWidget(readerLabel);
    statusRow->addStretch(1);
    column->addLayout(statusRow);

    if (!_isOwnWork()) {
        auto *follow = new QPushButton(
            appText(_authorFollowed ? MessageKeys::communityAuthorUnfollow : MessageKeys::communityAuthorFollow), header);
        follow->setObjectName(QStringLiteral("online-work-detail-follow"));
        follow->setProperty("appButton", QStringLiteral("outlined"));
        follow->setAccessibleName(follow->text());
        // Greyed out by the render that _toggleFollow asks for while it waits. A work without an
        // owner id shows the button too, but there is nobody to follow.
        follow->setEnabled(!_followBusy && !ownerId.isEmpty());
        connect(follow, &QPushButton::clicked, this, [this] { detachTask(this, _toggleFollow(), QStringLiteral("online_store")); });
        column->addWidget(follow, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    row->addLayout(column, 1);
    return header;
}

QWidget *OnlineWorkDetailPage::_buildStats(QWidget *parent) {
    const OnlineStoreReadSurfaceWork &work = _surface->work;
    auto *stats = new QWidget(parent);
    stats->setObjectName(QStringLiteral("online-work-detail-stats"));
    auto *row = new QHBoxLayout(stats);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Both counts come from the page's fields rather than the surface, because the recorded view
    // and a toggled favourite may have changed them since.
    row->addWidget(workDetailChip(QStringLiteral("online-work-detail-views"),
                                  workDetailCount("communityWorkViewCount", "communityWorkViewCountOne", _viewCount), stats));
    row->addWidget(workDetailChip(QStringLiteral("online-work-detail-favorites"),
                                  workDetailCount("communityWorkFavoriteCount", "communityWorkFavoriteCountOne", _favoriteCount),
                                  stats));
    const QString academy = TextRules::trim(work.communityName.value_or(QString()));
    if (!academy.isEmpty()) {
        const QString academyId = TextRules::trim(work.communityId.value_or(QString()));
        auto *chip = new QPushButton(academy, stats);
        chip->setObjectName(QStringLiteral("online-work-detail-academy"));
        chip->setProperty("appButton", QStringLiteral("tonal"));
        chip->setAccessibleName(academy);
        // A community name without an id is still shown, but disabled, as there is no page to open
        // for it.
        chip->setEnabled(!academyId.isEmpty());
        connect(chip, &QPushButton::clicked, this, [this, academyId] {
            communityPushNamed(this, QStringLiteral("community-detail"), {{QStringLiteral("id"), academyId}});
        });
        row->addWidget(chip);
    }
    row->addStretch(1);
    return stats;
}

QWidget *OnlineWorkDetailPage::_buildIntro(QWidget *parent) {
    const QString summary = TextRules::trim(_surface->work.summary);
    if (summary.isEmpty()) return nullptr;
    QWidget *section = workDetailSection(QStringLiteral("online-work-detail-intro"), appText(MessageKeys::workDetailIntroTitle), parent);
    auto *column = static_cast<QVBoxLayout *>(section->layout());
    // When expanded, the text gets a line limit far above what a summary usually needs, so the
    // same widget serves both states.
    auto *text = new SharedText(summary, sharedTextFont(SharedTextRole::bodyMedium), QColor(),
                                _summaryExpanded ? 10000 : introLines, section);
    text->setObjectName(QStringLiteral("online-work-detail-summary"));
    text->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    column->addWidget(text);
    const int width = (_scroll ? _scroll->viewport()->width() : this->width()) - 32;
    // Kept for the resize check, which compares it with what the new width needs.
    _introToggleShown = _introNeedsToggle(width);
    if (_introToggleShown) {
        QToolButton *toggle = workDetailToggle(
            QStringLiteral("online-work-detail-intro-toggle"),
            appText(_summaryExpanded ? MessageKeys::workDetailChaptersCollapse : MessageKeys::workDetailChaptersExpandAll), section);
        // The choice is kept in the page, so it outlasts this render and later reloads, while the
        // button itself goes with the old body.
        connect(toggle, &QToolButton::clicked, this, [this] {
            _summaryExpanded = !_summaryExpanded;
            _render();
        });
        column->addWidget(toggle, 0, Qt::AlignRight);
    }
    return section;
}

QWidget *OnlineWorkDetailPage::_buildChapters(QWidget *parent) {
    const QList<OnlineStoreReadSurfaceUnit> &units = _surface->revision.units;
    // The heading counts all units, including those held back while the list is folded.
    QWidget *section = workDetailSection(
        QStringLiteral("online-work-detail-chapters"),
        appText(MessageKeys::workDetailChaptersTitle) + QStringLiteral(" (") + QString::number(units.size()) + QLatin1Char(')'),
        parent);
    auto *column = static_cast<QVBoxLayout *>(section->layout());
    column->setSpacing(0);
    // The smaller of the two numbers, so a list shorter than the limit is not read past its end.
    const qsizetype shown = _chaptersExpanded ? units.size() : std::min<qsizetype>(units.size(), shownChapters);
    for (qsizetype i = 0; i < shown; ++i) {
        const OnlineStoreReadSurfaceUnit &unit = units.at(i);
        auto *row = new SharedInkBox(section);
        row->setObjectName(QStringLiteral("online-work-detail-chapter-") + QString::number(i + 1));
        row->setLook(Qt::transparent, Qt::transparent, 8);
        row->setTappable(true);
        row->setFocusPolicy(Qt::StrongFocus);
        row->setAccessibleName(unit.title);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 8, 4, 8);
        auto *title = new SharedText(unit.title, sharedTextFont(SharedTextRole::bodyMedium), QColor(), 1, row);
        title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
        line->addWidget(title, 1);
        // Worked out now and captured by value: unit refers into _surface, and the tap may come
        // after that has been replaced.
        const QString chapterId = _chapterId(unit);
        connect(row, &SharedInkBox::tapped, this,
                [this, chapterId] { detachTask(this, _openReader(chapterId), QStringLiteral("online_store")); });
        column->addWidget(row);
    }
    // A list within the limit is already shown in full and needs no toggle.
    if (units.size() > shownChapters) {
        QToolButton *toggle = workDetailToggle(
            QStringLiteral("online-work-detail-chapters-toggle"),
            appText(_chaptersExpanded ? MessageKeys::workDetailChaptersCollapse : MessageKeys::workDetailChaptersExpandAll), section);
        connect(toggle, &QToolButton::clicked, this, [this] {
            _chaptersExpanded = !_chaptersExpanded;
            _render();
        });
        column->addWidget(toggle, 0, Qt::AlignRight);
    }
    return section;
}

QWidget *OnlineWorkDetailPage::_buildComments(QWidget *parent) {
    // Without a comment repository there is nothing to open, so the whole section is left out;
    // _openComments makes the same check.
    if (!_inputs.comments) return nullptr;
    QString title = appText(MessageKeys::workDetailCommentsTitle);
    // A count of 0 leaves the title bare, while 12 adds " (12)".
    if (_surface->commentCount >= 1) title += QStringLiteral(" (") + QString::number(_surface->commentCount) + QLatin1Char(')');
    QWidget *section = workDetailSection(QStringLiteral("online-work-detail-comments"), title, parent);
    auto *column = static_cast<QVBoxLayout *>(section->layout());
    auto *chevron = new QLabel(section);
    chevron->setPixmap(sharedLineIcon(QStringLiteral("chevronRight"), SharedSchemeColors::current().onSurfaceVariant, 20).pixmap(20, 20));
    auto *tile = new SharedUserTile(appText(MessageKeys::workDetailOpenComments),
                                    sharedLineIcon(QStringLiteral("forum"), SharedSchemeColors::current().primary, 20), 18,
                                    chevron, [this] { detachTask(this, _openComments(), QStringLiteral("online_store")); },
                                    section);
    // _openComments looks the tile up by this name to give it the focus back after its reload, so
    // the two names must change together.
    tile->setObjectName(QStringLiteral("online-work-detail-open-comments"));
    tile->setAccessibleName(appText(MessageKeys::workDetailOpenComments));
    tile->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(tile);
    return section;
}

} // namespace inkvale
