/*
 * Computes the character window of a request from source length and ratio, capping every bound at
 * the caller's limit.
 */
#include "features/ai/domain/ai_expand_request.h"

#include "shared/domain/app_exception.h"

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {
// Clamps in floating point first, so a huge or non-finite product cannot overflow the cast.
qint64 clampedChars(double value, qint64 low, qint64 high) {
    // std::clamp would return NaN unchanged, and casting NaN to an integer is undefined.
    if (std::isnan(value)) return low;
    return static_cast<qint64>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}
} // namespace

AiExpandRequest AiExpandRequest::forRatio(qint64 maxChars, qint64 sourceChars, double ratio) {
    if (maxChars < 1) {
        throw ArgumentError(QStringLiteral("maxChars"), QString::number(maxChars),
                            QStringLiteral("The length limit must be at least 1."));
    }
    AiExpandRequest request;
    request.sourceChars = sourceChars;
    request.ratio = ratio;
    // 1000 characters at ratio 1.5 with a limit of 1600 give target 1500, min 1350 and max 1600;
    // an empty source still gives target 1.
    request.targetChars = clampedChars(std::round(static_cast<double>(sourceChars) * ratio), 1, maxChars);
    request.minChars = clampedChars(std::floor(0.9 * static_cast<double>(request.targetChars)), 1, maxChars);
    request.maxChars =
        clampedChars(std::ceil(static_cast<double>(request.targetChars) * 1.1), request.minChars, maxChars);
    return request;
}

// Works from the stored ratio, because the clamped targetChars would hide an overshoot.
bool AiExpandRequest::fitsWithin(qint64 limit) const {
    return std::round(static_cast<double>(sourceChars) * ratio) <= static_cast<double>(limit);
}

} // namespace inkvale
