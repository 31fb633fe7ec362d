#pragma once

#include "features/online_store/domain/online_store_work_item.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class SharedWorkCardList;

using OnlineStoreWorkAction = std::function<void(const OnlineStoreWorkItem &work)>;

struct OnlineStoreWorkListInputs {
    QList<OnlineStoreWorkItem> works;
    std::function<QString(const OnlineStoreWorkItem &work)> metricLabel;
    OnlineStoreWorkAction onOpenWork;
    OnlineStoreWorkAction onToggleFavorite;
    // Without it the cards offer no follow control.
    OnlineStoreWorkAction onToggleAuthorFollow;
    OnlineStoreWorkAction onOpenAuthor;
};

// The store's one column of work cards, inside the page's own scroll view. Holds no state and
// loads nothing: every card hands back the work at its position, so two works with equal
// fields still reach their own handler. An empty list shows nothing; pages say so themselves.
class OnlineStoreWorkList : public QWidget {
    Q_OBJECT
public:
    explicit OnlineStoreWorkList(OnlineStoreWorkListInputs inputs, QWidget *parent = nullptr);

    const QList<OnlineStoreWorkItem> &works() const { return *_works; }
    SharedWorkCardList *cards() const { return _cards; }
    // A further page under the works shown: their cards stay as they are, only the new ones
    // are built.
    void appendWorks(const QList<OnlineStoreWorkItem> &works);

private:
    OnlineStoreWorkListInputs _inputs;
    // Shared with the cards' callbacks, so a card appended later finds its work too.
    std::shared_ptr<QList<OnlineStoreWorkItem>> _works;
    SharedWorkCardList *_cards = nullptr;
};

// Pushes the work's store page by its store item id, else its id; a snack bar says a work
// without either cannot be opened.
void openOnlineStoreWork(QWidget *context, const OnlineStoreWorkItem &work);
// Pushes the author's profile; nothing for a blank author id.
void openOnlineStoreAuthor(QWidget *context, const OnlineStoreWorkItem &work);

// Replaces the first work with `updated`'s identity (store item id, else id); false when none has it.
bool onlineStoreReplaceFirst(QList<OnlineStoreWorkItem> &works, const OnlineStoreWorkItem &updated);

// A store page's refresh: a button named `name` and F5 anywhere in `page`, both running
// `refresh`. Its icon and texts follow the language and look through onlineStoreRestyleRefresh.
QToolButton *onlineStoreRefreshControl(QWidget *page, const QString &name, std::function<void()> refresh);
void onlineStoreRestyleRefresh(QToolButton *button);
// The vertical scroll of a store page's endless list; `onScroll` runs as it moves.
QScrollArea *onlineStoreListScroll(QWidget *page, const QString &name, std::function<void()> onScroll);
// Whether the list is scrolled to within `distance` of its end.
bool onlineStoreNearEnd(const QScrollArea *scroll, int distance);
// New content for the scroll view, at the place scrolled to; the old content goes.
void onlineStoreReplaceContent(QScrollArea *scroll, QWidget *previous, QWidget *content);
// The ring of a further page on its way, named `name`, put in or taken out of `column` in place,
// above the stretch that closes the column.
void onlineStoreShowMoreRing(QPointer<QWidget> &ring, QVBoxLayout *column, const QString &name, bool shown);
// Appends `works` under the cards of `list` and lays out everything up to `content` in this same
// pass: a column shorter for a moment would pull the view to its end and ask for another page.
void onlineStoreAppendToList(OnlineStoreWorkList *list, const QList<OnlineStoreWorkItem> &works, QWidget *content);

// A store page's endless list with its refresh ("<prefix>-refresh", "<prefix>-scroll"), set
// into `refresh` and `scroll` for the page to place: the refresh runs `reload`, a scroll to
// within `loadMoreDistance` of the end runs `loadMore`, and `redraw` runs now and, with the
// refresh restyled, on every change of language or look.
void onlineStoreListFrame(QWidget *page, const QString &prefix, int loadMoreDistance, QToolButton *&refresh,
                          QScrollArea *&scroll, std::function<void()> reload, std::function<void()> loadMore,
                          std::function<void()> redraw);

} // namespace inkvale
