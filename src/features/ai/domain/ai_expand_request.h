#pragma once

#include <QtGlobal>

namespace inkvale {

// The length window of a ratio action (expand, condense).
struct AiExpandRequest {
    qint64 sourceChars = 0;
    double ratio = 1;
    qint64 targetChars = 1;
    qint64 minChars = 1;
    qint64 maxChars = 1;

    // target = round(source × ratio) within 1..maxChars, min = floor(0.9 × target) within
    // 1..maxChars, max = ceil(target × 1.1) within min..maxChars. ArgumentError when maxChars < 1.
    static AiExpandRequest forRatio(qint64 maxChars, qint64 sourceChars, double ratio);
    // Whether the unclamped target round(source × ratio) is at most the limit.
    bool fitsWithin(qint64 limit) const;

    bool operator==(const AiExpandRequest &) const = default;
};

} // namespace inkvale
