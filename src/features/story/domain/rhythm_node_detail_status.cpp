/*
 * Reduces a node's summary and the record of where it came from to one status. The tests run as a
 * chain in which the first match wins, so their order is the rule: a node without a block, then an
 * empty summary, then manual work, then plans, and last derived text. Missing optional values are
 * read as empty strings.
 */
#include "features/story/domain/rhythm_node_detail_status.h"

#include "features/story/domain/rhythm_tree_outline.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

QString memberName(RhythmNodeDetailStatus status) {
    switch (status) {
    case RhythmNodeDetailStatus::missing: return QStringLiteral("missing");
    case RhythmNodeDetailStatus::planned: return QStringLiteral("planned");
    case RhythmNodeDetailStatus::manualLocked: return QStringLiteral("manualLocked");
    case RhythmNodeDetailStatus::derivedStale: return QStringLiteral("derivedStale");
    case RhythmNodeDetailStatus::derivedFresh: return QStringLiteral("derivedFresh");
    case RhythmNodeDetailStatus::blocked: return QStringLiteral("blocked");
    }
    return {};
}

RhythmNodeDetailStatusView resolveRhythmNodeDetailStatus(const RhythmTreeOutlineNode &node,
                                                         const std::optional<QString> &sourceType,
                                                         const std::optional<QString> &summaryFingerprint,
                                                         const std::optional<QString> &summaryOrigin,
                                                         bool isDerivedStale) {
    using S = RhythmNodeDetailStatus;
    if (node.isPlaceholder() || !node.blockId) return {S::blocked};
    if (TextRules::trim(node.summary).isEmpty()) return {S::missing};
    const QString origin = TextRules::trim(summaryOrigin.value_or(QString()));
    const QString source = TextRules::trim(sourceType.value_or(QString()));
    // Either field is enough, and manual beats any AI origin: an origin of aiDerived with a manual
    // source is still locked.
    if (origin == QLatin1String("manual") || source == QLatin1String("manual")) return {S::manualLocked};
    if (origin == QLatin1String("aiPlan") || source == QLatin1String("template")) return {S::planned};
    // Without a known origin the fingerprint decides: a blank one means planned, a filled one
    // means derived. An origin of aiDerived needs no fingerprint.
    if (origin != QLatin1String("aiDerived") && TextRules::trim(summaryFingerprint.value_or(QString())).isEmpty()) {
        return {S::planned};
    }
    // The stale flag counts only here; for every earlier status it is ignored.
    return {isDerivedStale ? S::derivedStale : S::derivedFresh};
}

} // namespace inkvale
