/*
 * Shows a modal-like panel as a child widget covering the whole window, and turns its closing into
 * a value a coroutine can await. showRailPopup builds the content, opens the popup and suspends
 * until finished() is emitted. Escape, a press outside the surface and the header button go
 * through dismiss(), which asks closeGuard; content that has a value calls close() directly and
 * bypasses the guard. close() stores the result before it signals, so the caller resumes while the
 * popup is still fading out, and the widget deletes itself when the fade ends.
 */
#include "app/desktop/desktop_rail_popup.h"
#include "l10n/localization_runtime.h"

#include "app/theme_service.h"
#include "shared/presentation/shared_line_icons.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace inkvale {

// ---------------------------------------------------------------- header

RailPopupHeader::RailPopupHeader(QString title, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), _title(std::move(title)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 10, 10, 10);
    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("desktop-rail-popup-title"));
    QFont font = _label->font();
    // A font sized in pixels reports a point size of -1, so the tenth is added in whichever unit
    // is set: 10 pt becomes 11 pt, 20 px becomes 22 px.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * 1.1);
    } else {
        font.setPixelSize(qRound(font.pixelSize() * 1.1));
    }
    font.setBold(true);
    _label->setFont(font);
    _label->setMinimumWidth(0);
    // Ignoring the text's own width keeps a long title from widening the row; the label takes what
    // the button leaves and _elide() cuts the text to that.
    _label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(_label, 1);
    _close = new QPushButton(this);
    _close->setObjectName(QStringLiteral("desktop-rail-popup-close"));
    _close->setFlat(true);
    _close->setFixedSize(30, 30);
    _close->setToolTip(appText(QStringLiteral("desktopClose")));
    _close->setAccessibleName(_close->toolTip());
    sharedBindLineIcon(_close, QStringLiteral("close"), [] { return ThemeService::instance()->theme().scheme.onSurfaceVariant; }, 18);
    connect(_close, &QPushButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) onClose();
    });
    row->addWidget(_close);
    _elide();
}

void RailPopupHeader::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _elide();
}

void RailPopupHeader::_elide() {
    // The cut starts from the full _title each time, not from the label's text, so a wider header
    // gets back the characters it had lost.
    _label->setText(_label->fontMetrics().elidedText(_title, Qt::ElideRight, qMax(0, _label->width())));
    _label->setAccessibleName(_title);
}

// ---------------------------------------------------------------- popup

DesktopRailPopup::DesktopRailPopup(QWidget *window, const QString &title) : QWidget(window), _window(window) {
    setObjectName(QStringLiteral("desktop-rail-popup-barrier"));
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
    _surface = new QWidget(this);
    _surface->setObjectName(QStringLiteral("desktop-cover-ai-dialog"));
    _surface->setAttribute(Qt::WA_StyledBackground);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    // The selector matches the object name set above; the two must change together or the surface
    // loses its background and border. Selecting by name also keeps the border off the child
    // widgets.
    _surface->setStyleSheet(QStringLiteral("#desktop-cover-ai-dialog { background: %1; border-radius: 14px; border: 1px solid %2; }")
                                .arg(AppColors::css(scheme.surface), AppColors::css(scheme.outlineVariant)));
    auto *column = new QVBoxLayout(_surface);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QPointer<DesktopRailPopup> self(this);
    column->addWidget(new RailPopupHeader(title, [self] {
        if (self) self->dismiss();
    }, _surface));
    auto *divider = new QWidget(_surface);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::css(scheme.outlineVariant)));
    column->addWidget(divider);
    // The popup is no part of the window's layout, so it watches the window's resize events to
    // follow its size.
    if (window) window->installEventFilter(this);
}

DesktopRailPopup::~DesktopRailPopup() {
    // A popup taken down with its window still answers its caller.
    if (!_finished) {
        _finished = true;
        emit finished();
    }
}

void DesktopRailPopup::setContent(QWidget *content) {
    if (!content) return;
    _content = content;
    content->setParent(_surface);
    // The cast relies on the constructor having given the surface a QVBoxLayout. The stretch of 1
    // hands the content the height left under the header and divider.
    static_cast<QVBoxLayout *>(_surface->layout())->addWidget(content, 1);
}

void DesktopRailPopup::open() {
    // Taken before the focus moves into the popup, so that close() can give it back.
    _opener = QApplication::focusWidget();
    // The height limit is measured once, as the popup opens.
    _maxHeight = _window ? int(_window->height() * maxHeightFraction) : 0;
    _place();
    show();
    raise();
    if (_content) {
        _content->setFocus(Qt::OtherFocusReason);
    } else {
        _surface->setFocus(Qt::OtherFocusReason);
    }
    _fade(0, 1, {});
}

void DesktopRailPopup::_place() {
    if (!_window) return;
    setGeometry(_window->rect());
    const int available = qMax(0, _window->height() - 2 * edgeInset);
    const int wanted = _surface->sizeHint().height();
    // The smallest of three limits wins. In a window 800 high, content wanting 900 gets 688 (86
    // %), as 776 is available; if the window then shrinks to 500, the stored 688 no longer binds
    // and the height becomes 476.
    const int height = qMax(0, std::min({wanted, _maxHeight, available}));
    _surface->setGeometry(_window->width() - rightInset - popupWidth, edgeInset, popupWidth, height);
}

void DesktopRailPopup::close(std::optional<QVariant> value) {
    if (_finished) return;
    // Set before the signal, so a second close() from a listener returns at once and the
    // destructor does not emit again.
    _finished = true;
    _result = std::move(value);
    if (_window) _window->removeEventFilter(this);
    // During the fade-out, clicks already reach the window below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    emit finished();
    const QPointer<QWidget> opener = _opener;
    const QPointer<DesktopRailPopup> self(this);
    // The opener is focused only after the fade, and both pointers are guarded because either
    // widget may be gone by then.
    _fade(1, 0, [self, opener] {
        if (opener) opener->setFocus(Qt::OtherFocusReason);
        if (self) self->deleteLater();
    });
}

void DesktopRailPopup::dismiss() {
    if (closeGuard && !closeGuard()) return;
    close();
}

void DesktopRailPopup::_fade(double from, double to, std::function<void()> done) {
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(from);
    // Installing an effect deletes the one before it. The value connection below uses the effect
    // as its context, so an animation whose effect was replaced stops writing to it.
    setGraphicsEffect(effect);
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(140);
    animation->setStartValue(from);
    animation->setEndValue(to);
    connect(animation, &QVariantAnimation::valueChanged, effect, [effect](const QVariant &value) {
        effect->setOpacity(value.toDouble());
    });
    connect(animation, &QVariantAnimation::finished, this, [this, to, done = std::move(done)] {
        // Fully shown: no effect left to slow painting down.
        if (to >= 1) setGraphicsEffect(nullptr);
        if (done) done();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool DesktopRailPopup::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _window && event->type() == QEvent::Resize) _place();
    return QWidget::eventFilter(watched, event);
}

void DesktopRailPopup::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The key is consumed even when the guard refuses, so Escape does not travel on to the
        // window.
        dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DesktopRailPopup::mousePressEvent(QMouseEvent *event) {
    // Presses that the content ignores also arrive here, in this widget's coordinates; the
    // geometry test keeps them from closing the popup.
    if (!_surface->geometry().contains(event->position().toPoint())) {
        dismiss();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DesktopRailPopup::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QColor scrim = ThemeService::instance()->theme().scheme.scrim;
    painter.fillRect(rect(), AppColors::atAlpha(scrim.isValid() ? scrim : QColor(Qt::black), 0.08));
}

QCoro::Task<std::optional<QVariant>> showRailPopup(QWidget *context, QString title,
                                                   std::function<QWidget *(DesktopRailPopup &)> builder) {
    QWidget *window = context ? context->window() : nullptr;
    if (!window) co_return std::nullopt;
    const QPointer<DesktopRailPopup> popup = new DesktopRailPopup(window, title);
    if (builder) popup->setContent(builder(*popup));
    popup->open();
    // Held outside the popup, so the value can still be read after the wait if the popup has been
    // destroyed.
    auto result = std::make_shared<std::optional<QVariant>>();
    // Connected before the wait below, so this slot runs first and the result is copied before the
    // coroutine resumes.
    QObject::connect(popup, &DesktopRailPopup::finished, popup, [result, popup] {
        if (popup) *result = popup->result();
    });
    co_await qCoro(popup.data(), &DesktopRailPopup::finished);
    co_return *result;
}

} // namespace inkvale
