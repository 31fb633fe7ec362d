/*
 * Stores a fresh copy of each billing echo, then signals, so listeners already find the new value.
 */
#include "features/ai/data/ai_billing_settlement_notifier.h"

namespace inkvale {

void AiBillingSettlementNotifier::settle(const AiBillingResult &result) {
    _state = std::make_shared<const AiBillingResult>(result);
    emit changed();
}

AiBillingCallback aiCoverBillingCallback(QPointer<AiBillingSettlementNotifier> notifier) {
    return [notifier](const AiBillingResult &result) {
        // A destroyed notifier reads as null and the echo is dropped.
        if (notifier) notifier->settle(result);
    };
}

} // namespace inkvale
