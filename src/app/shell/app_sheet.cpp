#include "app/shell/app_sheet.h"
#include "app/shell/keyboard_return.h"

#include "app/platform/platform_profile.h"

#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_view_work.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <climits>

namespace inkvale {

namespace {
constexpr double appSheetCornerRadius = 28;

QWidget *sheetWindowOf(QWidget *context) {
    if (context) return context->window();
    return QApplication::activeWindow();
}

double sheetScreenHeight(const QWidget *context) {
    if (context && context->window()) return context->window()->height();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) return screen->availableGeometry().height();
    return 800;
}

QWidget *buildSheetHeader(AppSheetFrame &frame, const QString &title) {
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("appSheetHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 8, 8, 4);
    auto *label = new QLabel(title, header);
    label->setObjectName(QStringLiteral("appSheetTitle"));
    QFont font = ThemeService::instance()->theme().font(AppTextRole::titleMedium, label->font());
    font.setWeight(QFont::Bold);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("appSheetClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    const QString closeText = appText(QStringLiteral("close"));
    close->setToolTip(closeText);
    close->setAccessibleName(closeText);
    QObject::connect(close, &QToolButton::clicked, &frame, &AppSheetFrame::requestClose);
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}
} // namespace

// The opaque rounded panel of a sheet: all corners rounded in the dialog form, the top ones
// on a bottom sheet. It paints itself, so a grab of the surface shows what the user sees.
class AppSheetSurface : public QWidget {
public:
    AppSheetSurface(AppSheetForm form, std::optional<QColor> color = std::nullopt, QWidget *parent = nullptr)
        : QWidget(parent), _form(form), _color(std::move(color)) {
        connect(ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
    }

    void setColor(const QColor &color) {
        _color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF area = rect();
        if (_form == AppSheetForm::dialog) {
            path.addRoundedRect(area, appSheetCornerRadius, appSheetCornerRadius);
        } else {
            path.addRoundedRect(area.adjusted(0, 0, 0, appSheetCornerRadius), appSheetCornerRadius, appSheetCornerRadius);
            path = path.intersected([&] {
                QPainterPath clip;
                clip.addRect(area);
                return clip;
            }());
        }
        painter.fillPath(path, _color.value_or(ThemeService::instance()->theme().scheme.surface));
    }

private:
    AppSheetForm _form;
    std::optional<QColor> _color;
};

namespace {
QList<QPointer<AppSheetFrame>> &openSheetFrames() {
    static QList<QPointer<AppSheetFrame>> frames;
    return frames;
}

// A window under an open sheet or panel offers a screen reader only the topmost of them, as a
// modal dialog would: what it covers can be neither read nor pressed through the tree.
class AppSheetHostAccessible : public QAccessibleWidget {
public:
    explicit AppSheetHostAccessible(QWidget *window)
        : QAccessibleWidget(window, window->inherits("QDialog") ? QAccessible::Dialog : QAccessible::Window) {}

    int childCount() const override { return _cover() ? 1 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override {
        if (QWidget *cover = _cover()) return index == 0 ? QAccessible::queryAccessibleInterface(cover) : nullptr;
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        if (QWidget *cover = _cover()) return child && child->object() == cover ? 0 : -1;
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    QWidget *_cover() const {
        AppSheetFrame *frame = AppSheetFrame::topmostIn(widget());
        return frame && frame->isVisible() ? frame : nullptr;
    }
};

// The windows sheets have been opened over (a parentless widget is a window too: only these).
QList<QPointer<QWidget>> &sheetHosts() {
    static QList<QPointer<QWidget>> hosts;
    return hosts;
}

QAccessibleInterface *appSheetHostAccessibleFactory(const QString &, QObject *object) {
    auto *window = qobject_cast<QWidget *>(object);
    if (!window || !window->isWindow()) return nullptr;
    const bool host = std::any_of(sheetHosts().cbegin(), sheetHosts().cend(),
                                  [window](const QPointer<QWidget> &known) { return known.data() == window; });
    return host ? new AppSheetHostAccessible(window) : nullptr;
}

// A window a sheet opens over gets the sheet-aware interface, also when it had one before.
void appSheetHostAccessibility(QWidget *window) {
    static const bool installed = [] {
        QAccessible::installFactory(appSheetHostAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    if (!window) return;
    QList<QPointer<QWidget>> &hosts = sheetHosts();
    hosts.removeIf([](const QPointer<QWidget> &known) { return known.isNull(); });
    if (!hosts.contains(window)) hosts.append(window);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(window);
    if (face && !dynamic_cast<AppSheetHostAccessible *>(face)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
    }
}

// A sheet shown or gone changes what the window offers a screen reader.
void announceSheetCover(QWidget *window) {
    if (!window || !QAccessible::isActive()) return;
    QAccessibleEvent event(window, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

const char *const keyboardHomeProperty = "appKeyboardHome";
constexpr QLatin1StringView openerRecordName{"appSheetOpenerRecord"};
constexpr QLatin1StringView keyboardWatchName{"appKeyboardReturnWatch"};

// What a layer remembers of the control that opened it: the control and the page around it, so
// the keyboard can go to what survives of that page when the control is gone.
class OpenerRecord : public QObject {
public:
    OpenerRecord(QList<QPointer<QWidget>> path, QObject *parent) : QObject(parent), path(std::move(path)) {
        setObjectName(openerRecordName);
    }
    QList<QPointer<QWidget>> path;
};

QWidget *keyboardTarget(QWidget *widget) {
    while (widget && widget->focusProxy()) widget = widget->focusProxy();
    return widget;
}

// The keyboard stays inside the layer still open on top of the window, if there is one.
QWidget *keyboardBound(QWidget *window) {
    if (AppSheetFrame *layer = AppSheetFrame::topmostIn(window)) return layer;
    return window;
}

bool within(const QWidget *bound, const QWidget *widget) { return widget == bound || bound->isAncestorOf(widget); }

// The keyboard's place when the widget that had it is gone: a home shown on the nearest
// surviving part of the path (a chapter's text), else the first control that part offers.
QWidget *keyboardHomeAlong(QWidget *window, const QList<QPointer<QWidget>> &path) {
    if (!window) return nullptr;
    QWidget *bound = keyboardBound(window);
    QList<QWidget *> homes;
    for (QWidget *widget : bound->findChildren<QWidget *>()) {
        if (widget->property(keyboardHomeProperty).toBool() && canTakeKeyboard(widget)) homes.append(widget);
    }
    QList<QWidget *> surviving;
    for (const QPointer<QWidget> &step : path) {
        if (step && step->isVisible() && within(bound, step)) surviving.append(step);
    }
    if (!surviving.contains(bound)) surviving.append(bound);
    for (QWidget *step : surviving) {
        for (QWidget *home : homes) {
            if (within(step, home)) return home;
        }
    }
    for (QWidget *step : surviving) {
        if (canTakeKeyboard(step)) return step;
        for (QWidget *candidate : AppSheetFrame::focusablesIn(step)) {
            if (canTakeKeyboard(candidate)) return candidate;
        }
    }
    return nullptr;
}

// Follows the widget the keyboard went back to until it leaves it: when that widget is deleted
// or hidden while it holds the keyboard (the page built its rows again once the sheet's answer
// was applied), the keyboard goes home instead of to nothing or to an arbitrary next control.
class KeyboardReturnWatch : public QObject {
public:
    KeyboardReturnWatch(QWidget *window, QWidget *holder)
        : QObject(window), _window(window), _holder(holder), _holderIdentity(holder), _path(keyboardPathOf(holder)) {
        setObjectName(keyboardWatchName);
        for (QWidget *widget = holder; widget && widget != window; widget = widget->parentWidget()) {
            widget->installEventFilter(this);
        }
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            // Only the identity of the signal's argument is compared; the holder may be mid-deletion.
            if (old != _holderIdentity) return;
            if (now && !_hiding) {
                // The author or the page moved the keyboard on: nothing more to follow.
                deleteLater();
                return;
            }
            _movedTo = now;
            QMetaObject::invokeMethod(this, [this] { _settle(); }, Qt::QueuedConnection);
        });
        // Deleted while its window was inactive: the keyboard is home when the window is back.
        connect(holder, &QObject::destroyed, this,
                [this] { QMetaObject::invokeMethod(this, [this] { _settle(); }, Qt::QueuedConnection); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Hide && _holder && _holder->hasFocus()) _hiding = true;
        return false;
    }

private:
    void _settle() {
        if (!_window || _settled) return;
        if (_holder && !_hiding) {
            // The window lost activation; the holder gets the keyboard back with it.
            if (_window->focusWidget() != _holder) deleteLater();
            return;
        }
        QWidget *now = QApplication::focusWidget();
        // Something chose where the keyboard goes (a rebuilt page focusing its field): it stays.
        const bool chosen = _hiding ? now != _movedTo : (now && now->window() == _window);
        if (!chosen) {
            if (QWidget *home = keyboardHomeAlong(_window, _path)) home->setFocus(Qt::OtherFocusReason);
        }
        _settled = true;
        deleteLater();
    }

    QPointer<QWidget> _window;
    QPointer<QWidget> _holder;
    const QWidget *_holderIdentity;
    QList<QPointer<QWidget>> _path;
    QPointer<QWidget> _movedTo;
    bool _hiding = false;
    bool _settled = false;
};
// A control disabled while it holds the keyboard hands it to the next one in the chain. A flow
// that disables its button and opens a layer at once (a request kept from starting twice) would
// make that next control the layer's opener: the control just disabled is remembered for the
// rest of this turn of the event loop, and a layer opening meanwhile takes it as its opener.
struct DisabledHolder {
    QPointer<QWidget> control;
    QPointer<QWidget> successor;
};

DisabledHolder &lastDisabledHolder() {
    static DisabledHolder holder;
    return holder;
}

void followDisabledHolders() {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app) return;
    QObject::connect(app, &QApplication::focusChanged, app, [](QWidget *old, QWidget *now) {
        if (!old || old->isEnabled() || !old->isVisible()) return;
        lastDisabledHolder() = {old, now};
        QTimer::singleShot(0, qApp, [] { lastDisabledHolder() = {}; });
    });
}
Q_COREAPP_STARTUP_FUNCTION(followDisabledHolders)

constexpr QLatin1StringView openerAwaitName{"appKeyboardAwaitsOpener"};

// The opener was shown but disabled when its layer closed (its flow still winding up, a button
// held while its request runs): the keyboard waits elsewhere and goes to it once it is enabled
// again, unless the keyboard has moved on meanwhile.
class KeyboardAwaitsOpener : public QObject {
public:
    KeyboardAwaitsOpener(QWidget *opener, QWidget *holder) : QObject(opener), _opener(opener), _holder(holder), _holderIdentity(holder) {
        setObjectName(openerAwaitName);
        opener->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *) {
            if (old == _holderIdentity) deleteLater();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == _opener && event->type() == QEvent::EnabledChange && _opener->isEnabled()) {
            // After the flow that enabled it has finished this turn (a rebuild may follow).
            QMetaObject::invokeMethod(this, [this] {
                QWidget *now = QApplication::focusWidget();
                if (_opener && canTakeKeyboard(_opener) && (!now || now == _holder)) _opener->setFocus(Qt::PopupFocusReason);
                deleteLater();
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> _opener;
    QPointer<QWidget> _holder;
    const QWidget *_holderIdentity;
};
} // namespace

void markKeyboardHome(QWidget *widget) {
    if (widget) widget->setProperty(keyboardHomeProperty, true);
}

bool canTakeKeyboard(const QWidget *widget) {
    const QWidget *target = keyboardTarget(const_cast<QWidget *>(widget));
    if (!target || !target->window() || !target->isVisible() || !target->isEnabled()) return false;
    if (target->focusPolicy() != Qt::NoFocus) return true;
    // An editor's input widget takes no focus from a click or Tab (its shell hands it out), yet
    // it is where the keyboard goes: it is the focus proxy of what holds it.
    for (const QWidget *holder = target->parentWidget(); holder; holder = holder->parentWidget()) {
        if (holder->focusProxy() == target) return true;
    }
    return false;
}

QList<QPointer<QWidget>> keyboardPathOf(QWidget *widget) {
    QList<QPointer<QWidget>> path;
    for (; widget; widget = widget->parentWidget()) path.append(widget);
    return path;
}

QWidget *giveKeyboardBack(QWidget *window, QWidget *opener, const QList<QPointer<QWidget>> &path) {
    // One watch per window: the newest return is the one that counts.
    if (window) {
        for (QObject *old : window->findChildren<QObject *>(keyboardWatchName, Qt::FindDirectChildrenOnly)) {
            old->setObjectName(QString());
            old->deleteLater();
        }
        for (QObject *old : window->findChildren<QObject *>(openerAwaitName)) {
            old->setObjectName(QString());
            old->deleteLater();
        }
    }
    // The opener had the keyboard, so it takes it again while it is shown and enabled, whatever
    // its focus policy (a panel holding it while its run keeps a button disabled).
    QWidget *openerTarget = keyboardTarget(opener);
    const bool openerTakes = openerTarget && openerTarget->window() && openerTarget->isVisible() && openerTarget->isEnabled();
    QWidget *target = openerTakes ? opener : keyboardHomeAlong(window, path);
    if (!target) return nullptr;
    target->setFocus(Qt::PopupFocusReason);
    QWidget *holder = keyboardTarget(target);
    const bool openerHeld = openerTarget && openerTarget->window() == window && openerTarget->isVisible() && !openerTarget->isEnabled();
    if (!openerTakes && openerHeld && holder) new KeyboardAwaitsOpener(openerTarget, holder);
    if (window && holder->window() == window) new KeyboardReturnWatch(window, holder);
    return holder;
}

AppSheetFrame::AppSheetFrame(QWidget *window, AppSheetForm form, bool dismissible)
    : QWidget(window), _form(form), _dismissible(dismissible), _host(window) {
    setObjectName(QStringLiteral("appSheetFrame"));
    // The frame takes focus itself when its content has nothing to focus, so Esc still reaches it.
    setFocusPolicy(Qt::ClickFocus);
    hide();
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
        appSheetHostAccessibility(window);
    } else {
        // Nothing to cover: a plain window of its own, painted opaque.
        setWindowFlags(Qt::Window);
        resize(800, 600);
        setAutoFillBackground(true);
    }
}

AppSheetFrame::~AppSheetFrame() {
    if (!_finished) {
        _finished = true;
        openSheetFrames().removeAll(this);
        emit finished();
    }
}

void AppSheetFrame::setSurface(QWidget *surface, int maxWidth, std::optional<int> minHeight, std::optional<int> maxHeight) {
    _surface = surface;
    _maxWidth = maxWidth;
    _minHeight = minHeight;
    _maxHeight = maxHeight;
    surface->setParent(this);
    surface->setObjectName(surface->objectName().isEmpty() ? QStringLiteral("appSheetSurface") : surface->objectName());
    _placeSurface();
}

void AppSheetFrame::setSurfaceColor(const QColor &color) {
    if (auto *surface = dynamic_cast<AppSheetSurface *>(_surface.data())) surface->setColor(color);
}

void AppSheetFrame::_placeSurface() {
    if (!_surface) return;
    const int width = _form == AppSheetForm::dialog ? std::min(_maxWidth, this->width() - 48) : this->width();
    int height = _surface->sizeHint().height();
    if (_surface->layout()) height = _surface->layout()->totalHeightForWidth(width) > 0
                                         ? _surface->layout()->totalHeightForWidth(width)
                                         : height;
    if (_minHeight) height = std::max(height, *_minHeight);
    const int limit = std::min(_maxHeight.value_or(INT_MAX), this->height() - (_form == AppSheetForm::dialog ? 48 : 0));
    height = std::max(0, std::min(height, limit));
    const int x = (this->width() - width) / 2;
    const int y = _form == AppSheetForm::dialog ? (this->height() - height) / 2 : this->height() - height;
    _surface->setGeometry(x, y, width, height);
}

void AppSheetFrame::open() {
    openSheetFrames().removeIf([](const QPointer<AppSheetFrame> &frame) { return frame.isNull(); });
    openSheetFrames().append(this);
    QWidget *focused = QApplication::focusWidget();
    if (!focused || (_host && focused->window() != _host->window())) focused = _host ? _host->focusWidget() : nullptr;
    // Focus handed to the content before it showed is not where the keyboard goes back to.
    if (focused && (focused == this || isAncestorOf(focused))) focused = nullptr;
    // The control that opened it was disabled just now and handed the keyboard on.
    const DisabledHolder &disabled = lastDisabledHolder();
    if (focused && disabled.control && disabled.successor == focused && disabled.control->window() == focused->window()) {
        focused = disabled.control;
    }
    _opener = focused;
    for (QObject *record : findChildren<QObject *>(openerRecordName, Qt::FindDirectChildrenOnly)) delete record;
    new OpenerRecord(keyboardPathOf(focused), this);
    qApp->installEventFilter(this);
    if (_host) setGeometry(_host->rect());
    _placeSurface();
    show();
    raise();
    announceSheetCover(_host);
    _focusFirst();
}

AppSheetFrame *AppSheetFrame::topmostIn(const QWidget *window) {
    const auto &frames = openSheetFrames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (*it && !(*it)->_finished && (*it)->_host == window) return *it;
    }
    return nullptr;
}

bool AppSheetFrame::_isTopmost() const { return !_finished && topmostIn(_host) == this; }

QList<QWidget *> AppSheetFrame::_focusables() const { return focusablesIn(this); }

QList<QWidget *> AppSheetFrame::focusablesIn(const QWidget *container) {
    QList<QWidget *> result;
    for (QWidget *widget = container->nextInFocusChain(); widget && widget != container;
         widget = widget->nextInFocusChain()) {
        if (container->isAncestorOf(widget) && widget->isVisibleTo(container) && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            result.append(widget);
        }
    }
    return result;
}

bool AppSheetFrame::cycleFocus(const QList<QWidget *> &candidates, bool next) {
    if (candidates.isEmpty()) return false;
    QWidget *current = QApplication::focusWidget();
    // The focus proxy chain: the candidate that is or holds the focused widget.
    int index = -1;
    for (int i = 0; i < candidates.size(); ++i) {
        if (candidates[i] == current || (current && candidates[i]->isAncestorOf(current) && candidates[i]->focusProxy())) {
            index = i;
            break;
        }
    }
    const int count = int(candidates.size());
    const int target = index < 0 ? (next ? 0 : count - 1) : (index + (next ? 1 : count - 1)) % count;
    candidates[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QWidget *AppSheetFrame::shortcutOwner(QObject *watched) {
    if (auto *shortcut = qobject_cast<QShortcut *>(watched)) return qobject_cast<QWidget *>(shortcut->parent());
    if (auto *action = qobject_cast<QAction *>(watched)) {
        for (QObject *object : action->associatedObjects()) {
            if (auto *widget = qobject_cast<QWidget *>(object)) return widget;
        }
    }
    return nullptr;
}

QWidget *AppSheetFrame::firstFocusOf(const QList<QWidget *> &candidates) {
    // Typing goes where the sheet asks for text; otherwise Enter presses what the sheet offers.
    const auto takesText = [](QWidget *widget) {
        if (auto *line = qobject_cast<QLineEdit *>(widget)) return !line->isReadOnly();
        if (auto *text = qobject_cast<QTextEdit *>(widget)) return !text->isReadOnly();
        if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) return !plain->isReadOnly();
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget)) return !spin->isReadOnly();
        if (auto *combo = qobject_cast<QComboBox *>(widget)) return combo->isEditable();
        return false;
    };
    for (QWidget *widget : candidates) {
        if (takesText(widget)) return widget;
    }
    for (QWidget *widget : candidates) {
        if (auto *button = qobject_cast<QPushButton *>(widget); button && button->isDefault()) return widget;
    }
    // The content's own buttons before the header's close.
    for (QWidget *widget : candidates) {
        if (qobject_cast<QAbstractButton *>(widget) && widget->objectName() != QLatin1String("appSheetClose")) return widget;
    }
    return candidates.isEmpty() ? nullptr : candidates.first();
}

void AppSheetFrame::_focusFirst() {
    if (QWidget *first = firstFocusOf(_focusables())) {
        first->setFocus(Qt::TabFocusReason);
    } else {
        setFocus(Qt::PopupFocusReason);
    }
}

bool AppSheetFrame::focusNextPrevChild(bool next) {
    if (!cycleFocus(_focusables(), next)) setFocus(Qt::TabFocusReason);
    return true;
}

bool AppSheetFrame::event(QEvent *event) {
    // The surface's size hint changed (content that fills after it opened): measure it again.
    if (event->type() == QEvent::LayoutRequest) _placeSurface();
    // The second click of a double click that opened the sheet must not dismiss it again.
    if (event->type() == QEvent::MouseButtonDblClick) {
        event->accept();
        return true;
    }
    // Esc closes the sheet before any shortcut of the page below can take it.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool AppSheetFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _host && event->type() == QEvent::Resize) {
        setGeometry(_host->rect());
        return false;
    }
    if (!_isTopmost()) return false;
    switch (event->type()) {
    case QEvent::Shortcut: {
        // The page below is blocked as under a modal dialog.
        QWidget *owner = shortcutOwner(watched);
        if (owner && _host && owner->window() == _host->window() && owner != this && !isAncestorOf(owner)) return true;
        return false;
    }
    case QEvent::ShortcutOverride: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && isAncestorOf(widget) && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::FocusIn: {
        // Focus that lands on the page below (a page focusing a field on load) comes back.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && _host && widget != this && !isAncestorOf(widget) && widget->window() == _host->window()) {
            // Only when it is still outside by then: a layer closing above this one hands its
            // keyboard on (Qt moves it past the layer as it hides) before giving it back to
            // its opener in here, and that opener keeps it.
            QMetaObject::invokeMethod(this, [self = QPointer<AppSheetFrame>(this)] {
                if (!self || !self->_isTopmost()) return;
                QWidget *now = QApplication::focusWidget();
                if (now && (now == self || self->isAncestorOf(now))) return;
                self->_focusFirst();
            }, Qt::QueuedConnection);
        }
        return false;
    }
    default:
        return false;
    }
}

void AppSheetFrame::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _placeSurface();
}

namespace {
const char *const windowControlProperty = "appSheetWindowControl";
} // namespace

void AppSheetFrame::markWindowControl(QAbstractButton *control) {
    if (control) control->setProperty(windowControlProperty, true);
}

QList<std::pair<QAbstractButton *, QRect>> AppSheetFrame::_windowControls() const {
    QList<std::pair<QAbstractButton *, QRect>> controls;
    if (!_host) return controls;
    for (QAbstractButton *button : _host->findChildren<QAbstractButton *>()) {
        if (!button->property(windowControlProperty).toBool() || !button->isVisible()) continue;
        controls.append({button, QRect(button->mapTo(_host, QPoint(0, 0)), button->size())});
    }
    return controls;
}

// The window's own controls stay pressable through the scrim (mousePressEvent), but the scrim
// dims them as it dims all it covers.
void AppSheetFrame::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), ThemeService::instance()->tokens().scrim);
}

void AppSheetFrame::mousePressEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    for (const auto &[button, area] : _windowControls()) {
        if (area.contains(at) && button->isEnabled()) {
            event->accept();
            button->click();
            return;
        }
    }
    // The barrier asks as the close button does: content that is busy may refuse.
    if (_dismissible && _surface && !_surface->geometry().contains(event->position().toPoint())) {
        requestClose();
        return;
    }
    event->accept();
}

void AppSheetFrame::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        if (escapeAction) {
            const std::function<void()> action = escapeAction;
            action();
        } else if (_dismissible) {
            requestClose();
        }
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // As in a dialog, Enter presses the content's default button.
        for (QPushButton *button : findChildren<QPushButton *>()) {
            if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                button->click();
                event->accept();
                return;
            }
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void AppSheetFrame::pop(QVariant result) {
    if (_finished) return;
    _result = std::move(result);
    _finish();
}

void AppSheetFrame::reject() { _finish(); }

void AppSheetFrame::abandon() {
    _returnsKeyboard = false;
    _finish();
}

void AppSheetFrame::requestClose() {
    if (canPop && !canPop()) return;
    reject();
}

void AppSheetFrame::_finish() {
    if (_finished) return;
    _finished = true;
    openSheetFrames().removeAll(this);
    qApp->removeEventFilter(this);
    // The window's own focus widget counts too: an inactive window gives the keyboard back
    // when it is activated again.
    QWidget *window = _host ? _host->window() : nullptr;
    QWidget *focused = QApplication::focusWidget();
    if ((!focused || focused->window() != window) && window) focused = window->focusWidget();
    const bool hadFocus = !focused || focused == this || isAncestorOf(focused);
    hide();
    announceSheetCover(_host);
    if (hadFocus && window && _returnsKeyboard) {
        auto *record = dynamic_cast<OpenerRecord *>(findChild<QObject *>(openerRecordName, Qt::FindDirectChildrenOnly));
        giveKeyboardBack(window, _opener, record ? record->path : QList<QPointer<QWidget>>());
    }
    emit finished();
}

AppSheetForm AppSheet::formFor(bool desktopSurface, double windowWidth) {
    return desktopSurface || PlatformProfile::formFactorForWidth(windowWidth) != PlatformFormFactor::mobile
               ? AppSheetForm::dialog
               : AppSheetForm::bottomSheet;
}

AppSheetForm AppSheet::formFor(const QWidget *context) {
    const double width = context ? context->window()->width() : 1280;
    return formFor(PlatformProfile::isDesktopSurfaceOf(context), width);
}

double appSheetContentHeightFraction(bool mobile, double screenHeight, double fraction) {
    if (screenHeight <= 0) return std::clamp(fraction, 0.0, 1.0);
    return std::clamp((fraction * screenHeight - (mobile ? 48.0 : 0.0)) / screenHeight, 0.0, 1.0);
}

double appSheetContentHeightFraction(const QWidget *context, double fraction) {
    const bool mobile = AppSheet::formFor(context) == AppSheetForm::bottomSheet;
    return appSheetContentHeightFraction(mobile, sheetScreenHeight(context), fraction);
}

namespace {
QCoro::Task<std::optional<QVariant>> runSheetFrame(QPointer<AppSheetFrame> frame, QWidget *context) {
    // A sheet never outlives the view that opened it (its page popped under it): its content
    // may call back into that view. Once the view is gone it closes as dismissed, a turn of the
    // event loop later, so a window being torn down takes the sheet with it first.
    if (context && context != frame->parentWidget() && !context->isAncestorOf(frame)) {
        QObject::connect(context, &QObject::destroyed, frame.data(), [frame] {
            QMetaObject::invokeMethod(frame.data(), [frame] {
                if (frame && !frame->isFinished()) frame->reject();
            }, Qt::QueuedConnection);
        });
    }
    frame->open();
    if (!frame->isFinished()) co_await qCoro(frame.data(), &AppSheetFrame::finished);
    if (!frame) co_return std::nullopt;
    std::optional<QVariant> result = frame->result();
    frame->deleteLater();
    co_return result;
}
} // namespace

QCoro::Task<std::optional<QVariant>> AppSheet::show(QWidget *context, AppSheetConfig config, Builder builder) {
    // The view that opened it waits for the answer: it must not be built again meanwhile.
    const SharedViewWork opened(context);
    QWidget *window = sheetWindowOf(context);
    const AppSheetForm form = config.form.value_or(formFor(context ? context : window));
    auto *frame = new AppSheetFrame(window, form, config.dismissible);

    auto *surface = new AppSheetSurface(form, config.surfaceColor);
    if (!config.contentKey.isEmpty()) surface->setObjectName(config.contentKey);
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (config.showHeader) column->addWidget(buildSheetHeader(*frame, config.title));
    QWidget *content = builder(*frame);
    auto *padding = new QVBoxLayout;
    if (form == AppSheetForm::dialog) {
        padding->setContentsMargins(20, config.headerSpacing, 20, 20);
    } else {
        padding->setContentsMargins(0, config.headerSpacing, 0, 0);
    }
    padding->addWidget(content);
    column->addLayout(padding, 1);

    const double screenHeight = sheetScreenHeight(window);
    std::optional<int> minHeight;
    std::optional<int> maxHeight;
    if (config.minHeightFraction) minHeight = static_cast<int>(*config.minHeightFraction * screenHeight);
    if (config.maxHeightFraction) maxHeight = static_cast<int>(*config.maxHeightFraction * screenHeight);
    frame->setSurface(surface, form == AppSheetForm::dialog ? config.maxWidth : frame->width(), minHeight, maxHeight);
    QPointer<AppSheetFrame> guarded(frame);
    co_return co_await runSheetFrame(guarded, context);
}

QCoro::Task<std::optional<QVariant>> AppSheet::showContent(QWidget *context, Builder builder, QString contentKey,
                                                           double heightFraction) {
    AppSheetConfig config;
    config.title = QString();
    config.maxWidth = 640;
    config.showDragHandle = true;
    config.showHeader = false;
    const double fraction = appSheetContentHeightFraction(context, heightFraction);
    config.maxHeightFraction = fraction;
    config.minHeightFraction = fraction;
    config.contentKey = contentKey;
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 16;
    co_return co_await show(context, config, std::move(builder));
}

QCoro::Task<std::optional<QVariant>> AppPopover::show(QWidget *context, AppPopoverConfig config, Builder builder,
                                                      bool preferDialog) {
    const SharedViewWork opened(context);
    QWidget *window = sheetWindowOf(context);
    const AppSheetForm form = preferDialog ? AppSheetForm::dialog : AppSheet::formFor(context ? context : window);
    auto *frame = new AppSheetFrame(window, form, true);
    auto *surface = new AppSheetSurface(form);
    surface->setObjectName(QStringLiteral("appPopoverSurface"));
    auto *column = new QVBoxLayout(surface);
    if (form == AppSheetForm::dialog) {
        column->setContentsMargins(24, 20, 24, 16);
        auto *title = new QLabel(config.title, surface);
        title->setObjectName(QStringLiteral("appPopoverTitle"));
        title->setFont(ThemeService::instance()->theme().font(AppTextRole::titleLarge, title->font()));
        column->addWidget(title);
    } else {
        column->setContentsMargins(0, 12, 0, 0);
    }
    column->addWidget(builder(*frame));
    const double screenHeight = sheetScreenHeight(window);
    frame->setSurface(surface, form == AppSheetForm::dialog ? config.maxWidth : frame->width(), std::nullopt,
                      form == AppSheetForm::bottomSheet ? std::optional<int>(static_cast<int>(0.9 * screenHeight))
                                                        : std::nullopt);
    QPointer<AppSheetFrame> guarded(frame);
    co_return co_await runSheetFrame(guarded, context);
}

} // namespace inkvale
