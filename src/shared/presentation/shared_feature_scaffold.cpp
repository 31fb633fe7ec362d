/*
 * Assembles a page frame: an app bar with back button, title and actions above a scrolling,
 * centred column. The back button follows the router, showing only while there is somewhere to go
 * back to. Widgets added to the bar later take the title label's parent as their own, so that
 * label must stay in place even when hidden. Page content sits first in the column, ahead of a
 * stretch, and is swapped as a whole.
 */
#include "shared/presentation/shared_feature_scaffold.h"

#include "app/app_background.h"
#include "app/navigation/app_router.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_column_scroll.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Shows the back arrow while the router can go back, from the page's first show on.
class RouterBackFollower : public QObject {
public:
    // A child of the button, so it lives exactly as long as the button it drives and may hold it
    // by plain pointer. The page can go first and is held by QPointer.
    RouterBackFollower(QWidget *page, QToolButton *back) : QObject(back), _page(page), _back(back) {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The router is looked up when the page shows, not when the button is made. If none is
        // found, the next show tries again; once found, _follows keeps later shows from connecting
        // a second time.
        if (watched == _page && event->type() == QEvent::Show) {
            AppRouter *router = AppRouter::of(_page);
            if (router && !_follows) {
                _follows = true;
                connect(router, &AppRouter::locationChanged, this, [this] { _update(); });
            }
            _update();
        }
        // The event is only observed; the page still receives it.
        return QObject::eventFilter(watched, event);
    }

private:
    void _update() {
        const AppRouter *router = _page ? AppRouter::of(_page) : nullptr;
        // No router counts as nowhere to go back to.
        _back->setVisible(router && router->canPop());
    }

    QPointer<QWidget> _page;
    QToolButton *_back;
    bool _follows = false;
};

} // namespace

QToolButton *sharedRouterBackButton(QWidget *page, const QString &objectName, QWidget *parent) {
    auto *back = new QToolButton(parent);
    back->setObjectName(objectName);
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    // Hidden until the follower has asked the router, so it does not appear on a page with no way
    // back.
    back->hide();
    sharedBindLineIcon(back, QStringLiteral("back"), [back] { return SharedSchemeColors::of(back).onSurface; }, 22);
    connectRetranslate(back, [back] { SharedFeatureScaffold::setActionLabel(back, appText(QStringLiteral("appRouteStandInBack"))); });
    // The button may outlive the page, so the click handler holds the page weakly.
    const QPointer<QWidget> owner(page);
    QObject::connect(back, &QToolButton::clicked, back, [owner] {
        if (!owner) return;
        // Asked again at the click, as the visible state dates from the last update.
        if (AppRouter *router = AppRouter::of(owner); router && router->canPop()) router->maybePop();
    });
    // Not leaked: the button owns it as its parent.
    new RouterBackFollower(page, back);
    return back;
}

SharedFeatureScaffold::SharedFeatureScaffold(int maxWidth, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("shared-feature-app-bar"));
    // The main bar is the first row of this column, and addBarRow puts further rows beneath it.
    _barRows = new QVBoxLayout(bar);
    _barRows->setContentsMargins(8, 6, 12, 6);
    _barRows->setSpacing(4);
    _bar = new QHBoxLayout;
    _bar->setContentsMargins(0, 0, 0, 0);
    _bar->setSpacing(4);
    _barRows->addLayout(_bar);
    _bar->addWidget(sharedRouterBackButton(this, QStringLiteral("shared-feature-back"), bar));
    _bar->addSpacing(4);
    _title = new QLabel(bar);
    _title->setObjectName(QStringLiteral("shared-feature-title"));
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(sharedTextFont(SharedTextRole::titleLarge, 700));
    // The title takes the spare width, which pushes the actions to the far end.
    _bar->addWidget(_title, 1);
    _appBar = new AppGlassAppBar(bar, this);
    layout->addWidget(_appBar);

    _scroll = sharedColumnScrollArea(new QScrollArea(this), QStringLiteral("shared-feature-scroll"));
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("shared-feature-column"));
    _column = new QVBoxLayout(column);
    _column->setContentsMargins(16, 16, 16, 24);
    _column->setSpacing(0);
    // Takes up the height left over, so short content stays at the top.
    _column->addStretch(1);
    auto *centred = new QVBoxLayout(holder);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(new SharedFeaturePageBody(column, maxWidth), 1);
    _scroll->setWidget(holder);
    layout->addWidget(_scroll, 1);
}

void SharedFeatureScaffold::setTitle(const QString &title) {
    _title->setText(title);
    setWindowTitle(title);
}

// Actions line up in the order of the calls. onClick must hold a callable, because calling an
// empty std::function throws.
QToolButton *SharedFeatureScaffold::addAction(const QString &objectName, const QString &icon,
                                              std::function<void()> onClick) {
    auto *button = new QToolButton(_title->parentWidget());
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(button, icon, [button] { return SharedSchemeColors::of(button).onSurface; }, 20);
    connect(button, &QToolButton::clicked, this, [onClick = std::move(onClick)] { onClick(); });
    _bar->addWidget(button);
    return button;
}

void SharedFeatureScaffold::addActionWidget(QWidget *widget) {
    widget->setParent(_title->parentWidget());
    _bar->addWidget(widget);
}

void SharedFeatureScaffold::addBarRow(QWidget *row) {
    row->setParent(_title->parentWidget());
    _barRows->addWidget(row);
}

void SharedFeatureScaffold::setTitleWidget(QWidget *widget) {
    widget->setParent(_title->parentWidget());
    // Hidden, not deleted: it still marks the place in the row and gives later widgets their
    // parent, and setTitle goes on setting the window title through the same call.
    _title->hide();
    _bar->insertWidget(_bar->indexOf(_title), widget, 1);
}

void SharedFeatureScaffold::setAppBarVisible(bool visible) { _appBar->setVisible(visible); }

// The cast holds because the constructor installs a QVBoxLayout. Added after the scroll area and
// without stretch, the bar stays put while the column scrolls.
void SharedFeatureScaffold::setBottomBar(QWidget *bar) { static_cast<QVBoxLayout *>(layout())->addWidget(bar); }

void SharedFeatureScaffold::setActionLabel(QToolButton *action, const QString &label) {
    action->setToolTip(sharedPlainToolTip(label));
    action->setAccessibleName(label);
}

// Takes a new widget at each call, as the one shown before is queued for deletion; null just
// empties the column.
void SharedFeatureScaffold::setContent(QWidget *content) {
    if (_content) {
        // A button of the old content may be the one whose click led here.
        _content->hide();
        _content->setParent(nullptr);
        // Deletion waits for the event loop, by which time a handler still running in the old
        // content has returned.
        _content->deleteLater();
    }
    _content = content;
    // Index 0 keeps the content ahead of the stretch.
    if (content) _column->insertWidget(0, content);
}

} // namespace inkvale
