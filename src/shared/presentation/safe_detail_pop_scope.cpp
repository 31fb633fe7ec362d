/*
 * Turns a back step into a pop when the router has a page below, and into a move to the fallback
 * location otherwise. A back step that did not pop goes through returnFromDetail, the function a
 * page's own back button uses.
 */
#include "shared/presentation/safe_detail_pop_scope.h"

#include "app/navigation/app_router.h"

#include <QVBoxLayout>

namespace inkvale {

SafeDetailPopScope::SafeDetailPopScope(QString fallbackLocation, QWidget *child, QWidget *parent)
    : AppPopScope(parent), _fallbackLocation(std::move(fallbackLocation)) {
    setObjectName(QStringLiteral("safeDetailPopScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) layout->addWidget(child);
}

bool SafeDetailPopScope::canPopNow() const {
    const AppRouter *router = AppRouter::of(this);
    return router && router->canPop();
}

void SafeDetailPopScope::onPopInvoked(bool didPop) {
    // After a successful pop the page has already been left, and navigating again would go one
    // step too far.
    if (!didPop) returnFromDetail(this, _fallbackLocation);
}

void returnFromDetail(QWidget *context, const QString &fallbackLocation) {
    AppRouter *router = AppRouter::of(context);
    // Outside a router the call does nothing.
    if (!router) return;
    if (router->canPop()) {
        router->pop();
    } else {
        router->go(fallbackLocation);
    }
}

} // namespace inkvale
