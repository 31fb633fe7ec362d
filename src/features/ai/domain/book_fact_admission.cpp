/*
 * Sorts extracted facts by fixed word lists and stateless rules: a request goes in, a kind with a
 * short reason code comes out. decideBookFactAdmission stops at the first rule that matches, so
 * the order of its rules is part of the result. Its tests for importance and durable wording also
 * serve worldRuleSuggestionNeedsReview, so a changed word list shifts both outcomes.
 * isPunctuationFragmentName stands apart and looks only at the characters of a name.
 */
#include "features/ai/domain/book_fact_admission.h"

#include "shared/domain/text_rules.h"

#include <QRegularExpression>

namespace inkvale {

namespace {

// Comparison form for the word lists below, which must therefore hold lower-case entries: " Lead "
// matches "lead", while "lead role" matches nothing because whole texts are compared.
QString normalized(const QString &text) { return TextRules::trim(text).toLower(); }

bool isCoreRoleTier(const QString &tier) {
    static const QStringList tiers{QStringLiteral("lead"), QStringLiteral("major"), QStringLiteral("secondary_lead")};
    return tiers.contains(normalized(tier));
}

bool isStrongImportance(const QString &importance) {
    static const QStringList words{QStringLiteral("critical"), QStringLiteral("core"), QStringLiteral("central"),
                                   QStringLiteral("main"),     QStringLiteral("major"), QStringLiteral("high"),
                                   QStringLiteral("核心"),     QStringLiteral("主要"),  QStringLiteral("关键"),
                                   QStringLiteral("重要")};
    return words.contains(normalized(importance));
}

bool isRuleCategory(const QString &category) {
    static const QStringList categories{QStringLiteral("rule"), QStringLiteral("law"), QStringLiteral("规则"),
                                        QStringLiteral("法则")};
    return categories.contains(normalized(category));
}

BookFactAdmissionDecision decision(BookFactAdmissionKind kind, const char *reason) {
    return BookFactAdmissionDecision{kind, QString::fromLatin1(reason)};
}

} // namespace

QString memberName(BookFactAdmissionKind kind) {
    switch (kind) {
    case BookFactAdmissionKind::existingUpdate: return QStringLiteral("existingUpdate");
    case BookFactAdmissionKind::promoteNew: return QStringLiteral("promoteNew");
    case BookFactAdmissionKind::chapterOnly: return QStringLiteral("chapterOnly");
    case BookFactAdmissionKind::reviewConflict: return QStringLiteral("reviewConflict");
    }
    return {};
}

bool holdsDurableWording(const QString &statement) {
    static const QRegularExpression pattern(
        QStringLiteral("必须|不得|禁止|永远|任何|所有|不能|只能|always|never|must|cannot"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(statement).hasMatch();
}

BookFactAdmissionDecision decideBookFactAdmission(const BookFactAdmissionRequest &request) {
    using Kind = BookFactAdmissionKind;
    const bool isCharacter = request.kind == QLatin1String("character");
    const bool isWorldRule = request.kind == QLatin1String("world_rule");
    if (!request.evidenceVerified) return decision(Kind::reviewConflict, "unverified_evidence");
    // Has to precede the plain target rule, which would otherwise return existingUpdate for an
    // entity the author owns.
    if (request.hasExistingTarget && request.authorOwnedTarget) return decision(Kind::reviewConflict, "author_owned_target");
    if (request.hasExistingTarget) return decision(Kind::existingUpdate, "existing_canonical_entity");
    // Either the mode or the kind is enough, but the tier must be listed: a character of tier
    // "supporting" falls through and can still be promoted by importance "major" below.
    if ((request.mode == QLatin1String("character_block_create") || isCharacter) &&
        isCoreRoleTier(request.analysisRoleTier)) {
        return decision(Kind::promoteNew, "core_character_first_appearance");
    }
    if (isStrongImportance(request.importance) &&
        (isCharacter || isWorldRule || request.mode == QLatin1String("faction_create") ||
         request.mode == QLatin1String("power_stage_create"))) {
        return decision(Kind::promoteNew, "strong_narrative_importance");
    }
    if (isWorldRule && isRuleCategory(request.worldCategory) && holdsDurableWording(request.statement)) {
        return decision(Kind::promoteNew, "durable_world_constraint");
    }
    return decision(Kind::chapterOnly, "no_long_term_importance_evidence");
}

// Members are read before any test, so a wrongly typed one raises even for another block kind.
// Mode and block kind are trimmed but keep their case; the category is lower-cased too. A
// "block_create" of category "Rule" with importance "minor" and no durable word gives true; a
// summary with "不得" gives false.
bool worldRuleSuggestionNeedsReview(const Json &payload) {
    const QString mode = TextRules::trim(json::strictString(payload, "mode"));
    const QString blockKind = TextRules::trim(json::strictString(payload, "blockKind"));
    const QString category = normalized(json::strictString(payload, "worldCategory"));
    const QString importance = json::strictString(payload, "analysisImportance");
    const QString summary = json::strictString(payload, "summary");
    return blockKind == QLatin1String("world_rule") &&
           (mode == QLatin1String("block_create") || mode == QLatin1String("block_update")) &&
           category == QLatin1String("rule") && !isStrongImportance(importance) && !holdsDurableWording(summary);
}

bool isPunctuationFragmentName(const QString &name) {
    qsizetype kept = 0;
    bool punctuated = false;
    for (const QChar c : name) {
        // A surrogate pair counts once, through its high half, so one character outside the basic
        // plane adds 1 to `kept` and not 2.
        if (c.isLowSurrogate()) continue;
        if (c.isPunct() || c.isSymbol()) {
            punctuated = true;
        } else if (!c.isSpace() && !TextRules::isWhitespace(c.unicode())) {
            ++kept;
        }
    }
    // An empty name has kept == 0 and counts as a fragment; "林" alone has no punctuation and does
    // not; "A·B" keeps 2 and does not.
    return kept == 0 || (punctuated && kept == 1);
}

} // namespace inkvale
