#pragma once

#include "features/ai/data/ai_service.h"
#include "features/ai/data/backend_ai_service.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace inkvale {

// The latest billing echo of any AI call, application-wide. Every echo is a new value, so
// two equal echoes still tell the wallet pages twice to refresh.
class AiBillingSettlementNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Nothing until the first echo; never cleared afterwards.
    std::shared_ptr<const AiBillingResult> state() const { return _state; }
    void settle(const AiBillingResult &result);

signals:
    void changed();

private:
    std::shared_ptr<const AiBillingResult> _state;
};

// The billing callback of services built for covers: the echo reaches the notifier (and with
// it the wallet pages) but shows no notice.
AiBillingCallback aiCoverBillingCallback(QPointer<AiBillingSettlementNotifier> notifier);

} // namespace inkvale
