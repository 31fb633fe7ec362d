/*
 * Implements the pages a navigator stacks: plain ones, ones built on first show, the desktop
 * sign-in dialog and the error page. The dialog has one open period, begun by its first show and
 * ended by hiding or destruction. During it an application-wide event filter keeps focus and
 * shortcuts away from the page below, and the widget that had focus is remembered so that it can
 * get it back. Fading in acts on the live dialog, fading out on a picture of it.
 */
#include "app/navigation/app_route_page.h"

#include "app/shell/app_sheet.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

AppRoutePage::AppRoutePage(AppRouterState state, QWidget *content, bool opaque, QWidget *parent)
    : QWidget(parent), _state(std::move(state)), _opaque(opaque) {
    setObjectName(QStringLiteral("appRoutePage"));
    setContent(content);
}

void AppRoutePage::setContent(QWidget *content) {
    // Content can be set once. The layout check also makes this a no-op on a subclass that lays
    // itself out, such as the deferred page; a null content leaves the page open to a later call.
    if (!content || _content || layout()) return;
    _content = content;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
}

AppDeferredRoutePage::AppDeferredRoutePage(AppRouterState state, std::function<AppRoutePage *(QWidget *host)> build,
                                           QWidget *parent)
    : AppRoutePage(std::move(state), nullptr, true, parent), _build(std::move(build)) {
    setObjectName(QStringLiteral("appDeferredRoutePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

AppRoutePage *AppDeferredRoutePage::ensureBuilt() {
    if (_build) {
        // The builder is cleared before it runs, so a show event or a nested call during the build
        // cannot build a second page; such a nested call gets null.
        const std::function<AppRoutePage *(QWidget *)> build = std::exchange(_build, nullptr);
        AppRoutePage *page = build(this);
        _content = page;
        layout()->addWidget(page);
        // Shown now, not on the layout's later turn: the frame being painted shows it. A page
        // made hidden on its navigator shows with this one.
        page->show();
    }
    // Null once the built page has been destroyed; it is not built again.
    return qobject_cast<AppRoutePage *>(_content.data());
}

void AppDeferredRoutePage::showEvent(QShowEvent *event) {
    ensureBuilt();
    AppRoutePage::showEvent(event);
}

AppDesktopAuthModalPage::AppDesktopAuthModalPage(AppRouterState state, QWidget *content, QWidget *parent)
    : AppRoutePage(std::move(state), nullptr, false, parent) {
    setObjectName(QStringLiteral("appDesktopAuthModalPage"));
    // Assigned directly because setContent would lay the content over the whole page instead of
    // inside the dialog. The page itself has no layout; resizeEvent places the dialog.
    _content = content;
    _dialog = new QWidget(this);
    _dialog->setObjectName(QStringLiteral("desktop-auth-modal"));
    _dialog->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(_dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) layout->addWidget(content);
}

// Covers a page destroyed while still open; after a hide the release has already happened and this
// does nothing.
AppDesktopAuthModalPage::~AppDesktopAuthModalPage() { _release(); }

QSize AppDesktopAuthModalPage::boxSizeFor(const QSize &window) {
    // A 1000 by 600 window gives 560 by 568. The minimum wins over the window: one 300 wide still
    // gets a box of 320.
    return {std::clamp(window.width() - 32, 320, 560), std::clamp(window.height() - 32, 360, 680)};
}

void AppDesktopAuthModalPage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // At full opacity the black barrier has alpha 66 of 255, and it follows the dialog's fade.
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * 0.26 * _opacity)));
}

void AppDesktopAuthModalPage::resizeEvent(QResizeEvent *event) {
    AppRoutePage::resizeEvent(event);
    const QSize box = boxSizeFor(size());
    _dialog->setGeometry((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(), box.height());
}

// The barrier takes taps without closing the dialog.
void AppDesktopAuthModalPage::mousePressEvent(QMouseEvent *event) { event->accept(); }

void AppDesktopAuthModalPage::showEvent(QShowEvent *event) {
    AppRoutePage::showEvent(event);
    // Repeated show events while open must not replace the opener or restart the fade. Since
    // _release clears the flag, a page hidden and shown again opens afresh.
    if (_opened) return;
    _opened = true;
    QWidget *focused = QApplication::focusWidget();
    // Focus in another window does not count; this window's own last focus widget is used instead.
    // A widget inside this page is never taken as the opener.
    if (focused && focused->window() != window()) focused = nullptr;
    if (!focused) focused = window()->focusWidget();
    if (focused && !isAncestorOf(focused)) _opener = focused;
    // Installed on the application because the events to catch go to widgets outside this page.
    // _release removes it.
    qApp->installEventFilter(this);
    // The fields are shown on the layout's next turn; focus goes in once they are.
    QMetaObject::invokeMethod(this, [self = QPointer<AppDesktopAuthModalPage>(this)] {
        if (self && self->isVisible()) self->_focusFirst();
    }, Qt::QueuedConnection);

    auto *effect = new QGraphicsOpacityEffect(_dialog);
    // Both the effect and the barrier start at zero, so the first paint does not flash the
    // finished dialog.
    effect->setOpacity(0);
    _dialog->setGraphicsEffect(effect);
    _setOpacity(0);
    auto *fade = new QVariantAnimation(this);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(fadeInMs);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { _setOpacity(value.toReal()); });
    connect(fade, &QVariantAnimation::finished, this, [this] {
        _setOpacity(1);
        // Drawn without the effect from now on: typing stays as fast as anywhere else.
        _dialog->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void AppDesktopAuthModalPage::_setOpacity(qreal opacity) {
    _opacity = opacity;
    // The effect exists only during the fade-in, because clearing it deletes it; without one only
    // the barrier is repainted.
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(_dialog->graphicsEffect())) effect->setOpacity(opacity);
    update();
}

void AppDesktopAuthModalPage::hideEvent(QHideEvent *event) {
    AppRoutePage::hideEvent(event);
    _release();
}

void AppDesktopAuthModalPage::_release() {
    if (!_opened) return;
    // The flag and the filter go before focus is handed back; otherwise the filter would see focus
    // land on the page below and pull it into the dialog again.
    _opened = false;
    qApp->removeEventFilter(this);
    QWidget *opener = _opener;
    _opener = nullptr;
    // The opener is a guarded pointer, so one deleted in the meantime reads as null and focus is
    // left alone.
    if (opener && opener->isVisible() && opener->isEnabled()) opener->setFocus(Qt::OtherFocusReason);
}

bool AppDesktopAuthModalPage::_isTopmost() const {
    // A sheet opened from the dialog (a confirmation, a chooser) keeps its own focus rules.
    return _opened && isVisible() && !AppSheetFrame::topmostIn(window());
}

QList<QWidget *> AppDesktopAuthModalPage::_focusables() const { return AppSheetFrame::focusablesIn(_dialog); }

void AppDesktopAuthModalPage::_focusFirst() {
    // With nothing focusable inside, the dialog itself takes focus, so that keys do not keep going
    // to the page below.
    if (QWidget *first = AppSheetFrame::firstFocusOf(_focusables())) {
        first->setFocus(Qt::TabFocusReason);
    } else {
        _dialog->setFocusPolicy(Qt::ClickFocus);
        _dialog->setFocus(Qt::PopupFocusReason);
    }
}

bool AppDesktopAuthModalPage::focusNextPrevChild(bool next) {
    AppSheetFrame::cycleFocus(_focusables(), next);
    // Reported as handled even when nothing could take focus, so Tab never goes on to widgets
    // outside the dialog.
    return true;
}

bool AppDesktopAuthModalPage::eventFilter(QObject *watched, QEvent *event) {
    if (!_isTopmost()) return false;
    switch (event->type()) {
    case QEvent::Shortcut: {
        // The workspace below is blocked as under a modal dialog.
        QWidget *owner = AppSheetFrame::shortcutOwner(watched);
        // True swallows the shortcut. That happens only for an owner in this window and outside
        // this page; shortcuts of the dialog's own widgets and of other windows pass.
        return owner && owner->window() == window() && owner != this && !isAncestorOf(owner);
    }
    case QEvent::FocusIn: {
        // Focus that lands on the page below comes back into the dialog.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget != this && !isAncestorOf(widget) && widget->window() == window()) {
            // Queued so that the current focus change finishes first. The conditions are tested
            // again on delivery, as the page may have closed or a sheet may have opened by then.
            QMetaObject::invokeMethod(this, [self = QPointer<AppDesktopAuthModalPage>(this)] {
                if (self && self->_isTopmost()) self->_focusFirst();
            }, Qt::QueuedConnection);
        }
        return false;
    }
    default:
        return false;
    }
}

namespace {
// The picture a closed sign-in dialog leaves behind while it fades.
class AppAuthModalGhost : public QWidget {
public:
    AppAuthModalGhost(QWidget *navigator, QRect dialogRect, QPixmap dialog)
        : QWidget(navigator), _dialogRect(dialogRect), _pixmap(std::move(dialog)) {
        setObjectName(QStringLiteral("appAuthModalGhost"));
        // Clicks go through to the page now showing while the picture fades above it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(navigator->rect());
    }
    void setOpacity(qreal opacity) {
        _opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * 0.26 * _opacity)));
        painter.setOpacity(_opacity);
        painter.drawPixmap(_dialogRect, _pixmap);
    }

private:
    QRect _dialogRect;
    QPixmap _pixmap;
    qreal _opacity = 1.0;
};
} // namespace

void AppDesktopAuthModalPage::fadeOutOver(QWidget *page, QWidget *navigator) {
    auto *modal = qobject_cast<AppDesktopAuthModalPage *>(page);
    // Call this while the page is still visible, before it is removed. Any other kind of page, or
    // null, is ignored, so the caller need not check the type.
    if (!modal || !navigator || !modal->isVisible()) return;
    // The dialog is captured as pixels, so the fade no longer needs the page. The ghost belongs to
    // the navigator and the animation to the ghost, so destroying the navigator early ends both.
    auto *ghost = new AppAuthModalGhost(navigator, modal->_dialog->geometry(), modal->_dialog->grab());
    ghost->show();
    ghost->raise();
    auto *fade = new QVariantAnimation(ghost);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(fadeOutMs);
    QObject::connect(fade, &QVariantAnimation::valueChanged, ghost,
                     [ghost](const QVariant &value) { ghost->setOpacity(value.toReal()); });
    QObject::connect(fade, &QVariantAnimation::finished, ghost, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

AppRouteErrorPage::AppRouteErrorPage(QString address, QWidget *parent) : QWidget(parent), _address(std::move(address)) {
    setObjectName(QStringLiteral("appRouteErrorPage"));
    auto *layout = new QVBoxLayout(this);
    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("appRouteErrorText"));
    _label->setAlignment(Qt::AlignCenter);
    _label->setWordWrap(true);
    // An address reads left to right even in a right-to-left interface, and plain text keeps any
    // markup in it from being rendered.
    _label->setLayoutDirection(Qt::LeftToRight);
    _label->setTextFormat(Qt::PlainText);
    layout->addWidget(_label);
    connectRetranslate(this, [this] { _retranslate(); });
}

QString AppRouteErrorPage::text() const { return _label->text(); }

void AppRouteErrorPage::_retranslate() {
    const auto l10n = AppLocalizations::of(this);
    // Without localizations the bare key stands in, giving for example "routeNotFound: /x".
    const QString title = l10n ? l10n->routeNotFound() : QStringLiteral("routeNotFound");
    _label->setText(title + QStringLiteral(": ") + _address);
}

} // namespace inkvale
