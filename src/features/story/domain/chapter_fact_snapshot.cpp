/*
 * Converts chapter facts and their snapshots to JSON and back. Writing nests the quote and its
 * offsets in an "evidence" object, which reading requires and flattens again. Reading checks step
 * by step and gives up at the first broken rule, so a caller gets a complete value or nothing. The
 * enum texts go through one pair of functions in both directions.
 */
#include "features/story/domain/chapter_fact_snapshot.h"

#include "shared/domain/text_rules.h"

#include <array>

namespace inkvale {

namespace {

// The reverse lookup walks this array, so a kind added to the enum but not here could be written
// but never read back. The same holds for the certainties below.
constexpr std::array chapterFactKinds{ChapterFactKind::character,  ChapterFactKind::relationship,
                                      ChapterFactKind::event,      ChapterFactKind::worldEntry,
                                      ChapterFactKind::worldRule,  ChapterFactKind::faction,
                                      ChapterFactKind::powerStage};
constexpr std::array chapterFactCertainties{ChapterFactCertainty::observed, ChapterFactCertainty::characterClaim,
                                            ChapterFactCertainty::inferred, ChapterFactCertainty::planned};

// The text form of a member: a text as it is, absent or null as the empty text, anything
// else in its JSON form (which never equals a wire name).
QString chapterFactTextForm(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return {};
    if (found->is_string()) return json::toQString(found->get<std::string>());
    return json::dump(*found);
}

// A member taken when it is a text, else the empty text; trimmed.
QString chapterFactTrimmedText(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return {};
    return TextRules::trim(json::toQString(found->get<std::string>()));
}

// An offset is absent/null (ok, none) or a non-negative integer; anything else is invalid.
bool chapterFactReadOffset(const Json &evidence, const char *key, std::optional<qint64> &out) {
    const auto found = evidence.find(key);
    if (found == evidence.end() || found->is_null()) {
        out.reset();
        return true;
    }
    // The JSON library keeps unsigned and signed integers apart. An unsigned value above the
    // qint64 maximum turns negative in the cast, and the sign check then refuses it.
    if (found->is_number_unsigned()) {
        out = static_cast<qint64>(found->get<quint64>());
        return *out >= 0;
    }
    // Signed integers reach this point, such as an offset taken straight from toJson without
    // passing through text. A fraction, a text or a boolean is refused, and so is 3.0, since it is
    // stored as a floating-point number.
    if (!found->is_number_integer()) return false;
    const qint64 value = found->get<qint64>();
    if (value < 0) return false;
    out = value;
    return true;
}

} // namespace

QString toWire(ChapterFactKind kind) {
    switch (kind) {
    case ChapterFactKind::character: return QStringLiteral("character");
    case ChapterFactKind::relationship: return QStringLiteral("relationship");
    case ChapterFactKind::event: return QStringLiteral("event");
    case ChapterFactKind::worldEntry: return QStringLiteral("world_entry");
    case ChapterFactKind::worldRule: return QStringLiteral("world_rule");
    case ChapterFactKind::faction: return QStringLiteral("faction");
    case ChapterFactKind::powerStage: return QStringLiteral("power_stage");
    }
    return QStringLiteral("character");
}

// The texts are stored, so changing one makes facts saved earlier unreadable. Note the mixed
// spelling: "characterClaim" here, but "world_entry" with an underscore among the kinds.
QString toWire(ChapterFactCertainty certainty) {
    switch (certainty) {
    case ChapterFactCertainty::observed: return QStringLiteral("observed");
    case ChapterFactCertainty::characterClaim: return QStringLiteral("characterClaim");
    case ChapterFactCertainty::inferred: return QStringLiteral("inferred");
    case ChapterFactCertainty::planned: return QStringLiteral("planned");
    }
    return QStringLiteral("observed");
}

// Searching through toWire keeps reading in step with writing: a text changed there needs no
// second change here.
std::optional<ChapterFactKind> chapterFactKindFromWire(const QString &text) {
    for (const ChapterFactKind kind : chapterFactKinds) {
        if (toWire(kind) == text) return kind;
    }
    return std::nullopt;
}

std::optional<ChapterFactCertainty> chapterFactCertaintyFromWire(const QString &text) {
    for (const ChapterFactCertainty certainty : chapterFactCertainties) {
        if (toWire(certainty) == text) return certainty;
    }
    return std::nullopt;
}

Json ChapterFact::toJson() const {
    Json evidence = Json::object();
    evidence["quote"] = json::string(quote);
    // A start of 0 is written, because the test asks whether the optional is set, not whether its
    // value is non-zero.
    if (start) evidence["start"] = *start;
    if (end) evidence["end"] = *end;
    Json signalList = Json::array();
    for (const QString &signal : importanceSignals) signalList.push_back(json::string(signal));

    Json result = Json::object();
    result["localKey"] = json::string(localKey);
    result["kind"] = json::string(toWire(kind));
    result["canonicalName"] = json::string(canonicalName);
    result["statement"] = json::string(statement);
    result["evidence"] = std::move(evidence);
    result["certainty"] = json::string(toWire(certainty));
    if (entityId) result["entityId"] = json::string(*entityId);
    // Written even when empty, unlike the entity id, which is left out when unset.
    result["importanceSignals"] = std::move(signalList);
    return result;
}

std::optional<ChapterFact> ChapterFact::fromJson(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    // A missing or null kind becomes the empty text, which matches no wire name, so it is refused
    // just like an unknown one.
    const std::optional<ChapterFactKind> kind = chapterFactKindFromWire(chapterFactTextForm(value, "kind"));
    const std::optional<ChapterFactCertainty> certainty =
        chapterFactCertaintyFromWire(chapterFactTextForm(value, "certainty"));
    if (!kind || !certainty) return std::nullopt;
    const auto evidence = value.find("evidence");
    if (evidence == value.end() || !evidence->is_object()) return std::nullopt;

    ChapterFact fact;
    fact.kind = *kind;
    fact.certainty = *certainty;
    fact.localKey = chapterFactTrimmedText(value, "localKey");
    fact.canonicalName = chapterFactTrimmedText(value, "canonicalName");
    fact.statement = chapterFactTrimmedText(value, "statement");
    fact.quote = chapterFactTrimmedText(*evidence, "quote");
    // The texts are already trimmed, so one made only of spaces fails here as well. A member of
    // the wrong type also arrives as the empty text.
    if (fact.localKey.isEmpty() || fact.canonicalName.isEmpty() || fact.statement.isEmpty() || fact.quote.isEmpty()) {
        return std::nullopt;
    }
    // A failed read may leave a value in the offset, which is harmless because the whole fact is
    // dropped.
    if (!chapterFactReadOffset(*evidence, "start", fact.start) || !chapterFactReadOffset(*evidence, "end", fact.end)) {
        return std::nullopt;
    }
    // Start 12 with end 12 passes, and end 11 does not. With only one of the two set there is
    // nothing to compare, and the fact is kept.
    if (fact.start && fact.end && *fact.end < *fact.start) return std::nullopt;

    const auto entity = value.find("entityId");
    // The optional members are read leniently: an entity id that is not a text is ignored, and so
    // is each signal that is not one. Neither is trimmed, unlike the required texts.
    if (entity != value.end() && entity->is_string()) fact.entityId = json::toQString(entity->get<std::string>());
    const auto signalList = value.find("importanceSignals");
    if (signalList != value.end() && signalList->is_array()) {
        for (const Json &item : *signalList) {
            if (item.is_string()) fact.importanceSignals << json::toQString(item.get<std::string>());
        }
    }
    return fact;
}

bool ChapterFactSnapshot::isFreshFor(const std::optional<QString> &contentHash) const {
    // Without this check an empty source hash would equal an absent content hash, and the snapshot
    // would pass as fresh.
    if (sourceHash.isEmpty()) return false;
    return sourceHash == TextRules::trim(contentHash.value_or(QString()));
}

Json ChapterFactSnapshot::toJson() const {
    Json factList = Json::array();
    for (const ChapterFact &fact : facts) factList.push_back(fact.toJson());
    Json result = Json::object();
    // The member is written, not the constant, so a snapshot whose version was set to another
    // value would be refused when read back.
    result["schemaVersion"] = schemaVersion;
    result["chapterId"] = json::string(chapterId);
    result["sourceHash"] = json::string(sourceHash);
    result["facts"] = std::move(factList);
    return result;
}

std::optional<ChapterFactSnapshot> ChapterFactSnapshot::fromJson(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    const auto version = value.find("schemaVersion");
    // Compared as a double so that both 1 and 1.0 are accepted; 2, 1.5 and the text "1" are
    // refused.
    if (version == value.end() || !version->is_number() || version->get<double>() != double(currentSchemaVersion)) {
        return std::nullopt;
    }
    const auto chapterId = value.find("chapterId");
    const auto sourceHash = value.find("sourceHash");
    if (chapterId == value.end() || !chapterId->is_string() || sourceHash == value.end() || !sourceHash->is_string()) {
        return std::nullopt;
    }
    // The version is not copied: the member's default already equals the only version accepted
    // above.
    ChapterFactSnapshot snapshot;
    snapshot.chapterId = json::toQString(chapterId->get<std::string>());
    snapshot.sourceHash = json::toQString(sourceHash->get<std::string>());
    // Blank ids are refused, and others are kept exactly as read, without trimming.
    if (TextRules::isBlank(snapshot.chapterId) || TextRules::isBlank(snapshot.sourceHash)) return std::nullopt;
    const auto factList = value.find("facts");
    // An empty array is valid and gives a snapshot with no facts; a missing one is an error.
    if (factList == value.end() || !factList->is_array()) return std::nullopt;
    for (const Json &item : *factList) {
        std::optional<ChapterFact> fact = ChapterFact::fromJson(item);
        if (!fact) return std::nullopt;
        snapshot.facts << std::move(*fact);
    }
    return snapshot;
}

} // namespace inkvale
