/*
 * Turns fact candidates into short histories of how each entity changes through the book, and
 * writes such a history as JSON. Evidence is placed by chapter number and sorted, its statements
 * are reduced to a list of distinct turns, and the resulting histories are ranked and then capped.
 * Candidates without placed evidence or without any statement drop out on the way.
 */
#include "features/ai/domain/book_entity_evolution.h"

#include "features/ai/domain/analysis_json.h"
#include "shared/domain/text_rules.h"

#include <QSet>

#include <algorithm>

namespace inkvale {

Json BookEntityEvolution::toJson() const {
    Json evidenceList = Json::array();
    // The statements are not written with the evidence; their text goes out only through the
    // states and turns.
    for (const BookFactEvidence &entry : candidate.evidence) {
        Json item = Json::object();
        item["chapterId"] = json::string(entry.chapterId);
        item["factLocalKey"] = json::string(entry.factLocalKey);
        item["sourceHash"] = json::string(entry.sourceHash);
        evidenceList.push_back(std::move(item));
    }
    Json out = Json::object();
    out["identityKey"] = json::string(candidate.identityKey);
    out["kind"] = json::string(toWire(candidate.kind));
    out["name"] = json::string(candidate.canonicalName);
    out["earliestChapter"] = earliestChapter;
    out["latestChapter"] = latestChapter;
    out["firstState"] = json::string(firstState);
    out["latestState"] = json::string(latestState);
    out["turns"] = analysis_json::stringArray(turns);
    out["needsIdentityReview"] = needsIdentityReview;
    out["importanceSignals"] = analysis_json::stringArray(candidate.importanceSignals);
    out["evidence"] = std::move(evidenceList);
    return out;
}

QList<BookEntityEvolution> prepareBookEntityEvolutions(const QList<BookFactCandidate> &candidates,
                                                       const QHash<QString, int> &chapterNumbers) {
    struct Placed {
        int chapter;
        // Points into the candidate's own list, which stays unchanged while this is in use.
        const BookFactEvidence *evidence;
    };
    QList<BookEntityEvolution> evolutions;
    for (const BookFactCandidate &candidate : candidates) {
        QList<Placed> placed;
        for (const BookFactEvidence &entry : candidate.evidence) {
            // Evidence from a chapter without a number can't be ordered and is left out.
            const auto number = chapterNumbers.constFind(entry.chapterId);
            if (number != chapterNumbers.cend()) placed.append(Placed{*number, &entry});
        }
        if (placed.isEmpty()) continue;
        // Within a chapter the local key decides, then the input order, as the sort is stable.
        std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
            if (a.chapter != b.chapter) return a.chapter < b.chapter;
            return a.evidence->factLocalKey < b.evidence->factLocalKey;
        });

        QStringList turns;
        QSet<QString> seen;
        QString latestState;
        for (const Placed &entry : placed) {
            const QString statement = TextRules::trim(entry.evidence->statement);
            if (statement.isEmpty()) continue;
            // Set before the duplicate check, so a return to an old state counts: A, B, A gives
            // the turns A, B but the latest state A.
            latestState = statement;
            if (seen.contains(statement)) continue;
            seen.insert(statement);
            turns.append(statement);
        }
        if (turns.isEmpty()) continue;

        BookEntityEvolution evolution;
        evolution.candidate = candidate;
        // Evidence with a blank statement counts too, so the chapter span can be wider than the
        // turns show.
        evolution.earliestChapter = placed.first().chapter;
        evolution.latestChapter = placed.last().chapter;
        evolution.firstState = turns.first();
        evolution.latestState = latestState;
        // Keeps the earliest turns and gives the last place to the latest state. With a limit of
        // 4, A B C D E becomes A B C E.
        if (turns.size() > BookEntityEvolution::maxTurns) {
            turns = turns.mid(0, BookEntityEvolution::maxTurns - 1);
            turns.append(latestState);
        }
        evolution.turns = turns;
        evolution.needsIdentityReview = !candidate.hasStableIdentity();
        evolutions.append(std::move(evolution));
    }

    // More importance signals come first, then the later last chapter, then the identity key.
    std::stable_sort(evolutions.begin(), evolutions.end(), [](const BookEntityEvolution &a, const BookEntityEvolution &b) {
        const qsizetype aSignals = a.candidate.importanceSignals.size();
        const qsizetype bSignals = b.candidate.importanceSignals.size();
        if (aSignals != bSignals) return aSignals > bSignals;
        if (a.latestChapter != b.latestChapter) return a.latestChapter > b.latestChapter;
        return a.candidate.identityKey < b.candidate.identityKey;
    });
    // Cut only after ranking, so the lowest ranked go. The check matters, since resize would pad a
    // shorter list with default entries.
    if (evolutions.size() > BookEntityEvolution::maxEvolutions) evolutions.resize(BookEntityEvolution::maxEvolutions);
    return evolutions;
}

} // namespace inkvale
