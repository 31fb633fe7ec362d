#pragma once

#include "features/online_store/domain/online_store_work_item.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QToolButton;

namespace inkvale {

class SharedWorkCardList;

// What a manager may do to one work, in the sheet's order.
enum class CommunityWorkOperation { feature, unfeature, pin, unpin, delist, relist };

struct CommunityWorksTabInputs {
    QList<OnlineStoreWorkItem> works;
    bool canReview = false;
    bool showFilters = false;
    // 0 all, 1 ongoing, 2 completed.
    int filter = 0;
    QString emptyTitle;
    QString emptyBody;
    QString objectName;
    std::function<void(int filter)> onFilter;
    std::function<void(const OnlineStoreWorkItem &)> onOpen;
    std::function<void(const OnlineStoreWorkItem &)> onAuthor;
    // Reviewers only.
    std::function<void(const OnlineStoreWorkItem &)> onOperations;
    std::function<void()> onRefresh;
};

// One of the academy's work tabs: the refresh button, the serial filter (works tab only),
// then the store cards in three columns or the empty note.
class CommunityWorksTab : public QWidget {
    Q_OBJECT
public:
    explicit CommunityWorksTab(CommunityWorksTabInputs inputs, QWidget *parent = nullptr);

    const CommunityWorksTabInputs &inputs() const { return _inputs; }
    const QList<OnlineStoreWorkItem> &shown() const { return _shown; }
    SharedWorkCardList *cards() const { return _cards; }
    QToolButton *refreshButton() const { return _refresh; }
    QList<QToolButton *> filterChips() const { return _chips; }

    // A hidden tab has no height: the page's stack would otherwise be as tall as its tallest
    // tab, whichever is shown.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // Delisted works only for reviewers; then the filter when the tab has one.
    static QList<OnlineStoreWorkItem> visibleWorks(const QList<OnlineStoreWorkItem> &works, bool canReview, bool showFilters,
                                                   int filter);
    // Below 10,000 the digits; else tens of thousands with one decimal and "万".
    static QString compactCount(qint64 count);
    static QString subtitle(const OnlineStoreWorkItem &work);
    static QString badgeText(const OnlineStoreWorkItem &work);
    static QList<CommunityWorkOperation> operationsFor(const OnlineStoreWorkItem &work);
    static QString operationLabel(CommunityWorkOperation operation);
    // The work's identity: its store item id, else its id, trimmed.
    static QString workKey(const OnlineStoreWorkItem &work);

private:
    CommunityWorksTabInputs _inputs;
    QList<OnlineStoreWorkItem> _shown;
    SharedWorkCardList *_cards = nullptr;
    QToolButton *_refresh = nullptr;
    QList<QToolButton *> _chips;
};

} // namespace inkvale
