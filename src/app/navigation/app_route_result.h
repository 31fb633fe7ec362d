#pragma once

#include <QHash>
#include <QPointer>
#include <QList>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

#include <QWidget>

namespace inkvale {

class AppRouter;

// A pushed page's answer to whoever pushed it. The opener awaits the page's going; a page
// that leaves through `pop` answers, one left by the back control answers nothing.
class AppRouteResult {
public:
    static QCoro::Task<std::optional<QVariant>> pushNamed(AppRouter *router, QString name,
                                                          QHash<QString, QString> pathParameters = {},
                                                          QList<std::pair<QString, QString>> queryParameters = {});
    // The same for a page pushed by its address.
    static QCoro::Task<std::optional<QVariant>> push(AppRouter *router, QString location);
    // Gives the result to the opener of the router's top page, which `page` shows, and pops
    // it; false when there is nothing to pop.
    static bool pop(QWidget *page, QVariant result);

private:
    // The answer of the page the router shows since `before`, once it goes.
    static QCoro::Task<std::optional<QVariant>> awaitPushed(AppRouter *router, QPointer<QWidget> before);
};

} // namespace inkvale
