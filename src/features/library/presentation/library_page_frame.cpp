/*
 * Builds the shared surroundings of the library pages: a navigation rail with its divider at the
 * left and, beside it, an app bar above or over the page's body. The widgets are made once in the
 * constructor from the config, mostly without texts. _retranslate() fills the texts in later and
 * finds many of the widgets by object name, so those names must agree between the two places.
 * _updateLayout() settles what depends on the window, namely the rail and the scroll padding, and
 * ends in _placeOverlays(), which positions whatever no layout manages. Resizes of the frame, of
 * its window and of the main area all lead there.
 */
#include "features/library/presentation/library_page_frame.h"

#include "app/app_background.h"
#include "app/app_theme.h"
#include "app/desktop/desktop_work_page_stack.h"
#include "app/navigation/app_router.h"
#include "app/theme_service.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_page_padding.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

// Object name, line icon name and route name of one rail entry. The pointers refer to string
// literals, so entries can be read at any time.
struct LibraryRailDestination {
    const char *key;
    const char *icon;
    const char *route;
};

// The order is relied on elsewhere: _selectedDestination() returns an index into this table, and
// _retranslate() pairs its texts with the entries by position. A new or moved entry needs both
// changed, and the loops that count to 3 as well.
constexpr LibraryRailDestination libraryRailDestinations[] = {
    {"nav-home", "home", "library"},
    {"nav-archive", "archive", "library-archive"},
    {"nav-trash", "delete", "library-trash"},
};

// Makes a flat 40 by 40 button that has no text or tooltip yet; _retranslate() looks it up by its
// key to name it. Without a callback the button is still created, but a click does nothing.
QToolButton *libraryFrameIconButton(const QString &key, const QString &icon, const std::function<void()> &onPressed,
                                    QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    // The colour is passed as a function, so it is worked out from the button's scheme when asked
    // for, not fixed here.
    sharedBindLineIcon(button, icon, [button] { return SharedSchemeColors::of(button).onSurface; });
    if (onPressed) QObject::connect(button, &QToolButton::clicked, button, [onPressed] { onPressed(); });
    return button;
}

// The buttons show only an icon, so the tooltip text doubles as the name a screen reader reads
// out.
void libraryNameByTooltip(QAbstractButton *button, const QString &tooltip) {
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
}

// The bar's row: the leading button at the left, the actions at the right and the title
// centred on the whole bar (kept clear of both sides).
class LibraryAppBarRow : public QWidget {
public:
    LibraryAppBarRow(QWidget *parent) : QWidget(parent) {
        setAttribute(Qt::WA_TranslucentBackground);
        // The theme's toolbar height is read once, when the row is made; place() works from the
        // fixed height after that.
        setFixedHeight(int(std::lround(ThemeService::instance()->theme().metrics.toolbarHeight)));
        _actions = new QHBoxLayout;
        _actions->setContentsMargins(0, 0, 0, 0);
        _actions->setSpacing(0);
        _actionBox = new QWidget(this);
        _actionBox->setLayout(_actions);
        // An action shown or hidden later (a page's menu once it has loaded) asks for a new layout:
        // the box is placed by hand, so the row places it again.
        _actionBox->installEventFilter(this);
    }
    void setLeading(QWidget *leading) {
        _leading = leading;
        leading->setParent(this);
    }
    void setTitle(QWidget *title) {
        _title = title;
        title->setParent(this);
        // A title that fills in after the row showed (a work's section tabs) needs its height again.
        title->installEventFilter(this);
    }
    // The action box has its own layout, which keeps the actions in the order they were added;
    // only the box as a whole is placed by hand.
    void addAction(QWidget *widget) { _actions->addWidget(widget, 0, Qt::AlignVCenter); }
    QSize sizeHint() const override { return {360, height()}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    void showEvent(QShowEvent *) override { place(); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == _actionBox && event->type() == QEvent::LayoutRequest) place();
        if (watched == _title && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ChildAdded ||
                                  event->type() == QEvent::ChildRemoved)) {
            // Placed once the title's own layout holds the new children.
            if (!_placePending) {
                // Several children added in one go raise several events; the flag folds them into
                // a single queued call. It is cleared before place() runs, so a change that comes
                // later can queue another.
                _placePending = true;
                QMetaObject::invokeMethod(this, [this] {
                    _placePending = false;
                    place();
                }, Qt::QueuedConnection);
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // Places the three parts by hand, because a plain row layout would centre the title between
    // its neighbours and not on the bar. The leading button and the actions go first, since the
    // room left for the title follows from them.
    void place() {
        const int h = height();
        int left = 4;
        if (_leading) {
            // The size hint is raised to the minimum size, so a button with a fixed size gets at
            // least that size even if its hint is smaller.
            const QSize size = _leading->sizeHint().expandedTo(_leading->minimumSize());
            _leading->setGeometry(8, (h - size.height()) / 2, size.width(), size.height());
            // QRect::right() is the last pixel inside the rectangle: a button 40 wide at x 8 ends
            // at 47, which gives 55 here.
            left = _leading->geometry().right() + 8;
        }
        const int actionsWidth = _actionBox->sizeHint().width();
        _actionBox->setGeometry(width() - 8 - actionsWidth, 0, actionsWidth, h);
        const int right = _actionBox->x() - 8;
        if (_title) {
            // The wider of the two sides is kept free on both, which is what keeps the title
            // centred. With a bar 360 wide, left at 55 and actions 80 wide, right is 264, so side
            // is max(55, 96) = 96 and the title gets 168 pixels, from 96 to 264.
            const int side = std::max(left, width() - right);
            // When the sides leave no room, the width stops at 0 instead of turning negative.
            const int titleWidth = std::max(0, width() - 2 * side);
            const int titleHeight = std::min(h, _title->sizeHint().height());
            _title->setGeometry(side, (h - titleHeight) / 2, titleWidth, titleHeight);
        }
    }

    QWidget *_leading = nullptr;
    QWidget *_title = nullptr;
    QWidget *_actionBox = nullptr;
    QHBoxLayout *_actions = nullptr;
    bool _placePending = false;
};

// The 1-pixel line after the rail.
class LibraryRailDivider : public QWidget {
public:
    explicit LibraryRailDivider(QWidget *parent) : QWidget(parent) {
        setFixedWidth(1);
        // The colour is read while painting, so a repaint is all that a theme change needs.
        connect(ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), ThemeService::instance()->theme().scheme.outlineVariant);
    }
};

// A widget filled with the rail's chrome colour.
class LibraryRailSurface : public QWidget {
public:
    explicit LibraryRailSurface(QWidget *parent) : QWidget(parent) {
        connect(ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), LibraryPageFrame::_chromeSurface()); }
};

// One destination: the outline icon, or the filled one on a tinted pill while selected.
class LibraryRailDestinationButton : public QToolButton {
public:
    // Whether the entry is selected is fixed for the button's lifetime. The frame passes it in
    // from its page kind, so showing another selection takes a new button.
    LibraryRailDestinationButton(const LibraryRailDestination &destination, bool selected, QWidget *parent)
        : QToolButton(parent), _selected(selected) {
        setObjectName(QLatin1String(destination.key));
        setCheckable(true);
        setChecked(selected);
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(56, 32);
        setIconSize(QSize(24, 24));
        const QString icon = QLatin1String(destination.icon);
        sharedBindLineIcon(this, icon, [this] {
            const SharedSchemeColors colors = SharedSchemeColors::current();
            return _selected ? colors.onPrimaryContainer : colors.onSurfaceVariant;
        }, 24, selected);
        // Takes away the style's own background and border, so that only the pill from
        // paintEvent() lies behind the icon.
        setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        // The selection follows the page, not the click.
        connect(this, &QToolButton::clicked, this, [this] { setChecked(_selected); });
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        if (_selected) {
            // The painter lives only in this block and so is finished before the base class opens
            // its own on the same widget. The radius is half the height, 16 for a height of 32,
            // which makes the ends fully round.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(SharedSchemeColors::current().primaryContainer);
            painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        }
        QToolButton::paintEvent(event);
    }

private:
    bool _selected;
};

// A caption of the rail's foot: a small icon above one line of size 10, 72 wide.
QWidget *libraryRailCaption(const QString &icon, const QString &key, QWidget *parent) {
    auto *caption = new QWidget(parent);
    caption->setObjectName(QStringLiteral("library-rail-caption-") + key);
    caption->setFixedWidth(72);
    auto *column = new QVBoxLayout(caption);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *glyph = new QLabel(caption);
    sharedBindLineIcon(glyph, icon, [] { return SharedSchemeColors::current().onSurfaceVariant; }, 14);
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    auto *label = new SharedText(QString(), sharedTextFont(SharedTextRole::bodySmall, std::nullopt, 10), QColor(), 1,
                                 caption);
    label->setObjectName(QStringLiteral("library-rail-caption-label"));
    label->setAlignment(Qt::AlignHCenter);
    label->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    column->addWidget(label);
    return caption;
}

// A 40 by 40 circle in the chrome colour with its tooltip.
class LibraryRailIconButton : public QToolButton {
public:
    // Like the bar's buttons, it gets its tooltip and accessible name from _retranslate(), and a
    // missing callback leaves it without effect.
    LibraryRailIconButton(const QString &key, const QString &icon, const std::function<void()> &onPressed,
                          QWidget *parent)
        : QToolButton(parent) {
        setObjectName(key);
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setIconSize(QSize(22, 22));
        sharedBindLineIcon(this, icon, [] { return SharedSchemeColors::current().onSurface; }, 22);
        setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        if (onPressed) connect(this, &QToolButton::clicked, this, [onPressed] { onPressed(); });
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppColors::atAlpha(SharedSchemeColors::current().outlineVariant, 0.6), 1));
        painter.setBrush(LibraryPageFrame::_chromeSurface());
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        // Qt allows one active painter on a widget at a time, so this one is ended before the base
        // class draws the icon.
        painter.end();
        QToolButton::paintEvent(event);
    }
};

} // namespace

// The order matters: _main and the app bar must exist before the body and the floating button are
// attached, and _updateLayout() comes last because it uses the rail, the divider, the main area
// and the bar.
LibraryPageFrame::LibraryPageFrame(LibraryPageFrameConfig config, QWidget *parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("libraryPageFrame"));
    // The application's root background shows through.
    setAutoFillBackground(false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _rail = _buildRail();
    row->addWidget(_rail);
    _divider = new LibraryRailDivider(this);
    row->addWidget(_divider);

    _main = new QWidget(this);
    _main->setObjectName(QStringLiteral("libraryPageFrameMain"));
    // The floating button, and in scrollable mode the bar and the scroll area, are in no layout,
    // so the frame watches _main for resizes and places them itself.
    _main->installEventFilter(this);
    row->addWidget(_main, 1);
    QWidget *bar = _buildAppBar();
    _glassBar = new AppGlassAppBar(bar, _main);
    _glassBar->setObjectName(QStringLiteral("library-app-bar"));
    if (_config.scrollable) {
        // The content runs under the glass bar; its top padding keeps it clear until it scrolls.
        _scroll = new QScrollArea(_main);
        _scroll->setObjectName(QStringLiteral("library-page-scroll"));
        _scroll->setWidgetResizable(true);
        _scroll->setFrameShape(QFrame::NoFrame);
        sharedClearScrollBackground(_scroll);
        _scrollContent = new QWidget;
        _scrollContent->setObjectName(QStringLiteral("library-page-scroll-content"));
        auto *content = new QVBoxLayout(_scrollContent);
        if (_config.body) content->addWidget(_config.body);
        // The stretch takes up spare height, so a short body stays at the top.
        content->addStretch(1);
        _scroll->setWidget(_scrollContent);
        // The scroll area was created after the bar and would otherwise cover it, as later
        // siblings are stacked on top.
        _glassBar->raise();
    } else {
        auto *column = new QVBoxLayout(_main);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(_glassBar);
        // Without scrolling, the bar takes its own height and the body gets all that remains, so
        // nothing runs under the bar.
        if (_config.body) column->addWidget(_config.body, 1);
    }
    if (_config.floatingActionButton) {
        _config.floatingActionButton->setParent(_main);
        _config.floatingActionButton->raise();
    }
    connectRetranslate(this, [this] { _retranslate(); });
    _updateLayout();
}

// Chooses the leading button, the title and the actions by page kind. Actions are first collected
// in _actions and added to the row together at the end, so the order of the _addAction() calls is
// their order from left to right.
QWidget *LibraryPageFrame::_buildAppBar() {
    auto *bar = new LibraryAppBarRow(nullptr);
    // Kept because _retranslate() searches this row for the buttons it has to name.
    _barContent = bar;
    bar->setObjectName(QStringLiteral("library-app-bar-row"));
    const bool home = _config.pageKind == LibraryPageKind::home;
    if (home) {
        _leading = libraryFrameIconButton(QStringLiteral("library-search"), QStringLiteral("search"), _config.onSearch, bar);
    } else {
        _leading = new SharedAppBarBackButton(_config.onBack, std::nullopt, bar);
        _leading->setAccessibleName(_leading->toolTip());
    }
    bar->setLeading(_leading);

    // A title widget from the config wins on every kind of page, and _title then stays null. Home
    // without one has no title at all.
    if (_config.title) {
        bar->setTitle(_config.title);
    } else if (!home) {
        _title = new SharedText(QString(), sharedTextFont(SharedTextRole::titleMedium, 600), QColor(), 1, bar);
        _title->setObjectName(QStringLiteral("library-app-bar-title"));
        _title->setAlignment(Qt::AlignCenter);
        _title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
        bar->setTitle(_title);
    }

    if (home) {
        // A given home action takes the place of the default create button, while the trailing
        // widget is added next to either.
        if (_config.homeAction) {
            _addAction(_config.homeAction);
        } else {
            _addAction(libraryFrameIconButton(QStringLiteral("library-create"), QStringLiteral("addCircle"), _config.onMenu, bar));
        }
        if (_config.trailing) _addAction(_config.trailing);
    } else if (_config.trailing) {
        // On other pages a trailing widget stands alone: the home and menu buttons are not built,
        // whatever their flags say.
        _addAction(_config.trailing);
    } else {
        if (_config.showHomeAction) {
            _addAction(libraryFrameIconButton(QStringLiteral("library-app-bar-home"), QStringLiteral("home"), _config.onHome, bar));
        }
        if (_config.showMenuAction && (_config.menuButton || _config.onMenu)) {
            // A ready-made menu button goes before one built from onMenu. If neither is given, no
            // menu button appears even with the flag set.
            _addAction(_config.menuButton ? _config.menuButton
                                          : libraryFrameIconButton(QStringLiteral("library-app-bar-menu"),
                                                                   QStringLiteral("moreHoriz"), _config.onMenu, bar));
        }
        if (!_config.showHomeAction && !_config.showMenuAction) {
            // An empty widget of fixed width fills the action side when both flags are off, and
            // the title's room is then reckoned with that width.
            _spacer = new QWidget(bar);
            _spacer->setObjectName(QStringLiteral("library-app-bar-spacer"));
            _spacer->setFixedSize(actionSpacerWidth, 1);
            _addAction(_spacer);
        }
    }
    for (QWidget *action : std::as_const(_actions)) bar->addAction(action);
    return bar;
}

void LibraryPageFrame::_addAction(QWidget *widget) { _actions << widget; }

// Builds the rail for all page kinds, even those that don't show it; _updateLayout() only switches
// its visibility.
QWidget *LibraryPageFrame::_buildRail() {
    auto *rail = new LibraryRailSurface(this);
    rail->setObjectName(QStringLiteral("library-navigation-rail"));
    rail->setFixedWidth(railWidth);
    auto *column = new QVBoxLayout(rail);
    column->setContentsMargins(0, 16, 0, 18);
    column->setSpacing(0);

    auto *emblem = new QLabel(rail);
    emblem->setObjectName(QStringLiteral("library-rail-emblem"));
    emblem->setFixedSize(44, 44);
    emblem->setAlignment(Qt::AlignCenter);
    const auto restyleEmblem = [emblem] {
        const AppTheme &theme = ThemeService::instance()->theme();
        emblem->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; }")
                                  .arg(AppColors::css(theme.scheme.surfaceContainerHigh)));
    };
    restyleEmblem();
    // The emblem is the connection's context object, so the connection ends with it and the
    // captured pointer is not used afterwards.
    connect(ThemeService::instance(), &ThemeService::changed, emblem, restyleEmblem);
    sharedBindLineIcon(emblem, QStringLiteral("openBook"), [] { return SharedSchemeColors::current().primary; }, 24);
    column->addWidget(emblem, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    // For a page that belongs to no entry this is -1, which matches no index in the loop, so no
    // button is selected.
    const int selected = _selectedDestination(_config.pageKind);
    const QPointer<LibraryPageFrame> self(this);
    for (int i = 0; i < 3; ++i) {
        auto *button = new LibraryRailDestinationButton(libraryRailDestinations[i], i == selected, rail);
        const QString route = QLatin1String(libraryRailDestinations[i].route);
        connect(button, &QToolButton::clicked, this, [self, route] {
            // Replaces the location, also when it is the current page's.
            if (AppRouter *router = self ? AppRouter::of(self) : nullptr) router->goNamed(route);
        });
        column->addWidget(button, 0, Qt::AlignHCenter);
        column->addSpacing(12);
    }
    column->addStretch(1);

    const struct {
        const char *icon;
        const char *key;
    } captions[] = {{"home", "home"}, {"archive", "archive"}, {"delete", "trash"}};
    // The captions carry no click handler; they only repeat the three destinations by icon and
    // name. The gap of 8 goes between them, not before the first.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) column->addSpacing(8);
        column->addWidget(libraryRailCaption(QLatin1String(captions[i].icon), QLatin1String(captions[i].key), rail), 0,
                          Qt::AlignHCenter);
    }
    column->addSpacing(16);
    column->addWidget(new LibraryRailIconButton(QStringLiteral("open-user-rail"), QStringLiteral("personOutline"),
                                                _config.onOpenUser, rail),
                      0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(new LibraryRailIconButton(QStringLiteral("open-settings-rail"), QStringLiteral("settings"),
                                                _config.onOpenSettings, rail),
                      0, Qt::AlignHCenter);
    return rail;
}

// Sets the texts that depend on the language, and can run again at any time because it only
// overwrites. Until localizations can be found for this widget it returns early and leaves the
// texts as they are.
void LibraryPageFrame::_retranslate() {
    const auto l10n = AppLocalizations::of(this);
    if (!l10n) return;
    // Null on home and when the config brought its own title, whose text is left to its owner.
    if (_title) {
        switch (_config.pageKind) {
        case LibraryPageKind::genre:
            // A genre page without a genre in its config is titled as a long novel.
            _title->setText(plumetGenreLabel(_config.genre.value_or(PlumetGenre::longNovel), *l10n));
            break;
        case LibraryPageKind::work:
            _title->setText(l10n->workPageTitle());
            break;
        case LibraryPageKind::archive:
            _title->setText(l10n->navArchive());
            break;
        case LibraryPageKind::trash:
            _title->setText(l10n->navTrash());
            break;
        case LibraryPageKind::mine:
            _title->setText(l10n->mineTab());
            break;
        case LibraryPageKind::modelEssays:
            _title->setText(l10n->navModelEssays());
            break;
        case LibraryPageKind::home:
        case LibraryPageKind::chapter:
            // A chapter page without its own title widget gets an empty bar title.
            _title->setText(QString());
            break;
        }
    }
    if (_config.pageKind == LibraryPageKind::home) {
        libraryNameByTooltip(_leading, l10n->librarySearch());
        // Found only when the default create button was built; a home action from the config keeps
        // its own texts.
        if (auto *create = _barContent->findChild<QToolButton *>(QStringLiteral("library-create"))) {
            libraryNameByTooltip(create, l10n->createWork());
        }
    } else {
        // The back button brings its own tooltip, so the accessible name is copied from that and
        // not set from a text here.
        _leading->setAccessibleName(_leading->toolTip());
    }
    if (auto *homeButton = _barContent->findChild<QToolButton *>(QStringLiteral("library-app-bar-home"))) {
        libraryNameByTooltip(homeButton, l10n->navHome());
    }
    if (auto *menu = _barContent->findChild<QToolButton *>(QStringLiteral("library-app-bar-menu"))) {
        libraryNameByTooltip(menu, appText(QString(MessageKeys::libraryMoreActions)));
    }
    // The same three texts, in the order of the destination table, name the buttons here and the
    // captions below.
    const QString railTexts[] = {l10n->navHome(), l10n->navArchive(), l10n->navTrash()};
    for (int i = 0; i < 3; ++i) {
        if (auto *button = _rail->findChild<QToolButton *>(QLatin1String(libraryRailDestinations[i].key))) {
            libraryNameByTooltip(button, railTexts[i]);
        }
    }
    const char *captionKeys[] = {"home", "archive", "trash"};
    for (int i = 0; i < 3; ++i) {
        if (auto *caption = _rail->findChild<QWidget *>(QStringLiteral("library-rail-caption-") + QLatin1String(captionKeys[i]))) {
            caption->findChild<SharedText *>()->setText(railTexts[i]);
        }
    }
    if (auto *user = _rail->findChild<QToolButton *>(QStringLiteral("open-user-rail"))) {
        libraryNameByTooltip(user, l10n->tooltipOpenUserProfile());
    }
    if (auto *settings = _rail->findChild<QToolButton *>(QStringLiteral("open-settings-rail"))) {
        libraryNameByTooltip(settings, l10n->tooltipOpenSettings());
    }
}

QString LibraryPageFrame::titleText() const { return _title ? _title->text() : QString(); }

// Asks whether the rail itself is hidden, not whether it is visible: isVisible() would be false as
// long as the frame is not on screen, even on a page that has a rail.
bool LibraryPageFrame::showsRail() const { return !_rail->isHidden(); }

// Maps a page kind to an index in the destination table. Genre, work and model essay pages count
// as part of the first entry; -1 means that no entry is marked.
int LibraryPageFrame::_selectedDestination(LibraryPageKind kind) {
    switch (kind) {
    case LibraryPageKind::genre:
    case LibraryPageKind::work:
    case LibraryPageKind::modelEssays:
        return 0;
    case LibraryPageKind::archive:
        return 1;
    case LibraryPageKind::trash:
        return 2;
    case LibraryPageKind::home:
    case LibraryPageKind::chapter:
    case LibraryPageKind::mine:
        return -1;
    }
    // Reached only by a value outside the listed kinds. With no default case above, a compiler can
    // warn when a new kind is left out.
    return -1;
}

const QStringList &LibraryPageFrame::_destinationRoutes() {
    // Made from the table on the first call and kept, so the routes stay in the table's order and
    // the returned reference remains valid.
    static const QStringList routes = [] {
        QStringList list;
        for (const auto &destination : libraryRailDestinations) list << QLatin1String(destination.route);
        return list;
    }();
    return routes;
}

QString LibraryPageFrame::_resolvePresetId(const AppThemeTokens &tokens) { return AppThemePresets::recognise(tokens).id; }

// Worked out from the current theme on each call, so the rail's paint code gets the new colour
// with its next repaint after a theme change.
QColor LibraryPageFrame::_chromeSurface() {
    const AppTheme &theme = ThemeService::instance()->theme();
    return AppTheme::resolveChromeSurface(theme.tokens, theme.scheme.dark, _resolvePresetId(theme.tokens));
}

// Only observes: the event goes on to the base class, so the watched widgets still handle their
// own resize.
bool LibraryPageFrame::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize) {
        if (watched == _window) _updateLayout();
        if (watched == _main) _placeOverlays();
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryPageFrame::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The window's width decides the rail, whatever the frame's own width.
    if (window() != _window) {
        if (_window) _window->removeEventFilter(this);
        _window = window();
        // If the frame is its own window, resizeEvent() already reports its size and no filter is
        // needed.
        if (_window != this) _window->installEventFilter(this);
    }
    _updateLayout();
}

void LibraryPageFrame::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _updateLayout();
}

// Runs on construction, on show and on each resize of the frame or its window. It only sets values
// worked out from the current state, so repeated calls do no harm.
void LibraryPageFrame::_updateLayout() {
    const QWidget *host = window();
    // A window exactly as wide as the breakpoint is not compact and can show the rail.
    const bool compact = host->width() < compactBreakpoint;
    // A work's tab on the desktop has its own way to the bookshelf; a rail there would stand
    // between the chapter column and the page.
    const bool rail = !compact && _config.pageKind != LibraryPageKind::home && !DesktopWorkPageStack::isInside(this);
    _rail->setVisible(rail);
    _divider->setVisible(rail);
    if (_scrollContent) {
        // The body starts 12 pixels below the glass bar: an offset of 56 gives a top padding of
        // 68. It is worked out anew here because the bar lies over the scroll area and takes no
        // room in a layout.
        const int top = int(std::lround(glassTopBarOffset(this))) + 12;
        _scrollContent->layout()->setContentsMargins(libraryPageBodyPadding(this, 24, top));
    }
    _placeOverlays();
}

// Places what lies over the main area. The scroll area fills it completely and the bar covers its
// top edge; in the other mode the column layout has placed the bar, so _scroll is null and that
// step is skipped.
void LibraryPageFrame::_placeOverlays() {
    const QRect area = _main->rect();
    if (_scroll) {
        _scroll->setGeometry(area);
        _glassBar->setGeometry(0, 0, area.width(), _glassBar->sizeHint().height());
    }
    if (QWidget *fab = _config.floatingActionButton) {
        const QSize size = fab->sizeHint().expandedTo(fab->minimumSize());
        // Keeps the button 16 pixels from the right and bottom edges: one of 56 by 56 in an area
        // of 400 by 800 lands at 328, 728.
        fab->setGeometry(area.width() - 16 - size.width(), area.height() - 16 - size.height(), size.width(), size.height());
    }
}

} // namespace inkvale
