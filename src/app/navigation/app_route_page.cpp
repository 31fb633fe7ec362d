#include "app/navigation/app_route_page.h"

#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

AppRoutePage::AppRoutePage(AppRouterState state, QWidget *content, bool opaque, QWidget *parent)
    : QWidget(parent), _state(std::move(state)), _opaque(opaque), _content(content) {
    setObjectName(QStringLiteral("appRoutePage"));
    if (!content) return;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
}

AppDeferredRoutePage::AppDeferredRoutePage(AppRouterState state, std::function<AppRoutePage *()> build, QWidget *parent)
    : AppRoutePage(std::move(state), nullptr, true, parent), _build(std::move(build)) {
    setObjectName(QStringLiteral("appDeferredRoutePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

AppRoutePage *AppDeferredRoutePage::ensureBuilt() {
    if (_build) {
        const std::function<AppRoutePage *()> build = std::exchange(_build, nullptr);
        AppRoutePage *page = build();
        _content = page;
        layout()->addWidget(page);
        // Shown now, not on the layout's later turn: the frame being painted shows it.
        if (isVisible()) page->show();
    }
    return qobject_cast<AppRoutePage *>(_content.data());
}

void AppDeferredRoutePage::showEvent(QShowEvent *event) {
    ensureBuilt();
    AppRoutePage::showEvent(event);
}

AppDesktopAuthModalPage::AppDesktopAuthModalPage(AppRouterState state, QWidget *content, QWidget *parent)
    : AppRoutePage(std::move(state), nullptr, false, parent) {
    setObjectName(QStringLiteral("appDesktopAuthModalPage"));
    _content = content;
    _dialog = new QWidget(this);
    _dialog->setObjectName(QStringLiteral("desktop-auth-modal"));
    _dialog->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(_dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) layout->addWidget(content);
}

QSize AppDesktopAuthModalPage::boxSizeFor(const QSize &window) {
    return {std::clamp(window.width() - 32, 320, 560), std::clamp(window.height() - 32, 360, 680)};
}

void AppDesktopAuthModalPage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * 0.26)));
}

void AppDesktopAuthModalPage::resizeEvent(QResizeEvent *event) {
    AppRoutePage::resizeEvent(event);
    const QSize box = boxSizeFor(size());
    _dialog->setGeometry((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(), box.height());
}

// The barrier takes taps without closing the dialog.
void AppDesktopAuthModalPage::mousePressEvent(QMouseEvent *event) { event->accept(); }

AppRouteErrorPage::AppRouteErrorPage(QString address, QWidget *parent) : QWidget(parent), _address(std::move(address)) {
    setObjectName(QStringLiteral("appRouteErrorPage"));
    auto *layout = new QVBoxLayout(this);
    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("appRouteErrorText"));
    _label->setAlignment(Qt::AlignCenter);
    _label->setWordWrap(true);
    _label->setLayoutDirection(Qt::LeftToRight);
    _label->setTextFormat(Qt::PlainText);
    layout->addWidget(_label);
    connectRetranslate(this, [this] { _retranslate(); });
}

QString AppRouteErrorPage::text() const { return _label->text(); }

void AppRouteErrorPage::_retranslate() {
    const auto l10n = AppLocalizations::of(this);
    const QString title = l10n ? l10n->routeNotFound() : QStringLiteral("routeNotFound");
    _label->setText(title + QStringLiteral(": ") + _address);
}

} // namespace inkvale
