#pragma once

#include <QString>

namespace inkvale {

// Where a call comes from: a user of the platform, or an outside site the server gathered it from.
enum class CallSource { platform, aggregated };
enum class CallStatus { open, closingSoon, closed, archived };
// How far the publisher is vouched for.
enum class CallTrustLevel { verified, normalUser, externalSource };

// Wire texts compare exactly; any other text gives the default: aggregated, open,
// externalSource.
QString toWire(CallSource source);
QString toWire(CallStatus status);
QString toWire(CallTrustLevel level);
CallSource callSourceFromWire(const QString &text);
CallStatus callStatusFromWire(const QString &text);
CallTrustLevel callTrustLevelFromWire(const QString &text);

} // namespace inkvale
