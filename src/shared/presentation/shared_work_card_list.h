#pragma once

#include "shared/presentation/shared_card_list_layout.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/work_card_data.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

namespace inkvale {

class SharedText;

// Callbacks get the card's value as the list holds it and its position in the list.
using WorkCardCallback = std::function<void(const WorkCardData &card, qsizetype index)>;
// A builder that is absent or gives nothing leaves the default in place.
using WorkCardViewBuilder = std::function<QWidget *(const WorkCardData &card)>;
using WorkCardTextBuilder = std::function<std::optional<QString>(const WorkCardData &card)>;

struct SharedWorkCardListConfig {
    WorkCardMode mode = WorkCardMode::list;
    // The community look (author lines, favourite and follow, three grid columns) instead of
    // the library look (chapter tag, chevron, caller's grid columns).
    bool communityStyle = false;
    WorkCardCallback onTap;
    WorkCardCallback onLongPress;
    QString emptyText;
    // The object name of each tile or card.
    std::function<QString(const WorkCardData &card)> keyBuilder;
    WorkCardViewBuilder coverBuilder;
    WorkCardCallback onAuthorTap;
    // List mode.
    WorkCardTextBuilder trailingTextBuilder;
    WorkCardCallback onToggleCollect;
    WorkCardCallback onToggleFollow;
    WorkCardViewBuilder metaBuilder;
    WorkCardViewBuilder actionsBuilder;
    WorkCardViewBuilder trailingButtonBuilder;
    bool outlined = false;
    // Grid and swiper modes.
    int gridCrossAxisCount = 2;
    WorkCardGridCaption gridCaption = WorkCardGridCaption::compact;
    WorkCardTextBuilder metaTextBuilder;
    WorkCardTextBuilder subtitleBuilder;
    WorkCardViewBuilder topLeftBadgeBuilder;
    WorkCardViewBuilder bottomRightBadgeBuilder;
};

// Grid geometry: n columns 14 apart, rows 16 apart, cells (W - 14(n - 1)) / n wide with 3:4
// covers and a caption of 80 (titled) or 44 (compact) below.
struct SharedWorkGridGeometry {
    double width = 0;
    int columns = 1;
    double cellWidth = 0;
    double coverHeight = 0;
    double cellHeight = 0;

    // Without a finite available width the screen width less 32 is used.
    static SharedWorkGridGeometry compute(std::optional<double> availableWidth, double screenWidth,
                                          bool communityStyle, int gridCrossAxisCount, WorkCardGridCaption caption);
    QRectF cellRect(qsizetype index) const;
    double heightFor(qsizetype count) const;
};

// Pager geometry: each page a fraction of the width (1 in the community look, 0.42 in the
// library look), covers W x f x 4 / 3 high.
struct SharedWorkSwiperGeometry {
    double fraction = 1;
    double pageWidth = 0;
    double coverHeight = 0;
    double pagerHeight = 0;
    // Space before the first page (and after the last) so that it starts centred.
    double endPadding = 0;

    static SharedWorkSwiperGeometry compute(double width, bool communityStyle, WorkCardGridCaption caption);
};

// The tile of one work in list mode (and the community pages of the pager).
class SharedWorkListTile : public SharedInkBox {
    Q_OBJECT
public:
    SharedWorkListTile(const WorkCardData &card, qsizetype index, const SharedWorkCardListConfig &config,
                       bool pagerTile = false, QWidget *parent = nullptr);

    QToolButton *collectButton() const { return _collect; }
    QToolButton *followButton() const { return _follow; }
    SharedText *authorLine() const { return _author; }
    SharedText *trailingText() const { return _trailing; }
    QWidget *coverBox() const { return _coverBox; }

private:
    QToolButton *_collect = nullptr;
    QToolButton *_follow = nullptr;
    SharedText *_author = nullptr;
    SharedText *_trailing = nullptr;
    QWidget *_coverBox = nullptr;
};

// The card of one work in grid mode (and the library pages of the pager).
class SharedWorkGridCard : public SharedInkBox {
    Q_OBJECT
public:
    SharedWorkGridCard(const WorkCardData &card, qsizetype index, const SharedWorkCardListConfig &config,
                       bool withBottomRightBadge = true, QWidget *parent = nullptr);

    void setCoverHeight(int height);
    QWidget *coverBox() const { return _coverBox; }
    SharedText *mainText() const { return _main; }
    SharedText *metaText() const { return _meta; }
    SharedText *subtitleText() const { return _subtitle; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _placeBadges();

    QWidget *_coverBox;
    QWidget *_cover = nullptr;
    QWidget *_topLeft = nullptr;
    QWidget *_bottomRight = nullptr;
    SharedText *_main = nullptr;
    SharedText *_meta = nullptr;
    SharedText *_subtitle = nullptr;
};

// Works as a column of tiles, a grid of cover cards or a horizontal pager. The list and the
// grid do not scroll: they take their full height inside the page's own scroll view.
class SharedWorkCardList : public QWidget {
    Q_OBJECT
public:
    SharedWorkCardList(QList<WorkCardData> items, SharedWorkCardListConfig config, QWidget *parent = nullptr);

    const QList<WorkCardData> &items() const { return _items; }
    const SharedWorkCardListConfig &config() const { return _config; }
    // Adds works after the last one. The cards already built stay the same widgets in the same
    // places (focus and the scroll position with them): only the new ones are built and placed.
    void appendItems(const QList<WorkCardData> &items);
    // The tiles or cards in item order (empty when the list is empty). A long grid builds its
    // cards a slice per event-loop turn: until it is complete only the first ones are here.
    QList<QWidget *> cards() const { return _cards; }
    bool isComplete() const { return _cards.size() == _items.size(); }
    // The grid's geometry at the current width (grid mode).
    SharedWorkGridGeometry gridGeometry() const;
    SharedWorkSwiperGeometry swiperGeometry() const;
    QScrollArea *pager() const { return _pager; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _layoutCards();
    void _buildGridSlice(qsizetype count);
    double _screenWidth() const;

    QList<WorkCardData> _items;
    SharedWorkCardListConfig _config;
    QList<QWidget *> _cards;
    QWidget *_empty = nullptr;
    QPointer<QScrollArea> _pager;
    QWidget *_pagerContent = nullptr;
    // List mode: each tile measured once at the width, so an appended page lays out only itself.
    SharedColumnPlacement _column{12, QMargins()};
};

} // namespace inkvale
