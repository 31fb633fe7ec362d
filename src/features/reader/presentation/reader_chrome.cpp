/*
 * Lays a top and a bottom button bar over a host widget, slides and fades them in and out, and
 * turns short clicks on a page area into left, centre or right commands. setInputs() replaces the
 * state that the bars' texts, colours and click handlers read, and starts the slide when
 * visibility changes. Timer ticks then move `_progress` between 0 (hidden) and 1 (shown), and
 * _place() turns it into position and opacity. The tap overlay works apart from the bars: it
 * watches mouse events across the application and pairs each press with its release.
 */
#include "features/reader/presentation/reader_chrome.h"

#include "app/platform/app_clock.h"
#include "features/reader/domain/reader_copy.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_line_icons.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// The bars' height and their gap to the host's edges, in pixels; _place() also derives the sliding
// distance from the height.
constexpr int barHeight = 56;
constexpr int barMargin = 12;

QString backText() { return appText(QStringLiteral("readerBack")); }

} // namespace

ReaderChrome::ReaderChrome(QWidget *host, std::shared_ptr<AppClock> clock)
    : QObject(host), _host(host), _clock(clock ? std::move(clock) : AppClock::system()) {
    // The widgets must exist before the event filter is installed, because a resize of the host
    // leads straight to _place() and _retranslate(), which use both bars and the labels.
    _build();
    host->installEventFilter(this);
    connectRetranslate(_top, [this] { _retranslate(); });
}

ReaderChrome::~ReaderChrome() = default;

// Registers the button under its object name, which setInputs() and _retranslate() use to find it,
// so names must be unique across both bars.
QToolButton *ReaderChrome::_iconButton(QWidget *parent, const QString &objectName, const QString &icon) {
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    // Only the icon's name is stored here; _retranslate() draws the icon, so that it can follow
    // the current colours.
    button->setProperty("readerIcon", icon);
    _buttons.insert(objectName, button);
    _order.append(button);
    return button;
}

void ReaderChrome::_build() {
    _top = new QWidget(_host);
    _top->setObjectName(QStringLiteral("reader-top-bar"));
    auto *row = new QHBoxLayout(_top);
    row->setContentsMargins(8, 4, 8, 4);
    QToolButton *back = _iconButton(_top, QStringLiteral("reader-chrome-back"), QStringLiteral("back"));
    // Handlers look into `_inputs` at the moment of the click, so new inputs take effect without
    // reconnecting anything.
    connect(back, &QToolButton::clicked, this, [this] {
        if (_inputs.back) _inputs.back();
    });
    row->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    _bookTitle = new QLabel(_top);
    _bookTitle->setObjectName(QStringLiteral("reader-chrome-book-title"));
    _bookTitle->setAlignment(Qt::AlignCenter);
    _chapterTitle = new QLabel(_top);
    _chapterTitle->setObjectName(QStringLiteral("reader-chrome-chapter-title"));
    _chapterTitle->setAlignment(Qt::AlignCenter);
    titles->addWidget(_bookTitle);
    titles->addWidget(_chapterTitle);
    row->addLayout(titles, 1);
    // Each entry points to a member of the inputs rather than holding a function, so one loop can
    // wire buttons whose actions are set later. The null entry marks the button that opens the
    // community menu.
    const struct {
        const char *name;
        const char *icon;
        std::function<void()> ReaderChromeInputs::*action;
    } group[] = {
        {"reader-chrome-author", "personOutline", &ReaderChromeInputs::openAuthor},
        {"reader-chrome-comments", "chatBubble", &ReaderChromeInputs::openComments},
        {"reader-chrome-community", "moreHoriz", nullptr},
        {"reader-chrome-bookmark", "bookmarks", &ReaderChromeInputs::toggleBookmark},
        {"reader-chrome-settings", "settings", &ReaderChromeInputs::openSettings},
    };
    for (const auto &item : group) {
        QToolButton *button = _iconButton(_top, QString::fromLatin1(item.name), QString::fromLatin1(item.icon));
        const auto action = item.action;
        if (action) {
            connect(button, &QToolButton::clicked, this, [this, action] {
                if (_inputs.*action) (_inputs.*action)();
            });
        } else {
            connect(button, &QToolButton::clicked, this, [this] { _openCommunityMenu(); });
        }
        row->addWidget(button);
    }

    _bottom = new QWidget(_host);
    _bottom->setObjectName(QStringLiteral("reader-bottom-bar"));
    auto *bottomRow = new QHBoxLayout(_bottom);
    bottomRow->setContentsMargins(8, 4, 8, 4);
    const struct {
        const char *name;
        const char *icon;
        std::function<void()> ReaderChromeInputs::*action;
    } actions[] = {
        {"reader-open-toc", "notes", &ReaderChromeInputs::openContents},
        {"reader-open-brightness", "wallpaper", &ReaderChromeInputs::openBrightness},
        {"reader-open-controls", "tune", &ReaderChromeInputs::openReadingControls},
        {"reader-open-typeset", "textFields", &ReaderChromeInputs::openTypeset},
    };
    for (const auto &item : actions) {
        QToolButton *button = _iconButton(_bottom, QString::fromLatin1(item.name), QString::fromLatin1(item.icon));
        // Replaces the 40 by 40 size set by _iconButton() with a wider one for the bottom bar.
        button->setFixedSize(48, 44);
        const auto action = item.action;
        connect(button, &QToolButton::clicked, this, [this, action] {
            if (_inputs.*action) (_inputs.*action)();
        });
        bottomRow->addWidget(button, 1, Qt::AlignCenter);
    }
    for (QWidget *bar : {_top, _bottom}) {
        bar->setAttribute(Qt::WA_StyledBackground);
        // _place() casts each bar's graphics effect to this type without checking, so the effect
        // must stay in place and must not be swapped for another kind.
        bar->setGraphicsEffect(new QGraphicsOpacityEffect(bar));
    }
    _retranslate();
    _place();
}

// Refreshes everything that depends on language, colours, inputs or width: tooltips, styles,
// shortened titles and icons. It runs on a language change, on new inputs and when the host is
// resized, so it must be fine to repeat at any time.
void ReaderChrome::_retranslate() {
    const ReaderColors &c = _inputs.colors;
    // The buttons carry icons without text, so the same wording also serves as the name a screen
    // reader announces.
    const auto tooltip = [this](const QString &name, const QString &text) {
        if (QToolButton *button = _buttons.value(name)) {
            button->setToolTip(text);
            button->setAccessibleName(text);
        }
    };
    tooltip(QStringLiteral("reader-chrome-back"), backText());
    tooltip(QStringLiteral("reader-chrome-author"), ReaderCopy::openAuthor());
    tooltip(QStringLiteral("reader-chrome-comments"), ReaderCopy::openComments());
    tooltip(QStringLiteral("reader-chrome-community"), appText(QStringLiteral("readerCommunityActions")));
    tooltip(QStringLiteral("reader-chrome-bookmark"),
            _inputs.bookmarked ? appText(QStringLiteral("readerRemoveBookmark")) : ReaderCopy::addBookmark());
    tooltip(QStringLiteral("reader-chrome-settings"), ReaderCopy::settings());
    tooltip(QStringLiteral("reader-open-toc"), ReaderCopy::toc());
    tooltip(QStringLiteral("reader-open-brightness"), appText(QStringLiteral("writerBrightness")));
    tooltip(QStringLiteral("reader-open-controls"), ReaderCopy::readingProgress());
    tooltip(QStringLiteral("reader-open-typeset"), appText(QStringLiteral("writerTypeset")));

    // HexArgb keeps the alpha channel, so translucent surface and divider colours stay translucent
    // in the style sheet.
    const QString barStyle = QStringLiteral("background: %1; border: 1px solid %2; border-radius: 20px;")
                                 .arg(c.surface.name(QColor::HexArgb), c.divider.name(QColor::HexArgb));
    _top->setStyleSheet(QStringLiteral("#reader-top-bar { %1 } QLabel { border: none; background: transparent; }").arg(barStyle));
    _bottom->setStyleSheet(QStringLiteral("#reader-bottom-bar { %1 }").arg(barStyle));
    _bookTitle->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(c.text.name()));
    _chapterTitle->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(c.secondaryText.name()));
    const QFontMetrics bookMetrics(_bookTitle->font());
    // Leaves room for the six 40-pixel buttons of the top bar and 40 more, but never goes below
    // 40. A bar 600 wide gives 600 - 240 - 40 = 320; one 300 wide would give 20 and gets 40.
    // Hidden buttons are counted too.
    const int titleWidth = std::max(40, _top->width() - 40 * 6 - 40);
    // The full titles stay in `_inputs`, so a wider bar can show more of them again; shortening
    // the label's own text would lose the rest.
    _bookTitle->setText(bookMetrics.elidedText(_inputs.bookTitle, Qt::ElideRight, titleWidth));
    _chapterTitle->setText(QFontMetrics(_chapterTitle->font()).elidedText(_inputs.chapterTitle, Qt::ElideRight, titleWidth));

    for (auto it = _buttons.begin(); it != _buttons.end(); ++it) {
        QToolButton *button = it.value();
        // Only the bookmark button has an active state: it takes the accent colour while the page
        // is bookmarked.
        const bool active = it.key() == QStringLiteral("reader-chrome-bookmark") && _inputs.bookmarked;
        const bool bottom = button->parentWidget() == _bottom;
        const QColor icon = active ? c.accent : c.text;
        button->setIcon(sharedLineIcon(button->property("readerIcon").toString(), icon, 24, active));
        button->setStyleSheet(bottom ? QStringLiteral("QToolButton { border: none; border-radius: 12px; }"
                                                      "QToolButton:hover { background: %1; }")
                                           .arg(c.divider.name(QColor::HexArgb))
                                     : QStringLiteral("QToolButton { background: %1; border: none; border-radius: 20px; }")
                                           .arg(c.divider.name(QColor::HexArgb)));
    }
}

// An entry is offered only when its action is set. setInputs() uses the same list to hide the
// community button when it would open an empty menu, so the button and the menu cannot disagree.
QList<ReaderCommunityMenuAction> ReaderChrome::communityItems(const ReaderChromeInputs &inputs) {
    QList<ReaderCommunityMenuAction> items;
    if (inputs.openCommunity) items << ReaderCommunityMenuAction::community;
    if (inputs.toggleFavorite) items << ReaderCommunityMenuAction::favorite;
    if (inputs.toggleFollow) items << ReaderCommunityMenuAction::follow;
    return items;
}

void ReaderChrome::_openCommunityMenu() {
    if (_communityMenu) _communityMenu->close();
    auto *menu = new QMenu(_top);
    menu->setObjectName(QStringLiteral("reader-community-menu"));
    menu->setToolTip(ReaderCopy::communityActions());
    // The menu is built anew for each opening and deletes itself on closing, so its labels reflect
    // the inputs at the time it opens.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; color: %2; }")
                            .arg(_inputs.colors.surface.name(), _inputs.colors.text.name()));
    for (const ReaderCommunityMenuAction item : communityItems(_inputs)) {
        switch (item) {
        case ReaderCommunityMenuAction::community:
            // The action is checked again when chosen, since setInputs() may have removed it while
            // the menu was open.
            menu->addAction(ReaderCopy::openCommunity(), this, [this] {
                if (_inputs.openCommunity) _inputs.openCommunity();
            });
            break;
        case ReaderCommunityMenuAction::favorite:
            menu->addAction(_inputs.collected ? ReaderCopy::removeFavorite() : ReaderCopy::addFavorite(), this, [this] {
                if (_inputs.toggleFavorite) _inputs.toggleFavorite();
            });
            break;
        case ReaderCommunityMenuAction::follow:
            menu->addAction(_inputs.authorFollowed ? ReaderCopy::unfollowAuthor() : ReaderCopy::followAuthor(), this, [this] {
                if (_inputs.toggleFollow) _inputs.toggleFollow();
            });
            break;
        }
    }
    _communityMenu = menu;
    QToolButton *button = _buttons.value(QStringLiteral("reader-chrome-community"));
    // popup() returns at once instead of waiting for a choice; the point given is the button's
    // lower left corner in screen coordinates.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void ReaderChrome::setInputs(ReaderChromeInputs inputs) {
    // Has to be compared before the move below overwrites the old inputs.
    const bool visibilityChanged = inputs.visible != _inputs.visible;
    _inputs = std::move(inputs);
    // Without an action the author button disappears, whereas the comments button follows its own
    // flag and may be shown but disabled.
    _buttons.value(QStringLiteral("reader-chrome-author"))->setVisible(bool(_inputs.openAuthor));
    _buttons.value(QStringLiteral("reader-chrome-comments"))->setVisible(_inputs.commentsEnabled);
    _buttons.value(QStringLiteral("reader-chrome-community"))->setVisible(!communityItems(_inputs).isEmpty());
    // Present but not working until their action exists.
    const QHash<QString, bool> enabled = {
        {QStringLiteral("reader-chrome-back"), bool(_inputs.back)},
        {QStringLiteral("reader-chrome-comments"), bool(_inputs.openComments)},
        {QStringLiteral("reader-chrome-bookmark"), bool(_inputs.toggleBookmark)},
        {QStringLiteral("reader-chrome-settings"), bool(_inputs.openSettings)},
        {QStringLiteral("reader-open-toc"), bool(_inputs.openContents)},
        {QStringLiteral("reader-open-brightness"), bool(_inputs.openBrightness)},
        {QStringLiteral("reader-open-controls"), bool(_inputs.openReadingControls)},
        {QStringLiteral("reader-open-typeset"), bool(_inputs.openTypeset)},
    };
    for (auto it = enabled.begin(); it != enabled.end(); ++it) _buttons.value(it.key())->setEnabled(it.value());
    _retranslate();
    if (visibilityChanged) {
        // Starts from the current position, so reversing halfway does not jump: bars hidden while
        // at 0.6 slide from 0.6 to 0.
        _from = _progress;
        _target = _inputs.visible ? 1 : 0;
        _startMs = _clock->monotonicMs();
        _timer = _clock->schedule(frameMs, [this] { _tick(); });
    }
    // Hidden bars take no input from the first moment of hiding.
    for (QWidget *bar : {_top, _bottom}) bar->setAttribute(Qt::WA_TransparentForMouseEvents, !_inputs.visible);
    _place();
}

// One animation step. Progress is worked out from the time elapsed, not from the number of ticks,
// so late ticks make the movement coarser but not longer.
void ReaderChrome::_tick() {
    _timer.reset();
    const double t = std::clamp(double(_clock->monotonicMs() - _startMs) / animationMs, 0.0, 1.0);
    // The curve starts fast and slows down. At half time it stands at 1 - 0.5³ = 0.875, so a slide
    // from 0 to 1 is at 0.875 and one from 0.6 to 0 is at 0.075.
    _progress = _from + (_target - _from) * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    _place();
    // At t = 1 the curve yields exactly 1, so hiding ends at exactly 0, which _place() needs to
    // make the bars invisible; no further tick is scheduled.
    if (t < 1) _timer = _clock->schedule(frameMs, [this] { _tick(); });
}

void ReaderChrome::_place() {
    if (!_host) return;
    // A host narrower than both margins gives a width of 0 rather than a negative one.
    const int width = std::max(0, _host->width() - 2 * barMargin);
    // Hidden bars sit 1.2 × 56 = 67.2 pixels beyond their resting place. With no top inset the top
    // bar moves from y = 12 to -55; in a host 800 high the bottom bar moves from 732 to 799.
    const int topY = int(std::lround(_inputs.topInset + barMargin - (1 - _progress) * 1.2 * barHeight));
    const int bottomY = int(std::lround(_host->height() - barMargin - barHeight + (1 - _progress) * 1.2 * barHeight));
    _top->setGeometry(barMargin, topY, width, barHeight);
    _bottom->setGeometry(barMargin, bottomY, width, barHeight);
    for (QWidget *bar : {_top, _bottom}) {
        static_cast<QGraphicsOpacityEffect *>(bar->graphicsEffect())->setOpacity(_progress);
        // Fully hidden bars are also made invisible, because at progress 0 a sliver can still lie
        // inside the host.
        bar->setVisible(_progress > 0);
        bar->raise();
    }
    // Panels opened over the page (the drawer) stay above the bars.
    for (QWidget *child : _host->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->property("readerOverlay").toBool() && child->isVisible()) child->raise();
    }
}

QToolButton *ReaderChrome::button(const QString &objectName) const { return _buttons.value(objectName); }

bool ReaderChrome::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _host && event->type() == QEvent::Resize) {
        // The geometry comes first because _retranslate() shortens the titles to the top bar's new
        // width.
        _place();
        _retranslate();
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- tap overlay

ReaderTapOverlay::ReaderTapOverlay(QWidget *area, Commands commands, std::shared_ptr<AppClock> clock)
    : QObject(area), _area(area), _commands(std::move(commands)), _clock(clock ? std::move(clock) : AppClock::system()) {
    // The filter sits on the application because a child widget may accept a mouse event, and it
    // would then never reach the area itself.
    qApp->installEventFilter(this);
}

ReaderTapOverlay::~ReaderTapOverlay() {
    // The application object may already be gone when the overlay is destroyed during shutdown.
    if (qApp) qApp->removeEventFilter(this);
}

// The centre zone is the middle 30% of the width, edges included: for a width of 1000 it runs from
// 350 to 650. Height does not affect the zone, but a size that is empty or not a number counts as
// centre.
ReaderTapOverlay::Zone ReaderTapOverlay::zoneOf(QPointF position, QSizeF size) {
    if (!(size.width() > 0) || !(size.height() > 0)) return Zone::centre;
    const double w = size.width();
    const double left = (w - 0.3 * w) / 2;
    const double right = left + 0.3 * w;
    if (position.x() >= left && position.x() <= right) return Zone::centre;
    return position.x() < w / 2 ? Zone::left : Zone::right;
}

void ReaderTapOverlay::press(QPointF position) {
    if (_commands.ignore && _commands.ignore()) {
        // Drops any earlier press as well, so the release that follows cannot trigger a command.
        _pending = false;
        return;
    }
    _pending = true;
    _pressPosition = position;
    _pressMs = _clock->monotonicMs();
}

void ReaderTapOverlay::release(QPointF position) {
    // Cleared before any of the early returns, so each press is used at most once and a rejected
    // release leaves nothing behind for the next one.
    const bool pending = _pending;
    _pending = false;
    // Asked again here because the answer may have changed while the button was held down.
    if (_commands.ignore && _commands.ignore()) return;
    if (!pending) return;
    // A hold of 299 ms still counts as a tap, one of 300 ms does not.
    if (_clock->monotonicMs() - _pressMs >= 300) return;
    const QPointF moved = position - _pressPosition;
    // Measures the straight distance between press and release: a shift of (10, 14) is about 17.2
    // and passes, (12, 14) is about 18.4 and counts as a drag.
    if (std::hypot(moved.x(), moved.y()) >= 18) return;
    // The zone is taken from where the button was released, against the area's size at that
    // moment.
    const Zone zone = zoneOf(position, _area ? QSizeF(_area->size()) : QSizeF());
    const std::function<void()> &command =
        zone == Zone::centre ? _commands.centre : zone == Zone::left ? _commands.left : _commands.right;
    if (command) command();
}

bool ReaderTapOverlay::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) && _area) {
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only presses on the page area itself and what it holds, each once (an event passed
        // on to the parents arrives again with the same time stamp).
        const std::pair<int, quint64> stamp{int(type), mouse->timestamp()};
        // isAncestorOf() looks only within one window, so clicks in a separate dialog or menu are
        // not taken for page taps, even if the area is its parent.
        if (widget && mouse->button() == Qt::LeftButton && (widget == _area || _area->isAncestorOf(widget)) &&
            stamp != _lastEvent) {
            _lastEvent = stamp;
            // The event may have been sent to a child with its own coordinates, so the position
            // goes through screen coordinates to that of the area.
            const QPointF local = _area->mapFromGlobal(mouse->globalPosition());
            if (type == QEvent::MouseButtonPress) {
                press(local);
            } else {
                release(local);
            }
        }
    }
    // Never consumes the event, so links, selection and scrolling in the widgets below keep
    // working.
    return false;
}

} // namespace inkvale
