#pragma once

#include "shared/presentation/shared_work_card_list.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QScrollBar;

namespace inkvale {

// The works of a library list as a column of tiles or a grid of cards, like
// `SharedWorkCardList`, but only the cards in or near the scroll view around it are built:
// a long trash paints as fast as a short one. A card once built stays until the next
// `reset`. Rows not built yet take the height of a built row of the same kind, and a row
// found taller or shorter above the view moves the view with it.
class LibraryWorkCardView : public QWidget {
    Q_OBJECT
public:
    explicit LibraryWorkCardView(QWidget *parent = nullptr);

    // Drops every card and shows these items; the cards in view are built at once.
    void reset(QList<WorkCardData> items, SharedWorkCardListConfig config);

    const QList<WorkCardData> &items() const { return _items; }
    const SharedWorkCardListConfig &config() const { return _config; }
    SharedWorkGridGeometry gridGeometry() const;
    // The cards built so far, in item order.
    QList<QWidget *> cards() const;
    // The card of an item; none while it is out of view.
    QWidget *card(qsizetype index) const { return index >= 0 && index < _built.size() ? _built.at(index) : nullptr; }
    qsizetype builtCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // A card has just been built and placed.
    void cardBuilt(QWidget *card, const WorkCardData &item);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _isGrid() const { return _config.mode == WorkCardMode::grid; }
    int _rowHeight(qsizetype index, int width) const;
    // Sets `_viewTop` too.
    QRect _window();
    QWidget *_build(qsizetype index);
    void _place();
    void _placeLater();

    QList<WorkCardData> _items;
    SharedWorkCardListConfig _config;
    QList<QWidget *> _built;
    // A built tile of each kind (with and without a summary) lends its height to the others.
    QPointer<QWidget> _sample[2];
    QList<QPointer<QScrollBar>> _watchedBars;
    QList<QPointer<QWidget>> _watchedViewports;
    // The top of what the scroll view shows, in the list's coordinates.
    int _viewTop = 0;
    int _shownHeight = -1;
    bool _placing = false;
    bool _placeQueued = false;
};

} // namespace inkvale
