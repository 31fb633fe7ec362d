/*
 * Turns store works into a column of shared cards and gives store pages the pieces around it:
 * refresh control, scroll area, near-end test, loading ring and content swapping. A card event
 * comes back with a position, which is looked up in a list shared with the callbacks, and the work
 * found there goes to the page's handler. Works and cards must therefore be added in the same
 * order and in equal number. The free functions keep no state and act on the widgets and pointers
 * passed to them.
 */
#include "features/online_store/presentation/online_store_work_list.h"

#include "features/online_store/presentation/online_store_work_card.h"
#include "app/shell/app_snack_bar.h"
#include "features/community/presentation/community_alliance_views.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "app/theme_service.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_work_card_list.h"

#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace inkvale {

// The works are moved out of the inputs, so _inputs.works is empty afterwards and works() reads
// the shared list. _inputs must stay declared before _works, which takes its content from it.
OnlineStoreWorkList::OnlineStoreWorkList(OnlineStoreWorkListInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)),
      _works(std::make_shared<QList<OnlineStoreWorkItem>>(std::exchange(_inputs.works, {}))) {
    setObjectName(QStringLiteral("online-store-work-list"));
    QList<WorkCardData> cards;
    cards.reserve(_works->size());
    for (const OnlineStoreWorkItem &work : *_works) cards << workCardDataFromOnlineStoreItem(work);

    // The card at a position stands for the work at that position.
    const std::weak_ptr<const QList<OnlineStoreWorkItem>> shared = _works;
    // An unset handler gives an empty callback, so the card can tell that the control is not
    // offered. The callbacks hold the list weakly and stop acting once it is gone.
    const auto forward = [shared](OnlineStoreWorkAction action) -> WorkCardCallback {
        if (!action) return {};
        return [shared, action](const WorkCardData &, qsizetype index) {
            const auto works = shared.lock();
            if (works && index >= 0 && index < works->size()) action(works->at(index));
        };
    };
    SharedWorkCardListConfig config;
    config.mode = WorkCardMode::list;
    config.communityStyle = true;
    config.outlined = false;
    config.emptyText = QString();
    config.keyBuilder = [](const WorkCardData &card) { return QStringLiteral("online-store-work-") + card.id; };
    config.onTap = forward(_inputs.onOpenWork);
    config.onToggleCollect = forward(_inputs.onToggleFavorite);
    config.onToggleFollow = forward(_inputs.onToggleAuthorFollow);
    config.onAuthorTap = forward(_inputs.onOpenAuthor);
    if (_inputs.metricLabel) {
        // The builder gets a card without its position, so it searches by identity from the front;
        // among duplicates the first work's metric is shown.
        config.trailingTextBuilder = [shared, metric = _inputs.metricLabel](const WorkCardData &card) -> std::optional<QString> {
            const auto works = shared.lock();
            if (!works) return std::nullopt;
            for (const OnlineStoreWorkItem &work : *works) {
                if (work.identity() == card.id) return metric(work);
            }
            return std::nullopt;
        };
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _cards = new SharedWorkCardList(std::move(cards), std::move(config), this);
    column->addWidget(_cards);
    // No works, no space: the page shows its own empty state.
    if (_works->isEmpty()) _cards->hide();
}

void OnlineStoreWorkList::appendWorks(const QList<OnlineStoreWorkItem> &works) {
    if (works.isEmpty()) return;
    QList<WorkCardData> cards;
    cards.reserve(works.size());
    for (const OnlineStoreWorkItem &work : works) cards << workCardDataFromOnlineStoreItem(work);
    // Before the cards are built: their labels look their works up.
    *_works += works;
    _cards->appendItems(cards);
    // The constructor hid a list that began empty; its first works bring it back.
    if (_cards->isHidden()) _cards->show();
}

void openOnlineStoreWork(QWidget *context, const OnlineStoreWorkItem &work) {
    // Trimming is only for the test: an identity of blanks counts as missing, a usable one is
    // passed on as it is.
    if (TextRules::trim(work.identity()).isEmpty()) {
        AppSnackBar::show(context, appText(MessageKeys::communityOpenReaderUnavailable));
        return;
    }
    communityPushNamed(context, QStringLiteral("online-work-detail"), {{QStringLiteral("storeItemId"), work.identity()}});
}

void openOnlineStoreAuthor(QWidget *context, const OnlineStoreWorkItem &work) {
    const QString authorId = TextRules::trim(work.authorId);
    if (authorId.isEmpty()) return;
    communityPushNamed(context, QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), authorId}});
}

bool onlineStoreReplaceFirst(QList<OnlineStoreWorkItem> &works, const OnlineStoreWorkItem &updated) {
    const QString identity = updated.identity();
    for (OnlineStoreWorkItem &work : works) {
        if (work.identity() == identity) {
            work = updated;
            return true;
        }
    }
    return false;
}

QToolButton *onlineStoreRefreshControl(QWidget *page, const QString &name, std::function<void()> refresh) {
    auto *button = new QToolButton(page);
    button->setObjectName(name);
    button->setAutoRaise(true);
    // Click and key each hold their own copy of the callback, and both connections end with page.
    QObject::connect(button, &QToolButton::clicked, page, refresh);
    auto *f5 = new QShortcut(QKeySequence::Refresh, page);
    // The key works only while the focus is in page or a widget inside it, so it does not fire for
    // another page in the same window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(f5, &QShortcut::activated, page, refresh);
    onlineStoreRestyleRefresh(button);
    return button;
}

void onlineStoreRestyleRefresh(QToolButton *button) {
    const QString text = appText(MessageKeys::communityStoreRefresh);
    button->setIcon(sharedLineIcon(QStringLiteral("restart"), SharedSchemeColors::current().onSurfaceVariant, 20));
    button->setToolTip(text);
    button->setAccessibleName(text);
}

QScrollArea *onlineStoreListScroll(QWidget *page, const QString &name, std::function<void()> onScroll) {
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, page, std::move(onScroll));
    return scroll;
}

// A maximum of 0 means there is nothing to scroll and answers false, so a short list asks for no
// further page. With a maximum of 1000 and a distance of 300, values from 700 up answer true.
bool onlineStoreNearEnd(const QScrollArea *scroll, int distance) {
    const QScrollBar *bar = scroll->verticalScrollBar();
    return bar->maximum() > 0 && bar->value() >= bar->maximum() - distance;
}

void onlineStoreReplaceContent(QScrollArea *scroll, QWidget *previous, QWidget *content) {
    // Read before the swap, which can change the range, and set again at the end; the scroll bar
    // limits it if the new content is shorter.
    const int scrolled = scroll->verticalScrollBar()->value();
    if (previous) {
        previous->hide();
        previous->deleteLater();
    }
    // takeWidget keeps the old one from being deleted at once while its signals may still run.
    if (scroll->widget() == previous) scroll->takeWidget();
    scroll->setWidget(content);
    scroll->verticalScrollBar()->setValue(scrolled);
}

void onlineStoreListFrame(QWidget *page, const QString &prefix, int loadMoreDistance, QToolButton *&refresh,
                          QScrollArea *&scroll, std::function<void()> reload, std::function<void()> loadMore,
                          std::function<void()> redraw) {
    QToolButton *button = onlineStoreRefreshControl(page, prefix + QStringLiteral("-refresh"), std::move(reload));
    // Made with an empty handler because the near-end check needs the area itself, which exists
    // only after this call.
    QScrollArea *list = onlineStoreListScroll(page, prefix + QStringLiteral("-scroll"), [] {});
    QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, page,
                     [list, loadMoreDistance, loadMore = std::move(loadMore)] {
                         if (onlineStoreNearEnd(list, loadMoreDistance)) loadMore();
                     });
    // Set before the first redraw, which reads them.
    refresh = button;
    scroll = list;
    const auto restyle = [button, redraw = std::move(redraw)] {
        onlineStoreRestyleRefresh(button);
        redraw();
    };
    connectRetranslate(page, restyle);
    QObject::connect(ThemeService::instance(), &ThemeService::changed, page, restyle);
}

// Repeating a call with the same state changes nothing. The QPointer also turns null when the ring
// is destroyed along with its parent, so a later call can add a new one.
void onlineStoreShowMoreRing(QPointer<QWidget> &ring, QVBoxLayout *column, const QString &name, bool shown) {
    if (shown && !ring && column) {
        auto *added = new SharedProgressRing(24, SharedSchemeColors::current().primary, column->parentWidget());
        added->setObjectName(name);
        // Goes in before the last item, the closing stretch: with 3 items the index is 2. An empty
        // column gives 0.
        column->insertWidget(qMax(0, column->count() - 1), added, 0, Qt::AlignCenter);
        ring = added;
    } else if (!shown && ring) {
        // Deleting the ring takes it out of the layout and clears the QPointer.
        delete ring;
    }
}

void onlineStoreAppendToList(OnlineStoreWorkList *list, const QList<OnlineStoreWorkItem> &works, QWidget *content) {
    list->appendWorks(works);
    // Goes from the list outwards, so each outer layout measures inner sizes that are already
    // current. content is laid out too before the loop stops.
    for (QWidget *widget = list; widget; widget = widget->parentWidget()) {
        if (QLayout *layout = widget->layout()) layout->activate();
        if (widget == content) break;
    }
}

} // namespace inkvale
