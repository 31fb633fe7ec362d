/*
 * Estimates token counts by adding up a weight for each UTF-16 unit, and cuts text to a token or
 * character limit. The weights come from a table filled at compile time, so no classification
 * happens at run time. Estimating and token cutting share that table and one scale, which keeps a
 * cut prefix within its budget when it is estimated again.
 */
#include "features/ai/prompt/token_budget.h"

#include "shared/domain/text_rules.h"

#include <array>
#include <cstdint>

namespace inkvale {

namespace {
constexpr std::uint8_t tokenWeightOf(char16_t c) {
    if ((c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x3040 && c <= 0x30FF) ||
        (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF)) {
        return 14;
    }
    if (c == 9 || c == 10 || c == 13 || c == 32) return 2;
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return 5;
    return 10;
}

// One weight per UTF-16 unit, so the estimate is a table walk.
constexpr auto tokenWeights = [] {
    std::array<std::uint8_t, 0x10000> table{};
    // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the
    // loop.
    for (std::size_t c = 0; c < table.size(); ++c) table[c] = tokenWeightOf(static_cast<char16_t>(c));
    return table;
}();

constexpr qint64 tokenWeightScale = 20;
} // namespace

qint64 estimateTokens(const QString &text) {
    qint64 sum = 0;
    for (const QChar c : text) sum += tokenWeights[c.unicode()];
    // Adding 19 first rounds up: "abc" weighs 15, and (15 + 19) / 20 gives 1, while an empty text
    // gives 19 / 20 = 0.
    return (sum + tokenWeightScale - 1) / tokenWeightScale;
}

QString truncateToTokens(const QString &text, qint64 budget) {
    if (text.isEmpty() || budget < 1) return {};
    // Past this many units even the heaviest text fits, and the limit below cannot overflow.
    if (budget >= text.size()) return text;
    // Comparing raw weights avoids rounding at every step. With a budget of 1 the limit is 20, so
    // "hello" is cut to "hell", four letters of weight 5.
    const qint64 limit = budget * tokenWeightScale;
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    qint64 sum = 0;
    qsizetype taken = 0;
    while (taken < size) {
        const bool pair = QChar::isHighSurrogate(units[taken]) && taken + 1 < size &&
                          QChar::isLowSurrogate(units[taken + 1]);
        const qsizetype step = pair ? 2 : 1;
        qint64 weight = tokenWeights[units[taken]];
        if (pair) weight += tokenWeights[units[taken + 1]];
        if (sum + weight > limit) break;
        sum += weight;
        taken += step;
    }
    return taken == size ? text : text.left(taken);
}

QString truncateToChars(const QString &text, qint64 n) {
    if (text.size() <= n) return text;
    return TextRules::cutUtf16(text, n) + QStringLiteral("...");
}

} // namespace inkvale
