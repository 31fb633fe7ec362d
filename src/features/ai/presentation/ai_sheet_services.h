#pragma once

#include "features/ai/data/ai_access.h"
#include "features/ai/data/ai_billing_settlement_notifier.h"
#include "features/ai/data/backend_ai_service.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

namespace inkvale {

class AppServiceRegistry;

// What the chapter's generation sheets take from the application: who is signed in and where
// billing echoes go.
struct AiSheetServices {
    // Signed out unless given.
    AiAccess access;
    // May be absent.
    QPointer<AiBillingSettlementNotifier> billingNotifier;

    // The registered AI access and billing notifier.
    static AiSheetServices fromRegistry(AppServiceRegistry &registry);
};

// The billing callback of a sheet's AI client: the echo reaches the notifier and, while the
// sheet is open, a snack bar under it.
AiBillingCallback aiSheetBillingCallback(QPointer<AiBillingSettlementNotifier> notifier, QPointer<QWidget> sheet,
                                         std::function<bool()> isOpen);

// A sheet's failure as a code: the gateway's own, "insufficient_credits", "unauthorized",
// "backend_not_configured" for an address the client refuses, or
// "ai_request_failed" for anything else.
QString aiSheetFailureCode(std::exception_ptr error);

} // namespace inkvale
