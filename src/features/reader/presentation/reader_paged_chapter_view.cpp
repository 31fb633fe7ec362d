/*
 * Shows a chapter as a row of pages side by side and moves along it by taps, jumps and drags. A
 * raw index counts the whole row, including a blank guard page before the chapter when there is a
 * previous one and after it when there is a next one; a logical index counts only the chapter's
 * pages, so raw is logical plus _leading. _position is the raw place in view and is fractional
 * while moving. Timed turns, the spring after a drag and the drag itself all go through
 * _setPosition, which places the widgets and reports a new nearest page. configure must come
 * first, as it supplies the clock that the others use.
 */
#include "features/reader/presentation/reader_paged_chapter_view.h"

#include "app/platform/app_clock.h"
#include "features/reader/domain/reader_page_geometry.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// The spring works in pages and seconds. Its damping ratio is 30 / (2 * sqrt(320 * 0.82)), about
// 0.93, so it settles quickly with hardly any overshoot; changing one constant alone shifts that
// balance.
constexpr double springMass = 0.82;
constexpr double springStiffness = 320;
constexpr double springDamping = 30;

// The pager and each of its pages turn to the next or the previous page for a screen reader,
// as a tap on the page's edge does.
class ReaderPagerAccessible : public QAccessibleWidget {
public:
    ReaderPagerAccessible(QWidget *widget, ReaderPagedChapterView *pager)
        : QAccessibleWidget(widget, QAccessible::Pane), _pager(pager) {}

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // The pointer is a QPointer, so once the pager is gone the actions are no longer offered
        // and doAction falls back to the widget's own.
        if (_pager) names << nextPageAction() << previousPageAction();
        return names;
    }
    void doAction(const QString &actionName) override {
        if (_pager && actionName == nextPageAction()) {
            _pager->_handleTapPageCommand(ReaderTapPageCommand::next);
        } else if (_pager && actionName == previousPageAction()) {
            _pager->_handleTapPageCommand(ReaderTapPageCommand::previous);
        } else {
            QAccessibleWidget::doAction(actionName);
        }
    }

private:
    QPointer<ReaderPagedChapterView> _pager;
};

QAccessibleInterface *readerPagerAccessibleFactory(const QString &className, QObject *object) {
    // Returning null leaves the object to Qt's other factories, so only the two classes named
    // below are affected.
    if (!object || !object->isWidgetType()) return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("inkvale::ReaderPagedChapterView")) {
        return new ReaderPagerAccessible(widget, static_cast<ReaderPagedChapterView *>(widget));
    }
    if (className == QLatin1String("inkvale::ReaderPageWidget")) {
        // A page need not be a direct child of the pager, so all its ancestors are searched. A
        // page outside any pager gets the ordinary interface.
        for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (auto *pager = qobject_cast<ReaderPagedChapterView *>(up)) return new ReaderPagerAccessible(widget, pager);
        }
    }
    return nullptr;
}

} // namespace

ReaderPagedChapterView::ReaderPagedChapterView(QWidget *parent) : QWidget(parent) {
    // A static local is initialised once, so the factory is installed a single time however many
    // pagers are created.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(readerPagerAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("reader-paged-view"));
    setFocusPolicy(Qt::StrongFocus);
}

ReaderPagedChapterView::~ReaderPagedChapterView() = default;

// The page nearest to the position, with halves going up: 1.4 is page 1 and 1.5 is page 2.
int ReaderPagedChapterView::currentRawPage() const { return int(std::lround(_position)); }

int ReaderPagedChapterView::_resolveInitialPageIndex() const {
    if (!_initialSourceOffset) return 0;
    return _findReaderPageIndexForSourceOffset(_pages, *_initialSourceOffset);
}

// Takes a new state and works out what it means for the view. The first call, or a change that
// moves the reading place, restarts at the page of the initial offset; otherwise the position
// stays and only new tap or jump requests are carried out.
void ReaderPagedChapterView::configure(const ReaderContentViewConfig &config, QList<ReaderMeasuredPage> pages,
                                       std::optional<qint64> initialSourceOffset) {
    const ReaderContentViewConfig old = _config;
    const bool first = !_configured;
    const qsizetype oldCount = _pages.size();
    const std::optional<qint64> oldInitial = _initialSourceOffset;
    // Compared before the list is moved into _pages, after which the parameter no longer holds it.
    const bool pagesChanged = pages != _pages;
    _config = config;
    if (!_config.clock) _config.clock = AppClock::system();
    _pages = std::move(pages);
    _initialSourceOffset = initialSourceOffset;
    _leading = _config.hasPreviousChapter ? 1 : 0;
    _trailing = _config.hasNextChapter ? 1 : 0;
    _configured = true;

    // Each built page holds its own copy of this content, so a change in any of it means building
    // the pages again. The two chapter flags count as well: they decide where the guard pages
    // stand, and _built is keyed by raw index.
    const bool pageLook = pagesChanged || old.colors != _config.colors || old.style != _config.style ||
                          old.batterySnapshot != _config.batterySnapshot ||
                          old.annotationsByParagraph != _config.annotationsByParagraph ||
                          old.searchHighlightLocator != _config.searchHighlightLocator ||
                          old.isAuthoring != _config.isAuthoring ||
                          old.supportsCommentPanel != _config.supportsCommentPanel ||
                          old.displayTitle != _config.displayTitle || old.hasPreviousChapter != _config.hasPreviousChapter ||
                          old.hasNextChapter != _config.hasNextChapter;
    if (first || pageLook) {
        // The old widgets are deleted before the new row is placed, so that _rawPage cannot hand
        // one out again.
        for (const QPointer<QWidget> &page : std::as_const(_built)) delete page.data();
        _built.clear();
    }
    if (first) {
        _start(_resolveInitialPageIndex() + _leading, true);
        return;
    }
    // A new page count or a new leading guard page changes what a raw index stands for, so the old
    // position cannot be kept.
    const bool reanchor = old.chapterNavigationSerial != _config.chapterNavigationSerial ||
                          old.chapter.id != _config.chapter.id || oldInitial != _initialSourceOffset ||
                          oldCount != _pages.size() || old.annotationSignature != _config.annotationSignature ||
                          old.hasPreviousChapter != _config.hasPreviousChapter;
    if (reanchor) {
        _boundaryReached = false;
        _start(_resolveInitialPageIndex() + _leading, true);
        return;
    }
    _placePages();
    // The serial marks each request, so the same command sent twice turns two pages, while a
    // configure call with an unchanged serial turns none.
    if (old.tapPageSerial != _config.tapPageSerial) _handleTapPageCommand(_config.tapPageCommand);
    if (old.pageJumpSerial != _config.pageJumpSerial) _jumpToLogicalPage(_config.pageJumpTarget);
}

void ReaderPagedChapterView::_start(int initialRaw, bool reportAfterFrame) {
    _stopMotion();
    _initialRaw = std::clamp(initialRaw, 0, std::max(0, rawPageCount() - 1));
    _position = _initialRaw;
    // Setting _nearest along with the position keeps the next _setPosition from reporting the
    // starting page as a change.
    _nearest = _initialRaw;
    _placePages();
    if (reportAfterFrame) {
        // The report waits for the clock's next turn, so the handler is not called from inside
        // configure.
        _reportTimer = _config.clock->schedule(0, [this] {
            _reportTimer.reset();
            _notifyCurrentPage();
        });
    }
}

void ReaderPagedChapterView::_notifyCurrentPage() {
    if (_pages.isEmpty()) return;
    // Reports the page the view started on, not the one in view now. The clamp keeps the index
    // within the chapter's pages should the start be a guard page.
    const int logical = std::clamp(_initialRaw - _leading, 0, int(_pages.size()) - 1);
    _updateAccessibleName();
    if (_config.onPageChanged) _config.onPageChanged(logical, int(_pages.size()), _pages.at(logical).sourceStart);
}

void ReaderPagedChapterView::_handlePageChanged(int raw) {
    // This runs when the nearest page changes, which is halfway through a turn of one page, so a
    // further turn may start before the first has ended. With the easing used, half the way is
    // covered after about 16% of the time.
    _animating = false;
    // With a previous chapter and 10 pages, raw 1 to 10 are logical 0 to 9; raw 0 gives -1, which
    // is past the start, and raw 11 gives 10, which is past the end.
    const int logical = raw - _leading;
    if (logical >= 0 && logical < _pages.size()) {
        _boundaryReached = false;
        _updateAccessibleName();
        if (_config.onPageChanged) _config.onPageChanged(logical, int(_pages.size()), _pages.at(logical).sourceStart);
    } else if (logical >= _pages.size()) {
        // A guard page asks for the neighbouring chapter once. The flag clears when a real page is
        // reached again or configure restarts the view.
        if (_boundaryReached) return;
        _boundaryReached = true;
        if (_config.onPastEnd) _config.onPastEnd();
    } else {
        if (_boundaryReached) return;
        _boundaryReached = true;
        if (_config.onPastStart) _config.onPastStart();
    }
}

void ReaderPagedChapterView::_handleTapPageCommand(ReaderTapPageCommand command) {
    const int current = currentRawPage();
    // Steps past either end of the row are clamped in _animateToRawPage and then equal the current
    // page, so nothing moves.
    _animateToRawPage(command == ReaderTapPageCommand::next ? current + 1 : current - 1);
}

void ReaderPagedChapterView::_jumpToLogicalPage(int index) {
    if (width() <= 0) return;
    // Clamping before _leading is added keeps a jump off the guard pages: index 99 in 10 pages
    // with a leading guard goes to raw 10, the last real page.
    const int clamped = std::clamp(index, 0, std::max(0, int(_pages.size()) - 1));
    _animateToRawPage(clamped + _leading);
}

void ReaderPagedChapterView::_animateToRawPage(int raw) {
    if (width() <= 0) return;
    const int current = currentRawPage();
    const int target = std::clamp(raw, 0, std::max(0, rawPageCount() - 1));
    // A turn under way swallows further requests until _handlePageChanged or the last tick clears
    // the flag. A spring does not set it, so a tap can take over from one.
    if (target == current || _animating) return;
    _animating = true;
    _motion = Motion::turn;
    // The turn starts from the exact position, fractions included, so taking over a moving page
    // causes no jump.
    _from = _position;
    _target = target;
    _motionStartMs = _config.clock->monotonicMs();
    _scheduleTick();
}

void ReaderPagedChapterView::_stopMotion() {
    _motion = Motion::none;
    _animating = false;
    _velocity = 0;
    _tickTimer.reset();
}

// Schedules one tick only; each tick asks for the next while there is still movement, so the timer
// stops by itself at rest.
void ReaderPagedChapterView::_scheduleTick() {
    _tickTimer = _config.clock->schedule(frameMs, [this] { _tick(); });
}

void ReaderPagedChapterView::_tick() {
    _tickTimer.reset();
    const qint64 now = _config.clock->monotonicMs();
    if (_motion == Motion::turn) {
        // Progress comes from the clock and not from the number of ticks, so late ticks skip ahead
        // and the turn still takes turnMs.
        const double t = std::clamp(double(now - _motionStartMs) / turnMs, 0.0, 1.0);
        // Fast at first, then slowing: at half the time the curve is at 1 - 0.5^4 = 0.9375, so a
        // turn from 1 to 2 already stands at 1.9375.
        const double eased = QEasingCurve(QEasingCurve::OutQuart).valueForProgress(t);
        _setPosition(_from + (_target - _from) * eased, true);
        if (t >= 1) {
            _motion = Motion::none;
            _animating = false;
            return;
        }
        _scheduleTick();
        return;
    }
    if (_motion == Motion::spring) {
        // The time since the last tick is capped at 0.05 seconds, so a stall slows the spring
        // instead of flinging the page.
        double dt = std::clamp(double(now - _lastTickMs) / 1000.0, 0.0, 0.05);
        _lastTickMs = now;
        double x = _position;
        // Small fixed steps keep the stiff spring stable.
        while (dt > 0) {
            // A full 0.05 seconds is split into twelve steps of 0.004 and a rest of 0.002.
            const double step = std::min(dt, 0.004);
            const double acceleration = (-springStiffness * (x - _target) - springDamping * _velocity) / springMass;
            // The velocity is updated first and the new value moves the position. From rest at 0.4
            // pages past the target, the acceleration is about -156, so one step gives a velocity
            // of about -0.62 and moves the page by about -0.0025.
            _velocity += acceleration * step;
            x += _velocity * step;
            dt -= step;
        }
        const double high = std::max(0.0, double(rawPageCount() - 1));
        if (x < 0 || x > high) {
            // Clamped at both ends: no bounce past the first or the last page.
            x = std::clamp(x, 0.0, high);
            _velocity = 0;
        }
        // Both tests are needed: a page can cross the target at speed, or stand still for a moment
        // away from it. The position is then set to the target itself, so no fraction is left
        // over.
        if (std::abs(x - _target) < 1e-3 && std::abs(_velocity) < 1e-2) {
            _setPosition(_target, true);
            _motion = Motion::none;
            return;
        }
        _setPosition(x, true);
        _scheduleTick();
    }
}

void ReaderPagedChapterView::_setPosition(double position, bool reportNearest) {
    _position = std::clamp(position, 0.0, std::max(0.0, double(rawPageCount() - 1)));
    // The pages are placed before the change is reported, so the handler finds the new position on
    // screen. _nearest is also updated first, so the same page is not reported again.
    _placePages();
    const int nearest = currentRawPage();
    if (reportNearest && nearest != _nearest) {
        _nearest = nearest;
        _handlePageChanged(nearest);
    }
}

ReaderPageContent ReaderPagedChapterView::_pageContent(int logicalIndex) const {
    ReaderPageContent content;
    content.displayTitle = _config.displayTitle;
    content.page = _pages.at(logicalIndex);
    content.pageIndex = logicalIndex;
    content.pageCount = int(_pages.size());
    content.colors = _config.colors;
    // Without a configured style the default one is used, and either is bounded for layout before
    // the page gets it.
    content.style = readerLayoutStyle(_config.style ? *_config.style : ReaderStyleState());
    content.battery = _config.batterySnapshot;
    content.annotationsByParagraph = _config.annotationsByParagraph;
    content.isAuthoring = _config.isAuthoring;
    content.supportsCommentPanel = _config.supportsCommentPanel;
    content.searchHighlightLocator = _config.searchHighlightLocator;
    return content;
}

QWidget *ReaderPagedChapterView::_rawPage(int raw) {
    if (raw < 0 || raw >= rawPageCount()) return nullptr;
    // Pages are built once and reused. The entries are QPointers, so one whose widget was deleted
    // elsewhere reads as null and is built again.
    if (QWidget *built = _built.value(raw)) return built;
    const int logical = raw - _leading;
    QWidget *page = nullptr;
    if (logical >= 0 && logical < _pages.size()) {
        ReaderPageHandlers handlers;
        handlers.onSelectionAction = _config.onSelectionAction;
        handlers.onAnnotationTap = _config.onAnnotationTap;
        handlers.copyText = _config.copyText;
        handlers.clock = _config.clock;
        page = new ReaderPageWidget(_pageContent(logical), handlers, this);
    } else {
        // A guard page shows nothing.
        page = new QWidget(this);
        page->setObjectName(QStringLiteral("reader-guard-page"));
    }
    page->resize(size());
    page->hide();
    _built.insert(raw, page);
    return page;
}

ReaderPageWidget *ReaderPagedChapterView::pageWidget(int logicalIndex) {
    // The cast gives null for a guard page, and an index outside the row has no widget, so callers
    // must test the result.
    return qobject_cast<ReaderPageWidget *>(_rawPage(logicalIndex + _leading));
}

void ReaderPagedChapterView::_placePages() {
    // At rest both bounds are the same page. At 2.3 they are 2 and 3, and pages 1 to 4 get built;
    // on a view 800 wide, page 2 stands at -240 and page 3 at 560.
    const int lowVisible = int(std::floor(_position));
    const int highVisible = int(std::ceil(_position));
    // The neighbours are made ready before they are needed.
    for (int raw = lowVisible - 1; raw <= highVisible + 1; ++raw) _rawPage(raw);
    // Walked only after the loop above has added its pages, since inserting could invalidate the
    // iterator. Pages further away are hidden but stay built.
    for (auto it = _built.begin(); it != _built.end(); ++it) {
        QWidget *page = it.value();
        if (!page) continue;
        const int raw = it.key();
        const bool visible = raw >= lowVisible && raw <= highVisible;
        if (visible) {
            page->setGeometry(int(std::lround((raw - _position) * width())), 0, width(), height());
            page->show();
        } else {
            page->hide();
        }
    }
}

void ReaderPagedChapterView::_updateAccessibleName() {
    const int logical = currentRawPage() - _leading;
    // On a guard page the last real page's name is kept.
    if (logical < 0 || logical >= _pages.size()) return;
    if (ReaderPageWidget *page = pageWidget(logical)) setAccessibleName(page->accessibleName());
}

void ReaderPagedChapterView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Hidden pages are resized as well, because _placePages sets the geometry of visible ones
    // only. The position is counted in pages, so the same page stays in view.
    for (const QPointer<QWidget> &page : std::as_const(_built)) {
        if (page) page->resize(size());
    }
    _placePages();
}

void ReaderPagedChapterView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || width() <= 0) {
        event->ignore();
        return;
    }
    // A press catches a moving page where it is, and the drag goes on from that position.
    _stopMotion();
    _dragging = true;
    _dragStartX = event->position().x();
    _dragStartPosition = _position;
    _lastDragX = _dragStartX;
    _lastDragMs = _config.clock->monotonicMs();
    event->accept();
}

void ReaderPagedChapterView::mouseMoveEvent(QMouseEvent *event) {
    if (!_dragging) {
        event->ignore();
        return;
    }
    const double x = event->position().x();
    const qint64 now = _config.clock->monotonicMs();
    // Two moves in the same millisecond would divide by zero. The last point is then kept too, so
    // the next measurement still covers the whole distance.
    if (now > _lastDragMs) {
        // Velocity is in pages per second and positive towards later pages, hence the sign: 40
        // pixels to the left in 16 ms on a width of 800 is 3.125.
        _velocity = -(x - _lastDragX) / width() / (double(now - _lastDragMs) / 1000.0);
        _lastDragMs = now;
        _lastDragX = x;
    }
    // Measured from where the drag began and not from the last move, so rounding does not add up.
    // 200 pixels to the left on a width of 800 adds 0.25.
    _setPosition(_dragStartPosition - (x - _dragStartX) / width(), true);
    event->accept();
}

ReaderPageWidget *ReaderPagedChapterView::_shownPage() {
    // While a page is being dragged it is not settled which one comes to rest, so no page takes
    // the keys.
    if (_dragging) return nullptr;
    // While a turn moves, the page it comes to rest on: a key right after a turn is meant for it.
    const int raw = _motion != Motion::none ? int(std::lround(_target)) : currentRawPage();
    return pageWidget(raw - _leading);
}

bool ReaderPagedChapterView::handleSelectionKey(QKeyEvent *event) {
    ReaderPageWidget *page = _shownPage();
    return page && page->handleSelectionKey(event);
}

bool ReaderPagedChapterView::openMenuFromKeyboard() {
    ReaderPageWidget *page = _shownPage();
    // A guard page has no menu; returning false lets the event go on to the base class.
    if (!page) return false;
    page->openMenuFromKeyboard();
    return true;
}

void ReaderPagedChapterView::keyPressEvent(QKeyEvent *event) {
    // The keyboard stays here; the page shown selects and copies its text by keys. What it
    // leaves goes on to the reader (page turns, the bars).
    if (handleSelectionKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReaderPagedChapterView::contextMenuEvent(QContextMenuEvent *event) {
    if (event->reason() == QContextMenuEvent::Keyboard && openMenuFromKeyboard()) {
        event->accept();
        return;
    }
    QWidget::contextMenuEvent(event);
}

void ReaderPagedChapterView::mouseReleaseEvent(QMouseEvent *event) {
    if (!_dragging) {
        event->ignore();
        return;
    }
    _dragging = false;
    event->accept();
    // A tap on a side started a turn as this release reached the page first: it goes on.
    if (_motion == Motion::turn) return;
    double page = _position;
    // A flick shifts the rounding by half a page in its direction. From 2.2, a forward flick
    // rounds 2.7 to page 3 and a backward one rounds 1.7 to page 2; a slow release simply goes to
    // the nearest page.
    if (_velocity < -0.1) page -= 0.5;
    if (_velocity > 0.1) page += 0.5;
    _target = std::clamp(std::round(page), 0.0, std::max(0.0, double(rawPageCount() - 1)));
    // Already at the target, so the position is set exactly and no spring is started.
    if (std::abs(_position - _target) < 1e-3) {
        _setPosition(_target, true);
        _velocity = 0;
        return;
    }
    // The spring takes over the drag's velocity, so the page moves on at the speed it was let go.
    // _lastTickMs is set now so that the first step does not count earlier time.
    _motion = Motion::spring;
    _lastTickMs = _config.clock->monotonicMs();
    _scheduleTick();
}

} // namespace inkvale
