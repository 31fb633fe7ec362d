/*
 * Shows short toast cards near the top of a window. The service picks the window and passes the
 * notice to that window's overlay, which is created at first use and owned by the window. addToast
 * builds a card, adds it to the overlay's layout and ties both the close button and a timer to one
 * dismiss step. Adding, dismissing and window resizes all end in _relayout, which sizes, centres
 * and raises the overlay and hides it when no card is left.
 */
#include "app/shell/app_toast_service.h"

#include "app/platform/app_host.h"
#include "l10n/localization_runtime.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

std::chrono::milliseconds AppToastService::durationOf(AppToastStyle style) {
    return style == AppToastStyle::error ? std::chrono::milliseconds(4000) : std::chrono::milliseconds(3000);
}

void AppToastService::showSuccess(const QString &title, const std::optional<QString> &description) {
    show(AppToastStyle::success, title, description);
}

void AppToastService::showError(const QString &title, const std::optional<QString> &description) {
    show(AppToastStyle::error, title, description);
}

void AppToastService::showInfo(const QString &title, const std::optional<QString> &description) {
    show(AppToastStyle::info, title, description);
}

// The host's window comes first and the active window is the fallback; with neither, the notice is
// dropped and the caller is not told.
void AppToastService::show(AppToastStyle style, const QString &title, const std::optional<QString> &description) {
    QWidget *window = AppHost::window();
    if (!window) window = QApplication::activeWindow();
    if (!window) return;
    AppToastOverlay::of(window)->addToast(style, title, description);
}

AppToastOverlay::AppToastOverlay(QWidget *window) : QWidget(window) {
    setObjectName(QStringLiteral("appToastOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    window->installEventFilter(this);
    _relayout();
}

AppToastOverlay *AppToastOverlay::of(QWidget *window) {
    if (auto *existing = window->findChild<AppToastOverlay *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new AppToastOverlay(window);
}

bool AppToastOverlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) _relayout();
    return QWidget::eventFilter(watched, event);
}

void AppToastOverlay::_relayout() {
    QWidget *window = parentWidget();
    if (!window) return;
    // A 1000 wide window gives width 380 at x 310; a 300 wide one gives 268 at x 16.
    const int width = qMin(380, window->width() - 32);
    // Wrapped lines need the height at this width, not at the width the hint assumes.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    resize(width, height);
    move((window->width() - width) / 2, 16);
    raise();
    // The layout's count decides, so a card must be added or removed before this method is called.
    setVisible(layout()->count() > 0);
}

void AppToastOverlay::addToast(AppToastStyle style, const QString &title, const std::optional<QString> &description) {
    // Indexed by the enum's value, so the order must stay success, error, info, and a new style
    // needs a colour at its own position.
    static const char *accents[] = {"#2E7D32", "#C62828", "#1565C0"};
    auto *toast = new QFrame(this);
    toast->setObjectName(QStringLiteral("appToast"));
    toast->setProperty("toastStyle", static_cast<int>(style));
    toast->setStyleSheet(QStringLiteral("#appToast { background: #FFFFFF; border: 1px solid #E0E0E0; border-left: 4px solid %1;"
                                        " border-radius: 10px; }"
                                        // The card is white in every theme, so its ink is fixed too.
                                        " #appToast QLabel { color: #1F1F1F; background: transparent; }"
                                        " #appToast QToolButton { color: #5F5F5F; }")
                             .arg(QLatin1String(accents[static_cast<int>(style)])));
    auto *row = new QHBoxLayout(toast);
    row->setContentsMargins(14, 10, 8, 10);
    auto *texts = new QVBoxLayout;
    auto *titleLabel = new QLabel(title, toast);
    titleLabel->setObjectName(QStringLiteral("appToastTitle"));
    // Toasts carry server messages and titles: markup in them is shown, never rendered.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    texts->addWidget(titleLabel);
    if (description && !description->isEmpty()) {
        auto *body = new QLabel(*description, toast);
        body->setObjectName(QStringLiteral("appToastDescription"));
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        texts->addWidget(body);
    }
    row->addLayout(texts, 1);
    auto *close = new QToolButton(toast);
    close->setObjectName(QStringLiteral("appToastClose"));
    close->setText(QStringLiteral("×"));
    close->setAutoRaise(true);
    close->setToolTip(appText(QStringLiteral("close")));
    close->setAccessibleName(close->toolTip());
    row->addWidget(close, 0, Qt::AlignTop);
    layout()->addWidget(toast);

    // The toast is the context object of both the click and the timer, so neither calls dismiss
    // once it is deleted; self covers the overlay in the same way.
    QPointer<AppToastOverlay> self(this);
    auto dismiss = [self, toast]() {
        if (!self) return;
        // deleteLater leaves the card in the layout until the event loop runs, so it is taken out
        // first; otherwise _relayout would still count it. The deletion is deferred because the
        // call can come from the card's own close button. If the timer fires before the card is
        // gone, the second pass finds nothing to remove.
        self->layout()->removeWidget(toast);
        toast->deleteLater();
        self->_relayout();
    };
    connect(close, &QToolButton::clicked, toast, dismiss);
    QTimer::singleShot(AppToastService::durationOf(style), toast, dismiss);
    _relayout();
}

} // namespace inkvale
