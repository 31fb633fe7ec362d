/*
 * Groups the facts of each snapshot by entity and reduces every group to one text that ignores the
 * order of facts. Entities whose two texts match are skipped; the others go, as whole groups, into
 * one of the three lists. The unchanged check later searches those lists and does not need the
 * snapshots.
 */
#include "features/story/domain/chapter_fact_diff.h"

#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QHash>

#include <algorithm>

namespace inkvale {

namespace {

// Ordering by UTF-16 code units, whatever QString's own comparison does with surrogates.
bool chapterFactDiffCodeUnitLess(const QString &a, const QString &b) {
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

// Wire names hold no colon, so the first colon always ends the kind, and two kinds sharing a name
// stay separate: "faction:Ash" and "character:Ash".
QString chapterFactDiffEntityKey(const ChapterFact &fact) {
    return toWire(fact.kind) + QLatin1Char(':') + TextRules::trim(fact.canonicalName);
}

// Only the statement, the certainty and the signals count as meaning. A new quote, offset, local
// key or entity id alone leaves the entity unchanged. The signals are sorted in a copy, so their
// order does not matter either.
QString chapterFactDiffMeaning(const ChapterFact &fact) {
    QStringList signalList = fact.importanceSignals;
    std::sort(signalList.begin(), signalList.end(), chapterFactDiffCodeUnitLess);
    return TextRules::trim(fact.statement) + QLatin1Char(':') + toWire(fact.certainty) + QLatin1Char(':') +
           signalList.join(QLatin1Char(','));
}

QString chapterFactDiffGroupMeaning(const QList<ChapterFact> &group) {
    QStringList meanings;
    meanings.reserve(group.size());
    for (const ChapterFact &fact : group) meanings << chapterFactDiffMeaning(fact);
    // Sorting makes the order of facts irrelevant, but repeats still count: the same fact twice
    // differs from the same fact once.
    std::sort(meanings.begin(), meanings.end(), chapterFactDiffCodeUnitLess);
    return meanings.join(QChar(0x0001));
}

// Facts grouped by entity key, keys in first-seen order.
struct ChapterFactDiffGroups {
    QStringList keys;
    QHash<QString, QList<ChapterFact>> facts;

    explicit ChapterFactDiffGroups(const ChapterFactSnapshot &snapshot) {
        for (const ChapterFact &fact : snapshot.facts) {
            const QString key = chapterFactDiffEntityKey(fact);
            auto found = facts.find(key);
            if (found == facts.end()) {
                keys << key;
                found = facts.insert(key, {});
            }
            found->append(fact);
        }
    }
};

} // namespace

// Absence from the lists is the whole test, so a name found in neither snapshot also counts as
// unchanged.
bool ChapterFactDiff::isEntityUnchanged(const QString &canonicalName, ChapterFactKind kind) const {
    const QString name = TextRules::trim(canonicalName);
    if (name.isEmpty()) return false;
    for (const QList<ChapterFact> *list : {&added, &removed, &changed}) {
        for (const ChapterFact &fact : *list) {
            if (fact.kind == kind && TextRules::trim(fact.canonicalName) == name) return false;
        }
    }
    return true;
}

ChapterFactDiff diffChapterFacts(const ChapterFactSnapshot &previous, const ChapterFactSnapshot &current) {
    if (previous.chapterId != current.chapterId) {
        throw AppException(QStringLiteral("argument_error"), QStringLiteral("Cannot diff snapshots from different chapters."));
    }
    const ChapterFactDiffGroups before(previous);
    const ChapterFactDiffGroups after(current);
    QStringList keys = before.keys;
    for (const QString &key : after.keys) {
        if (!before.facts.contains(key)) keys << key;
    }

    ChapterFactDiff diff;
    for (const QString &key : keys) {
        // A missing key yields an empty list, and a group that exists holds at least one fact, so
        // empty here means the entity is absent from that snapshot.
        const QList<ChapterFact> was = before.facts.value(key);
        const QList<ChapterFact> now = after.facts.value(key);
        if (chapterFactDiffGroupMeaning(was) == chapterFactDiffGroupMeaning(now)) continue;
        if (was.isEmpty()) {
            diff.added << now;
        } else if (now.isEmpty()) {
            diff.removed << was;
        } else {
            // If one of an entity's three facts changed, all three current facts are listed; the
            // previous ones are not kept.
            diff.changed << now;
        }
    }
    return diff;
}

} // namespace inkvale
