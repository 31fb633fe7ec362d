/*
 * Follows facts from chapter snapshots to candidates for the whole book and on to the evolution of
 * an entity. Collecting filters the facts and groups them by identity key, merging joins
 * candidates with the same key, and the evolution step orders their evidence by chapter number and
 * picks out the turns. The stored JSON form is tested in both directions. The helpers build small
 * values with usable defaults, so a test spells out only what it is about.
 */
#include "ai_test_support.h"

#include "features/ai/domain/book_entity_evolution.h"
#include "features/ai/domain/book_fact_candidate.h"

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::aiJson;

namespace {

// The defaults describe a fact that collecting accepts: a character, observed, with one importance
// signal. A test makes a fact unusable by changing just one of these.
ChapterFact bookFact(QString localKey, QString name, QString statement = QStringLiteral("出场"),
                 ChapterFactKind kind = ChapterFactKind::character,
                 QStringList signalList = {QStringLiteral("core")}, std::optional<QString> entityId = std::nullopt,
                 ChapterFactCertainty certainty = ChapterFactCertainty::observed) {
    ChapterFact out;
    out.localKey = std::move(localKey);
    out.kind = kind;
    out.canonicalName = std::move(name);
    out.statement = std::move(statement);
    out.certainty = certainty;
    out.entityId = std::move(entityId);
    out.importanceSignals = std::move(signalList);
    return out;
}

ChapterFactSnapshot bookSnapshot(QString chapterId, QString sourceHash, QList<ChapterFact> facts) {
    ChapterFactSnapshot out;
    out.chapterId = std::move(chapterId);
    out.sourceHash = std::move(sourceHash);
    out.facts = std::move(facts);
    return out;
}

// Keeps the order of the evidence and its repeats, so a test can check both. Equal keys from
// different chapters appear twice.
QStringList localKeys(const BookFactCandidate &candidate) {
    QStringList keys;
    for (const BookFactEvidence &entry : candidate.evidence) keys.append(entry.factLocalKey);
    return keys;
}

// The source hash is always "h" and there is no entity id, so entries differ only in chapter,
// local key and statement.
BookFactEvidence bookEvidence(QString chapterId, QString localKey, QString statement) {
    return BookFactEvidence{std::move(chapterId), QStringLiteral("h"), std::move(localKey), std::move(statement),
                            std::nullopt};
}

// The kind is always character, whatever the key says. A test that needs the two to agree sets the
// kind afterwards.
BookFactCandidate bookCandidate(QString key, QList<BookFactEvidence> evidenceList, QStringList signalList = {
                                                                                    QStringLiteral("core")}) {
    return BookFactCandidate{ChapterFactKind::character, std::move(key), QStringLiteral("名"), std::move(evidenceList),
                             std::move(signalList)};
}

} // namespace

TEST(BookFactCandidateTest, CollectsFreshUsableFactsPerIdentity) {
    // From c1 only f1 and f6 survive: f2 is inferred, f3 has no signal, f4 is an event, and the
    // name of f5 is blank once the ideographic space is trimmed too.
    const QList<ChapterFactSnapshot> snapshots{
        bookSnapshot(QStringLiteral("c1"), QStringLiteral("h1"),
                 {bookFact(QStringLiteral("f1"), QStringLiteral(" Lin Mo "), QStringLiteral("入城"), ChapterFactKind::character,
                       {QStringLiteral("lead"), QStringLiteral("core")}),
                  bookFact(QStringLiteral("f2"), QStringLiteral("推测"), QStringLiteral("x"), ChapterFactKind::character,
                       {QStringLiteral("core")}, std::nullopt, ChapterFactCertainty::inferred),
                  bookFact(QStringLiteral("f3"), QStringLiteral("无信号"), QStringLiteral("x"), ChapterFactKind::character, {}),
                  bookFact(QStringLiteral("f4"), QStringLiteral("大战"), QStringLiteral("x"), ChapterFactKind::event),
                  bookFact(QStringLiteral("f5"), QStringLiteral(" \u3000"), QStringLiteral("x")),
                  bookFact(QStringLiteral("f6"), QStringLiteral("青云宗"), QStringLiteral("立宗"), ChapterFactKind::faction,
                       {QStringLiteral("high")}, QStringLiteral("  fac-1 "))}),
        // The current hash is compared trimmed.
        bookSnapshot(QStringLiteral("c2"), QStringLiteral("h2"),
                 {bookFact(QStringLiteral("f1"), QStringLiteral("lin mo"), QStringLiteral("离城"), ChapterFactKind::character,
                       {QStringLiteral("arc")})}),
        // Stale, and without a current hash.
        bookSnapshot(QStringLiteral("c3"), QStringLiteral("old"), {bookFact(QStringLiteral("f1"), QStringLiteral("陈"))}),
        bookSnapshot(QStringLiteral("c4"), QStringLiteral("h4"), {bookFact(QStringLiteral("f1"), QStringLiteral("赵"))}),
        // The same snapshot again adds nothing.
        bookSnapshot(QStringLiteral("c2"), QStringLiteral("h2"),
                 {bookFact(QStringLiteral("f1"), QStringLiteral("lin mo"), QStringLiteral("离城"), ChapterFactKind::character,
                       {QStringLiteral("zzz")})}),
    };
    // c4 has no entry and the hash of c3 differs, so facts from both are dropped. Only snapshots
    // that match the current text of their chapter count.
    const QHash<QString, QString> hashes{{QStringLiteral("c1"), QStringLiteral("h1")},
                                         {QStringLiteral("c2"), QStringLiteral("  h2 ")},
                                         {QStringLiteral("c3"), QStringLiteral("new")}};
    const auto candidates = collectBookFactCandidates(snapshots, hashes);
    // 陈 and 赵 would each add a candidate here if stale or unknown chapters were let in.
    ASSERT_EQ(candidates.size(), 2);

    const BookFactCandidate &lin = candidates[0];
    // " Lin Mo " and "lin mo" meet in one key because the name is trimmed and lowercased for it.
    // The displayed name is trimmed only and comes from the first fact.
    EXPECT_EQ(lin.identityKey, QStringLiteral("character:name:lin mo"));
    EXPECT_EQ(lin.canonicalName, QStringLiteral("Lin Mo"));
    // Signals of both chapters are united and sorted. "zzz" is missing because a fact whose
    // evidence is already there contributes no signals either.
    EXPECT_EQ(lin.importanceSignals, (QStringList{QStringLiteral("arc"), QStringLiteral("core"), QStringLiteral("lead")}));
    EXPECT_EQ(lin.evidence, (QList<BookFactEvidence>{
                                {QStringLiteral("c1"), QStringLiteral("h1"), QStringLiteral("f1"), QStringLiteral("入城"), {}},
                                {QStringLiteral("c2"), QStringLiteral("h2"), QStringLiteral("f1"), QStringLiteral("离城"), {}}}));
    EXPECT_FALSE(lin.hasStableIdentity());

    const BookFactCandidate &sect = candidates[1];
    EXPECT_EQ(sect.kind, ChapterFactKind::faction);
    // With an entity id the key is built from the id instead of the name, and the id is trimmed
    // for it.
    EXPECT_EQ(sect.identityKey, QStringLiteral("faction:id:fac-1"));
    // The evidence keeps the id as the fact gave it, blanks included. Only the key is normalised.
    EXPECT_EQ(sect.evidence.first().entityId, QStringLiteral("  fac-1 "));
    EXPECT_TRUE(sect.hasStableIdentity());
}

TEST(BookFactCandidateTest, EvidenceCapKeepsTheFirstAndLastTwelve) {
    QList<ChapterFact> facts;
    // The same name gives all 30 facts one identity, so their evidence piles up in a single
    // candidate.
    for (int i = 0; i < 30; ++i) facts.append(bookFact(QStringLiteral("f%1").arg(i), QStringLiteral("林")));
    const auto candidates = collectBookFactCandidates({bookSnapshot(QStringLiteral("c1"), QStringLiteral("h"), facts)},
                                                      {{QStringLiteral("c1"), QStringLiteral("h")}});
    ASSERT_EQ(candidates.size(), 1);
    QStringList expected;
    for (int i = 0; i < 12; ++i) expected.append(QStringLiteral("f%1").arg(i));
    // Of f0 to f29 the entries f12 to f17 fall out, which leaves 12 + 12 = 24. The start and the
    // end of an entity's story survive, and the middle is given up.
    for (int i = 18; i < 30; ++i) expected.append(QStringLiteral("f%1").arg(i));
    EXPECT_EQ(localKeys(candidates[0]), expected);
}

TEST(BookFactCandidateTest, MergeKeepsFirstNameAndEachEvidenceOnce) {
    // The evidence c2/f1 is in both candidates, with the statement "b" here and "changed" in the
    // later one. The tests below show that the first one wins.
    BookFactCandidate first = bookCandidate(QStringLiteral("character:name:lin"),
                                        {bookEvidence(QStringLiteral("c1"), QStringLiteral("f1"), QStringLiteral("a")),
                                         bookEvidence(QStringLiteral("c2"), QStringLiteral("f1"), QStringLiteral("b"))},
                                        {QStringLiteral("lead")});
    first.canonicalName = QStringLiteral("Lin");
    // Stands between the two candidates that belong together, so the merge has to find equal keys
    // that are not neighbours.
    BookFactCandidate other = bookCandidate(QStringLiteral("faction:id:x"), {bookEvidence(QStringLiteral("c1"), QStringLiteral("f9"), QStringLiteral("s"))});
    BookFactCandidate second = bookCandidate(QStringLiteral("character:name:lin"),
                                         {bookEvidence(QStringLiteral("c2"), QStringLiteral("f1"), QStringLiteral("changed")),
                                          bookEvidence(QStringLiteral("c3"), QStringLiteral("f2"), QStringLiteral("c"))},
                                         {QStringLiteral("core"), QStringLiteral("arc")});
    second.canonicalName = QStringLiteral("LIN");
    const auto merged = mergeBookFactCandidates({first, other, second});
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].canonicalName, QStringLiteral("Lin"));
    EXPECT_EQ(merged[0].importanceSignals, (QStringList{QStringLiteral("arc"), QStringLiteral("core"), QStringLiteral("lead")}));
    // Chapter and local key together identify evidence. c1/f1 and c2/f1 both stay, and the second
    // c2/f1 is dropped.
    EXPECT_EQ(localKeys(merged[0]), (QStringList{QStringLiteral("f1"), QStringLiteral("f1"), QStringLiteral("f2")}));
    EXPECT_EQ(merged[0].evidence[1].statement, QStringLiteral("b"));
    // The result keeps the order in which the keys first appeared.
    EXPECT_EQ(merged[1].identityKey, QStringLiteral("faction:id:x"));
}

TEST(BookFactCandidateTest, StoredFormIsTheFingerprint) {
    BookFactCandidate stored = bookCandidate(QStringLiteral("world_rule:name:禁飞"),
                                         {bookEvidence(QStringLiteral("c1"), QStringLiteral("f1"), QStringLiteral("城内禁飞"))},
                                         {QStringLiteral("core"), QStringLiteral("rule")});
    stored.kind = ChapterFactKind::worldRule;
    stored.canonicalName = QStringLiteral("禁飞");
    // An empty entity id, in contrast to the missing one of the first entry. The stored text
    // writes "entityId":"" here and leaves the key out there, so reading it back can tell the two
    // apart.
    stored.evidence.append(BookFactEvidence{QStringLiteral("c2"), QStringLiteral("h2"), QStringLiteral("f3"),
                                            QStringLiteral("仍禁飞"), QString()});
    const QString text = json::dump(stored.toJson());
    // The exact text matters, key order and lack of spaces included: a different spelling of the
    // same candidate would give a different fingerprint.
    EXPECT_EQ(text, QStringLiteral(R"({"kind":"world_rule","identityKey":"world_rule:name:禁飞","canonicalName":"禁飞",)"
                                   R"("importanceSignals":["core","rule"],"evidence":[)"
                                   R"({"chapterId":"c1","sourceHash":"h","factLocalKey":"f1","statement":"城内禁飞"},)"
                                   R"({"chapterId":"c2","sourceHash":"h2","factLocalKey":"f3","statement":"仍禁飞","entityId":""}]})"));
    // Reading the text back must restore an equal value, including the difference between an empty
    // and a missing id.
    EXPECT_EQ(bookFactCandidateFromJson(json::parse(text)), stored);
}

TEST(BookFactCandidateTest, StoredCandidateReadsNullOnAnyBadPart) {
    // Not everything odd is an error. Blank, repeated and non-string signals are dropped, and a
    // numeric entity id reads as none. The name keeps its blanks, since it is only required not to
    // be blank.
    const char *good = R"({"kind":"character","identityKey":"character:name:lin","canonicalName":" Lin ",
        "importanceSignals":["lead"," ","core","lead",3],
        "evidence":[{"chapterId":"c1","sourceHash":"h","factLocalKey":"f1","statement":"s","entityId":7}]})";
    const auto read = bookFactCandidateFromJson(aiJson(good));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->canonicalName, QStringLiteral(" Lin "));
    EXPECT_EQ(read->importanceSignals, (QStringList{QStringLiteral("core"), QStringLiteral("lead")}));
    EXPECT_EQ(read->evidence.first().entityId, std::nullopt);

    // These parts have no fallback. The kind is matched with its case, so "Character" fails, and
    // one incomplete evidence entry voids the candidate even when the entry before it is good. The
    // signals must be a list that still holds something after blanks are dropped.
    const char *bad[] = {
        R"([])",
        R"({"kind":"Character","identityKey":"k","canonicalName":"n","importanceSignals":["a"],
            "evidence":[{"chapterId":"c","sourceHash":"h","factLocalKey":"f","statement":"s"}]})",
        R"({"identityKey":"k","canonicalName":"n","importanceSignals":["a"],
            "evidence":[{"chapterId":"c","sourceHash":"h","factLocalKey":"f","statement":"s"}]})",
        R"({"kind":"event","identityKey":"","canonicalName":"n","importanceSignals":["a"],
            "evidence":[{"chapterId":"c","sourceHash":"h","factLocalKey":"f","statement":"s"}]})",
        R"({"kind":"event","identityKey":"k","canonicalName":"  ","importanceSignals":["a"],
            "evidence":[{"chapterId":"c","sourceHash":"h","factLocalKey":"f","statement":"s"}]})",
        R"({"kind":"event","identityKey":"k","canonicalName":"n","importanceSignals":["a"],
            "evidence":[{"chapterId":"c","sourceHash":"h","factLocalKey":"f","statement":"s"},
                        {"chapterId":"c","sourceHash":"h","factLocalKey":"g"}]})",
        R"({"kind":"event","identityKey":"k","canonicalName":"n","importanceSignals":["a"],
            "evidence":[{"chapterId":"c","sourceHash":"","factLocalKey":"f","statement":"s"}]})",
        R"({"kind":"event","identityKey":"k","canonicalName":"n","importanceSignals":["a"],"evidence":[]})",
        R"({"kind":"event","identityKey":"k","canonicalName":"n","importanceSignals":[" ",""],
            "evidence":[{"chapterId":"c","sourceHash":"h","factLocalKey":"f","statement":"s"}]})",
        R"({"kind":"event","identityKey":"k","canonicalName":"n","importanceSignals":"a",
            "evidence":[{"chapterId":"c","sourceHash":"h","factLocalKey":"f","statement":"s"}]})",
    };
    for (const char *text : bad) EXPECT_EQ(bookFactCandidateFromJson(aiJson(text)), std::nullopt) << text;
}

TEST(BookFactCandidateTest, EvolutionTurnsAndStates) {
    // " S1 " repeats the first statement apart from its blanks, and the empty one says nothing.
    // Six different statements remain, one more than an evolution shows.
    const QStringList statements{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral(" S1 "), QStringLiteral(""),
                                 QStringLiteral("S3"), QStringLiteral("S4"), QStringLiteral("S5"), QStringLiteral("S6")};
    QList<BookFactEvidence> evidenceList;
    QHash<QString, int> numbers;
    // Stored out of chapter order; the chapter numbers decide.
    for (qsizetype i = statements.size() - 1; i >= 0; --i) {
        const QString chapterId = QStringLiteral("c%1").arg(i);
        evidenceList.append(bookEvidence(chapterId, QStringLiteral("f"), statements[i]));
        // c0 becomes chapter 1 and c7 chapter 8, which are the bounds expected below.
        numbers.insert(chapterId, int(i) + 1);
    }
    // This chapter has no number, so its evidence cannot be placed and S9 must not turn up as the
    // latest state.
    evidenceList.append(bookEvidence(QStringLiteral("gone"), QStringLiteral("f"), QStringLiteral("S9")));
    const auto long7 = prepareBookEntityEvolutions({bookCandidate(QStringLiteral("character:id:7"), evidenceList)}, numbers);
    ASSERT_EQ(long7.size(), 1);
    // At most five turns are kept, the first four and the last one, so S5 is dropped. A statement
    // seen before is not a turn again.
    EXPECT_EQ(long7[0].turns, (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3"),
                                           QStringLiteral("S4"), QStringLiteral("S6")}));
    EXPECT_EQ(long7[0].firstState, QStringLiteral("S1"));
    EXPECT_EQ(long7[0].latestState, QStringLiteral("S6"));
    EXPECT_EQ(long7[0].earliestChapter, 1);
    EXPECT_EQ(long7[0].latestChapter, 8);
    // An identity that rests on an entity id needs no review. The name-based one below does.
    EXPECT_FALSE(long7[0].needsIdentityReview);

    // Within a chapter the local keys order the statements.
    const auto short3 = prepareBookEntityEvolutions(
        {bookCandidate(QStringLiteral("character:name:lin"),
                   {bookEvidence(QStringLiteral("c1"), QStringLiteral("f3"), QStringLiteral("S1")),
                    bookEvidence(QStringLiteral("c1"), QStringLiteral("f1"), QStringLiteral("S1")),
                    bookEvidence(QStringLiteral("c1"), QStringLiteral("f2"), QStringLiteral("S2"))})},
        {{QStringLiteral("c1"), 4}});
    ASSERT_EQ(short3.size(), 1);
    // Read in the order f1, f2, f3 the statements are S1, S2, S1. The return to S1 adds no turn.
    EXPECT_EQ(short3[0].turns, (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
    // The latest state comes from the last statement, f3, and not from the last turn, which is S2.
    EXPECT_EQ(short3[0].latestState, QStringLiteral("S1"));
    EXPECT_TRUE(short3[0].needsIdentityReview);
    // The evidence is written in its stored order f3, f1, f2, not in the order used for the turns.
    // Statements are left out of it, as the turns and states already carry them.
    EXPECT_EQ(json::dump(short3[0].toJson()),
              QStringLiteral(R"({"identityKey":"character:name:lin","kind":"character","name":"名","earliestChapter":4,)"
                             R"("latestChapter":4,"firstState":"S1","latestState":"S1","turns":["S1","S2"],)"
                             R"("needsIdentityReview":true,"importanceSignals":["core"],"evidence":[)"
                             R"({"chapterId":"c1","factLocalKey":"f3","sourceHash":"h"},)"
                             R"({"chapterId":"c1","factLocalKey":"f1","sourceHash":"h"},)"
                             R"({"chapterId":"c1","factLocalKey":"f2","sourceHash":"h"}]})"));

    // Only unknown chapters, or only blank statements: no evolution.
    EXPECT_TRUE(prepareBookEntityEvolutions(
                    {bookCandidate(QStringLiteral("a"), {bookEvidence(QStringLiteral("x"), QStringLiteral("f"), QStringLiteral("S"))}),
                     bookCandidate(QStringLiteral("b"), {bookEvidence(QStringLiteral("c1"), QStringLiteral("f"), QStringLiteral(" "))})},
                    {{QStringLiteral("c1"), 1}})
                    .isEmpty());
}

TEST(BookFactCandidateTest, EvolutionsAreOrderedAndCapped) {
    QList<BookFactCandidate> candidates;
    QHash<QString, int> numbers;
    // i % 10 spreads the candidates over ten chapters and i % 3 gives them one to three signals,
    // 50 candidates for each count. The two cycles mix, so every signal count meets every chapter.
    for (int i = 0; i < 150; ++i) {
        const QString chapterId = QStringLiteral("c%1").arg(i % 10);
        numbers.insert(chapterId, i % 10 + 1);
        QStringList signalList;
        for (int s = 0; s <= i % 3; ++s) signalList.append(QStringLiteral("s%1").arg(s));
        // Padding the key to three digits makes its text order the same as its number order, which
        // the comparison of keys below relies on.
        candidates.append(bookCandidate(QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')),
                                    {bookEvidence(chapterId, QStringLiteral("f"), QStringLiteral("S"))}, signalList));
    }
    const auto evolutions = prepareBookEntityEvolutions(candidates, numbers);
    // The 50 candidates with a single signal are the ones the cap cuts off.
    ASSERT_EQ(evolutions.size(), 100);
    // 50 candidates hold 3 signals, 50 hold 2: all of those, in that order.
    for (qsizetype i = 0; i < evolutions.size(); ++i) {
        EXPECT_EQ(evolutions[i].candidate.importanceSignals.size(), i < 50 ? 3 : 2) << i;
        // The first entry has no predecessor, and at the step from three signals to two the
        // chapter order starts anew, so neither is compared. Testing i == 0 first also keeps i - 1
        // from going below zero.
        if (i == 0 || evolutions[i].candidate.importanceSignals.size() != evolutions[i - 1].candidate.importanceSignals.size())
            continue;
        const auto &previous = evolutions[i - 1];
        // Within one signal count the later chapter comes first, and for equal chapters the
        // smaller key.
        EXPECT_TRUE(previous.latestChapter > evolutions[i].latestChapter ||
                    (previous.latestChapter == evolutions[i].latestChapter &&
                     previous.candidate.identityKey < evolutions[i].candidate.identityKey))
            << i;
    }
    // First place needs three signals and the last chapter, so i % 3 == 2 and i % 10 == 9. The
    // smallest such i is 29, since 9 and 19 leave remainders of 0 and 1 when divided by 3.
    EXPECT_EQ(evolutions[0].candidate.identityKey, QStringLiteral("k029"));
}
