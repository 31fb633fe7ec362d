/*
 * Checks chapter facts from the reading of a single JSON fact to the snapshots kept on a chapter's
 * card. The reading and diff tests work on plain values, while the card tests go through the
 * repository of a fixture. A snapshot is tied to one text by chapter id and source hash; the hash
 * decides whether it may be saved, whether it is served as current and when it moves to the
 * previous place. Both places are reserved keys in the card's signals JSON, next to the caller's
 * own signals.
 */
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/domain/chapter_fact_diff.h"
#include "features/story/domain/story_evidence_ref.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

Json factsJson(const char *text) { return Json::parse(text); }

// The local key is built from the raw name and statement, so " Gone " and "Gone" give facts with
// different keys. The diff test leans on this: facts that differ only in local key and outer
// spaces have to count as the same.
ChapterFact factOf(const QString &name, const QString &statement,
                   ChapterFactCertainty certainty = ChapterFactCertainty::observed, QStringList signalList = {},
                   ChapterFactKind kind = ChapterFactKind::character) {
    ChapterFact fact;
    fact.localKey = QStringLiteral("k-") + name + statement;
    fact.kind = kind;
    fact.canonicalName = name;
    fact.statement = statement;
    fact.quote = QStringLiteral("q");
    fact.certainty = certainty;
    fact.importanceSignals = signalList;
    return fact;
}

ChapterFactSnapshot snapshotOf(const QString &chapterId, const QString &hash, QList<ChapterFact> facts = {}) {
    ChapterFactSnapshot snapshot;
    snapshot.chapterId = chapterId;
    snapshot.sourceHash = hash;
    snapshot.facts = std::move(facts);
    return snapshot;
}

// Runs the action and gives the message of the AppException it throws, or an empty string when it
// throws nothing. Exceptions of other types pass through and fail the test.
QString errorOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const AppException &error) {
        return error.message();
    }
    return QString();
}

} // namespace

// One fact as stored (inside a version-1 snapshot) -> whether the snapshot reads.
TEST(ChapterFactsTest, StrictReadingVoidsTheWholeSnapshot) {
    struct Case {
        const char *name;
        const char *fact;
        bool accepted;
    };
    // Offsets may be missing or null, singly or together, but those present must be whole, not
    // negative and in order: 10 alone reads, 10 to 4 does not. Kind and certainty must match the
    // stored spelling exactly, so world_entry reads and worldEntry does not. A required text may
    // be neither blank nor of another type.
    const Case cases[] = {
        {"complete", R"({"localKey":"a","kind":"world_entry","canonicalName":"Sea","statement":"wet",
                         "evidence":{"quote":"q","start":1,"end":4},"certainty":"characterClaim"})", true},
        {"start alone", R"({"localKey":"a","kind":"character","canonicalName":"A","statement":"s",
                            "evidence":{"quote":"q","start":10},"certainty":"observed"})", true},
        {"null offsets", R"({"localKey":"a","kind":"character","canonicalName":"A","statement":"s",
                             "evidence":{"quote":"q","start":null,"end":null},"certainty":"planned"})", true},
        {"end before start", R"({"localKey":"a","kind":"character","canonicalName":"A","statement":"s",
                                 "evidence":{"quote":"q","start":10,"end":4},"certainty":"observed"})", false},
        {"negative end", R"({"localKey":"a","kind":"character","canonicalName":"A","statement":"s",
                             "evidence":{"quote":"q","end":-1},"certainty":"observed"})", false},
        {"fractional start", R"({"localKey":"a","kind":"character","canonicalName":"A","statement":"s",
                                 "evidence":{"quote":"q","start":1.5},"certainty":"observed"})", false},
        {"member name for kind", R"({"localKey":"a","kind":"worldEntry","canonicalName":"A","statement":"s",
                                     "evidence":{"quote":"q"},"certainty":"observed"})", false},
        {"certainty in other case", R"({"localKey":"a","kind":"character","canonicalName":"A","statement":"s",
                                        "evidence":{"quote":"q"},"certainty":"Observed"})", false},
        {"blank statement", R"({"localKey":"a","kind":"character","canonicalName":"A","statement":"  ",
                                "evidence":{"quote":"q"},"certainty":"observed"})", false},
        {"quote not text", R"({"localKey":"a","kind":"character","canonicalName":"A","statement":"s",
                               "evidence":{"quote":5},"certainty":"observed"})", false},
        {"evidence missing", R"({"localKey":"a","kind":"character","canonicalName":"A","statement":"s",
                                 "certainty":"observed"})", false},
        {"not an object", R"("fact")", false},
    };
    const Json good = factsJson(cases[0].fact);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json snapshot = Json::object();
        snapshot["schemaVersion"] = 1;
        snapshot["chapterId"] = "c1";
        snapshot["sourceHash"] = "h1";
        // The fact under test stands behind a sound one. A refusal therefore shows that one bad
        // fact voids the whole snapshot and is not just left out of it.
        snapshot["facts"] = Json::array({good, factsJson(c.fact)});
        EXPECT_EQ(ChapterFactSnapshot::fromJson(snapshot).has_value(), c.accepted);
    }

    // Here the wrapping is wrong, not a fact: another schema version, a blank chapter id, and
    // facts given as an object where an array belongs. None of them holds a fact that could cause
    // the refusal.
    const char *envelopes[] = {
        R"({"schemaVersion":2,"chapterId":"c","sourceHash":"h","facts":[]})",
        R"({"schemaVersion":1,"chapterId":" ","sourceHash":"h","facts":[]})",
        R"({"schemaVersion":1,"chapterId":"c","sourceHash":"h","facts":{}})",
    };
    for (const char *envelope : envelopes) EXPECT_FALSE(ChapterFactSnapshot::fromJson(factsJson(envelope))) << envelope;
}

TEST(ChapterFactsTest, FactReadsTrimmedAndWritesOnlyPresentOptionals) {
    // Optional members are read leniently where required ones are not: an entityId of 7 counts as
    // absent, and the 3 among the signals is dropped while "b" and "a" keep their order.
    const std::optional<ChapterFact> fact = ChapterFact::fromJson(factsJson(
        R"({"localKey":" k ","kind":"power_stage","canonicalName":" Lin ","statement":" rises ",
            "evidence":{"quote":" q "},"certainty":"inferred","entityId":7,"importanceSignals":["b",3,"a"]})"));
    ASSERT_TRUE(fact);
    EXPECT_EQ(fact->canonicalName, QStringLiteral("Lin"));
    EXPECT_EQ(fact->quote, QStringLiteral("q"));
    EXPECT_EQ(fact->entityId, std::nullopt);
    EXPECT_EQ(fact->importanceSignals, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    // The text is compared whole, so the order of the keys is part of the check. Absent offsets
    // and entity id leave no key behind, not even a null.
    EXPECT_EQ(json::dump(fact->toJson()),
              QStringLiteral(R"({"localKey":"k","kind":"power_stage","canonicalName":"Lin","statement":"rises",)"
                             R"("evidence":{"quote":"q"},"certainty":"inferred","importanceSignals":["b","a"]})"));
    ChapterFact withOffsets = *fact;
    withOffsets.start = 2;
    withOffsets.end = 5;
    // The id has a leading space on purpose. The fact read back must equal the one written, so the
    // id is not trimmed the way name and quote are.
    withOffsets.entityId = QStringLiteral(" e1");
    const std::optional<ChapterFact> back = ChapterFact::fromJson(withOffsets.toJson());
    EXPECT_EQ(back, withOffsets);

    // The kind is not set here, yet it is written out: chapterRange is the default.
    StoryEvidenceRef ref;
    ref.sourceId = QStringLiteral("c1");
    ref.sourceVersion = QStringLiteral("h");
    ref.startOffset = 1;
    ref.endOffset = 3;
    ref.excerptSummary = QStringLiteral("ab");
    EXPECT_EQ(json::dump(ref.toJson()), QStringLiteral(R"({"kind":"chapterRange","sourceId":"c1","sourceVersion":"h",)"
                                                       R"("startOffset":1,"endOffset":3,"excerptSummary":"ab"})"));
}

TEST(ChapterFactsTest, DiffByEntity) {
    const QString a = QStringLiteral("A");
    const QString b = QStringLiteral("B");
    // A has two facts, so the test can tell whether a change to one of them counts for that fact
    // or for the whole entity.
    const ChapterFactSnapshot previous =
        snapshotOf("c", "h1", {factOf(a, "x"), factOf(a, "y", ChapterFactCertainty::observed, {"2", "1"}),
                               factOf(b, "z"), factOf("Gone", "g")});

    // Same facts in another order and signal order: nothing changed.
    const ChapterFactSnapshot reordered =
        snapshotOf("c", "h2", {factOf(" Gone ", "g"), factOf(b, "z"),
                               factOf(a, "y ", ChapterFactCertainty::observed, {"1", "2"}), factOf(a, "x")});
    // Besides the order, the second snapshot differs in source hash, outer spaces and local keys,
    // and none of that may show in the diff.
    const ChapterFactDiff same = diffChapterFacts(previous, reordered);
    EXPECT_EQ(same, ChapterFactDiff());
    EXPECT_TRUE(same.isEntityUnchanged(a, ChapterFactKind::character));
    // A blank name stands for no entity, so it is not reported as unchanged even when the diff is
    // empty.
    EXPECT_FALSE(same.isEntityUnchanged(QStringLiteral(" "), ChapterFactKind::character));

    // A's certainty moves, B stays, Gone goes, New and a faction named A arrive.
    const ChapterFact aChanged = factOf(a, "x", ChapterFactCertainty::inferred);
    // Equal to A's earlier fact but for the order of its signals. It still lands in changed,
    // because the comparison goes by entity: one altered fact brings along all the current facts
    // of that entity.
    const ChapterFact aSecond = factOf(a, "y", ChapterFactCertainty::observed, {"1", "2"});
    const ChapterFact fresh = factOf("New", "n");
    // An entity is a name together with a kind. This fact repeats A's name and statement under
    // another kind and so counts as added, not as a change to A.
    const ChapterFact faction = factOf(a, "x", ChapterFactCertainty::observed, {}, ChapterFactKind::faction);
    const ChapterFactDiff diff =
        diffChapterFacts(previous, snapshotOf("c", "h2", {fresh, aChanged, factOf(b, "z"), aSecond, faction}));
    EXPECT_EQ(diff.changed, (QList<ChapterFact>{aChanged, aSecond}));
    // Removed facts come from the earlier snapshot; changed and added ones come from the later one
    // and keep its order.
    EXPECT_EQ(diff.removed, (QList<ChapterFact>{factOf("Gone", "g")}));
    EXPECT_EQ(diff.added, (QList<ChapterFact>{fresh, faction}));
    EXPECT_FALSE(diff.isEntityUnchanged(QStringLiteral(" A "), ChapterFactKind::character));
    EXPECT_TRUE(diff.isEntityUnchanged(b, ChapterFactKind::character));
    // B has no faction facts in either snapshot. Whatever the diff does not mention counts as
    // unchanged, so true here does not prove that the entity exists.
    EXPECT_TRUE(diff.isEntityUnchanged(b, ChapterFactKind::faction));

    // Snapshots of two chapters are a caller's error and throw, where an empty diff would read as
    // "nothing changed". The error code is checked too, which errorOf would not hand over.
    try {
        diffChapterFacts(previous, snapshotOf("other", "h2"));
        FAIL() << "diff across chapters";
    } catch (const AppException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("argument_error"));
        EXPECT_EQ(error.message(), QStringLiteral("Cannot diff snapshots from different chapters."));
    }
}

// The members are public because the case lambdas reach them through a plain ChapterCardsTest
// reference. A TEST_F body belongs to a derived class, and C++ does not let it use protected
// members through a reference to the base.
class ChapterCardsTest : public ::testing::Test {
public:
    void SetUp() override {
        work = fx.newWork();
        StoryChapterDraft draft{QStringLiteral("One"), PlumetChapterKind::chapter};
        chapter = blockingWait(fx.repository->addChapter(draft, work.id));
    }

    // Takes the card's hash and the snapshot separately, so that a test can make the two disagree.
    void saveCard(const QString &hash, std::optional<ChapterFactSnapshot> snapshot = std::nullopt,
                  Json signalMap = Json::object(), QStringList threads = {}) {
        blockingWait(fx.repository->saveChapterCard(chapter.id, hash, QStringLiteral("turn"), threads, signalMap,
                                                    work.id, snapshot));
    }
    // Gives a null Json when the chapter has no card. A null value contains no key, so hashUnder
    // then answers "-".
    Json storedSignals() {
        const std::optional<StoryChapterCard> card = blockingWait(fx.repository->getChapterCard(chapter.id));
        return card ? Json::parse(card->signalsJson.toStdString()) : Json();
    }
    // The source hash held under a reserved key, "-" when the key is absent.
    QString hashUnder(const char *key) {
        const Json stored = storedSignals();
        // The key must be known to exist before it is read, since a const Json cannot add a
        // missing one.
        if (!stored.contains(key)) return QStringLiteral("-");
        return json::toQString(stored[key]["sourceHash"].get<std::string>());
    }
    // Saves the text and reads the chapter again for the hash stored with it, so no test has to
    // know how the hash is formed. The chapter member is not refreshed; it serves for its id only.
    QString setBody(const QString &text) {
        blockingWait(fx.repository->saveChapterMarkdown(chapter.id, text));
        return fx.chapter(chapter.id).contentHash.value_or(QString());
    }

    test::StoryFixture fx;
    StoryWork work;
    StoryChapter chapter;
};

// Card state x save -> what the two reserved keys hold afterwards (by source hash).
TEST_F(ChapterCardsTest, FactKeysMoveWithTheText) {
    struct Case {
        const char *name;
        std::function<void(ChapterCardsTest &)> arrange;
        QString hash;
        std::optional<QString> snapshotHash;
        QString current;
        QString previous;
    };
    // Filling both keys takes two saves. The first stores G as current; the second comes with hash
    // H, which pushes G to the previous place and puts H in its stead.
    const auto cardWith = [](QString current, QString previous) {
        return [current, previous](ChapterCardsTest &t) {
            t.saveCard(previous, snapshotOf(t.chapter.id, previous));
            t.saveCard(current, snapshotOf(t.chapter.id, current));
        };
    };
    // A save under the same hash leaves the previous facts alone. A new hash moves the current
    // facts there even if no new ones come: H and G turn into nothing and H, and G is gone. A card
    // without facts has nothing to move, so previous stays absent.
    const QList<Case> cases = {
        {"no card, no snapshot", {}, "H", std::nullopt, "-", "-"},
        {"no card, snapshot", {}, "H", QString("H"), "H", "-"},
        {"same hash, no snapshot", cardWith("H", "G"), "H", std::nullopt, "H", "G"},
        {"same hash, new snapshot", cardWith("H", "G"), "H", QString("H"), "H", "G"},
        {"new hash, no snapshot", cardWith("H", "G"), "H2", std::nullopt, "-", "H"},
        {"new hash, snapshot", cardWith("H", "G"), "H2", QString("H2"), "H2", "H"},
        {"new hash, card without facts",
         [](ChapterCardsTest &t) { t.saveCard(QStringLiteral("H")); }, "H2", QString("H2"), "H2", "-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one chapter, and the hash of a card left over would steer the next save.
        fx.exec(QStringLiteral("DELETE FROM story_chapter_cards"));
        // The first two cases start without a card and leave arrange empty; calling an empty
        // std::function would throw.
        if (c.arrange) c.arrange(*this);
        std::optional<ChapterFactSnapshot> snapshot;
        if (c.snapshotHash) snapshot = snapshotOf(chapter.id, *c.snapshotHash, {factOf("A", c.name)});
        // Reserved keys in the caller's signals never get through.
        Json signalMap = Json::object();
        signalMap["goalAdvanced"] = true;
        // The forged hash equals none of the expected values, so a reserved key let through shows
        // in every case.
        signalMap["_chapterFactsV1"] = snapshotOf(chapter.id, "forged").toJson();
        signalMap["_previousChapterFactsV1"] = snapshotOf(chapter.id, "forged").toJson();
        saveCard(c.hash, snapshot, signalMap);
        EXPECT_EQ(hashUnder("_chapterFactsV1"), c.current);
        EXPECT_EQ(hashUnder("_previousChapterFactsV1"), c.previous);
        EXPECT_TRUE(storedSignals()["goalAdvanced"].get<bool>());
    }
    // Compact form: readers look for "key":true in the raw text.
    EXPECT_TRUE(blockingWait(fx.repository->getChapterCard(chapter.id))
                    ->signalsJson.contains(QStringLiteral("\"goalAdvanced\":true")));
}

TEST_F(ChapterCardsTest, MismatchedSnapshotsAreRefusedAndNothingIsWritten) {
    // Gives the card some content first, so that a card left alone differs from one made or
    // emptied by a refused save.
    saveCard(QStringLiteral("H"), std::nullopt, Json::object(), {QStringLiteral("t")});
    const std::optional<StoryChapterCard> before = blockingWait(fx.repository->getChapterCard(chapter.id));
    const auto save = [this](std::optional<ChapterFactSnapshot> snapshot, QString hash) {
        return errorOf([&] { saveCard(hash, snapshot); });
    };
    EXPECT_EQ(save(snapshotOf(QStringLiteral("other"), QStringLiteral("H2")), QStringLiteral("H2")),
              QStringLiteral("storyRefusal.factsCardMismatch"));
    // The snapshot fits the chapter but not the hash the card is saved under.
    EXPECT_EQ(save(snapshotOf(chapter.id, QStringLiteral("H1")), QStringLiteral("H2")),
              QStringLiteral("storyRefusal.factsCardMismatch"));
    // Both hashes agree here, but an empty one ties the facts to no text and is refused all the
    // same.
    EXPECT_EQ(save(snapshotOf(chapter.id, QString()), QString()),
              QStringLiteral("storyRefusal.factsCardMismatch"));
    EXPECT_EQ(blockingWait(fx.repository->getChapterCard(chapter.id)), before);

    // A snapshot of a text the chapter no longer has.
    const QString hash = setBody(QStringLiteral("now"));
    // This call takes no separate hash and measures the snapshot against the chapter's present
    // text, which is why a text was saved first.
    EXPECT_EQ(errorOf([&] {
                  blockingWait(fx.repository->saveChapterFactSnapshot(snapshotOf(chapter.id, QStringLiteral("old"))));
              }),
              QStringLiteral("storyRefusal.factsFromOutdatedChapter"));
    EXPECT_EQ(blockingWait(fx.repository->getChapterCard(chapter.id)), before);
    // A chapter that does not exist is an error here, whereas an existing chapter without usable
    // facts gives nullopt.
    EXPECT_FALSE(errorOf([&] {
                     blockingWait(fx.repository->getFreshChapterFactSnapshot(QStringLiteral("missing")));
                 }).isEmpty());
    // Shows that the chapter had a hash, so the refusal came from an outdated snapshot and not
    // from a chapter without one.
    EXPECT_FALSE(hash.isEmpty());
}

TEST_F(ChapterCardsTest, SnapshotsServedOnlyWhileTheirTextHolds) {
    const QString first = setBody(QStringLiteral("first text"));
    blockingWait(fx.repository->saveChapterCard(
        chapter.id, first, QStringLiteral("setup"),
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}, Json::object(), work.id));
    // The card keeps four threads; storing facts for its own text keeps the first three.
    const ChapterFactSnapshot firstFacts = snapshotOf(chapter.id, first, {factOf("A", "one")});
    // The snapshot has the hash the card already carries, so the card is updated in place and its
    // function kind stays.
    blockingWait(fx.repository->saveChapterFactSnapshot(firstFacts));

    std::optional<StoryChapterCard> card = blockingWait(fx.repository->getChapterCard(chapter.id));
    EXPECT_EQ(card->functionKind, QStringLiteral("setup"));
    EXPECT_EQ(card->openThreadsJson, QStringLiteral(R"(["a","b","c"])"));
    EXPECT_EQ(blockingWait(fx.repository->getFreshChapterFactSnapshot(chapter.id)), firstFacts);
    EXPECT_EQ(blockingWait(fx.repository->getPreviousChapterFactSnapshot(chapter.id)), std::nullopt);
    // Outer spaces in the hash do not matter for freshness, and a card that does not exist is
    // never fresh.
    EXPECT_TRUE(StoryRepository::chapterCardIsFresh(card, QStringLiteral(" ") + first + QStringLiteral(" ")));
    EXPECT_FALSE(StoryRepository::chapterCardIsFresh(std::nullopt, first));

    // The text moves on: the current facts are stale until new ones are stored.
    const QString second = setBody(QStringLiteral("second text"));
    // Saving the text is enough to withhold the facts: they still sit on the card, but their hash
    // no longer matches the chapter's.
    EXPECT_EQ(blockingWait(fx.repository->getFreshChapterFactSnapshot(chapter.id)), std::nullopt);
    const ChapterFactSnapshot secondFacts = snapshotOf(chapter.id, second, {factOf("A", "two")});
    blockingWait(fx.repository->saveChapterFactSnapshot(secondFacts));
    card = blockingWait(fx.repository->getChapterCard(chapter.id));
    // Function kind and threads described the old text, so facts for a new hash start them afresh
    // and do not carry them over.
    EXPECT_EQ(card->functionKind, QString());
    EXPECT_EQ(card->openThreadsJson, QStringLiteral("[]"));
    EXPECT_EQ(blockingWait(fx.repository->getFreshChapterFactSnapshot(chapter.id)), secondFacts);
    EXPECT_EQ(blockingWait(fx.repository->getPreviousChapterFactSnapshot(chapter.id)), firstFacts);
    // The statement of A went from "one" to "two", and that is a single changed fact, not one
    // removed and one added.
    EXPECT_EQ(diffChapterFacts(firstFacts, secondFacts).changed.size(), 1);

    // A previous snapshot of the card's own text is not a previous one.
    Json stored = Json::parse(card->signalsJson.toStdString());
    stored["_previousChapterFactsV1"] = snapshotOf(chapter.id, second, {factOf("A", "x")}).toJson();
    // Written straight to the table, past the repository's own handling of the reserved keys. The
    // statement needs no WHERE, as the test has just one card.
    fx.exec(QStringLiteral("UPDATE story_chapter_cards SET signals_json = ?"), {SqlValue(json::dump(stored))});
    EXPECT_EQ(blockingWait(fx.repository->getPreviousChapterFactSnapshot(chapter.id)), std::nullopt);

    // Unreadable stored facts are no facts.
    fx.exec(QStringLiteral(R"(UPDATE story_chapter_cards SET signals_json = '{"_chapterFactsV1":{"schemaVersion":1}}')"));
    EXPECT_EQ(blockingWait(fx.repository->getFreshChapterFactSnapshot(chapter.id)), std::nullopt);
    // The card itself remains and is still listed; only its facts are given up.
    EXPECT_EQ(blockingWait(fx.repository->listChapterCards(work.id)).size(), 1);
}
