/*
 * Lays works out as rows or grid cells and builds a card when its box first meets the window
 * around the visible part. A reset replaces the data and starts the first pass; resizes, shows,
 * scrolls and paints start later ones through _place, directly or queued. A pass asks _window for
 * the visible part, builds and positions cards, announces the new ones and then tells the layout
 * about a changed height. _built runs parallel to _items, with null for an item that has no card
 * yet.
 */
#include "features/library/presentation/library_work_card_view.h"

#include "shared/presentation/shared_card_list_layout.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace inkvale {

namespace {

constexpr int workCardViewRowGap = 12;
// Before any tile is built: a tile with its 74-high cover and margins.
constexpr int workCardViewFallbackHeight = 98;

int workCardViewTileHeight(const QWidget *tile, int width) {
    return tile->hasHeightForWidth() ? tile->heightForWidth(width) : tile->sizeHint().height();
}

// A missing summary and an empty one count as the same kind, 0; a summary with text is kind 1. The
// result indexes _sample and the local sampled arrays.
int workCardViewKind(const WorkCardData &item) { return item.summary.value_or(QString()).isEmpty() ? 0 : 1; }

} // namespace

LibraryWorkCardView::LibraryWorkCardView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sharedWorkCardList"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The cards are deleted on the spot, so this must not be called from inside one of their own
// handlers. _built is refilled with one null per item, because _place and _rowHeight index it by
// item. The closing updateGeometry also covers an empty list, for which _place returns before it
// compares heights.
void LibraryWorkCardView::reset(QList<WorkCardData> items, SharedWorkCardListConfig config) {
    for (QWidget *card : std::as_const(_built)) delete card;
    _items = std::move(items);
    _config = std::move(config);
    _built = QList<QWidget *>(_items.size(), nullptr);
    _sample[0] = nullptr;
    _sample[1] = nullptr;
    // Not laid out yet: the width the parent gives its children is the best guess.
    if (width() <= 0 && parentWidget()) resize(parentWidget()->contentsRect().width(), height());
    _place();
    updateGeometry();
}

QList<QWidget *> LibraryWorkCardView::cards() const {
    QList<QWidget *> result;
    for (QWidget *card : _built) {
        if (card) result << card;
    }
    return result;
}

qsizetype LibraryWorkCardView::builtCount() const { return cards().size(); }

SharedWorkGridGeometry LibraryWorkCardView::gridGeometry() const {
    // A width of 0 means that no layout has run yet, so it is passed on as unknown rather than as
    // a real width.
    const std::optional<double> available = width() > 0 ? std::optional<double>(width()) : std::nullopt;
    const double screen = this->screen() ? this->screen()->availableGeometry().width() : 1280.0;
    return SharedWorkGridGeometry::compute(available, screen, _config.communityStyle, _config.gridCrossAxisCount,
                                           _config.gridCaption);
}

// Tries the row's own tile, then a sample of its kind, then a sample of the other kind, and last
// the fixed 98.
int LibraryWorkCardView::_rowHeight(qsizetype index, int width) const {
    if (const QWidget *tile = _built.at(index)) return workCardViewTileHeight(tile, width);
    const int kind = workCardViewKind(_items.at(index));
    if (const QWidget *sample = _sample[kind] ? _sample[kind].data() : _sample[1 - kind].data()) {
        return workCardViewTileHeight(sample, width);
    }
    return workCardViewFallbackHeight;
}

int LibraryWorkCardView::heightForWidth(int width) const {
    if (_items.isEmpty()) return 0;
    if (_isGrid()) {
        const double screen = this->screen() ? this->screen()->availableGeometry().width() : 1280.0;
        const auto geometry = SharedWorkGridGeometry::compute(width, screen, _config.communityStyle,
                                                              _config.gridCrossAxisCount, _config.gridCaption);
        return int(std::ceil(geometry.heightFor(_items.size())));
    }
    // Unbuilt rows of a kind share one height: ask each sample once.
    int sampled[2] = {-1, -1};
    int total = 0;
    for (qsizetype i = 0; i < _items.size(); ++i) {
        if (const QWidget *tile = _built.at(i)) {
            total += workCardViewTileHeight(tile, width);
            continue;
        }
        const int kind = workCardViewKind(_items.at(i));
        if (sampled[kind] < 0) sampled[kind] = _rowHeight(i, width);
        total += sampled[kind];
    }
    // Gaps lie between rows only: three rows with no tile built yet give 3 * 98 + 2 * 12 = 318.
    return total + workCardViewRowGap * int(_items.size() - 1);
}

QSize LibraryWorkCardView::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 360;
    return {width, heightForWidth(width)};
}

void LibraryWorkCardView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _place();
}

void LibraryWorkCardView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    _place();
}

void LibraryWorkCardView::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    // The page may have moved the list without a scroll (a card above it closing): a paint
    // is the one sign of it that always comes.
    _placeLater();
}

bool LibraryWorkCardView::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize) _placeLater();
    return QWidget::eventFilter(watched, event);
}

void LibraryWorkCardView::_placeLater() {
    // Paints and resizes come in bursts, so requests made while one is queued are dropped. The
    // flag is cleared before the pass, which lets a request made during it queue another.
    if (_placeQueued) return;
    _placeQueued = true;
    QTimer::singleShot(0, this, [this] {
        _placeQueued = false;
        _place();
    });
}

// The part of the list inside every scroll view around it, with half a view more above and
// below so a short scroll finds its cards ready. Without a scroll view: the whole list.
QRect LibraryWorkCardView::_window() {
    QRect window = rect();
    _viewTop = 0;
    int viewHeight = -1;
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(ancestor);
        if (!area || !area->viewport()->isAncestorOf(this)) continue;
        QWidget *viewport = area->viewport();
        // This runs on every pass, so a viewport is hooked up once; otherwise the connections
        // would pile up and one scroll would run _place many times.
        if (!_watchedViewports.contains(viewport)) {
            _watchedViewports << viewport;
            viewport->installEventFilter(this);
            for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
                _watchedBars << bar;
                connect(bar, &QScrollBar::valueChanged, this, &LibraryWorkCardView::_place);
            }
        }
        window &= QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size());
        if (viewHeight < 0) viewHeight = viewport->height();
    }
    // Taken before the margin is added, as _place needs the edge that really shows. With a view
    // 600 high that starts at y 1000 of a long list, _viewTop is 1000 and the returned window runs
    // from 700 to 1900.
    _viewTop = window.top();
    if (viewHeight < 0) return rect();
    const int margin = viewHeight / 2;
    // A list scrolled out of sight keeps an empty window, not one next to the view.
    if (window.isEmpty()) return {};
    return window.adjusted(0, -margin, 0, margin);
}

QWidget *LibraryWorkCardView::_build(qsizetype index) {
    const WorkCardData &item = _items.at(index);
    QWidget *card = nullptr;
    if (_isGrid()) {
        card = new SharedWorkGridCard(item, index, _config, true, this);
    } else {
        card = new SharedWorkListTile(item, index, _config, false, this);
        const int kind = workCardViewKind(item);
        if (!_sample[kind]) _sample[kind] = card;
    }
    _built[index] = card;
    return card;
}

void LibraryWorkCardView::_place() {
    const int w = width();
    // Moving or showing cards, or a cardBuilt handler, can lead back here; the guard keeps a
    // nested pass from building cards while the outer one walks the same list.
    if (_placing || w <= 0 || _items.isEmpty()) return;
    _placing = true;
    const QRect window = _window();
    QList<qsizetype> fresh;
    int shift = 0;
    if (_isGrid()) {
        const SharedWorkGridGeometry geometry = gridGeometry();
        const int coverHeight = int(std::lround(geometry.coverHeight));
        for (qsizetype i = 0; i < _items.size(); ++i) {
            const QRect box = sharedCardGridBox(geometry.cellRect(i));
            QWidget *card = _built.at(i);
            // A card that exists is positioned even outside the window, since a new width moves
            // its cell too.
            if (!card && !box.intersects(window)) continue;
            if (!card) {
                card = _build(i);
                fresh << i;
            }
            // The cast holds because _build makes this type in grid mode, and the mode changes
            // only through reset, which drops the old cards.
            static_cast<SharedWorkGridCard *>(card)->setCoverHeight(coverHeight);
            card->setGeometry(box);
        }
    } else {
        // Rows are placed top down, each built row at its own height; a row that turns out
        // taller or shorter than guessed above the view's top moves what the view shows.
        const int viewTop = _viewTop;
        int sampled[2] = {-1, -1};
        int y = 0;
        for (qsizetype i = 0; i < _items.size(); ++i) {
            QWidget *card = _built.at(i);
            int h = 0;
            if (card) {
                h = workCardViewTileHeight(card, w);
            } else {
                const int kind = workCardViewKind(_items.at(i));
                if (sampled[kind] < 0 || !_sample[kind]) sampled[kind] = _rowHeight(i, w);
                h = sampled[kind];
                if (QRect(0, y, w, h).intersects(window)) {
                    card = _build(i);
                    fresh << i;
                    const int real = workCardViewTileHeight(card, w);
                    // Counts a row only if its guessed box ended above the visible top. One
                    // guessed at 98 that measures 120 adds 22 to the distance scrolled below.
                    if (y + h <= viewTop) shift += real - h;
                    h = real;
                }
            }
            if (card) card->setGeometry(0, y, w, h);
            y += h + workCardViewRowGap;
        }
    }
    // Announced after the loop, so a cardBuilt handler gets a card that already has its geometry
    // and is shown.
    for (const qsizetype i : std::as_const(fresh)) {
        _built.at(i)->show();
        emit cardBuilt(_built.at(i), _items.at(i));
    }
    _placing = false;
    const int total = heightForWidth(w);
    // updateGeometry can make the layout resize the list, which runs _place again; asking only
    // when the height differs from the last one reported ends that circle.
    if (total != _shownHeight) {
        _shownHeight = total;
        updateGeometry();
    }
    // The first watched bar is the vertical one of the nearest scroll view, as _window walks
    // outwards and adds vertical before horizontal. Moving it runs _place again, so _placing must
    // be false by now.
    if (shift != 0 && !_watchedBars.isEmpty() && _watchedBars.first()) {
        QScrollBar *bar = _watchedBars.first();
        bar->setValue(bar->value() + shift);
    }
}

} // namespace inkvale
