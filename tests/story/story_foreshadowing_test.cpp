/*
 * Exercises foreshadowing logic at two levels. Plain TESTs feed hand-built entries and JSON to the
 * pure functions: text similarity, choosing the entry a resolution belongs to, auditing, payload
 * reading and suggestion merging. The ForeshadowingBlocksTest cases run against a database opened
 * by the fixture, where drafts become story blocks and a block's payload JSON is read back through
 * ForeshadowingEntry::fromBlock. The last case feeds reader annotations through the importer into
 * that same block store, so it relies on the create-or-find behaviour the case before it pins
 * down.
 */
#include "shared_kit_test_support.h"
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/story/data/foreshadowing_annotation_importer.h"
#include "features/story/data/story_chapter_draft.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace inkvale;

namespace {

// Builds an entry without touching a database. Passing std::nullopt for plantChapter leaves the
// plant anchor unset, which is a different state from an anchor whose chapter is unknown; the
// audit test depends on that difference. An anchor made here carries a chapter id and nothing
// else.
ForeshadowingEntry foreshadowingEntry(const QString &id, const QString &summary,
                                      const std::optional<QString> &plantChapter,
                                      ForeshadowingStatus status = ForeshadowingStatus::planted,
                                      const QString &thread = QString(), const QString &title = QString()) {
    ForeshadowingEntry entry;
    entry.id = id;
    entry.title = title;
    entry.summary = summary;
    entry.status = status;
    entry.thread = thread;
    if (plantChapter) {
        ForeshadowingAnchor anchor;
        anchor.chapterId = *plantChapter;
        entry.plant = anchor;
    }
    return entry;
}

Json foreshadowingJson(const char *text) { return Json::parse(text); }

} // namespace

// Pins the scoring rules by value. Whitespace is dropped first, including newlines and the
// ideographic space U+3000, so the first pair scores 1.0. When one text contains the other the
// score is 0.6 + 0.4 * shorter / longer: "ab" in "abcd" gives 0.6 + 0.4 * 2 / 4 = 0.8, in either
// argument order. Otherwise 1/3 for "abc" and "abd" equals their one shared letter pair, ab, over
// the three distinct pairs ab, bc and bd. Blank input scores 0, even against other blank input.
TEST(ForeshadowingTest, Similarity) {
    struct Case {
        QString a;
        QString b;
        double score;
    };
    const Case cases[] = {
        {QStringLiteral("潜伏 的 刺客"), QStringLiteral("潜伏的\n刺客\u3000"), 1.0},
        {QStringLiteral("ab"), QStringLiteral("abcd"), 0.8},
        {QStringLiteral("abcd"), QStringLiteral(" b c "), 0.8},
        {QStringLiteral("abc"), QStringLiteral("abd"), 1.0 / 3.0},
        {QStringLiteral("a"), QStringLiteral("b"), 0.0},
        {QStringLiteral("  "), QStringLiteral(" "), 0.0},
        {QString(), QStringLiteral("x"), 0.0},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(foreshadowingSimilarity(c.a, c.b), c.score, 1e-9) << c.a.toStdString() << " / " << c.b.toStdString();
    }
}

// Entries (summary scored against "abcdefghij": a contained run of k letters scores
// 0.6 + 0.04k) -> the entry picked for a resolution found in chapter "c1".
TEST(ForeshadowingTest, PickForResolution) {
    const QString text = QStringLiteral("abcdefghij");
    struct Case {
        const char *name;
        QList<ForeshadowingEntry> entries;
        std::optional<QString> picked;
    };
    // Planted entries fall into two groups, those planted in "c1" and the rest, and a group with
    // "c1" entries is decided without looking at the other. So 0.92 against 0.96 inside "c1" is
    // too close to call, although "e3" elsewhere scores 1.0, and a weak "xyz" in "c1" blocks a
    // perfect match in "c9". An entry without an anchor belongs to the second group: there "ab" at
    // 0.68 loses clearly to "abcdefghi" at 0.96.
    const QList<Case> cases = {
        {"one planted entry above the bar", {foreshadowingEntry("e1", "abcde", QString("c9"))}, QString("e1")},
        {"nothing planted",
         {foreshadowingEntry("e1", "abcdefghij", QString("c1"), ForeshadowingStatus::paidOff),
          foreshadowingEntry("e2", "abcdefghij", QString("c1"), ForeshadowingStatus::abandoned)},
         std::nullopt},
        {"below the bar", {foreshadowingEntry("e1", "xyzab", QString("c9"))}, std::nullopt},
        {"close scores in one group, other group higher",
         {foreshadowingEntry("e1", "abcdefgh", QString("c1")), foreshadowingEntry("e2", "abcdefghi", QString("c1")),
          foreshadowingEntry("e3", "abcdefghij", QString("c9"))},
         std::nullopt},
        {"same chapter too weak, elsewhere strong",
         {foreshadowingEntry("e1", "xyz", QString("c1")), foreshadowingEntry("e2", "abcdefghij", QString("c9"))},
         std::nullopt},
        {"same chapter first though elsewhere scores higher",
         {foreshadowingEntry("e2", "abcdefghij", QString("c9")), foreshadowingEntry("e1", "abcde", QString("c1"))},
         QString("e1")},
        {"clear lead within the group",
         {foreshadowingEntry("e1", "ab", std::nullopt), foreshadowingEntry("e2", "abcdefghi", QString("c9"))},
         QString("e2")},
        {"a paid-off rival does not make it ambiguous",
         {foreshadowingEntry("e1", "abcdefghi", QString("c1")),
          foreshadowingEntry("e2", "abcdefghij", QString("c1"), ForeshadowingStatus::paidOff)},
         QString("e1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ForeshadowingEntry> picked = pickForeshadowingForResolution(c.entries, text, QStringLiteral("c1"));
        // Reduces the result to its id, so a refusal to pick and a wrong pick both show up as a
        // plain mismatch of optionals.
        EXPECT_EQ(picked ? std::optional<QString>(picked->id) : std::nullopt, c.picked);
    }
}

TEST(ForeshadowingTest, AuditFindsEveryKind) {
    // The highest position, 31, is what age is measured against. "Sword" in c1 is 31 - 1 = 30
    // chapters old and overdue, while "Locket" in c2 is 29 and is not, so the two entries sit on
    // either side of the limit.
    const QHash<QString, qint64> positions{{"c1", 1}, {"c2", 2}, {"c31", 31}};
    // Chapter c7 is absent from the positions, so "Letter" counts as having lost its chapter
    // although it is abandoned. Threads are compared trimmed, which joins " Heir " with "Heir".
    // The abandoned "Heir" entry stays out of the thread count, giving 3 and not 4.
    const QList<ForeshadowingEntry> entries = {
        foreshadowingEntry("dup1", "heir one", QString("c31"), ForeshadowingStatus::planted, " Heir ", "Heir A"),
        foreshadowingEntry("old", "an old sword", QString("c1"), ForeshadowingStatus::planted, QString(), "Sword"),
        foreshadowingEntry("near", "the locket hums", QString("c2"), ForeshadowingStatus::planted, QString(), "Locket"),
        foreshadowingEntry("paid", "the map burns", QString("c1"), ForeshadowingStatus::paidOff, QString(), "Map"),
        foreshadowingEntry("gone", "a lost letter", QString("c7"), ForeshadowingStatus::abandoned, "Heir", "Letter"),
        foreshadowingEntry("dup2", "heir two", QString("c31"), ForeshadowingStatus::planted, "Heir", "Heir B"),
        foreshadowingEntry("dup3", "heir three", QString("c31"), ForeshadowingStatus::planted, "Heir", "Heir C"),
        foreshadowingEntry("free", "no anchor", std::nullopt, ForeshadowingStatus::planted, QString(), "Free"),
    };
    // "Locket" is still planted and therefore reported; "Map" is already paid off, so its match
    // yields nothing. The blank string is skipped.
    const QStringList resolved{QStringLiteral("Locket the locket hums"), QStringLiteral("Map the map burns"),
                               QStringLiteral(" ")};
    // A text that matches a known entry, as "Sword an old sword" does, is not missing. The bell
    // matches none and is reported trimmed; the empty string is skipped.
    const QStringList unresolved{QStringLiteral(" 雾中的钟声 "), QStringLiteral("Sword an old sword"), QString()};

    // The number in an item depends on its kind: chapters elapsed for overdue, entries sharing the
    // thread for duplicateThread, and 0 for the others here. The comparison covers the order of
    // the items as well as their contents.
    const QList<ForeshadowingAuditItem> expected = {
        {ForeshadowingAuditKind::overdue, QStringLiteral("Sword"), 30, {}, {}},
        {ForeshadowingAuditKind::chapterDeleted, QStringLiteral("Letter"), 0, {}, {}},
        {ForeshadowingAuditKind::modelResolvedButPlanted, QStringLiteral("Locket"), 0, {},
         QStringLiteral("Locket the locket hums")},
        {ForeshadowingAuditKind::duplicateThread, {}, 3, QStringLiteral("Heir"), {}},
        {ForeshadowingAuditKind::modelUnresolvedMissing, {}, 0, {}, QStringLiteral("雾中的钟声")},
    };
    EXPECT_EQ(auditForeshadowings(positions, entries, resolved, unresolved), expected);

    // Without chapters every anchored entry lost its chapter (and none is overdue).
    QList<ForeshadowingAuditKind> kinds;
    for (const ForeshadowingAuditItem &item : auditForeshadowings({}, entries, {}, {})) kinds << item.kind;
    // Eight entries less the unanchored "Free" leave seven, so paid-off and abandoned entries are
    // reported too. The duplicate thread is still found because it needs no chapter positions.
    QList<ForeshadowingAuditKind> expectedKinds(7, ForeshadowingAuditKind::chapterDeleted);
    expectedKinds << ForeshadowingAuditKind::duplicateThread;
    EXPECT_EQ(kinds, expectedKinds);
}

TEST(ForeshadowingTest, PayloadReadingAndSuggestionMerge) {
    // Reading is lenient: "resolved" is taken as paidOff, the unknown importance "huge" becomes
    // sub, a missing origin becomes manual, and text is trimmed. An anchor whose chapterId is
    // blank is dropped altogether, which is why payoff ends up empty.
    const ForeshadowingEntry entry = ForeshadowingEntry::fromBlock(
        foreshadowingJson(R"({"status":"resolved","importance":"huge","thread":" T ","plant":{"chapterId":" c1 ",
                              "startOffset":4.9,"excerpt":" ex "},"payoff":{"chapterId":"  "}})"),
        QStringLiteral("b1"), QStringLiteral("w1"), QStringLiteral("Title"), QStringLiteral("Summary"));
    EXPECT_EQ(entry.status, ForeshadowingStatus::paidOff);
    EXPECT_EQ(entry.importance, ForeshadowingImportance::sub);
    EXPECT_EQ(entry.origin, QStringLiteral("manual"));
    EXPECT_EQ(entry.thread, QStringLiteral("T"));
    EXPECT_EQ(entry.payoff, std::nullopt);
    // Compares the serialized text, so key order and explicit nulls are part of what is checked.
    // The offset 4.9 was cut to 4, not rounded, and the status is written back as "paid_off"
    // whatever spelling was read.
    EXPECT_EQ(json::dump(entry.toPayload()),
              QStringLiteral(R"({"schemaVersion":2,"status":"paid_off","importance":"sub","thread":"T",)"
                             R"("payoffHint":"","abandonedReason":"","relatedCharacter":"","origin":"manual",)"
                             R"("plant":{"chapterId":"c1","paragraphIndex":null,"startOffset":4,"endOffset":null,)"
                             R"("excerpt":"ex"},"payoff":null})"));
    // copyWith replaces the status and the reason; the plant anchor must come through untouched.
    const ForeshadowingEntry abandoned = entry.copyWith(ForeshadowingStatus::abandoned, QStringLiteral("cut"));
    EXPECT_EQ(abandoned.abandonedReason, QStringLiteral("cut"));
    EXPECT_EQ(abandoned.plant, entry.plant);

    struct Case {
        const char *name;
        const char *evidence;
        const char *existing;
        const char *suggestion;
        const char *merged;
    };
    // The evidence becomes a payoff when the suggestion is resolved and a plant when it is new.
    // For a payoff resolvedChapterId wins over the evidence's sourceId, so c5 beats c2; for a
    // plant with a blank sourceId the chapter argument steps in. Unknown or blank status and
    // importance become "planted" and "sub". In the last case the suggested importance replaces
    // the stored one, but existing anchors and origin survive, and existing keys keep their place
    // ahead of added ones.
    const Case cases[] = {
        {"resolved without offsets pays off in the named chapter",
         R"({"sourceId":"c2","excerptSummary":" seen "})", R"({})",
         R"({"status":"resolved","resolvedChapterId":" c5 "})",
         R"({"status":"paid_off","importance":"sub","origin":"ai","schemaVersion":2,)"
         R"("payoff":{"chapterId":"c5","paragraphIndex":null,"startOffset":null,"endOffset":null,"excerpt":"seen"}})"},
        {"new plant from the evidence span, chapter from the argument",
         R"({"sourceId":" ","startOffset":3.7,"endOffset":8,"excerptSummary":"ex"})", R"({})",
         R"({"thread":" T ","importance":" ","status":"weird"})",
         R"({"thread":"T","status":"planted","importance":"sub","origin":"ai","schemaVersion":2,)"
         R"("plant":{"chapterId":"c9","paragraphIndex":null,"startOffset":3,"endOffset":8,"excerpt":"ex"}})"},
        {"existing anchors and fields stay",
         R"({"sourceId":"c2","startOffset":1,"endOffset":2})",
         R"({"importance":"main","origin":"manual","plant":{"chapterId":"c1"},"payoff":{"chapterId":"c3"}})",
         R"({"status":"paid_off","payoffHint":"at dawn","importance":"flavor"})",
         R"({"importance":"flavor","origin":"manual","plant":{"chapterId":"c1"},"payoff":{"chapterId":"c3"},)"
         R"("payoffHint":"at dawn","status":"paid_off","schemaVersion":2})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The chapter argument is padded on purpose: the second case expects it trimmed to "c9",
        // and the other two must not pick it up at all.
        const Json merged = mergeForeshadowingSuggestionPayload(foreshadowingJson(c.evidence), foreshadowingJson(c.existing),
                                                                QStringLiteral(" c9 "), foreshadowingJson(c.suggestion));
        EXPECT_EQ(json::dump(merged), QString::fromUtf8(c.merged));
    }
}

// Gives each test its own database with one work and one chapter. GoogleTest builds a new fixture
// object per test, so edits to rows, or closing the database, do not reach the next test.
class ForeshadowingBlocksTest : public ::testing::Test {
public:
    void SetUp() override {
        work = fx.newWork();
        StoryChapterDraft draft{QStringLiteral("One"), PlumetChapterKind::chapter};
        chapter = blockingWait(fx.repository->addChapter(draft, work.id));
    }

    // Drafts differ just in description and start offset, the two things the tests vary to decide
    // whether a block is found again or created. An empty start stands for a place without an
    // offset.
    ForeshadowingDraft draftOf(const QString &description, std::optional<qint64> start) {
        ForeshadowingDraft draft;
        draft.workId = work.id;
        draft.description = description;
        draft.plant.chapterId = chapter.id;
        draft.plant.startOffset = start;
        draft.plant.excerpt = QStringLiteral("ex");
        return draft;
    }
    // Runs the repository's task to its end on this thread; an exception thrown inside it surfaces
    // here, which the refusal checks rely on.
    StoryBlock create(const ForeshadowingDraft &draft) {
        return blockingWait(fx.repository->createForeshadowingBlock(draft));
    }
    // The anchor is the same for all notes, paragraph 2 and selection 5 to 9, so what the importer
    // does differently must come from the type, the body or the selected text.
    ReaderAnnotationSnapshot annotation(const QString &id, ReaderAnnotationType type, const QString &body,
                                        const QString &selected, qint64 updatedAt) {
        ReaderAnnotationSnapshot note;
        note.id = id;
        note.workId = work.id;
        note.chapterId = chapter.id;
        note.chapterTitle = QStringLiteral("One");
        note.anchor.chapterId = chapter.id;
        note.anchor.paragraphIndex = 2;
        note.anchor.selectionStart = 5;
        note.anchor.selectionEnd = 9;
        note.selectedText = selected;
        note.body = body;
        note.type = type;
        note.createdAt = updatedAt;
        note.updatedAt = updatedAt;
        return note;
    }

    test::StoryFixture fx;
    StoryWork work;
    StoryChapter chapter;
};

TEST_F(ForeshadowingBlocksTest, CreateOrFind) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    // Thirty characters plus a final X, 31 in all: the title is cut to 30 and loses the X, while
    // the summary keeps it. The leading blanks added in the draft must be gone from both.
    const QString description = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十X");
    const StoryBlock block = create(draftOf(QStringLiteral("  ") + description, 4));
    EXPECT_EQ(block.kind, QStringLiteral("foreshadowing"));
    EXPECT_EQ(block.title, description.left(30));
    EXPECT_EQ(block.summary, description);
    // The block itself is not tied to a chapter; the chapter is recorded in the source reference
    // and in the plant anchor. Likewise the block's source type is "manual" while the origin
    // inside the payload is "annotation".
    EXPECT_EQ(block.chapterId, std::nullopt);
    EXPECT_EQ(block.sourceType, QStringLiteral("manual"));
    EXPECT_EQ(block.sourceRefJson, QStringLiteral(R"(["chapter:%1"])").arg(chapter.id));
    const ForeshadowingEntry entry = ForeshadowingEntry::fromBlock(Json::parse(block.payloadJson.toStdString()),
                                                                   block.id, work.id, block.title, block.summary);
    EXPECT_EQ(entry.origin, QStringLiteral("annotation"));
    EXPECT_EQ(entry.status, ForeshadowingStatus::planted);
    EXPECT_EQ(entry.plant, draftOf(description, 4).plant);

    // Same description at the same place: the same block. Another place: a new one.
    EXPECT_EQ(create(draftOf(description, 4)).id, block.id);
    const StoryBlock elsewhere = create(draftOf(description, std::nullopt));
    EXPECT_NE(elsewhere.id, block.id);
    // Two absent offsets count as the same place, so the second call finds the block instead of
    // adding a third.
    EXPECT_EQ(create(draftOf(description, std::nullopt)).id, elsewhere.id);
    // Both blocks may carry the same creation time, so one is pushed later to make the
    // newest-first order certain.
    fx.exec(QStringLiteral("UPDATE story_blocks SET created_at = created_at + 1 WHERE id = ?"), {SqlValue(elsewhere.id)});
    QStringList listed;
    for (const StoryBlock &row : blockingWait(fx.repository->listForeshadowingBlocks(work.id))) listed << row.id;
    EXPECT_EQ(listed, (QStringList{elsewhere.id, block.id}));

    // Saving an entry writes its payload, title and summary back.
    blockingWait(fx.repository->saveForeshadowingEntry(
        entry.copyWith(ForeshadowingStatus::paidOff, std::nullopt, draftOf(description, 40).plant)));
    const StoryBlock saved = *blockingWait(fx.repository->getBlock(block.id));
    // One save raises the revision by exactly one.
    EXPECT_EQ(saved.revision, block.revision + 1);
    EXPECT_EQ(ForeshadowingEntry::fromBlock(Json::parse(saved.payloadJson.toStdString()), saved.id, work.id, saved.title,
                                            saved.summary)
                  .payoff->startOffset,
              40);

    // Taken before the failing calls: neither the two blank descriptions nor the unreadable
    // payload may leave a row behind.
    const qint64 rowsBefore = fx.rows(QStringLiteral("story_blocks"));
    try {
        create(draftOf(QStringLiteral(" \u3000"), 1));
        FAIL() << "blank description";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("伏笔描述不能为空"));
    }
    {
        // The same refusal on an English screen reads English, with its code and no prefix.
        const inkvale::test::LocaleScope english(QStringLiteral("en"));
        try {
            create(draftOf(QStringLiteral(" "), 1));
            FAIL() << "blank description";
        } catch (const StateError &error) {
            // The code stays the same in any interface language, while the message follows the
            // locale.
            EXPECT_EQ(error.code(), QStringLiteral("foreshadowingBlank"));
            EXPECT_EQ(error.toString(), QStringLiteral("A foreshadowing needs a description."));
        }
    }
    // A matching block whose payload is not JSON fails the creation.
    fx.exec(QStringLiteral("UPDATE story_blocks SET payload_json = 'not json' WHERE id = ?"), {SqlValue(block.id)});
    // Offset 7 is a new place, yet the stored payload of a block with this description has to be
    // parsed to learn its place, so the creation throws instead of adding a possible duplicate.
    EXPECT_ANY_THROW(create(draftOf(description, 7)));
    EXPECT_EQ(fx.rows(QStringLiteral("story_blocks")), rowsBefore);
}

TEST_F(ForeshadowingBlocksTest, ImporterTurnsUnderlinesIntoBlocksOnce) {
    const auto readerState = std::make_shared<DatabaseReaderLocalStateRepository>(fx.database);
    // "a1" uses its trimmed body as the description and "a2", whose body is blank, falls back to
    // the trimmed selection. "a3" has neither and "a4" is a highlight, so two of the four are
    // imported.
    const QList<ReaderAnnotationSnapshot> notes = {
        annotation("a1", ReaderAnnotationType::underline, QStringLiteral(" the bell "), QStringLiteral("bell"), 4),
        annotation("a2", ReaderAnnotationType::underline, QStringLiteral(" "), QStringLiteral(" a red door "), 3),
        annotation("a3", ReaderAnnotationType::underline, QString(), QStringLiteral("  "), 2),
        annotation("a4", ReaderAnnotationType::highlight, QStringLiteral("not this"), QStringLiteral("x"), 1),
    };
    for (const ReaderAnnotationSnapshot &note : notes) blockingWait(readerState->upsertAnnotation(note));

    ForeshadowingAnnotationImporter importer(fx.repository, readerState);
    EXPECT_EQ(blockingWait(importer.importMissing(work.id)), 2);
    QStringList summaries;
    for (const StoryBlock &row : blockingWait(fx.repository->listForeshadowingBlocks(work.id))) {
        summaries << row.summary;
        const Json payload = Json::parse(row.payloadJson.toStdString());
        const std::optional<ForeshadowingAnchor> plant = ForeshadowingAnchor::fromJson(payload["plant"]);
        ASSERT_TRUE(plant);
        EXPECT_EQ(plant->chapterId, chapter.id);
        EXPECT_EQ(plant->paragraphIndex, 2);
        EXPECT_EQ(plant->startOffset, 5);
        EXPECT_EQ(plant->endOffset, 9);
        // The excerpt is the selected text, even where the body supplied the description.
        EXPECT_EQ(plant->excerpt, row.summary == QStringLiteral("the bell") ? QStringLiteral("bell")
                                                                             : QStringLiteral("a red door"));
    }
    // The listing goes by creation time, which may tie for blocks imported in one run, so the
    // names are sorted before comparing.
    summaries.sort();
    EXPECT_EQ(summaries, (QStringList{QStringLiteral("a red door"), QStringLiteral("the bell")}));
    // A second run finds the blocks made by the first, so importing again is harmless to the
    // count.
    EXPECT_EQ(blockingWait(importer.importMissing(work.id)), 0);
    EXPECT_EQ(blockingWait(fx.repository->listForeshadowingBlocks(work.id)).size(), 2);

    // Annotations that cannot be loaded import nothing rather than fail.
    blockingWait(fx.db().close());
    EXPECT_EQ(blockingWait(importer.importMissing(work.id)), 0);
}
