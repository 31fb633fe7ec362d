/*
 * Checks how characters, stored as story blocks of kind "character" with a JSON payload, are
 * saved, ranked, looked up, promoted and deleted. SetUp creates one work, and the helpers write to
 * it unless they are given another. Most states are reached through saveCharacter; setPayload and
 * setUpdatedAt go round it with SQL to plant payloads and times a save would not write. Chapter
 * saves and deletions feed the mention counts in the payload, and those counts in turn decide the
 * ranking and whether a character may be deleted. Tests of refusals compare the text of tables()
 * from before and after the call.
 */
#include "story_test_support.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "data/database/story_blocks_table.h"
#include "data/database/sql_value.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/domain/story_character_profile.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using Tier = StoryCharacterRoleTier;

class StoryCharactersTest : public ::testing::Test {
protected:
    // Googletest builds a new fixture object for each test, so this work starts without blocks or
    // chapters.
    void SetUp() override { work = fx.newWork(); }

    // An empty workId stands for the work made in SetUp; tests that need a character elsewhere
    // pass the other work's id.
    StoryBlock save(StoryCharacterDraft draft, QString workId = {}) {
        return blockingWait(fx.repository->saveCharacter(std::move(draft), workId.isEmpty() ? work.id : workId));
    }
    StoryBlock character(const QString &name, Tier tier = Tier::supporting, qint64 mentions = 0) {
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.roleTier = tier;
        draft.mentionCount = mentions;
        return save(draft);
    }
    // Makes a block of any kind through the general createBlock call, for tests that need
    // something in the work that is not a character.
    StoryBlock block(const QString &kind, const QString &workId) {
        StoryBlockDraft draft;
        draft.workId = workId;
        draft.kind = kind;
        draft.title = kind;
        draft.payload = Json::object();
        draft.sourceType = QStringLiteral("manual");
        return blockingWait(fx.repository->createBlock(draft));
    }
    // Writes the payload text as it is, without the normalising and the checks of a save, so it
    // can hold broken JSON or a temporary tier. The revision is not raised, which the revision
    // check in the first test relies on.
    void setPayload(const QString &blockId, const QString &payload) {
        fx.exec(QStringLiteral("UPDATE story_blocks SET payload_json = ? WHERE id = ?"), {SqlValue(payload), SqlValue(blockId)});
    }
    // Saves made in quick succession can share a timestamp, so tests that depend on age set it
    // themselves.
    void setUpdatedAt(const QString &blockId, qint64 updatedAt) {
        fx.exec(QStringLiteral("UPDATE story_blocks SET updated_at = ? WHERE id = ?"), {SqlValue(updatedAt), SqlValue(blockId)});
    }
    StoryBlock stored(const QString &blockId) { return *blockingWait(fx.repository->getBlock(blockId)); }
    // Keeps order and repeats, because the tests compare ranking and duplicated ids through it.
    QStringList names(const QList<StoryCharacterProfile> &profiles) {
        QStringList result;
        for (const StoryCharacterProfile &profile : profiles) result << profile.characterName;
        return result;
    }
    QStringList listedNames() { return names(blockingWait(fx.repository->listCharacterProfiles(work.id))); }
    // Every row of the tables a character call could touch, as text.
    QString tables() {
        QString text;
        // Sorting by id makes two snapshots comparable whatever order the rows were written in.
        // With revision and updated_at among the columns, a block rewritten with the same content
        // still shows up if the write raised either of them.
        for (const char *sql : {"SELECT id, work_id, kind, title, summary, payload_json, source_type, revision, updated_at "
                                "FROM story_blocks ORDER BY id",
                                "SELECT id, node_type, payload_json FROM story_graph_nodes ORDER BY id"}) {
            const SqlRows rows = blockingWait(fx.db().select(QString::fromLatin1(sql)));
            for (qsizetype row = 0; row < rows.size(); ++row) {
                for (int column = 0; column < rows.columnCount(); ++column) text += rows.at(row, column).toDisplayString() + u'|';
                text += u'\n';
            }
        }
        return text;
    }

    test::StoryFixture fx;
    StoryWork work;
};

TEST_F(StoryCharactersTest, SaveWritesExactlyTheLayoutAndReplacesAnEarlierPayload) {
    const StoryChapter chapter = fx.putChapter(work.id, PlumetChapterKind::chapter, 0);
    StoryCharacterDraft draft;
    draft.characterName = QStringLiteral("  沈知夏 ");
    draft.roleTier = Tier::secondaryLead;
    draft.chapterId = chapter.id;
    // Saved as "female": case and outer spaces are dropped.
    draft.gender = QStringLiteral("FEMALE ");
    draft.aliases = {QStringLiteral("小沈")};
    // The first tag is written in full-width letters and is stored as "ABC". The second then
    // differs from it in case alone and is dropped as a duplicate, so the payload holds two tags
    // out of three.
    draft.tags = {QStringLiteral("ＡＢＣ"), QStringLiteral("abc"), QStringLiteral("刑警")};
    draft.chapterMentionCounts = {{chapter.id, 0}};
    draft.sourceType = QStringLiteral("batch_generated");
    const StoryBlock created = save(draft);
    EXPECT_EQ(created.kind, QStringLiteral("character"));
    // The name goes into the block's title untrimmed, unlike gender and tags.
    EXPECT_EQ(created.title, QStringLiteral("  沈知夏 "));
    EXPECT_EQ(created.summary, QString());
    EXPECT_EQ(created.chapterId, chapter.id);
    EXPECT_EQ(created.sourceType, QStringLiteral("batch_generated"));
    // Compared as text, so the order of the keys and the explicit nulls are part of what is
    // checked. The chapter id is a key of the inner object and has to be spliced in.
    EXPECT_EQ(created.payloadJson,
              QStringLiteral(R"({"roleTier":"secondary_lead","gender":"female","avatarUri":null,"story":null,)"
                             R"("aliases":["小沈"],"tags":["ABC","刑警"],"mentionCount":0,"chapterMentionCounts":{")") +
                  chapter.id +
                  QStringLiteral(R"(":0},"promotedFromTemporary":false,"powerStageNodeId":null,"powerStageName":null})"));

    // A save through the profile of a payload other code wrote: "job" survives only as a tag,
    // unknown keys go, the power stage stays, and so do the work and chapter of the block.
    setPayload(created.id, QStringLiteral(R"({"roleTier":"lead","job":" 刑警 ","home":"临江城","tags":["冷静"],)"
                                          R"("gender":"女","powerStageNodeId":"n1","powerStageName":"筑基","x":1})"));
    // Reading turns "job" and "home" into tags placed before the payload's own: " 刑警 " is trimmed,
    // then come "临江城" and "冷静". The gender "女" is not carried over, and the saved payload has null
    // for it.
    const StoryCharacterProfile profile = *blockingWait(fx.repository->getCharacterProfile(created.id));
    // toDraft carries the block's id along, which makes the save below an update and not a second
    // character.
    StoryCharacterDraft edit = profile.toDraft();
    // Clearing the chapter in the draft does not detach the block: the update keeps the chapter it
    // was created with.
    edit.chapterId = std::nullopt;
    edit.summary = QStringLiteral("一句话");
    const StoryBlock updated = save(edit);
    EXPECT_EQ(updated.id, created.id);
    EXPECT_EQ(updated.workId, work.id);
    EXPECT_EQ(updated.chapterId, chapter.id);
    // One save, one step up; the SQL write in between did not count.
    EXPECT_EQ(updated.revision, created.revision + 1);
    EXPECT_EQ(updated.summary, QStringLiteral("一句话"));
    EXPECT_EQ(updated.payloadJson,
              QStringLiteral(R"({"roleTier":"lead","gender":null,"avatarUri":null,"story":null,"aliases":[],)"
                             R"("tags":["刑警","临江城","冷静"],"mentionCount":0,"chapterMentionCounts":{},)"
                             R"("promotedFromTemporary":false,"powerStageNodeId":"n1","powerStageName":"筑基"})"));
    // Found by its bare name, though stored with spaces.
    EXPECT_EQ(blockingWait(fx.repository->findCharacterByName(QStringLiteral("沈知夏"), work.id))->id, created.id);
    // The alias was lost with the replaced payload, and the save wrote an empty alias list, so
    // this name leads nowhere.
    EXPECT_FALSE(blockingWait(fx.repository->findCharacterByName(QStringLiteral("小沈"), work.id)));
}

TEST_F(StoryCharactersTest, ListsRankByTierThenMentionsThenNewerUpdate) {
    const StoryBlock supportingOld = character(QStringLiteral("supporting old"), Tier::supporting, 5);
    const StoryBlock supportingNew = character(QStringLiteral("supporting new"), Tier::supporting, 5);
    const StoryBlock supportingMore = character(QStringLiteral("supporting more"), Tier::supporting, 6);
    const StoryBlock secondary = character(QStringLiteral("secondary"), Tier::secondaryLead, 0);
    const StoryBlock leadThree = character(QStringLiteral("lead 3"), Tier::lead, 3);
    const StoryBlock leadTen = character(QStringLiteral("lead 10"), Tier::lead, 10);
    // The times work against the other two criteria where those should win: "lead 10" is the
    // oldest of all and still comes first, and "supporting more" with 6 mentions beats two newer
    // characters with 5. Only between the two with 5 mentions does time decide, 2000 before 1000.
    setUpdatedAt(supportingOld.id, 1000);
    setUpdatedAt(supportingNew.id, 2000);
    setUpdatedAt(supportingMore.id, 10);
    setUpdatedAt(leadTen.id, 1);
    // The tier outweighs the mentions: "secondary" with 0 stands before "supporting more" with 6.
    const QStringList ranked{QStringLiteral("lead 10"), QStringLiteral("lead 3"), QStringLiteral("secondary"),
                             QStringLiteral("supporting more"), QStringLiteral("supporting new"),
                             QStringLiteral("supporting old")};
    EXPECT_EQ(listedNames(), ranked);
    QStringList blockTitles;
    for (const StoryBlock &b : blockingWait(fx.repository->listCharacterBlocks(work.id))) blockTitles << b.title;
    EXPECT_EQ(blockTitles, ranked);
    // The core scope holds leads and secondary leads, the first three of the ranking. The formal
    // scope takes in the supporting characters as well.
    EXPECT_EQ(names(blockingWait(fx.repository->listCharacterProfilesForScope(StoryCharacterReferenceScope::core, work.id))),
              ranked.mid(0, 3));
    EXPECT_EQ(names(blockingWait(fx.repository->listCharacterProfilesForScope(StoryCharacterReferenceScope::formal, work.id))),
              ranked);

    // Another work's characters and other kinds are in no list.
    const StoryWork other = fx.newWork(QStringLiteral("Other"));
    // A lead would rank near the top if the list did not keep to its work.
    save(StoryCharacterDraft{.characterName = QStringLiteral("elsewhere"), .roleTier = Tier::lead}, other.id);
    block(QStringLiteral("event"), work.id);
    EXPECT_EQ(listedNames(), ranked);
}

// A list long enough to be decoded in parts ranks and filters as a short one does.
TEST_F(StoryCharactersTest, ALongListKeepsItsOrder) {
    QList<StoryCharacterDraft> drafts;
    QStringList expected;
    for (int k = 0; k < 600; ++k) {
        // The values 0, 1 and 2 are the tiers in ranking order, so each tier gets 200 of the 600
        // characters. The mention count equals k, which leaves no ties for the update time to
        // settle.
        StoryCharacterDraft draft{.characterName = QStringLiteral("c%1").arg(k), .roleTier = Tier(k % 3)};
        draft.mentionCount = k;
        drafts << draft;
    }
    const QList<StoryBlock> saved = blockingWait(fx.repository->batchSaveCharacters(drafts, work.id));
    // The batch returns its blocks in the order of the drafts, so index 7 is "c7". It becomes
    // unreadable and "c500" temporary; both have to vanish from the list without disturbing their
    // neighbours, which leaves 598 names.
    setPayload(saved.at(7).id, QStringLiteral("{"));
    setPayload(saved.at(500).id, QStringLiteral(R"({"roleTier":"temporary"})"));
    // Builds the ranking by hand, with the highest k first inside each tier: c597, c594 and so on
    // down to c0, then the tier starting at c598, then the one starting at c599.
    for (int tier = 0; tier < 3; ++tier) {
        for (int k = 599; k >= 0; --k) {
            if (k % 3 == tier && k != 7 && k != 500) expected << QStringLiteral("c%1").arg(k);
        }
    }
    EXPECT_EQ(listedNames(), expected);
}

TEST_F(StoryCharactersTest, TemporaryBlocksAreOnlyReadById) {
    const StoryBlock kept = character(QStringLiteral("kept"));
    const StoryBlock temporary = character(QStringLiteral("临时"));
    // A save refuses this tier, so it is planted with SQL. The capital letter shows that the tier
    // is read without regard to case.
    setPayload(temporary.id, QStringLiteral(R"({"roleTier":"Temporary"})"));
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("kept")});
    EXPECT_FALSE(blockingWait(fx.repository->findCharacterByName(QStringLiteral("临时"), work.id)));
    // Asking by id through the list call does not help: it leaves temporary characters out, while
    // getCharacterProfile below returns them.
    EXPECT_TRUE(blockingWait(fx.repository->listCharacterProfilesByIds({temporary.id}, work.id)).isEmpty());
    const auto profile = blockingWait(fx.repository->getCharacterProfile(temporary.id));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->roleTier, Tier::temporary);
    // Another kind is no character, a missing id nothing.
    EXPECT_FALSE(blockingWait(fx.repository->getCharacterProfile(block(QStringLiteral("rhythm_beat"), work.id).id)));
    EXPECT_FALSE(blockingWait(fx.repository->getCharacterProfile(QStringLiteral("missing"))));
    EXPECT_EQ(kept.kind, QStringLiteral("character"));
}

TEST_F(StoryCharactersTest, ProfilesByIdsFollowTheGivenOrder) {
    const StoryBlock a = character(QStringLiteral("a"));
    const StoryBlock b = character(QStringLiteral("b"), Tier::lead);
    const StoryWork other = fx.newWork(QStringLiteral("Other"));
    const StoryBlock foreign =
        save(StoryCharacterDraft{.characterName = QStringLiteral("f"), .roleTier = Tier::lead}, other.id);
    // The ids are trimmed, so the first one finds "a". The blank, the other work's character and
    // the missing id are dropped, and the repeated id gives its profile again. The result is a, b,
    // a: the given order holds even though b is a lead and would rank first.
    const QStringList ids{QStringLiteral(" ") + a.id + QStringLiteral(" "), QStringLiteral("  "), b.id, a.id,
                          foreign.id, QStringLiteral("missing")};
    EXPECT_EQ(names(blockingWait(fx.repository->listCharacterProfilesByIds(ids, work.id))),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}));

    // Nothing left to look up: answered without the database, which is closed by now.
    blockingWait(fx.db().close());
    EXPECT_TRUE(blockingWait(fx.repository->listCharacterProfilesByIds({}, work.id)).isEmpty());
    EXPECT_TRUE(blockingWait(fx.repository->listCharacterProfilesByIds({QString(), QStringLiteral(" \u3000")}, work.id)).isEmpty());
    // The counterpart to the two calls above: with an id to look up the call does fail, which
    // shows that the database is closed and that they did not need it.
    EXPECT_ANY_THROW(blockingWait(fx.repository->listCharacterProfilesByIds({a.id}, work.id)));
}

TEST_F(StoryCharactersTest, RefusalsLeaveTheTablesUnchanged) {
    const StoryChapter chapter = fx.putChapter(work.id, PlumetChapterKind::chapter, 0);
    // This character has a total of 1 and no entry per chapter, while the next one has an entry
    // per chapter and no total set. Each of the two must be enough on its own to refuse a
    // deletion.
    const StoryBlock mentioned = character(QStringLiteral("mentioned"), Tier::lead, 1);
    StoryCharacterDraft inChapter{.characterName = QStringLiteral("in chapter"), .roleTier = Tier::supporting};
    inChapter.chapterMentionCounts = {{chapter.id, 2}};
    const StoryBlock perChapter = save(inChapter);
    const StoryBlock beat = block(QStringLiteral("rhythm_beat"), work.id);
    const StoryWork other = fx.newWork(QStringLiteral("Other"));
    const StoryBlock foreign =
        save(StoryCharacterDraft{.characterName = QStringLiteral("f"), .roleTier = Tier::lead}, other.id);
    // Has no mentions, so the graph node inserted below is the one thing that can hold back its
    // deletion.
    const StoryBlock lane = character(QStringLiteral("lane"), Tier::lead);
    const StoryGraph bond = blockingWait(fx.repository->createManualGraph(work.id, QStringLiteral("bond"), QStringLiteral("bond")));
    // The node points to the character through characterBlockId inside its JSON payload, not
    // through a column of its own.
    fx.exec(QStringLiteral("INSERT INTO story_graph_nodes (id, graph_id, node_type, label, payload_json, sort_order, "
                           "created_at, updated_at) VALUES ('lane-node', ?, 'bond_character', 'lane', ?, 0, 1, 1)"),
            {SqlValue(bond.id), SqlValue(QStringLiteral(R"({"characterBlockId":")") + lane.id + QStringLiteral("\"}"))});
    // Taken after the last piece of setup; a row added later would make every comparison below
    // fail.
    const QString before = tables();

    const QString temporary = QStringLiteral("storyRefusal.temporaryCharacterNotStored");
    const QString notOfWork = QStringLiteral("Not a character of this work.");
    const QString byMentions = QStringLiteral("storyRefusal.characterStillMentioned");
    // These drafts carry an id, so they ask for an update: of a block of the wrong kind, of a
    // character in another work, and of a block that does not exist.
    StoryCharacterDraft overBeat{.characterBlockId = beat.id, .characterName = QStringLiteral("x"), .roleTier = Tier::lead};
    StoryCharacterDraft overForeign{.characterBlockId = foreign.id, .characterName = QStringLiteral("x"), .roleTier = Tier::lead};
    StoryCharacterDraft overMissing{.characterBlockId = QStringLiteral("missing"), .characterName = QStringLiteral("x"),
                                    .roleTier = Tier::lead};
    // The calls capture the local variables by reference and run further down in this same
    // function, while those are still alive.
    const struct {
        const char *name;
        std::function<void()> call;
        QString message;
    } cases[] = {
        {"save temporary", [&] { save(StoryCharacterDraft{.characterName = QStringLiteral("t"), .roleTier = Tier::temporary}); }, temporary},
        {"promote to temporary", [&] { blockingWait(fx.repository->promoteCharacter(mentioned.id, Tier::temporary)); }, temporary},
        {"delete mentioned by count", [&] { blockingWait(fx.repository->deleteCharacter(mentioned.id)); }, byMentions},
        {"delete mentioned by chapter", [&] { blockingWait(fx.repository->deleteCharacter(perChapter.id)); }, byMentions},
        {"save over a missing id", [&] { save(overMissing); }, QStringLiteral("No element")},
        {"promote a missing id", [&] { blockingWait(fx.repository->promoteCharacter(QStringLiteral("missing"), Tier::lead)); },
         QStringLiteral("No element")},
        {"save over a beat", [&] { save(overBeat); }, notOfWork},
        {"promote a beat", [&] { blockingWait(fx.repository->promoteCharacter(beat.id, Tier::lead)); }, notOfWork},
        {"delete a beat", [&] { blockingWait(fx.repository->deleteCharacter(beat.id)); }, notOfWork},
        {"save over another work's character", [&] { save(overForeign); }, notOfWork},
        {"delete a lane's character", [&] { blockingWait(fx.repository->deleteCharacter(lane.id)); },
         QStringLiteral("storyRefusal.characterInRelationshipGraph")},
    };
    for (const auto &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), c.message) << c.name;
        }
        // Compared after each case and not once at the end, so the first name reported is the call
        // that wrote something.
        EXPECT_EQ(tables(), before) << c.name;
    }
    // Deleting a missing id is nothing; a character nothing refers to goes, and only it.
    blockingWait(fx.repository->deleteCharacter(QStringLiteral("missing")));
    // Nothing mentions this character and no graph node points to it. With it created and deleted
    // again, the tables must match the earlier snapshot exactly.
    const StoryBlock free = character(QStringLiteral("free"));
    blockingWait(fx.repository->deleteCharacter(free.id));
    EXPECT_EQ(tables(), before);
}

// A character named in a chapter, with "@" or without (as the AI context reads a chapter's
// people), is still mentioned: its counts follow each save, and the delete is refused until
// the name has left the text.
TEST_F(StoryCharactersTest, ANameInAnyChapterKeepsTheCharacterAndItsCountsFollowTheSaves) {
    StoryChapterDraft first;
    first.title = QStringLiteral("One");
    const StoryChapter one = blockingWait(fx.repository->addChapter(first, work.id));
    StoryChapterDraft second;
    second.title = QStringLiteral("Two");
    const StoryChapter two = blockingWait(fx.repository->addChapter(second, work.id));
    // Chapter one has text without the name, so the counts in the loop have to come from chapter
    // two alone.
    blockingWait(fx.repository->saveChapterMarkdown(one.id, QStringLiteral("The tide came in.")));
    // A match needs a whole word: "@Marana" and "Amara" give 0. Name and aliases are searched
    // together and a place counts once, so "Mara Vell" is one mention although both the name and
    // an alias fit there. The bare name three times gives 3, and a quotation mark or exclamation
    // mark next to it does not matter.
    const struct {
        const char *name;
        QString body;
        qint64 mentions;
    } cases[] = {
        {"inserted by the menu", QStringLiteral("Rain. @Mara walked on."), 1},
        {"at the end of the text", QStringLiteral("Then came @Mara"), 1},
        {"before punctuation", QStringLiteral("\u201c@Mara,\u201d he said."), 1},
        {"in a later paragraph", QStringLiteral("Rain.\n\n@Mara \n"), 1},
        {"Chinese text", QStringLiteral("雨停了，@Mara 走出门。"), 1},
        {"the bare name, three times", QStringLiteral("Mara walked on. Mara stopped; \"Mara!\""), 3},
        {"by an alias", QStringLiteral("The Captain walked on."), 1},
        {"name and alias at one place", QStringLiteral("Mara Vell walked on."), 1},
        {"inside a longer word", QStringLiteral("@Marana walked past Amara."), 0},
        {"no mention", QString(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoryCharacterDraft draft;
        draft.characterName = QStringLiteral("Mara");
        draft.roleTier = Tier::lead;
        // The blank alias must match nothing. If a single space counted as a name, "Rain. @Mara
        // walked on." would give more than the 1 expected.
        draft.aliases = {QStringLiteral("Captain"), QStringLiteral("Mara Vell"), QStringLiteral(" ")};
        // Saved before the chapter text, so the count read below was put there by
        // saveChapterMarkdown. Each round ends with this character deleted, which leaves the name
        // free for the next.
        const StoryBlock mara = save(draft);
        blockingWait(fx.repository->saveChapterMarkdown(two.id, c.body));
        const StoryCharacterProfile counted = *blockingWait(fx.repository->getCharacterProfile(mara.id));
        EXPECT_EQ(counted.mentionCount, c.mentions);
        QMap<QString, qint64> perChapter;
        // A chapter without a mention has no entry at all, so the expected map is empty and does
        // not hold a 0.
        if (c.mentions) perChapter.insert(two.id, c.mentions);
        EXPECT_EQ(counted.chapterMentionCounts, perChapter);
        const bool refused = c.mentions > 0;
        try {
            blockingWait(fx.repository->deleteCharacter(mara.id));
            // Reached only when the deletion went through, which is right just for the cases with
            // no mention.
            EXPECT_FALSE(refused) << "deleted";
        } catch (const StateError &error) {
            EXPECT_TRUE(refused) << error.message().toStdString();
            EXPECT_EQ(error.message(), QStringLiteral("storyRefusal.characterStillMentioned"));
        }
        // The block must still exist exactly when the deletion was refused.
        EXPECT_EQ(blockingWait(fx.repository->getBlock(mara.id)).has_value(), refused);
        if (refused) {
            // Once the name is gone from the text, its count is 0 and the character can go.
            blockingWait(fx.repository->saveChapterMarkdown(two.id, QStringLiteral("Rain.")));
            EXPECT_EQ(blockingWait(fx.repository->getCharacterProfile(mara.id))->mentionCount, 0);
            blockingWait(fx.repository->deleteCharacter(mara.id));
            EXPECT_FALSE(blockingWait(fx.repository->getBlock(mara.id)).has_value());
        }
    }

    // Named before the character existed: the chapters as they are on disk still refuse it.
    blockingWait(fx.repository->saveChapterMarkdown(one.id, QStringLiteral("Ivo rowed out.")));
    const StoryBlock ivo = character(QStringLiteral("Ivo"));
    // The name was written before Ivo existed and his draft brought no counts, so the stored
    // numbers cannot explain the refusal; the chapter text has to be read.
    EXPECT_THROW(blockingWait(fx.repository->deleteCharacter(ivo.id)), StateError);
    // Counted with the next save, in a second chapter too; a deleted chapter takes its count along.
    blockingWait(fx.repository->saveChapterMarkdown(one.id, QStringLiteral("Ivo rowed out. Ivo slept.")));
    blockingWait(fx.repository->saveChapterMarkdown(two.id, QStringLiteral("Ivo woke.")));
    // Two mentions in chapter one and one in chapter two. Each save replaces the count of its own
    // chapter and leaves the other's in the total.
    EXPECT_EQ(blockingWait(fx.repository->getCharacterProfile(ivo.id))->mentionCount, 3);
    blockingWait(fx.repository->deleteChapter(one.id));
    const StoryCharacterProfile left = *blockingWait(fx.repository->getCharacterProfile(ivo.id));
    // The two mentions of the deleted chapter are gone from the total and from the map: 3 - 2 = 1.
    EXPECT_EQ(left.mentionCount, 1);
    EXPECT_EQ(left.chapterMentionCounts, (QMap<QString, qint64>{{two.id, 1}}));
}

TEST_F(StoryCharactersTest, PromoteKeepsTheCharacterAndMarksIt) {
    StoryCharacterDraft draft{.characterName = QStringLiteral("程"), .roleTier = Tier::supporting};
    draft.summary = QStringLiteral("s");
    draft.tags = {QStringLiteral("t")};
    draft.mentionCount = 2;
    draft.powerStageNodeId = QStringLiteral("n1");
    draft.powerStageName = QStringLiteral("筑基");
    // A source other than "manual", so that the change made by the promotion can be seen.
    draft.sourceType = QStringLiteral("bond_template");
    const StoryBlock saved = save(draft);
    const StoryBlock promoted = blockingWait(fx.repository->promoteCharacter(saved.id, Tier::secondaryLead));
    EXPECT_EQ(promoted.title, QStringLiteral("程"));
    EXPECT_EQ(promoted.summary, QStringLiteral("s"));
    EXPECT_EQ(promoted.sourceType, QStringLiteral("manual"));
    const StoryCharacterProfile profile = *blockingWait(fx.repository->getCharacterProfile(saved.id));
    EXPECT_EQ(profile.roleTier, Tier::secondaryLead);
    // The flag is set although this character was supporting and not temporary before: it marks
    // the promotion, whatever tier came first.
    EXPECT_TRUE(profile.promotedFromTemporary);
    EXPECT_EQ(profile.tags, QStringList{QStringLiteral("t")});
    EXPECT_EQ(profile.mentionCount, 2);
    // Summary, tags, mentions and power stage are not arguments of the promotion, so they have to
    // be carried over from the stored payload.
    EXPECT_EQ(profile.powerStageNodeId, QStringLiteral("n1"));
    EXPECT_EQ(profile.powerStageName, QStringLiteral("筑基"));
}

TEST_F(StoryCharactersTest, ABatchIsSavedWholeOrNotAtAll) {
    const QList<StoryBlock> saved = blockingWait(fx.repository->batchSaveCharacters(
        {StoryCharacterDraft{.characterName = QStringLiteral("一"), .roleTier = Tier::lead},
         StoryCharacterDraft{.characterName = QStringLiteral("二"), .roleTier = Tier::supporting}},
        work.id));
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved.at(0).title, QStringLiteral("一"));
    EXPECT_EQ(saved.at(1).title, QStringLiteral("二"));
    const QString before = tables();
    // Two ways for the last draft to fail: a tier that is not stored, and an id without a block.
    for (const StoryCharacterDraft &third :
         {StoryCharacterDraft{.characterName = QStringLiteral("临"), .roleTier = Tier::temporary},
          StoryCharacterDraft{.characterBlockId = QStringLiteral("missing"), .characterName = QStringLiteral("缺"),
                              .roleTier = Tier::lead}}) {
        // The first two drafts are valid on their own, one a new character and one a renaming of a
        // stored one. The bad draft comes last, so a batch that kept its earlier writes would show
        // either an extra row or the title "一改" in the snapshot.
        EXPECT_ANY_THROW(blockingWait(fx.repository->batchSaveCharacters(
            {StoryCharacterDraft{.characterName = QStringLiteral("三"), .roleTier = Tier::lead},
             StoryCharacterDraft{.characterBlockId = saved.at(0).id, .characterName = QStringLiteral("一改"), .roleTier = Tier::lead},
             third},
            work.id)));
        EXPECT_EQ(tables(), before) << third.characterName.toStdString();
    }
}

TEST_F(StoryCharactersTest, UnreadablePayloadsAreSkippedByListsAndNamedByReads) {
    AppDiagnostics::resetForTesting();
    // Installed before the payloads are read, because the test ends by looking for the messages
    // those reads put in the log.
    blockingWait(AppDiagnostics::install());
    const StoryBlock fine = character(QStringLiteral("fine"));
    const StoryBlock broken = character(QStringLiteral("broken"));
    const StoryBlock deep = character(QStringLiteral("deep"));
    // Cut off in the middle, with a word in it that the log check at the end can search for.
    setPayload(broken.id, QStringLiteral("{\"roleTier\": \"lead\", secret"));
    // The brackets balance, but they nest 100,000 deep. A parser that calls itself for each level
    // could run out of stack here, so the read has to give up with an error.
    setPayload(deep.id, QString(100000, u'[') + QString(100000, u']'));
    // One bad row must not take the list down with it: the two unreadable characters are skipped
    // and the third is still listed.
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("fine")});
    EXPECT_EQ(blockingWait(fx.repository->listCharacterBlocks(work.id)).size(), 1);
    EXPECT_EQ(blockingWait(fx.repository->findCharacterByName(QStringLiteral("fine"), work.id))->id, fine.id);
    // A read by id has no other rows to fall back on, so it throws. The message has to name the
    // block and the column, which lets the row be found.
    for (const StoryBlock &bad : {broken, deep}) {
        try {
            blockingWait(fx.repository->getCharacterProfile(bad.id));
            ADD_FAILURE() << "read " << bad.title.toStdString();
        } catch (const AppException &error) {
            EXPECT_TRUE(error.message().contains(bad.id)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("payloadJson"))) << error.message().toStdString();
        }
    }
    const QStringList logged =
        test::logMessages(*AppDiagnostics::logFilePath()).filter(QStringLiteral("unreadable character payload"));
    EXPECT_TRUE(logged.contains(QStringLiteral("[story] unreadable character payload ") + broken.id)) << logged.join('\n').toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("[story] unreadable character payload ") + deep.id));
    // The log names the block by id and does not quote the payload, since that is the user's own
    // story text.
    EXPECT_FALSE(logged.join('\n').contains(QStringLiteral("secret")));
}

} // namespace
