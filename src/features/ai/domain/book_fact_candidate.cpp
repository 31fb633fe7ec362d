/*
 * Gathers sightings of book entities from chapter snapshots into one candidate per identity key,
 * and converts candidates to and from JSON. collectBookFactCandidates filters facts, turns each
 * survivor into a candidate with one evidence entry and hands the list to mergeBookFactCandidates,
 * which groups, deduplicates, caps evidence and sorts signals. Both identify evidence by chapter
 * id plus local key. Input order matters: it decides which kind and name an entity keeps and which
 * evidence counts as earliest or most recent.
 */
#include "features/ai/domain/book_fact_candidate.h"

#include "features/ai/domain/analysis_json.h"
#include "shared/domain/text_rules.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace inkvale {

namespace {

using EvidenceKey = std::pair<QString, QString>;

// Past the cap the entry at position 12 gives way, so the list keeps the 12 earliest entries
// and the most recent ones.
void appendCapped(QList<BookFactEvidence> &evidence, BookFactEvidence entry) {
    // Removing before appending holds the size at 24: the 25th entry pushes out the 13th, the 26th
    // pushes out the 14th, and entries 1 to 12 stay.
    if (evidence.size() >= BookFactCandidate::maxEvidence) evidence.removeAt(BookFactCandidate::maxEvidence / 2);
    evidence.append(std::move(entry));
}

// QSet has no fixed iteration order, so the sort is what gives equal sets the same list, and with
// it the same fingerprint text.
QStringList sortedSignals(const QSet<QString> &signalSet) {
    QStringList out(signalSet.cbegin(), signalSet.cend());
    std::sort(out.begin(), out.end());
    return out;
}

// A member that is a non-empty string, else nothing.
std::optional<QString> nonEmptyString(const Json &object, const char *key) {
    const auto member = object.find(key);
    if (member == object.end() || !member->is_string()) return std::nullopt;
    QString text = json::toQString(member->get<std::string>());
    // Tests length only: a text of spaces is returned as it stands.
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<BookFactEvidence> evidenceFromJson(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    const auto chapterId = nonEmptyString(value, "chapterId");
    const auto sourceHash = nonEmptyString(value, "sourceHash");
    const auto factLocalKey = nonEmptyString(value, "factLocalKey");
    const auto statement = nonEmptyString(value, "statement");
    if (!chapterId || !sourceHash || !factLocalKey || !statement) return std::nullopt;
    BookFactEvidence evidence{*chapterId, *sourceHash, *factLocalKey, *statement, std::nullopt};
    const auto entityId = value.find("entityId");
    // Optional: a missing or non-string id leaves the entry without one instead of rejecting it,
    // and an empty string is kept as a present id.
    if (entityId != value.end() && entityId->is_string()) evidence.entityId = json::toQString(entityId->get<std::string>());
    return evidence;
}

} // namespace

bool BookFactCandidate::hasStableIdentity() const { return identityKey.contains(QStringLiteral(":id:")); }

Json BookFactCandidate::toJson() const {
    Json evidenceList = Json::array();
    for (const BookFactEvidence &entry : evidence) {
        Json item = Json::object();
        item["chapterId"] = json::string(entry.chapterId);
        item["sourceHash"] = json::string(entry.sourceHash);
        item["factLocalKey"] = json::string(entry.factLocalKey);
        item["statement"] = json::string(entry.statement);
        if (entry.entityId) item["entityId"] = json::string(*entry.entityId);
        evidenceList.push_back(std::move(item));
    }
    Json out = Json::object();
    out["kind"] = json::string(toWire(kind));
    out["identityKey"] = json::string(identityKey);
    out["canonicalName"] = json::string(canonicalName);
    out["importanceSignals"] = analysis_json::stringArray(importanceSignals);
    out["evidence"] = std::move(evidenceList);
    return out;
}

// Strict on structure, lenient on single signals: one bad evidence element rejects the whole
// candidate, while a non-string or blank signal is skipped and only an empty remainder rejects.
// The identity key is taken as stored, not rebuilt from kind and name, and evidence is neither
// capped nor deduplicated here; mergeBookFactCandidates does both.
std::optional<BookFactCandidate> bookFactCandidateFromJson(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    const auto kindMember = value.find("kind");
    if (kindMember == value.end() || !kindMember->is_string()) return std::nullopt;
    const auto kind = chapterFactKindFromWire(json::toQString(kindMember->get<std::string>()));
    if (!kind) return std::nullopt;

    const auto identityKey = nonEmptyString(value, "identityKey");
    if (!identityKey) return std::nullopt;
    const auto nameMember = value.find("canonicalName");
    if (nameMember == value.end() || !nameMember->is_string()) return std::nullopt;
    const QString canonicalName = json::toQString(nameMember->get<std::string>());
    if (TextRules::isBlank(canonicalName)) return std::nullopt;

    const auto evidenceMember = value.find("evidence");
    if (evidenceMember == value.end() || !evidenceMember->is_array() || evidenceMember->empty()) return std::nullopt;
    QList<BookFactEvidence> evidence;
    for (const Json &element : *evidenceMember) {
        auto entry = evidenceFromJson(element);
        if (!entry) return std::nullopt;
        evidence.append(std::move(*entry));
    }

    const auto signalsMember = value.find("importanceSignals");
    if (signalsMember == value.end() || !signalsMember->is_array()) return std::nullopt;
    QSet<QString> signalSet;
    for (const Json &element : *signalsMember) {
        if (!element.is_string()) continue;
        const QString signal = json::toQString(element.get<std::string>());
        if (!TextRules::isBlank(signal)) signalSet.insert(signal);
    }
    if (signalSet.isEmpty()) return std::nullopt;

    return BookFactCandidate{*kind, *identityKey, canonicalName, std::move(evidence), sortedSignals(signalSet)};
}

QList<BookFactCandidate> collectBookFactCandidates(const QList<ChapterFactSnapshot> &snapshots,
                                                   const QHash<QString, QString> &currentHashes) {
    // Each usable fact becomes a one-entry candidate; merging then groups them by identity in
    // the order first seen, keeping the first kind and name.
    QList<BookFactCandidate> sightings;
    QSet<EvidenceKey> taken;
    for (const ChapterFactSnapshot &snapshot : snapshots) {
        if (!snapshot.isFreshFor(currentHashes.value(snapshot.chapterId))) continue;
        for (const ChapterFact &fact : snapshot.facts) {
            const QString name = TextRules::trim(fact.canonicalName);
            if (fact.certainty != ChapterFactCertainty::observed || fact.importanceSignals.isEmpty() ||
                fact.kind == ChapterFactKind::event || name.isEmpty()) {
                continue;
            }
            // The set spans all snapshots, so when two fresh snapshots of a chapter carry the same
            // local key, the first usable fact wins, even if the later one names another entity.
            // Facts filtered out above are not recorded and cannot block a later usable one.
            const EvidenceKey evidenceKey{snapshot.chapterId, fact.localKey};
            if (taken.contains(evidenceKey)) continue;
            taken.insert(evidenceKey);

            // With kind "character", name " Lin " and id " 7 " the key is "character:id:7"; with a
            // blank id it is "character:name:lin". An entity seen both with and without an id
            // therefore yields two candidates, since the keys differ.
            const QString entityId = TextRules::trim(fact.entityId.value_or(QString()));
            const QString identityKey = entityId.isEmpty()
                                            ? toWire(fact.kind) + QStringLiteral(":name:") + name.toLower()
                                            : toWire(fact.kind) + QStringLiteral(":id:") + entityId;
            sightings.append(BookFactCandidate{
                fact.kind,
                identityKey,
                name,
                {BookFactEvidence{snapshot.chapterId, snapshot.sourceHash, fact.localKey, fact.statement, fact.entityId}},
                fact.importanceSignals});
        }
    }
    return mergeBookFactCandidates(sightings);
}

QList<BookFactCandidate> mergeBookFactCandidates(const QList<BookFactCandidate> &candidates) {
    // Accumulator for one identity key; `taken` also keeps the keys of entries the cap has
    // dropped, so a repeat of a dropped entry does not come back as a recent one.
    struct Group {
        BookFactCandidate merged;
        QSet<QString> signalSet;
        QSet<EvidenceKey> taken;
    };
    QList<Group> groups;
    QHash<QString, qsizetype> groupByKey;

    for (const BookFactCandidate &candidate : candidates) {
        auto found = groupByKey.constFind(candidate.identityKey);
        if (found == groupByKey.cend()) {
            // groups.size() before the append is the index the new group will get. The hash holds
            // indexes rather than pointers because a growing list may move its elements.
            found = groupByKey.insert(candidate.identityKey, groups.size());
            groups.append(Group{
                BookFactCandidate{candidate.kind, candidate.identityKey, candidate.canonicalName, {}, {}}, {}, {}});
        }
        // Taken after the possible append, which could invalidate an earlier reference; nothing is
        // appended to `groups` while this one is in use.
        Group &group = groups[*found];
        for (const QString &signal : candidate.importanceSignals) group.signalSet.insert(signal);
        for (const BookFactEvidence &entry : candidate.evidence) {
            const EvidenceKey evidenceKey{entry.chapterId, entry.factLocalKey};
            if (group.taken.contains(evidenceKey)) continue;
            group.taken.insert(evidenceKey);
            appendCapped(group.merged.evidence, entry);
        }
    }

    QList<BookFactCandidate> out;
    out.reserve(groups.size());
    for (Group &group : groups) {
        group.merged.importanceSignals = sortedSignals(group.signalSet);
        out.append(std::move(group.merged));
    }
    return out;
}

} // namespace inkvale
