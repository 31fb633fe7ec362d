/*
 * Builds the reading hub: a title bar with three segments, a row of genre tabs that fades in and
 * out, and a stack with one view per segment. Button ids, stack indexes and ReadingHomeSegment
 * values are the same numbers, so a segment converts directly to its button and view. User actions
 * pass through _selectSegment and _setGenre, which ignore a value that is already current and so
 * end the signal loops between widgets and state. The genre can change from the tabs or from the
 * entry view, and _setGenre keeps both in step.
 */
#include "features/reading/reading_home_page.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_stand_in_page.h"
#include "app/navigation/app_router.h"
#include "features/online_store/data/online_store_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_line_icons.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Indexed by segment button id, so the order has to follow ReadingHomeSegment.
const char *const segmentKeys[] = {"communityHomeRecommendTab", "communityHomeFollowTab", "communityFollowHistoryTab"};
// Parallel to genreOrder(): _retranslate runs over that list's size and reads this array at the
// same index, so a genre added there needs a key here.
const char *const genreKeys[] = {"genreLong", "genreMediumShort", "genreEbook", "genreArticle"};

} // namespace

// A genre's place in this list is its tab index, in both directions: ebook is tab 2, and picking
// tab 2 gives ebook.
const QList<OnlineStoreGenre> &ReadingHomePage::genreOrder() {
    static const QList<OnlineStoreGenre> order = {OnlineStoreGenre::longNovel, OnlineStoreGenre::mediumShort,
                                                  OnlineStoreGenre::ebook, OnlineStoreGenre::article};
    return order;
}

ReadingHomePage::ReadingHomePage(ReadingHomePageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("reading-home-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Title bar: the search button leading, the segments centred.
    auto *titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("reading-home-title-bar"));
    auto *titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(12, 8, 12, 8);
    // Keeps its 40 pixels even when there is no search button. The trailing widget has the same
    // width, and together they hold the segments in the centre.
    auto *leading = new QWidget(titleBar);
    leading->setFixedWidth(40);
    auto *leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    if (_inputs.onOpenSearch) {
        _search = new QToolButton(leading);
        _search->setObjectName(QStringLiteral("reading-home-search"));
        _search->setIcon(sharedLineIcon(QStringLiteral("search"), palette().color(QPalette::WindowText), 22));
        _search->setAutoRaise(true);
        const std::function<void()> open = _inputs.onOpenSearch;
        // The lambda drops the checked flag that clicked carries, since the callback takes no
        // arguments.
        connect(_search, &QToolButton::clicked, this, [open] { open(); });
        leadingRow->addWidget(_search);
    }
    titleRow->addWidget(leading);
    titleRow->addStretch(1);
    auto *segmentBox = new QWidget(titleBar);
    auto *segmentRow = new QHBoxLayout(segmentBox);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    _segments = new QButtonGroup(this);
    _segments->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
        auto *button = new QToolButton(segmentBox);
        button->setObjectName(QStringLiteral("reading-home-segment-%1").arg(i));
        button->setCheckable(true);
        // The first segment is checked before idToggled is connected, so this does not call
        // _selectSegment while the views are still to be built.
        button->setChecked(i == 0);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumHeight(32);
        _segments->addButton(button, i);
        segmentRow->addWidget(button);
    }
    // Toggled, not clicked: a screen reader's toggle checks a segment without a click.
    connect(_segments, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // An exclusive group also reports the button that loses its check; only the newly checked
        // one selects a segment.
        if (checked && id >= 0 && id < 3) _selectSegment(ReadingHomeSegment(id));
    });
    titleRow->addWidget(segmentBox);
    titleRow->addStretch(1);
    auto *trailing = new QWidget(titleBar);
    trailing->setFixedWidth(40);
    titleRow->addWidget(trailing);
    column->addWidget(titleBar);

    // The genre tabs, shown in the recommend segment only.
    _genreBar = new QWidget(this);
    _genreBar->setObjectName(QStringLiteral("reading-home-genre-bar"));
    auto *genreRow = new QHBoxLayout(_genreBar);
    genreRow->setContentsMargins(12, 0, 12, 0);
    _genreTabs = new QTabBar(_genreBar);
    _genreTabs->setObjectName(QStringLiteral("reading-home-genre-tabs"));
    _genreTabs->setExpanding(false);
    _genreTabs->setUsesScrollButtons(true);
    _genreTabs->setDrawBase(false);
    for (int i = 0; i < genreOrder().size(); ++i) _genreTabs->addTab(QString());
    _genreTabs->setCurrentIndex(int(genreOrder().indexOf(_genre)));
    // Connected after the tabs are filled, because QTabBar already emits currentChanged when its
    // first tab is added.
    connect(_genreTabs, &QTabBar::currentChanged, this, &ReadingHomePage::_onGenreTabChanged);
    genreRow->addWidget(_genreTabs);
    genreRow->addStretch(1);
    _genreFade = new QGraphicsOpacityEffect(_genreBar);
    _genreFade->setOpacity(1);
    _genreBar->setGraphicsEffect(_genreFade);
    _genreAnimation = new QPropertyAnimation(_genreFade, "opacity", this);
    _genreAnimation->setDuration(genreFadeMs);
    connect(_genreAnimation, &QPropertyAnimation::finished, this, [this] {
        // Both fades end here, so the flag tells them apart: the bar is hidden after a fade out
        // and left alone after a fade in.
        if (!_genreBarShown) _genreBar->hide();
    });
    column->addWidget(_genreBar);

    // The three views, built once.
    _views = new QStackedWidget(this);
    _views->setObjectName(QStringLiteral("reading-home-views"));
    const ReadingHomeStoreViews &builders = _inputs.views;
    QPointer<ReadingHomePage> self(this);
    // The callback handed to the entry view holds a guarded pointer, so a call arriving after the
    // page is gone does nothing.
    _entryView = builders.entry ? builders.entry(_inputs.repository, _genre, [self](OnlineStoreGenre genre) {
        if (self) self->_setGenre(genre);
    })
                                : nullptr;
    QWidget *follow = builders.follow ? builders.follow(_inputs.repository) : nullptr;
    QWidget *history = builders.history ? builders.history(_inputs.repository) : nullptr;
    // A missing view is replaced, not left out, so later indexes do not shift: without a follow
    // view, history is still at 2. _entryView itself stays null in that case, which _setGenre
    // checks.
    for (QWidget *view : {_entryView, follow, history}) _views->addWidget(view ? view : new AppRouteStandInPage);
    column->addWidget(_views, 1);
    _retranslate();
    connectRetranslate(this, [this] { _retranslate(); });
}

QAbstractButton *ReadingHomePage::segmentButton(ReadingHomeSegment segment) const {
    return _segments->button(int(segment));
}

QWidget *ReadingHomePage::view(ReadingHomeSegment segment) const { return _views->widget(int(segment)); }

void ReadingHomePage::_selectSegment(ReadingHomeSegment segment) {
    if (segment == _segment) return;
    // Stored before the button is touched: setChecked emits idToggled, which calls this method
    // again, and that inner call returns at the comparison above.
    _segment = segment;
    if (QAbstractButton *button = _segments->button(int(segment)); button && !button->isChecked()) button->setChecked(true);
    _views->setCurrentIndex(int(segment));
    _showGenreBar(segment == ReadingHomeSegment::recommend);
}

// Reached from a picked tab, where the tab bar already stands at the index, and from the entry
// view, where the tabs have to be moved. An entry view that reports the same genre back stops at
// the first line.
void ReadingHomePage::_setGenre(OnlineStoreGenre genre) {
    if (genre == _genre) return;
    _genre = genre;
    const int index = int(genreOrder().indexOf(genre));
    if (index != _genreTabs->currentIndex()) {
        // setCurrentIndex emits currentChanged before it returns, so the flag is needed only
        // around this one call.
        _syncingTabs = true;
        _genreTabs->setCurrentIndex(index);
        _syncingTabs = false;
    }
    if (_entryView && _inputs.views.setEntryGenre) _inputs.views.setEntryGenre(_entryView, genre);
}

void ReadingHomePage::_onGenreTabChanged(int index) {
    // Only a tab the reader picked; a change made to follow the entry view is already applied.
    if (_syncingTabs || index < 0 || index >= genreOrder().size()) return;
    _setGenre(genreOrder().at(index));
}

// _genreBarShown is the state being headed for, not what is visible: during a fade out it is
// already false while the bar still shows.
void ReadingHomePage::_showGenreBar(bool shown) {
    if (shown == _genreBarShown) return;
    _genreBarShown = shown;
    _genreAnimation->stop();
    // Shown before the fade in starts, since the earlier fade out ended by hiding the bar. Hiding
    // is left to the animation's finished handler.
    if (shown) _genreBar->show();
    // Starts from the present opacity, so a reversal does not jump: a fade out interrupted at 0.6
    // turns into a fade from 0.6 to 1.0.
    _genreAnimation->setStartValue(_genreFade->opacity());
    _genreAnimation->setEndValue(shown ? 1.0 : 0.0);
    _genreAnimation->start();
}

// Also gives the segments and tabs their first text, as the constructor creates them blank; it can
// run only once both exist.
void ReadingHomePage::_retranslate() {
    for (int i = 0; i < 3; ++i) {
        const QString text = appText(QString::fromLatin1(segmentKeys[i]));
        _segments->button(i)->setText(text);
        _segments->button(i)->setAccessibleName(text);
    }
    for (int i = 0; i < genreOrder().size(); ++i) _genreTabs->setTabText(i, appText(QString::fromLatin1(genreKeys[i])));
    // Null when the page was given no search callback.
    if (_search) {
        const QString text = appText(QStringLiteral("librarySearch"));
        _search->setToolTip(text);
        _search->setAccessibleName(text);
    }
}

// The second parameter is unused: the page is returned without a parent, and the caller has to
// place it.
QWidget *ReadingHomePage::buildForRoute(AppServiceRegistry &registry, QWidget *) {
    if (!registry.contains<OnlineStoreRepository>()) return new AppRouteStandInPage;
    ReadingHomePageInputs inputs;
    inputs.repository = registry.get<OnlineStoreRepository>();
    if (registry.contains<ReadingHomeStoreViews>()) inputs.views = *registry.get<ReadingHomeStoreViews>();
    // The page is the context of its own search: it exists once the button can be pressed.
    const auto holder = std::make_shared<QPointer<QWidget>>();
    // The callback is needed before the page exists, so it captures a holder that is filled in
    // below. The holder has a guarded pointer, which owns nothing and becomes null with the page;
    // without a page or a router the press does nothing.
    inputs.onOpenSearch = [holder] {
        if (AppRouter *router = *holder ? AppRouter::of(holder->data()) : nullptr) {
            router->pushNamed(QStringLiteral("reading-search"));
        }
    };
    auto *page = new ReadingHomePage(std::move(inputs));
    *holder = page;
    return page;
}

} // namespace inkvale
