/*
 * Shows a centred "unavailable" text and a back button for routes that have no page of their own.
 * The route factory makes a fresh widget for each build, the texts are set in _retranslate, and
 * each show decides whether the button appears by asking the router if it can pop.
 */
#include "app/navigation/app_route_stand_in_page.h"

#include "app/navigation/app_router.h"
#include "app/shell/desktop_mobile_utility_navigator.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

AppRouteStandInPage::AppRouteStandInPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appRouteStandInPage"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("appRouteStandInText"));
    _label->setAlignment(Qt::AlignCenter);
    _label->setWordWrap(true);
    layout->addWidget(_label);
    _back = new QPushButton(this);
    _back->setObjectName(QStringLiteral("appRouteStandInBack"));
    // Stays hidden until showEvent has found a router with something to pop.
    _back->hide();
    layout->addWidget(_back, 0, Qt::AlignHCenter);
    layout->addStretch();
    connect(_back, &QPushButton::clicked, this, [this] {
        // Checked again on the click, since the stack may have changed since the page was shown.
        // maybePop rather than pop lets a pop scope refuse.
        if (AppRouter *router = AppRouter::of(this); router && router->canPop()) router->maybePop();
    });
    connectRetranslate(this, [this] { _retranslate(); });
}

QString AppRouteStandInPage::text() const { return _label->text(); }

void AppRouteStandInPage::_retranslate() {
    _label->setText(DesktopMobileUtilityNavigator::unavailableText());
    const auto l10n = AppLocalizations::of(this);
    _back->setText(l10n ? l10n->appRouteStandInBack() : QStringLiteral("Back"));
}

void AppRouteStandInPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    const AppRouter *router = AppRouter::of(this);
    // Evaluated only on showing; a stack that changes while the page stays visible does not update
    // the button.
    _back->setVisible(router && router->canPop());
}

AppRouteSpec AppRouteStandInPage::route(const QString &name, const QString &path) {
    // The view is returned without a parent and ignores all three arguments; whoever builds the
    // route's page has to place it.
    return {name, path, [](QWidget *, AppServiceRegistry &, const AppRouterState &) -> QWidget * {
                return new AppRouteStandInPage;
            }};
}

} // namespace inkvale
