#include "app/navigation/app_route_result.h"

#include "app/navigation/app_router.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace inkvale {

namespace {

const char *const resultSlotName = "inkvale-route-result";

// Lives on the pushed page and outlives nothing: the opener keeps the value it writes.
class RouteResultSlot : public QObject {
public:
    RouteResultSlot(std::shared_ptr<std::optional<QVariant>> value, QObject *page) : QObject(page), value(std::move(value)) {
        setObjectName(QLatin1String(resultSlotName));
    }
    std::shared_ptr<std::optional<QVariant>> value;
};

} // namespace

QCoro::Task<std::optional<QVariant>> AppRouteResult::pushNamed(AppRouter *router, QString name,
                                                               QHash<QString, QString> pathParameters,
                                                               QList<std::pair<QString, QString>> queryParameters) {
    if (!router) co_return std::nullopt;
    const QPointer<QWidget> before = router->currentPage();
    router->pushNamed(name, pathParameters, queryParameters);
    co_return co_await awaitPushed(router, before);
}

QCoro::Task<std::optional<QVariant>> AppRouteResult::push(AppRouter *router, QString location) {
    if (!router) co_return std::nullopt;
    const QPointer<QWidget> before = router->currentPage();
    router->push(location);
    co_return co_await awaitPushed(router, before);
}

QCoro::Task<std::optional<QVariant>> AppRouteResult::awaitPushed(AppRouter *router, QPointer<QWidget> before) {
    const QPointer<QWidget> pushed = router->currentPage();
    if (!pushed || pushed == before) co_return std::nullopt;
    auto value = std::make_shared<std::optional<QVariant>>();
    new RouteResultSlot(value, pushed.data());
    // Over when the page goes or no stack holds its place any more: on the desktop a work's
    // pages live on in the work's route cache after they were popped.
    const QString location = router->currentLocation();
    const QPointer<AppRouter> guard(router);
    QObject gate;
    const auto close = [&gate] { gate.setObjectName(QStringLiteral("closed")); };
    QObject::connect(pushed.data(), &QObject::destroyed, &gate, close);
    QObject::connect(router, &QObject::destroyed, &gate, close);
    QObject::connect(router, &AppRouter::locationChanged, &gate, [close, guard, location] {
        if (!guard) return;
        bool held = guard->rootStack().contains(location);
        for (int branch = 0; !held && branch < guard->branchCount(); ++branch) held = guard->branchStack(branch).contains(location);
        if (!held) close();
    });
    co_await qCoro(&gate, &QObject::objectNameChanged);
    co_return *value;
}

bool AppRouteResult::pop(QWidget *page, QVariant result) {
    AppRouter *router = AppRouter::of(page);
    if (!router) return false;
    // On the desktop a work's pages live in the work's route cache and the router's top page
    // only holds their place, so the page need not lie inside it.
    QWidget *top = router->currentPage();
    if (!top || !router->canPop()) return false;
    QObject *child = top->findChild<QObject *>(QLatin1String(resultSlotName), Qt::FindDirectChildrenOnly);
    if (auto *slot = dynamic_cast<RouteResultSlot *>(child)) *slot->value = std::move(result);
    router->pop();
    return true;
}

} // namespace inkvale
