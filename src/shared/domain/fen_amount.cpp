#include "shared/domain/fen_amount.h"

namespace inkvale {

QString fenToYuanMagnitude(qint64 fen) {
    // On the unsigned magnitude: -2^63 has no positive counterpart.
    const quint64 magnitude = fen < 0 ? 0ULL - quint64(fen) : quint64(fen);
    return QString::number(magnitude / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString fenToYuan(qint64 fen) { return (fen < 0 ? QStringLiteral("-") : QString()) + fenToYuanMagnitude(fen); }

} // namespace inkvale
