#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

class QWidget;

namespace inkvale {

class AppRouter;

// A pushed page's answer to whoever pushed it. The opener awaits the page's going; a page
// that leaves through `pop` answers, one left by the back control answers nothing.
class AppRouteResult {
public:
    static QCoro::Task<std::optional<QVariant>> pushNamed(AppRouter *router, QString name,
                                                          QHash<QString, QString> pathParameters = {},
                                                          QList<std::pair<QString, QString>> queryParameters = {});
    // Gives the result to the opener of the router's top page, which `page` shows, and pops
    // it; false when there is nothing to pop.
    static bool pop(QWidget *page, QVariant result);
};

} // namespace inkvale
