/*
 * Maps the three call enums to their wire texts and back. Unrecognised text falls back to a
 * default, so a round trip can change it: "paused" is read as open and written as "open".
 */
#include "features/call_for_works/domain/call_wire_enums.h"

namespace inkvale {

QString toWire(CallSource source) {
    return source == CallSource::platform ? QStringLiteral("platform") : QStringLiteral("aggregated");
}

QString toWire(CallStatus status) {
    switch (status) {
    case CallStatus::closingSoon: return QStringLiteral("closingSoon");
    case CallStatus::closed: return QStringLiteral("closed");
    case CallStatus::archived: return QStringLiteral("archived");
    // Leaves the switch for the return below, which also gives any value outside the enum a text.
    case CallStatus::open: break;
    }
    return QStringLiteral("open");
}

QString toWire(CallTrustLevel level) {
    switch (level) {
    case CallTrustLevel::verified: return QStringLiteral("verified");
    case CallTrustLevel::normalUser: return QStringLiteral("normalUser");
    case CallTrustLevel::externalSource: break;
    }
    return QStringLiteral("externalSource");
}

CallSource callSourceFromWire(const QString &text) {
    return text == QLatin1String("platform") ? CallSource::platform : CallSource::aggregated;
}

CallStatus callStatusFromWire(const QString &text) {
    if (text == QLatin1String("closingSoon")) return CallStatus::closingSoon;
    if (text == QLatin1String("closed")) return CallStatus::closed;
    if (text == QLatin1String("archived")) return CallStatus::archived;
    // Reached by "open" itself and by near misses such as "Closed", since the comparison is
    // case-sensitive.
    return CallStatus::open;
}

CallTrustLevel callTrustLevelFromWire(const QString &text) {
    if (text == QLatin1String("verified")) return CallTrustLevel::verified;
    if (text == QLatin1String("normalUser")) return CallTrustLevel::normalUser;
    // "externalSource" needs no test of its own, as the fallback gives the same level.
    return CallTrustLevel::externalSource;
}

} // namespace inkvale
