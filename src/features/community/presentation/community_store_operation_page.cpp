/*
 * Loads a community's store works in two requests, merges them into one list and draws them as
 * tiles whose buttons change a work's state. toggle() and changeStatus() check their arguments and
 * hand over to _run(), which sends the change and puts the returned work into the list. _render()
 * rebuilds the view from _loading, _failed, _busy and _works, so state is set first and rendered
 * afterwards. Loads may overlap and only the newest one counts, while operations are refused as
 * long as one is running.
 */
#include "features/community/presentation/community_store_operation_page.h"

#include "app/navigation/app_router.h"
#include "app/shell/app_snack_bar.h"
#include "features/community/presentation/community_governance_views.h"
#include "shared/domain/plumet_genre.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_managed_work_tile.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace inkvale {

namespace {

const QString &storeOperationSource() {
    static const QString source = QStringLiteral("community.store-operations");
    return source;
}

// Asked for and kept per status, so the merged list holds at most 100 works.
constexpr int storeOperationPageSize = 50;

// Any other status, an empty one included, counts as not listed: such a work lands in the second
// section and gets the relist button.
bool storeOperationListed(const OnlineStoreWorkItem &work) { return work.status == QLatin1String("listed"); }

} // namespace

// An unknown code stays readable after the general text: "rate_limited" ends the message with "
// (rate_limited)". An empty code gives the general text alone, without parentheses.
QString communityStoreOperationFailureText(const QString &code) {
    if (code == QLatin1String("forbidden")) return appText(MessageKeys::communityStoreOpsForbidden);
    if (code == QLatin1String("store_item_not_found")) return appText(MessageKeys::communityStoreOpsWorkMissing);
    if (code == QLatin1String("reason_required")) return appText(MessageKeys::communityStoreOpsReasonRequired);
    const QString general = appText(MessageKeys::communityOperationFailed);
    return code.isEmpty() ? general : general + QStringLiteral(" (") + code + QLatin1Char(')');
}

CommunityStoreOperationPage::CommunityStoreOperationPage(QString communityId, std::shared_ptr<InkvaleOnlineStoreRepository> repository,
                                                         QWidget *parent)
    : QWidget(parent), _communityId(std::move(communityId)), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("community-store-operations-page"));
    // While loading the whole page is the progress ring, without its bar.
    _scaffold = communityLoadingDeskFrame(this, &_stack, [this] { detachTask(this, load(), storeOperationSource()); });
    connectRetranslate(this, [this] {
        _scaffold->setTitle(appText(MessageKeys::communityConsoleStoreOps));
        _render();
    });
    // load() renders before its first wait, so the scaffold and the stack have to exist by now.
    detachTask(this, load(), storeOperationSource());
}

// Each load takes a new generation, and after its requests it writes to the page only if no later
// load has begun. An overtaken load ends without touching the flags or emitting loadFinished(),
// since the newer one will do both. The results are gathered in locals, so the old _works stays in
// place until they are complete.
UiTask<> CommunityStoreOperationPage::load() {
    const quint64 load = _loads.next();
    _loading = true;
    _failed = false;
    _render();
    QList<OnlineStoreWorkItem> works;
    bool failed = false;
    try {
        // One after the other: the listed ones, then the delisted ones.
        // Tasks made in their own statements: GCC 12 mishandles temporaries of a co_await operand.
        QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> listedTask =
            _repository->listCommunityWorks(_communityId, storeOperationPageSize, false, QStringLiteral("listed"));
        const SocialPagedResponse<OnlineStoreWorkItem> listed = co_await std::move(listedTask);
        QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> delistedTask =
            _repository->listCommunityWorks(_communityId, storeOperationPageSize, false, QStringLiteral("delisted"));
        const SocialPagedResponse<OnlineStoreWorkItem> delisted = co_await std::move(delistedTask);
        // A manager's listed page may carry the delisted works too: each work is shown once.
        QSet<QString> seen;
        // The listed page goes first, so its copy of a doubled work wins: pages A, B and B, C give
        // A, B, C with B from the first. Which section a work is shown in depends on its own
        // status, not on the page that brought it.
        for (const QList<OnlineStoreWorkItem> *part : {&listed.items, &delisted.items}) {
            // A page longer than asked for is cut to the page size.
            for (const OnlineStoreWorkItem &work : part->mid(0, storeOperationPageSize)) {
                if (seen.contains(work.id)) continue;
                seen.insert(work.id);
                works << work;
            }
        }
    } catch (const std::exception &) {
        // Never a partial list.
        works.clear();
        failed = true;
    }
    // If two loads overlap and the first answers last, its list is dropped here.
    if (!_loads.isCurrent(load)) co_return;
    _works = std::move(works);
    _failed = failed;
    _loading = false;
    _render();
    emit loadFinished();
}

// The texts are taken by value because the coroutine still needs them after the caller's own
// strings may be gone. An unknown field ends the call before anything is sent and without
// operationFinished().
UiTask<> CommunityStoreOperationPage::toggle(QString workId, QString field, bool value) {
    const bool dailyPick = field == QLatin1String("isDailyPick");
    if (!dailyPick && field != QLatin1String("isPinned")) co_return;
    // Exactly one of the two set flags is true, so the other property is left out of the
    // operation. The daily pick travels as isRecommended.
    UiTask<> run = _run(std::move(workId), InkvaleOnlineStoreRepository::consoleOperationReason(), dailyPick, !dailyPick, QString(), value);
    co_await std::move(run);
}

UiTask<> CommunityStoreOperationPage::changeStatus(QString workId, QString status) {
    if (status != QLatin1String("listed") && status != QLatin1String("delisted")) co_return;
    // The reason is worked out before the status is moved into _run() below.
    const QString reason = InkvaleOnlineStoreRepository::consoleStatusReason(status == QLatin1String("listed"));
    UiTask<> run = _run(std::move(workId), reason, false, false, std::move(status), false);
    co_await std::move(run);
}

// Sends one change for one work. The flags and a non-empty status select which fields of the
// operation are filled in, and value is used only by the two flags. A call while another runs, or
// for an id that is not in the list, ends silently; otherwise operationFinished() is emitted after
// success as well as after a std::exception.
UiTask<> CommunityStoreOperationPage::_run(QString workId, QString reason, bool setRecommended, bool setPinned, QString status, bool value) {
    if (_busy) co_return;
    const auto found = std::find_if(_works.cbegin(), _works.cend(), [&workId](const OnlineStoreWorkItem &work) { return work.id == workId; });
    if (found == _works.cend()) co_return;
    // Set before rendering, so the tiles are rebuilt with disabled buttons. The check at the top
    // also stops calls that do not come from a button.
    _busy = true;
    _render();
    InkvaleOnlineStoreRepository::CommunityWorkOperation operation;
    if (setRecommended) operation.isRecommended = value;
    if (setPinned) operation.isPinned = value;
    if (!status.isEmpty()) operation.status = status;
    try {
        QCoro::Task<OnlineStoreWorkItem> task = _repository->updateCommunityWorkOperation(*found, reason, operation);
        OnlineStoreWorkItem updated = co_await std::move(task);
        // The list may have been reloaded meanwhile: the work is found again by its id.
        for (OnlineStoreWorkItem &work : _works) {
            // The work keeps its place in _works, but a changed status moves its tile to the other
            // section at the next render. If a reload dropped the work, nothing is replaced.
            if (work.id == workId) work = updated;
        }
    } catch (const std::exception &error) {
        // Only a SocialApiException carries a code; other errors, and one without a code, show the
        // general text. The list stays as it was.
        const auto *social = dynamic_cast<const SocialApiException *>(&error);
        AppSnackBar::show(this, communityStoreOperationFailureText(social ? social->code().value_or(QString()) : QString()));
    }
    // Reached on both paths, so a refused change enables the buttons again.
    _busy = false;
    _render();
    emit operationFinished();
}

// Shows the progress page while loading, else builds the content anew from the current list. As
// nothing is updated in place, each change of _works or _busy needs another call to become
// visible.
void CommunityStoreOperationPage::_render() {
    if (_loading) {
        // Page 0 of the stack is the progress ring, page 1 the scaffold's content.
        _stack->setCurrentIndex(0);
        return;
    }
    _stack->setCurrentIndex(1);
    QList<OnlineStoreWorkItem> listed;
    QList<OnlineStoreWorkItem> others;
    // Splitting keeps the order of _works within both sections.
    for (const OnlineStoreWorkItem &work : _works) (storeOperationListed(work) ? listed : others) << work;
    if (_works.isEmpty()) {
        // The list is empty either because the load failed and cleared it or because there are no
        // works. Only the first case sets an error text.
        std::optional<QString> failure;
        if (_failed) failure = appText(MessageKeys::communityRetryTitle);
        _scaffold->setContent(communityDeskStateView({.errorText = failure,
                                                      .retry = [this] { detachTask(this, load(), storeOperationSource()); },
                                                      .empty = true,
                                                      .emptyText = appText(MessageKeys::communityStoreOpsEmpty),
                                                      .emptyObjectName = QStringLiteral("community-store-operations-empty")}));
        return;
    }
    QVBoxLayout *column = nullptr;
    QWidget *content = communityDeskContent(&column);
    // The header carries the number of works in its section, such as "(3)". Empty sections are
    // never built, so it does not show zero.
    const auto section = [&](const QString &title, const QList<OnlineStoreWorkItem> &works, const QString &name) {
        QLabel *header = communityGovernanceLabel(title + QStringLiteral(" (") + QString::number(works.size()) + QLatin1Char(')'),
                                                  QStringLiteral("titleSmall"), content, 700);
        header->setObjectName(name);
        column->addWidget(header);
        for (const OnlineStoreWorkItem &work : works) column->addWidget(_tile(work));
    };
    if (!listed.isEmpty()) section(appText(MessageKeys::communityStoreOpsListedSection), listed, QStringLiteral("community-store-operations-listed"));
    if (!others.isEmpty()) {
        // The gap belongs between two sections; a lone second section starts at the top.
        if (!listed.isEmpty()) column->addSpacing(12);
        section(appText(MessageKeys::communityStoreOpsDelistedSection), others, QStringLiteral("community-store-operations-delisted"));
    }
    column->addStretch(1);
    _scaffold->setContent(content);
}

// Builds one tile with its buttons. A listed work offers daily pick, pin and delist and opens its
// detail page when tapped; any other work offers only relist and has no tap action.
QWidget *CommunityStoreOperationPage::_tile(const OnlineStoreWorkItem &work) {
    const bool listed = storeOperationListed(work);
    auto *footer = new QWidget;
    auto *buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    // The handlers outlive the work reference, which points into a list local to _render(), so
    // they capture copies of the id and the flags.
    const QString id = work.id;
    const auto add = [&](const QString &name, const QString &label, std::function<void()> run) {
        auto *button = new QPushButton(label, footer);
        button->setObjectName(name + QLatin1Char('-') + id);
        // Named with its work, so a list of them reads apart.
        button->setAccessibleName(label + QStringLiteral(" ") + work.title);
        button->setEnabled(!_busy);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, std::move(run));
        buttons->addWidget(button);
    };
    if (listed) {
        // A button sends the opposite of the state it was built with: a picked work shows the
        // unset label and sends false. Rebuilding the tiles after an operation keeps label and
        // value in step.
        const bool pick = work.isDailyPick;
        const bool pinned = work.isPinned;
        add(QStringLiteral("community-store-operations-daily-pick"),
            appText(pick ? MessageKeys::communityStoreOpsUnsetDailyPick : MessageKeys::communityStoreOpsSetDailyPick),
            [this, id, pick] { detachTask(this, toggle(id, QStringLiteral("isDailyPick"), !pick), storeOperationSource()); });
        add(QStringLiteral("community-store-operations-pin"),
            appText(pinned ? MessageKeys::communityStoreOpsUnpinAction : MessageKeys::communityStoreOpsPinAction),
            [this, id, pinned] { detachTask(this, toggle(id, QStringLiteral("isPinned"), !pinned), storeOperationSource()); });
        add(QStringLiteral("community-store-operations-delist"), appText(MessageKeys::communityStoreOpsDelistAction),
            [this, id] { detachTask(this, changeStatus(id, QStringLiteral("delisted")), storeOperationSource()); });
    } else {
        add(QStringLiteral("community-store-operations-relist"), appText(MessageKeys::communityStoreOpsRelistAction),
            [this, id] { detachTask(this, changeStatus(id, QStringLiteral("listed")), storeOperationSource()); });
    }
    buttons->addStretch(1);

    SharedManagedWorkTileConfig config;
    config.title = work.title;
    config.genre = plumetGenreFromStorage(onlineStoreGenreName(work.genre));
    config.authorName = work.authorName;
    config.summary = work.summary;
    config.coverUrl = work.coverUrl;
    config.tags << appText(listed ? MessageKeys::communityStoreOpsStatusListed : MessageKeys::communityStoreOpsStatusDelisted);
    if (work.isPinned) config.tags << appText(MessageKeys::communityForumBadgePinned);
    if (work.isDailyPick) config.tags << appText(MessageKeys::communityStoreOpsDailyPickBadge);
    config.footer = footer;
    config.key = QStringLiteral("community-store-operations-work-") + id;
    if (listed) {
        // The route needs a store item id; a work without one is opened by its own id.
        const QString storeItemId = work.storeItemId.isEmpty() ? work.id : work.storeItemId;
        config.onTap = [this, storeItemId] {
            // Without a router above the page the tap does nothing.
            if (AppRouter *router = AppRouter::of(this)) {
                router->pushNamed(QStringLiteral("online-work-detail"), {{QStringLiteral("storeItemId"), storeItemId}});
            }
        };
    }
    auto *tile = new SharedManagedWorkTile(std::move(config));
    tile->setAccessibleName(work.title);
    return tile;
}

} // namespace inkvale
