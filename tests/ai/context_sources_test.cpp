/*
 * Checks how the context assembler fills its blocks by running it against a real SQLite story
 * instead of mocks. A test fills a fresh ContextStory with chapters, blocks, graphs and
 * characters, picks the sources through onlySources or a built-in recipe, and assembles one
 * chapter. The blocks of the result are then compared by key, mostly with their exact text, so a
 * change of wording, numbering or line breaks shows up here. The order of steps inside a test
 * matters: later assemblies see the rows, damaged payloads and files that earlier steps left
 * behind. One test calls ContextFilter directly, without an assembler.
 */
#include "ai_test_support.h"
#include "context_story_fixture.h"

#include "app/platform/app_tasks.h"
#include "features/ai/data/context_filter.h"
#include "features/ai/domain/ai_assist_context_recipe.h"
#include "features/story/domain/story_character_profile.h"
#include "shared/domain/text_rules.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Only the named sources on, with a count of 5.
ContinuePromptConfig onlySources(std::initializer_list<ContextBlockConfig ContinuePromptConfig::*> members) {
    // The loop below has to name a source to silence it. One missing from the list would keep its
    // default and could run beside the sources a test asked for.
    ContinuePromptConfig config;
    for (ContextBlockConfig ContinuePromptConfig::*member :
         {&ContinuePromptConfig::workInfo, &ContinuePromptConfig::chapterSummaries, &ContinuePromptConfig::chapterFulltext,
          &ContinuePromptConfig::currentChapterFulltext, &ContinuePromptConfig::chapterPrompt,
          &ContinuePromptConfig::character, &ContinuePromptConfig::faction, &ContinuePromptConfig::rhythm,
          &ContinuePromptConfig::bondEvent, &ContinuePromptConfig::powerStage, &ContinuePromptConfig::worldRule,
          &ContinuePromptConfig::writingNorms, &ContinuePromptConfig::userInput, &ContinuePromptConfig::rhythmNeighbors,
          &ContinuePromptConfig::prevChapterTail, &ContinuePromptConfig::nextChapterSummary}) {
        (config.*member).enabled = false;
    }
    // Replaces the whole config, not just the switch, so a different default count cannot change
    // the expected texts. The tests using this helper have at most two earlier chapters, so 5
    // never cuts their lists short.
    for (ContextBlockConfig ContinuePromptConfig::*member : members) config.*member = ContextBlockConfig{true, 5, false};
    return config;
}

// A missing key records a failure but does not stop the test: the default block comes back and the
// remaining expectations still run. The first block with the key wins.
ContextBlock blockOf(const AssembledContext &context, const char *key) {
    for (const ContextBlock &block : context.blocks) {
        if (block.key == QLatin1String(key)) return block;
    }
    ADD_FAILURE() << "no block " << key;
    return {};
}

// Tells an absent block from a disabled one. A block with enabled false still counts as present,
// so tests use this where a source must add nothing at all, and blockOf where it must answer with
// an empty block.
bool hasBlock(const AssembledContext &context, const char *key) {
    for (const ContextBlock &block : context.blocks) {
        if (block.key == QLatin1String(key)) return true;
    }
    return false;
}

Json ctxJsonOf(const char *text) { return Json::parse(text); }

// Needs the id of a built-in recipe, since the result of find is dereferenced at once.
ContinuePromptConfig recipeFor(const char *actionId) {
    return AiAssistRecipeMap::builtIns().find(QString::fromLatin1(actionId))->toPromptConfig();
}

// Searches the whole story directory, so tests need not know which folder the store picks for a
// work. Returns an empty string when no file is named after the chapter id; check that before
// writing to the path.
QString bodyFileOf(ContextStory &story, const QString &chapterId) {
    QDirIterator files(story.root.path(), {chapterId + QStringLiteral(".md")}, QDir::Files,
                       QDirIterator::Subdirectories);
    return files.hasNext() ? files.next() : QString();
}

} // namespace

// Seven chapters are made and the four at places 1 to 4 deleted, which leaves three with a wide
// gap in their sort orders. Neighbours must be found by place in the list; arithmetic on sort
// orders would miss them.
TEST(ContextSourcesTest, EarlierChaptersAreTheNearestInTheListWhateverGapsTheSortOrdersKeep) {
    ContextStory story;
    const QString work = story.newWork(QStringLiteral("港"));
    QStringList ids;
    // Title, body and summary all carry the index, so the expected texts show exactly which
    // chapter a line was taken from.
    for (int i = 0; i < 7; ++i) {
        ids << story.addChapter(work, QStringLiteral("章%1").arg(i), QStringLiteral("正文%1").arg(i),
                                QStringLiteral("摘要%1").arg(i));
    }
    for (int i = 1; i <= 4; ++i) blockingWait(story.repository->deleteChapter(ids[i]));
    // The gap is the premise of the test. If deleting renumbered the chapters, the expectations on
    // neighbours would prove nothing, so the test stops here.
    ASSERT_EQ(story.sortOrder(ids[5]), 5);
    ASSERT_EQ(story.sortOrder(ids[6]), 6);
    const ContinuePromptConfig config =
        onlySources({&ContinuePromptConfig::chapterSummaries, &ContinuePromptConfig::chapterFulltext,
                     &ContinuePromptConfig::prevChapterTail, &ContinuePromptConfig::nextChapterSummary});

    // Sort orders 0, 5 and 6: the chapter at 6 sits at place 2 and gets both earlier ones.
    const AssembledContext last = story.assemble(work, ids[6], config);
    // The heading counts the chapters found, 2, not the 5 asked for. The number in a chapter's
    // name is its sort order plus one: sort order 5 gives 第6章, although that chapter is now second
    // in the list.
    EXPECT_EQ(blockOf(last, "chapterSummaries").content,
              QStringLiteral("前 2 章摘要：\n- 第1章·章0：摘要0\n- 第6章·章5：摘要5\n"));
    EXPECT_EQ(blockOf(last, "chapterFulltext").content,
              QStringLiteral("前 2 章全文（续写上下文）：\n--- 第1章·章0 ---\n正文0\n\n--- 第6章·章5 ---\n正文5\n\n"));
    EXPECT_EQ(blockOf(last, "prevChapterTail").content, QStringLiteral("前一章（第6章·章5）末尾原文：\n正文5"));
    // A source with nothing to tell still answers with a block, which is switched off. That is why
    // this checks enabled instead of using hasBlock.
    EXPECT_FALSE(blockOf(last, "nextChapterSummary").enabled);

    // The first chapter has nothing before it.
    const AssembledContext first = story.assemble(work, ids[0], config);
    // The shape of an empty block: disabled, labelled with its own key instead of a display name,
    // and of priority 50.
    for (const char *key : {"chapterSummaries", "chapterFulltext", "prevChapterTail"}) {
        const ContextBlock block = blockOf(first, key);
        EXPECT_FALSE(block.enabled) << key;
        EXPECT_EQ(block.label, QString::fromLatin1(key));
        EXPECT_EQ(block.priority, 50);
    }
    // The chapter after sort order 0 is the one at 5, although nothing has sort order 1 any more.
    EXPECT_EQ(blockOf(first, "nextChapterSummary").content,
              QStringLiteral("后一章（第6章·章5）概要：\n摘要5\n本章不得写到以上事件。"));
}

// The preface is treated differently by each source. It is listed among the earlier summaries and
// can be a rhythm neighbour, but its text is not offered as the previous tail, and from the
// preface itself no next chapter is offered.
TEST(ContextSourcesTest, APrefaceIsNoPreviousOrNextChapterButIsARhythmNeighbour) {
    ContextStory story;
    const QString work = story.newWork(QStringLiteral("港"));
    const QString preface =
        story.addChapter(work, QStringLiteral("序"), QStringLiteral("序的正文"), QStringLiteral("序的摘要"), true);
    const QString one = story.addChapter(work, QStringLiteral("一"), QStringLiteral("一的正文"), QStringLiteral("一的摘要"));
    // The beat below covers chapter number 1, which is sort order 0 plus one. The range therefore
    // means the preface only as long as the preface comes first.
    ASSERT_EQ(story.sortOrder(preface), 0);
    const QString tree = story.addGraph(work, QStringLiteral("rhythm_tree"));
    Json range = Json::object();
    range["startChapter"] = 1;
    range["endChapter"] = 1;
    // The spaces around the summary are there to be trimmed: both expected rhythm texts show it
    // without them.
    const QString beat =
        story.addBlock(work, QStringLiteral("rhythm_minor"), QStringLiteral("开篇"), QStringLiteral("  开篇的摘要  "), range);
    // The node's own payload is empty, so the chapter range can only be found through the block it
    // points to.
    story.addNode(tree, QStringLiteral("rhythm_minor"), QStringLiteral("开篇"), Json::object(), 0, beat);

    ContinuePromptConfig config =
        onlySources({&ContinuePromptConfig::chapterSummaries, &ContinuePromptConfig::prevChapterTail,
                     &ContinuePromptConfig::nextChapterSummary, &ContinuePromptConfig::rhythm,
                     &ContinuePromptConfig::rhythmNeighbors});
    // Chapter one has number 2 and the beat ends at 1, so the beat is its previous neighbour and
    // no current one exists. The neighbours come inside the rhythm block, not in a block of their
    // own.
    const AssembledContext chapterOne = story.assemble(work, one, config);
    EXPECT_EQ(blockOf(chapterOne, "chapterSummaries").content, QStringLiteral("前 1 章摘要：\n- 第1章·序：序的摘要\n"));
    EXPECT_FALSE(blockOf(chapterOne, "prevChapterTail").enabled);
    const ContextBlock rhythm = blockOf(chapterOne, "rhythm");
    EXPECT_EQ(rhythm.content, QStringLiteral("相邻节奏段：\n- [上一段] 开篇：开篇的摘要"));
    EXPECT_EQ(rhythm.loaded, 1);

    // Seen from the preface, number 1, the same beat is the current one and moves under the
    // outline heading.
    const AssembledContext prefaceContext = story.assemble(work, preface, config);
    EXPECT_FALSE(blockOf(prefaceContext, "nextChapterSummary").enabled);
    // The preface's own beat is no neighbour of itself, and the chapter after has none.
    EXPECT_EQ(blockOf(prefaceContext, "rhythm").content,
              QStringLiteral("当前大纲（用于创作方向；未发生的计划不得当作正文事实）：\n- [小节奏] 开篇：开篇的摘要"));
}

// The limit is counted in UTF-16 units, the units of QString, so a plain cut could leave half of a
// character that needs two.
TEST(ContextSourcesTest, ThePreviousTailKeepsTheLast1500UnitsWithoutSplittingAPair) {
    ContextStory story;
    const QString work = story.newWork(QStringLiteral("港"));
    const QString previous = story.addChapter(work, QStringLiteral("甲"), QStringLiteral("x"));
    const QString current = story.addChapter(work, QStringLiteral("乙"), QStringLiteral("y"));
    // Lies outside the basic plane and so takes two units: 750 copies make exactly 1,500.
    const QString grin = QString::fromUtf16(u"\U0001F600");
    QString pairs;
    for (int i = 0; i < 750; ++i) pairs += grin;
    // In the third case the text has 1,501 units. Its last 1,500 would start at index 1, the
    // second half of the first pair, so the cut moves on to index 2 and 1,499 units stay. In the
    // second case the same cut falls between whole characters and drops just the opening one.
    const struct {
        const char *what;
        QString body;
        QString kept;
    } cases[] = {
        {"1,500 taken whole", contextBody(QStringLiteral("起"), 1500), contextBody(QStringLiteral("起"), 1500)},
        {"1,501 loses its first", contextBody(QStringLiteral("起"), 1501), contextBody(QStringLiteral("起"), 1501).mid(1)},
        {"a cut inside a pair moves past it", pairs + QStringLiteral("尾"), (pairs + QStringLiteral("尾")).right(1499)},
        {"markers go before the cut", QStringLiteral("@林舟 到了"), QStringLiteral("林舟 到了")},
    };
    // The cases share one story, and each save replaces the body of the previous chapter. The
    // assembly has to come after the save or it would see the text of the case before.
    for (const auto &c : cases) {
        blockingWait(story.repository->saveChapterMarkdown(previous, c.body));
        const AssembledContext context = story.assemble(work, current, onlySources({&ContinuePromptConfig::prevChapterTail}));
        const ContextBlock tail = blockOf(context, "prevChapterTail");
        // The heading line is added on top of the 1,500 units and does not use them up.
        EXPECT_EQ(tail.content, QStringLiteral("前一章（第1章·甲）末尾原文：\n") + c.kept) << c.what;
        EXPECT_FALSE(TextRules::hasLoneSurrogate(tail.content)) << c.what;
        EXPECT_EQ(tail.loaded, 1);
    }
}

// A character belongs to a chapter if its mention map has an entry for that chapter, or if the
// given text contains its name or an alias.
TEST(ContextSourcesTest, TheFilterTakesMentionEntriesOfAnyCountAndNamesOrAliasesInTheText) {
    ContextStory story;
    const QString work = story.newWork(QStringLiteral("港"));
    const QString chapter = story.addChapter(work, QStringLiteral("一"), QStringLiteral("正文"));
    // The mention map is keyed by chapter id. It is filled by hand here, so the entry and the text
    // can be tested apart from each other.
    const auto character = [&](const QString &name, QStringList aliases, QMap<QString, qint64> mentions) {
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.aliases = aliases;
        draft.chapterMentionCounts = mentions;
        blockingWait(story.repository->saveCharacter(draft, work));
    };
    // The count is 0 on purpose: having the key is enough, which is why 甲 turns up in all four
    // cases, whatever the text says.
    character(QStringLiteral("甲"), {}, {{chapter, 0}});
    character(QStringLiteral("乙二"), {}, {});
    character(QStringLiteral("丙三"), {QStringLiteral("七")}, {});
    character(QStringLiteral("Ding"), {}, {});
    ContextFilter filter(story.repository);
    // No text and empty text give the same result, the mentioned character alone. The alias 七 is
    // found inside 七月, so a match needs no word boundary, and "ding" does not find "Ding".
    const struct {
        const char *what;
        std::optional<QString> text;
        QStringList names;
    } cases[] = {
        {"no text", std::nullopt, {QStringLiteral("甲")}},
        {"empty text", QString(), {QStringLiteral("甲")}},
        {"name and a one-character alias", QStringLiteral("七月里乙二来了"),
         {QStringLiteral("甲"), QStringLiteral("乙二"), QStringLiteral("丙三")}},
        {"case counts", QStringLiteral("ding"), {QStringLiteral("甲")}},
    };
    for (const auto &c : cases) {
        const FilteredContext found = blockingWait(filter.filterChapterContext(work, chapter, c.text));
        QStringList names;
        for (const StoryCharacterProfile &profile : found.characters) names << profile.characterName;
        // Both lists are sorted because the order in which the filter returns characters is not
        // what this test fixes.
        names.sort();
        QStringList expected = c.names;
        expected.sort();
        EXPECT_EQ(names, expected) << c.what;
    }
}

// The steps build on each other: the relationship graphs stay in place, and the damaged body and
// node remain for the later assemblies. A step moved elsewhere may meet a different failure from
// the one it is meant to show.
TEST(ContextSourcesTest, FailuresOfSingleSourcesAreAbsorbedAndTheOthersFailTheCall) {
    ContextStory story;
    const QString work = story.newWork(QStringLiteral("港"));
    const QString first = story.addChapter(work, QStringLiteral("一"), QStringLiteral("@甲 来了"), QStringLiteral("摘要"));
    const QString chapter = story.addChapter(work, QStringLiteral("二"), QStringLiteral("甲 又来了"));
    StoryCharacterDraft draft;
    draft.characterName = QStringLiteral("甲");
    blockingWait(story.repository->saveCharacter(draft, work));
    const ContinuePromptConfig config = recipeFor("writeChapter");

    // A missing chapter: its own sources answer empty blocks...
    const AssembledContext missing = story.assemble(work, QStringLiteral("missing"), config);
    EXPECT_FALSE(blockOf(missing, "currentChapter").enabled);
    EXPECT_FALSE(blockOf(missing, "chapterSummaries").enabled);
    // Unlike the empty blocks, which are labelled with their key, the world block keeps its
    // display label when it is off.
    EXPECT_EQ(blockOf(missing, "worldRule").label, QStringLiteral("世界观设定"));
    EXPECT_FALSE(blockOf(missing, "worldRule").enabled);
    // No world graph: its flags are off, so neither factions nor growth stages are gathered.
    EXPECT_FALSE(hasBlock(missing, "faction"));
    EXPECT_FALSE(hasBlock(missing, "powerStage"));
    // ...but with exactly one relationship graph that source needs the chapter and fails the call.
    const QString bond = story.addGraph(work, QStringLiteral("bond"));
    // With this node the graph has content to gather, and the missing chapter is then no longer
    // absorbed. The exception comes out of the fixture's blocking wait, so EXPECT_THROW can catch
    // it here.
    story.addNode(bond, QStringLiteral("bond_character"), QStringLiteral("甲—乙"), Json::object(), 0);
    EXPECT_THROW(story.assemble(work, QStringLiteral("missing"), config), std::exception);
    // Two relationship graphs give the placeholder, and nothing is read for it.
    story.addGraph(work, QStringLiteral("bond"));
    EXPECT_EQ(blockOf(story.assemble(work, QStringLiteral("missing"), config), "bondEvent").content,
              QStringLiteral("（暂无可用人物关系）"));

    // A body stored as paragraph JSON counts as empty text; the required block stays in analysis mode.
    story.exec(QStringLiteral("UPDATE story_chapters SET content_format = 'paragraph_json' WHERE id = ?"),
               {SqlValue(chapter)});
    const AssembledContext paragraphs = story.assemble(work, chapter, recipeFor("analyzeChapter"), true);
    EXPECT_EQ(blockOf(paragraphs, "currentChapterFulltext").content, QStringLiteral("（本章正文为空）"));
    // Restored because the last assemblies of this test use the same chapter again and need a body
    // they can read.
    story.exec(QStringLiteral("UPDATE story_chapters SET content_format = 'markdown' WHERE id = ?"), {SqlValue(chapter)});

    // An unreadable body: no markers and no plain text, so only mentioned characters count, and
    // the body's own block is empty; the call goes on.
    const QString file = bodyFileOf(story, first);
    ASSERT_FALSE(file.isEmpty());
    // The bytes 0xFF and 0xFE never occur in valid UTF-8, so decoding the file fails although it
    // exists and can be opened.
    writeFile(file, QByteArray("\xff\xfe broken"));
    const AssembledContext unreadable = story.assemble(work, first, config);
    // 甲 was saved without a mention entry, so with the body unreadable nothing ties that character
    // to the chapter, and the placeholder appears.
    EXPECT_EQ(blockOf(unreadable, "character").content, QStringLiteral("（本章暂无已知出场角色）"));
    // Differs from the paragraph JSON step above: there an empty text kept the block with a
    // placeholder, here a failed read loses it.
    const AssembledContext unreadableAnalysis = story.assemble(work, first, recipeFor("analyzeChapter"), true);
    // The failed body block is the empty block, which analysis leaves out under its key.
    EXPECT_FALSE(hasBlock(unreadableAnalysis, "currentChapterFulltext"));
    EXPECT_EQ(unreadableAnalysis.dropped.first().label, QStringLiteral("currentChapterFulltext"));

    // A projection that cannot be built leaves no rhythm block at all; the outline targets read
    // the same nodes and fail an analysis.
    const QString tree = story.addGraph(work, QStringLiteral("rhythm_tree"));
    // Inserted by SQL because addNode takes a Json value and could not carry a payload that is not
    // JSON.
    story.exec(QStringLiteral("INSERT INTO story_graph_nodes (id, graph_id, node_type, label, payload_json, sort_order, "
                              "created_at, updated_at) VALUES ('bad', ?, 'rhythm_minor', 'x', 'not json', 0, 1, 1)"),
               {SqlValue(tree)});
    const AssembledContext noProjection = story.assemble(work, chapter, config);
    EXPECT_FALSE(hasBlock(noProjection, "rhythm"));
    // Shows that the lost projection cost nothing but its own block. The same bad node makes the
    // analysis below throw.
    EXPECT_TRUE(hasBlock(noProjection, "currentChapter"));
    EXPECT_THROW(story.assemble(work, chapter, recipeFor("analyzeChapter"), true), std::exception);
}

// Two kinds of bad payload are told apart: one too deep to read is treated as empty and its entry
// lives on with its defaults, while a field of the wrong type takes the whole block down.
TEST(ContextSourcesTest, WorldEntriesThatCannotBeReadFailOnlyTheirOwnBlock) {
    ContextStory story;
    const QString work = story.newWork(QStringLiteral("港"));
    const QString chapter = story.addChapter(work, QStringLiteral("一"), QStringLiteral("正文"));
    const ContinuePromptConfig config =
        onlySources({&ContinuePromptConfig::worldRule, &ContinuePromptConfig::writingNorms, &ContinuePromptConfig::chapterPrompt});
    // The ruleType "writing" is what makes this entry a writing norm. Once the payload is lost,
    // nothing marks it as one and it moves to the world rules.
    const QString norm = story.addBlock(work, QStringLiteral("world_rule"), QStringLiteral("规范"), QStringLiteral("短句。"),
                                        ctxJsonOf(R"({"ruleType": "writing"})"));
    const QString rule = story.addBlock(work, QStringLiteral("world_rule"), QStringLiteral("潮汐"), QStringLiteral("大潮封港。"),
                                        ctxJsonOf(R"({"scope": "global"})"));

    // Payloads nested far past the limit read as empty maps: the norm is then a plain rule, and a
    // deep suggestion is no constraint. Nothing crashes.
    const QString deep = QStringLiteral("{\"ruleType\":\"writing\",\"prompt\":\"深\",\"nodeId\":\"n\",\"a\":") +
                         QString(200000, QLatin1Char('[')) + QString(200000, QLatin1Char(']')) + QStringLiteral("}");
    // Apart from its depth of 200,000 arrays the text is balanced JSON, and it has the keys that
    // would make a norm or a constraint. If it were read after all, the entries would land in
    // other blocks and the expectations below would fail.
    story.exec(QStringLiteral("UPDATE story_blocks SET payload_json = ? WHERE id = ?"), {SqlValue(deep), SqlValue(norm)});
    // Carries the chapter's current content hash, so a stale hash cannot be the reason why the
    // suggestion yields no constraint.
    story.addOutlineSuggestion(work, chapter, QStringLiteral("proposed"), story.contentHash(chapter), Json::object(), 1);
    // Needs no WHERE: the database is new and holds this one suggestion.
    story.exec(QStringLiteral("UPDATE story_suggestions SET payload_json = ?"), {SqlValue(deep)});
    const AssembledContext deepContext = story.assemble(work, chapter, config);
    EXPECT_EQ(blockOf(deepContext, "worldRule").content,
              QStringLiteral("【已确认的相关世界设定】\n- 潮汐：大潮封港。\n- 规范：短句。"));
    EXPECT_FALSE(blockOf(deepContext, "writingNorms").enabled);
    EXPECT_EQ(blockOf(deepContext, "chapterPrompt").content, QStringLiteral("（当前章节暂无图谱创作约束）"));

    // An "importance" that is not text gives the labelled failure variant of the world block.
    story.exec(QStringLiteral("UPDATE story_blocks SET payload_json = ? WHERE id = ?"),
               {SqlValue(QStringLiteral("{\"importance\": 5}")), SqlValue(rule)});
    const ContextBlock failed = blockOf(story.assemble(work, chapter, config), "worldRule");
    EXPECT_EQ(failed.label, QStringLiteral("世界观设定"));
    EXPECT_FALSE(failed.enabled);
    EXPECT_EQ(failed.priority, 50);
    // The other entry, still readable as a plain rule, is gone as well: one bad importance empties
    // the whole block, not just its own line.
    EXPECT_TRUE(failed.content.isEmpty());
}

// Guards against a query per chapter. Such a loop would give the same texts and show up only as a
// statement count that grows with the book.
TEST(ContextSourcesTest, AnAssemblyRunsAsManyStatementsForALongBookAsForAShortOne) {
    // Each call builds its own story, so the two counts share neither rows nor cached state.
    const auto statementsFor = [](int chapters) {
        ContextStory story;
        const QString work = story.newWork(QStringLiteral("港"));
        QStringList ids;
        for (int i = 0; i < chapters; ++i) {
            ids << story.addChapter(work, QStringLiteral("章%1").arg(i), QStringLiteral("@甲 正文%1").arg(i),
                                    QStringLiteral("摘要%1").arg(i));
        }
        StoryCharacterDraft draft;
        draft.characterName = QStringLiteral("甲");
        blockingWait(story.repository->saveCharacter(draft, work));
        // Taken after the setup, whose statements do grow with the number of chapters. The
        // difference covers the assembly alone.
        const quint64 before = story.database->executedStatementCount();
        // The third chapter is used in both books, so both runs have two earlier chapters to load.
        // The books differ in what follows: one chapter against nine.
        story.assemble(work, ids[2], recipeFor("writeChapter"));
        return story.database->executedStatementCount() - before;
    };
    const quint64 short_ = statementsFor(4);
    // Without this, a counter that stands still would pass the comparison below with 0 equal to 0.
    EXPECT_GT(short_, 10u);
    EXPECT_EQ(statementsFor(12), short_);
}

// The linked factions replace the full list; they are not merely sorted to its front.
TEST(ContextSourcesTest, FactionsOfTheChaptersCharactersComeFirstAndAllOthersOnlyWhenNoneIsLinked) {
    ContextStory story;
    const QString work = story.newWork(QStringLiteral("港"));
    const QString chapter = story.addChapter(work, QStringLiteral("一"), QStringLiteral("甲 来了"));
    StoryCharacterDraft draft;
    draft.characterName = QStringLiteral("甲");
    const QString member = blockingWait(story.repository->saveCharacter(draft, work)).id;
    // Factions are gathered only if a world graph switches them on, so without this flag the
    // blocks added below would never show.
    story.addGraph(work, QStringLiteral("world"), ctxJsonOf(R"({"factionEnabled": true})"));
    story.addBlock(work, QStringLiteral("faction_faction"), QStringLiteral("灯会"), QStringLiteral("守灯人。"), Json::object());
    story.addBlock(work, QStringLiteral("faction_region"), QStringLiteral("北湾"), QString(), Json::object());
    const ContinuePromptConfig config = onlySources({&ContinuePromptConfig::faction});

    const ContextBlock unlinked = blockOf(story.assemble(work, chapter, config), "faction");
    // An entry without a summary is written as its bare title, with no colon. Regions are listed
    // along with factions.
    EXPECT_EQ(unlinked.content, QStringLiteral("势力信息：\n- 灯会：守灯人。\n- 北湾\n"));
    EXPECT_TRUE(unlinked.smartFiltered);

    // Links a faction to 甲 by character id. The body names 甲, which brings that character, and so
    // the faction, into the chapter.
    Json members = Json::object();
    members["characterIds"] = Json::array({json::string(member)});
    story.addBlock(work, QStringLiteral("faction_faction"), QStringLiteral("潮帮"), QStringLiteral("码头帮派。"), members);
    // A later block of a title already taken is the same faction.
    story.addBlock(work, QStringLiteral("faction_faction"), QStringLiteral(" 灯会 "), QStringLiteral("重复。"), members);
    // One linked faction is enough to drop 灯会 and 北湾. The later " 灯会 " does list 甲, but its
    // trimmed title is already taken by the earlier block, which has no members, so it adds
    // neither a line nor a link.
    EXPECT_EQ(blockOf(story.assemble(work, chapter, config), "faction").content,
              QStringLiteral("势力信息：\n- 潮帮：码头帮派。\n"));

    // Growth stages are off in this world, so no block is gathered for them.
    ContinuePromptConfig withGrowth = config;
    // Switching the source on in the config is not enough, as the world graph's payload has to
    // enable it too.
    withGrowth.powerStage.enabled = true;
    EXPECT_FALSE(hasBlock(story.assemble(work, chapter, withGrowth), "powerStage"));
}
