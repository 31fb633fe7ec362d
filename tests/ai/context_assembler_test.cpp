/*
 * Seeds a whole novel and checks which context blocks the assembler gathers for a chapter and
 * which it drops to meet a token budget. The builder stores chapters first, because the outline,
 * characters, relationships and constraints refer to them by id or position, and factions in turn
 * refer to saved characters. The tests then call assemble with a built-in recipe or a changed
 * config, in plain or analysis mode, and compare golden texts, block keys, dropped labels or token
 * sums. Since the tests share the builder, a change to the seeded data can move the golden files
 * and the expected drop lists together.
 */
#include "ai_test_support.h"
#include "context_story_fixture.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_chapters_table.h"
#include "features/ai/data/context_filter.h"
#include "features/ai/domain/ai_assist_context_recipe.h"
#include "features/story/data/chapter_document_store.h"
#include "features/story/domain/foreshadowing.h"
#include "features/story/domain/story_character_profile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

Json ctxJson(const char *text) { return Json::parse(text); }

// The result of find is dereferenced at once, so actionId has to name a built-in recipe.
ContinuePromptConfig recipeConfig(const char *actionId) {
    return AiAssistRecipeMap::builtIns().find(QString::fromLatin1(actionId))->toPromptConfig();
}

// Every source off: what is left is what the assembler always gathers.
ContinuePromptConfig nothingEnabled() {
    // The pointer list is kept by hand: a source added to the config has to be added here too, or
    // it keeps its own default. The token budget stays at its default of 0, so no block is dropped
    // for size.
    ContinuePromptConfig config;
    for (ContextBlockConfig *setting :
         {&config.workInfo, &config.chapterSummaries, &config.chapterFulltext, &config.currentChapterFulltext,
          &config.chapterPrompt, &config.character, &config.faction, &config.rhythm, &config.bondEvent,
          &config.powerStage, &config.worldRule, &config.writingNorms, &config.userInput, &config.rhythmNeighbors,
          &config.prevChapterTail, &config.nextChapterSummary}) {
        setting->enabled = false;
    }
    return config;
}

QStringList contextKeys(const AssembledContext &context) {
    QStringList keys;
    for (const ContextBlock &block : context.blocks) keys << block.key;
    return keys;
}

// Keeps the order in which the blocks were dropped, which the budget tests compare along with the
// labels.
QStringList droppedLabels(const AssembledContext &context) {
    QStringList labels;
    for (const DroppedContextBlock &block : context.dropped) labels << block.label;
    return labels;
}

// A work with a preface, eight chapters and the gap of a deleted ninth, an outline, characters,
// relationships, world entries, factions, foreshadowing and graph constraints.
struct GoldenStory {
    QString workId;
    QHash<QString, QString> chapter; // title -> id
    QHash<QString, QString> names;   // id -> readable name, for the golden texts
    QString current;                 // the third chapter
};

GoldenStory buildGoldenStory(ContextStory &story) {
    GoldenStory golden;
    golden.workId = story.newWork(QStringLiteral("雾港"), QStringLiteral("港口城市的悬疑故事。"));
    const QString work = golden.workId;
    golden.chapter[QStringLiteral("序章")] = story.addChapter(
        work, QStringLiteral("序章"), contextBody(QStringLiteral("序：雾港旧事。\n\n"), 600), QStringLiteral("雾港的来历。"), true);
    // The list order is the book order. Counting the preface as 1, 雾起 is 2, 旧信 3, 夜航 4 and 潮声 5,
    // and the outline's startChapter and endChapter use this count.
    const QList<std::pair<QString, QString>> chapters{
        {QStringLiteral("雾起"), QStringLiteral("林舟抵达雾港。")},
        {QStringLiteral("旧信"), QStringLiteral("旧信揭开十年前的沉船案。")},
        {QStringLiteral("夜航"), QStringLiteral("林舟夜航寻找证人。")},
        {QStringLiteral("潮声"), QStringLiteral("潮声中，沈雁现身。")},
        {QStringLiteral("灯塔"), QStringLiteral("灯塔守人失踪。")},
        {QStringLiteral("暗礁"), QStringLiteral("暗礁下的秘密。")},
        {QStringLiteral("沉船"), QStringLiteral("沉船真相。")},
        {QStringLiteral("回港"), QStringLiteral("众人回港。")},
        {QStringLiteral("终局"), QStringLiteral("旧案了结。")},
    };
    for (const auto &[title, summary] : chapters) {
        // Only the current chapter carries marks. @林舟 will be a registered character, @无名客 and @阿Q
        // will not, and 沈雁 is registered but appears without a mark.
        const QString opening = title == QStringLiteral("夜航")
                                    ? QStringLiteral("@林舟 推开#雾港 的木门，@无名客 和 @阿Q 在等他。沈雁 没有来。\n\n")
                                    : title + QStringLiteral("：林舟 走过码头。\n\n");
        golden.chapter[title] = story.addChapter(work, title, contextBody(opening, 3000), summary);
    }
    // take removes the title from the map but hands back the id, which the bond event 沉没 needs as
    // a reference to a chapter that is gone. The deletion waits until all nine chapters are
    // stored, so the gap falls between 暗礁 and 回港.
    const QString deleted = golden.chapter.take(QStringLiteral("沉船"));
    blockingWait(story.repository->deleteChapter(deleted));
    golden.current = golden.chapter[QStringLiteral("夜航")];

    // The outline: one beat covers the current chapter and the next, which has a second beat.
    const QString tree = story.addGraph(work, QStringLiteral("rhythm_tree"));
    // The chapter range and summary go into the block, while the node has an empty payload and
    // only links to that block. Both ids are entered in names so that the golden texts show a
    // readable label in their place. The node id is returned because graph constraints refer to
    // nodes, not blocks.
    const auto rhythmNode = [&](const char *type, const QString &label, int start, int end, const QString &summary,
                                qint64 sortOrder) {
        Json payload = Json::object();
        payload["startChapter"] = start;
        payload["endChapter"] = end;
        const QString block = story.addBlock(work, QString::fromLatin1(type), label, summary, payload);
        const QString node = story.addNode(tree, QString::fromLatin1(type), label, Json::object(), sortOrder, block);
        golden.names.insert(block, label + QStringLiteral("-block"));
        golden.names.insert(node, label + QStringLiteral("-node"));
        return node;
    };
    // 1 to 10 is the preface plus nine chapters as counted before the deletion. The last beat
    // likewise starts at 8, the place of the deleted chapter.
    rhythmNode("rhythm_book", QStringLiteral("雾港全书"), 1, 10, QStringLiteral("一桩旧案牵出整座港城。"), 0);
    rhythmNode("rhythm_major", QStringLiteral("第一卷"), 1, 10, QStringLiteral("林舟回到雾港。"), 1);
    rhythmNode("rhythm_minor", QStringLiteral("码头初遇"), 2, 3, QStringLiteral("林舟与沈雁初遇。"), 2);
    // 4 to 5 means 夜航 and 潮声. The node id is kept for the constraints further down.
    const QString nightBeat = rhythmNode("rhythm_minor", QStringLiteral("夜航寻信"), 4, 5,
                                         contextBody(QStringLiteral("夜航中寻找旧信下落。"), 401), 3);
    // Starts at 5, where the beat before it ends, so 潮声 belongs to both.
    rhythmNode("rhythm_minor", QStringLiteral("潮声再起"), 5, 7, QStringLiteral("沈雁现身，潮帮出手。"), 4);
    rhythmNode("rhythm_minor", QStringLiteral("回港"), 8, 10, QStringLiteral("众人回港。"), 5);

    // Characters: two relevant to the current chapter (one only by a mention entry of 0).
    QHash<QString, QString> people;
    // Mentions map a chapter id to a count, so the chapters must exist by now. The id of the saved
    // character goes into people under its name, where the factions look it up.
    const auto character = [&](const QString &name, StoryCharacterRoleTier tier, const QString &storyText,
                               QMap<QString, qint64> mentions, QStringList aliases = {}, QStringList tags = {},
                               std::optional<QString> stage = std::nullopt) {
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.roleTier = tier;
        draft.story = storyText;
        draft.aliases = aliases;
        draft.tags = tags;
        draft.chapterMentionCounts = mentions;
        draft.powerStageName = stage;
        people[name] = blockingWait(story.repository->saveCharacter(draft, work)).id;
    };
    // Through a const reference, operator[] does not insert: a title missing from the map, such as
    // the deleted 沉船, gives an empty id and leaves the map unchanged.
    const auto &ch = golden.chapter;
    character(QStringLiteral("林舟"), StoryCharacterRoleTier::lead, QStringLiteral("前刑警，十年前离开雾港，如今为旧案归来。"),
              {{ch[QStringLiteral("夜航")], 5}, {ch[QStringLiteral("雾起")], 3}}, {QStringLiteral("阿舟")},
              {QStringLiteral("侦探")}, QStringLiteral("炼气"));
    character(QStringLiteral("沈雁"), StoryCharacterRoleTier::supporting,
              contextBody(QStringLiteral("沈雁是灯会的信使，"), 120), {{ch[QStringLiteral("夜航")], 0}});
    // 老周 and 韩七 have counts for other chapters only, 雾起 and 潮声, so they are the characters the
    // current chapter does not involve.
    character(QStringLiteral("老周"), StoryCharacterRoleTier::supporting, QStringLiteral("码头的老船工。"),
              {{ch[QStringLiteral("雾起")], 1}}, {QStringLiteral("周伯")});
    character(QStringLiteral("韩七"), StoryCharacterRoleTier::secondaryLead, QStringLiteral("潮帮的二当家。"),
              {{ch[QStringLiteral("潮声")], 2}}, {}, {}, QStringLiteral("筑基"));

    // The world: flags on, norms, rules of every score and growth stages past their cap.
    story.addGraph(work, QStringLiteral("world"), ctxJson(R"({"factionEnabled": true, "growthEnabled": true})"));
    // Norms, rules, regions, items and growth stages are all stored as world_rule blocks; only the
    // payload and the source tell them apart. The payloads leave out category, scope or ruleType
    // in places, so the assembler also meets entries with missing keys.
    const auto entry = [&](const QString &title, const QString &summary, const char *payload,
                           const QString &source = QStringLiteral("manual")) {
        story.addBlock(work, QStringLiteral("world_rule"), title, summary, ctxJson(payload), source);
    };
    entry(QStringLiteral("写作规范"), QStringLiteral("对白简洁，少用形容词。"), R"({"ruleType": "writing"})");
    entry(QStringLiteral("文风"), QStringLiteral("冷峻克制。"), R"({"templateId": null, "ruleType": "style"})");
    entry(QStringLiteral("潮汐律"), QStringLiteral("大潮之夜港口封闭。"), R"({"category": "rule", "scope": "global"})");
    entry(QStringLiteral("雾港"), QStringLiteral("终年大雾的港城。"), R"({"category": "region", "scope": "local"})",
          QStringLiteral("ai"));
    entry(QStringLiteral("龙脉"), QStringLiteral("传说中的地脉。"), R"({"category": "rule"})", QStringLiteral("ai"));
    entry(QStringLiteral("星图"), QStringLiteral("指引夜航的星图。"), R"({"category": "rule", "importance": "High"})",
          QStringLiteral("ai"));
    entry(QStringLiteral("旧信"), QStringLiteral("十年前的一封信。"), R"({"category": "item", "scope": "local"})");
    entry(QStringLiteral("木门"), QStringLiteral("旧屋的木门。"), R"({"category": "item", "scope": "local"})");
    entry(QStringLiteral("禁术"), QStringLiteral("不可使用。"), R"({"category": "rule", "enabled": false})");
    // 炼气 and 筑基 are also the stages given to 林舟 and 韩七 above; the other three belong to no
    // character.
    for (const QString &stage : {QStringLiteral("炼气"), QStringLiteral("筑基"), QStringLiteral("金丹"),
                                 QStringLiteral("元婴"), QStringLiteral("化神")}) {
        entry(stage, stage + QStringLiteral("之境。"), R"({"category": "growth", "scope": "local"})");
    }
    entry(QStringLiteral("北湾"), QStringLiteral("渔村。"), R"({"category": "region", "scope": "local"})");
    entry(QStringLiteral("南岬"), QStringLiteral("灯塔所在。"), R"({"category": "region", "scope": "local"})");
    entry(QStringLiteral("海关"), QStringLiteral("官府的眼线。"), R"({"category": "faction", "scope": "local"})");

    // Factions: only one has a relevant member.
    Json tideMembers = Json::object();
    // Members are stored by id, so characters have to be saved before factions. 林舟 is counted for
    // the current chapter, while 韩七, the member of 灯会, is counted only for 潮声.
    tideMembers["characterIds"] = Json::array({json::string(people[QStringLiteral("林舟")])});
    story.addBlock(work, QStringLiteral("faction_faction"), QStringLiteral("潮帮"),
                   contextBody(QStringLiteral("控制码头的帮派，"), 90), tideMembers);
    Json lampMembers = Json::object();
    lampMembers["characterIds"] = Json::array({json::string(people[QStringLiteral("韩七")])});
    story.addBlock(work, QStringLiteral("faction_faction"), QStringLiteral("灯会"), QStringLiteral("守灯人的互助会。"),
                   lampMembers);
    // Has the title and summary of the world entry 北湾 above, so the same place exists under two
    // block types.
    story.addBlock(work, QStringLiteral("faction_region"), QStringLiteral("北湾"), QStringLiteral("渔村。"),
                   Json::object());

    // Relationships as of the current chapter: later events and a later state stay hidden.
    const QString bond = story.addGraph(work, QStringLiteral("bond"));
    // A lane is one relationship, and stateChapter tells when its current state was reached. Every
    // key is written even when its value is empty, unlike in the events below, which leave out an
    // empty lane or chapter.
    const auto lane = [&](const QString &label, const QString &type, const QString &state, const QString &summary,
                          const QString &stateChapter, qint64 sortOrder) {
        Json payload = Json::object();
        payload["relationshipType"] = json::string(type);
        payload["currentState"] = json::string(state);
        payload["relationshipSummary"] = json::string(summary);
        payload["stateSourceChapterId"] = json::string(stateChapter);
        return story.addNode(bond, QStringLiteral("bond_character"), label, payload, sortOrder);
    };
    const QString linShen = lane(QStringLiteral("林舟—沈雁"), QStringLiteral("搭档"), QStringLiteral("互相试探"),
                                 QStringLiteral("两人因旧案结识，彼此戒备。"), ch[QStringLiteral("旧信")], 0);
    // The state 决裂 dates from 回港, after 夜航, so it must not show for the current chapter. The lane
    // above took its state from 旧信, which lies before it.
    const QString linZhou = lane(QStringLiteral("林舟—老周"), QStringLiteral("师徒"), QStringLiteral("决裂"),
                                 QStringLiteral("老周曾是林舟的师父。"), ch[QStringLiteral("回港")], 1);
    lane(QStringLiteral("沈雁—韩七"), QStringLiteral("旧识"), QString(), QString(), QString(), 2);
    // Lanes use the sort orders 0 to 2. Events count up from 10 in the order of the calls below,
    // so moving a call changes its place in the graph.
    qint64 eventOrder = 10;
    const auto event = [&](const QString &label, const QString &laneId, const QString &chapterId,
                           const QString &change, const QString &description) {
        Json payload = Json::object();
        if (!laneId.isEmpty()) payload["characterGraphNodeId"] = json::string(laneId);
        if (!chapterId.isEmpty()) payload["sourceChapterId"] = json::string(chapterId);
        payload["relationshipChange"] = json::string(change);
        payload["description"] = json::string(description);
        story.addNode(bond, QStringLiteral("bond_event"), label, payload, eventOrder++);
    };
    event(QStringLiteral("初遇"), linShen, ch[QStringLiteral("雾起")], QStringLiteral("陌生→相识"), QStringLiteral("码头相遇"));
    event(QStringLiteral("拜师"), linZhou, ch[QStringLiteral("雾起")], QString(), QStringLiteral("老周收林舟为徒"));
    event(QStringLiteral("合作"), linShen, ch[QStringLiteral("旧信")], QStringLiteral("相识→搭档"),
          contextBody(QStringLiteral("为查旧信，"), 200));
    event(QStringLiteral("争执"), linZhou, ch[QStringLiteral("旧信")], QString(), QStringLiteral("为旧信争执"));
    event(QStringLiteral("决裂"), linZhou, ch[QStringLiteral("回港")], QString(), QStringLiteral("师徒决裂"));
    event(QStringLiteral("同行"), linShen, golden.current, QString(), contextBody(QStringLiteral("夜航同船，"), 200));
    // From here on come the odd cases: no chapter, text padded with spaces, no lane, and the id of
    // the deleted chapter.
    event(QStringLiteral("传闻"), linShen, QString(), QString(), QStringLiteral("港口流传两人的旧事"));
    event(QStringLiteral("误会"), linShen, ch[QStringLiteral("雾起")], QString(), QStringLiteral("  一场误会  "));
    event(QStringLiteral("无主"), QString(), ch[QStringLiteral("雾起")], QString(), QStringLiteral("不属于任何关系线"));
    event(QStringLiteral("沉没"), linShen, deleted, QString(), QStringLiteral("出自已删除的章节"));

    // Foreshadowing: thirteen planted, then a newer one already paid off.
    for (int i = 1; i <= 14; ++i) {
        // Entry 14 is stored last and is the only one paid off, so taking the newest entries
        // without looking at the status would pick it up. Entry 5 alone has a payoff hint, which
        // covers both forms of the text.
        ForeshadowingEntry entry;
        entry.status = i == 14 ? ForeshadowingStatus::paidOff : ForeshadowingStatus::planted;
        if (i == 5) entry.payoffHint = QStringLiteral("终局揭晓");
        story.addBlock(work, QStringLiteral("foreshadowing"), QStringLiteral("伏笔%1").arg(i),
                       QStringLiteral("第%1条线索").arg(i), entry.toPayload());
    }

    // Graph constraints: the newest current one counts; stale and rejected ones never.
    const QString hash = story.contentHash(golden.current);
    Json unlabelled = Json::object();
    unlabelled["prompt"] = "保持悬念";
    unlabelled["nodeId"] = "free-node";
    // The last argument rises from 1 to 4 with each suggestion. The stale and the rejected one
    // come after the accepted one, so picking the newest without checking hash and status would
    // give the wrong prompt. This first one has no label and points at a node id that the outline
    // does not contain.
    story.addOutlineSuggestion(work, golden.current, QStringLiteral("proposed"), hash, unlabelled, 1);
    Json labelled = Json::object();
    // The padding shows in the golden text whether the prompt is trimmed.
    labelled["prompt"] = "  让林舟发现旧信的破绽  ";
    labelled["nodeId"] = json::string(nightBeat);
    labelled["nodeLabel"] = "夜航寻信";
    story.addOutlineSuggestion(work, golden.current, QStringLiteral("accepted"), hash, labelled, 2);
    Json stale = Json::object();
    stale["prompt"] = "过期的约束";
    stale["nodeId"] = json::string(nightBeat);
    story.addOutlineSuggestion(work, golden.current, QStringLiteral("proposed"), QStringLiteral("stale"), stale, 3);
    Json rejected = Json::object();
    rejected["prompt"] = "被拒绝的约束";
    rejected["nodeId"] = json::string(nightBeat);
    story.addOutlineSuggestion(work, golden.current, QStringLiteral("rejected"), hash, rejected, 4);
    return golden;
}

// GoogleTest creates a new fixture object for each test, so every test seeds its own story and may
// add characters without affecting the others.
class ContextAssemblerGoldenTest : public ::testing::Test {
protected:
    void SetUp() override { golden = buildGoldenStory(story); }

    ContextStory story;
    GoldenStory golden;
};

} // namespace

// One golden file per built-in recipe for the third chapter; INKVALE_UPDATE_GOLDEN=1 rewrites them.
TEST_F(ContextAssemblerGoldenTest, BuiltInRecipesGiveTheGoldenBlockLists) {
    const struct {
        const char *action;
        bool analysis;
    } cases[] = {{"continueWriting", false}, {"analyzeChapter", true}, {"writeChapter", false}};
    for (const auto &c : cases) {
        const AssembledContext context =
            story.assemble(golden.workId, golden.current, recipeConfig(c.action), c.analysis);
        // The names replace ids with labels, so the text can be compared with a fixed file.
        const QString text = describeContext(context, golden.names);
        QFile file(QStringLiteral(INKVALE_AI_GOLDEN_DIR "/context_%1.txt").arg(QString::fromLatin1(c.action)));
        // In update mode the file is written and the comparison skipped, so such a run accepts
        // whatever the assembler returns; the changed files have to be read before they are kept.
        if (qEnvironmentVariableIntValue("INKVALE_UPDATE_GOLDEN") == 1) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
            continue;
        }
        // A missing file ends the whole test here, while a differing text only records a failure
        // and goes on to the next recipe.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.action;
        EXPECT_EQ(text, QString::fromUtf8(file.readAll())) << c.action;
    }
}

TEST_F(ContextAssemblerGoldenTest, ContinueWritingForTheThirdChapterStaysWithinItsBudget) {
    // Ten characters in the chapter, as an ordinary book has them: with the two earlier
    // chapters of 3,000 characters the blocks pass 5,000 tokens, and the earlier full texts
    // give way after every optional block below them.
    for (int i = 0; i < 8; ++i) {
        // These eight join 林舟 and 沈雁, which makes ten. The count of 1 for the current chapter is
        // what ties them to it.
        StoryCharacterDraft draft;
        draft.characterName = QStringLiteral("配角%1").arg(i);
        draft.story = contextBody(QStringLiteral("配角%1的经历，").arg(i), 100);
        draft.chapterMentionCounts = {{golden.current, 1}};
        blockingWait(story.repository->saveCharacter(draft, golden.workId));
    }
    const AssembledContext context =
        story.assemble(golden.workId, golden.current, recipeConfig("continueWriting"), false);
    // The budget comes from the recipe itself, as the test does not set one.
    EXPECT_EQ(context.tokenBudget, 5000);
    EXPECT_LE(context.totalTokens, 5000);
    EXPECT_EQ(droppedLabels(context), (QStringList{QStringLiteral("人物关系"), QStringLiteral("节奏树"),
                                                   QStringLiteral("图谱创作约束"), QStringLiteral("写作规范"),
                                                   QStringLiteral("前章全文")}));

    const AssembledContext analysis =
        story.assemble(golden.workId, golden.current, recipeConfig("analyzeChapter"), true);
    // Puts the total into the test report without judging it; the line below checks only that it
    // fits the budget.
    RecordProperty("analyzeChapterTotalTokens", int(analysis.totalTokens));
    EXPECT_LE(analysis.totalTokens, analysis.tokenBudget);
}

TEST_F(ContextAssemblerGoldenTest, NoBudgetRemovesNothingAndAnalysisDropsPlaceholdersFirst) {
    // Zero and negative budgets both mean no limit. The total must then equal the sum over all
    // gathered blocks, and the budget is reported as given, so -5 is not turned into 0.
    for (const qint64 budget : {qint64(0), qint64(-5)}) {
        ContinuePromptConfig config = recipeConfig("writeChapter");
        config.tokenBudget = budget;
        const AssembledContext context = story.assemble(golden.workId, golden.current, config, false);
        EXPECT_TRUE(context.dropped.isEmpty()) << budget;
        qint64 sum = 0;
        for (const ContextBlock &block : context.blocks) sum += block.tokens;
        EXPECT_EQ(context.totalTokens, sum);
        EXPECT_EQ(context.tokenBudget, budget);
    }
    // Analysis mode for the first body chapter with a budget no block fits: the placeholders
    // go first in gathering order (an empty block under its key), then every optional block,
    // lowest priority first; the required ones stay over the budget.
    ContinuePromptConfig config = recipeConfig("writeChapter");
    config.tokenBudget = 1;
    const AssembledContext context =
        story.assemble(golden.workId, golden.chapter[QStringLiteral("雾起")], config, true);
    // All suggestions in the story belong to 夜航, so 图谱创作约束 has nothing to say for 雾起 and goes
    // early as a placeholder. With real content, as in the budget test above, it goes just before
    // 写作规范.
    EXPECT_EQ(droppedLabels(context),
              (QStringList{QStringLiteral("prevChapterTail"), QStringLiteral("图谱创作约束"), QStringLiteral("世界观设定"),
                           QStringLiteral("后章概要"), QStringLiteral("成长体系"), QStringLiteral("势力"),
                           QStringLiteral("人物关系"), QStringLiteral("节奏树"), QStringLiteral("未回收伏笔"),
                           QStringLiteral("写作规范")}));
    for (const ContextBlock &block : context.blocks) EXPECT_TRUE(block.required) << block.key.toStdString();
    // A total above 1 shows that the budget gives way to the required blocks.
    EXPECT_GT(context.totalTokens, 1);
}

TEST_F(ContextAssemblerGoldenTest, WithEverySourceOffOnlyTheAlwaysGatheredBlocksRemain) {
    const AssembledContext plain = story.assemble(golden.workId, golden.current, nothingEnabled(), false);
    EXPECT_EQ(contextKeys(plain), QStringList{QStringLiteral("currentChapter")});
    // Analysis mode adds outline targets and open foreshadowing whatever the switches say; the
    // plain call above gets neither.
    const AssembledContext analysis = story.assemble(golden.workId, golden.current, nothingEnabled(), true);
    EXPECT_EQ(contextKeys(analysis), (QStringList{QStringLiteral("currentChapter"), QStringLiteral("outlineTargets"),
                                                QStringLiteral("unresolvedForeshadowing")}));
}

TEST_F(ContextAssemblerGoldenTest, RepeatedAssembliesKeepAtMostThreeProjectionsOfTheChapter) {
    // Five runs are more than the three rows allowed, so the exact count of 3 proves both that
    // projections are stored and that surplus ones are removed.
    for (int i = 0; i < 5; ++i) story.assemble(golden.workId, golden.current, recipeConfig("continueWriting"));
    EXPECT_EQ(story.count(QStringLiteral("SELECT COUNT(*) FROM story_projections WHERE chapter_id = ?"),
                          {SqlValue(golden.current)}),
              3);
}
