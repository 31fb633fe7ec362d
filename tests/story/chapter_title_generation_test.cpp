/*
 * Checks how chapter titles are suggested, from reading a model reply, through building the
 * prompt, to whole runs against a fake back end. The parser and prompt tests work on literal input
 * and need no database. The fixture tests put chapters into a work, let the coordinator prepare a
 * draft from the stored rows and, in the run tests, hand that draft to generate, which posts to
 * the fake gateway and stores a suggestion on success. Preparing reads the stored preferences, so
 * a test that changes them saves them first. Chapter order matters too, because previous titles
 * and the rhythm node depend on a chapter's place in the work.
 */
#include "rhythm_tree_fixture.h"
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_suggestions_table.h"
#include "fake_ai_gateway.h"
#include "fake_back_end.h"
#include "features/ai/data/ai_exceptions.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/ai/data/chapter_title_generation_coordinator.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Default preferences allow titles of 2 to 12 characters, and several rows below sit right on
// those two limits.
ChapterTitleGenerationPreferences preferences() { return ChapterTitleGenerationPreferences{}; }

QString repeated(const QString &unit, int times) { return unit.repeated(times); }

// Joins each candidate as style=title, so one list comparison checks order, style and title
// together. The reason is left out; the test of the stored payload covers it.
QStringList titlesAndStyles(const QList<ChapterTitleCandidate> &candidates) {
    QStringList result;
    for (const ChapterTitleCandidate &candidate : candidates) result << candidate.style + QLatin1Char('=') + candidate.title;
    return result;
}

// An empty expected list means the reply yields no candidates, which the parser reports as an
// empty result and not as an exception.
struct ParserCase {
    const char *name;
    QString reply;
    QStringList expected;
};

TEST(ChapterTitleCandidateParserTest, ReadsStructuredAndPlainReplies) {
    // Missing, unknown or repeated styles are filled from the order balanced, poetic, plain,
    // suspense, taking the first one still free. In the row with two poetic titles, the odd style
    // becomes balanced, the first poetic one keeps its style and the second falls to plain.
    // Rejected titles use up no style: in the duplicate row the second 雨夜 and the 13-character
    // title drop out, so the 12-character title is the second survivor and becomes poetic.
    const QList<ParserCase> cases{
        {"fenced json", QStringLiteral("  ```JSON\n{\"candidates\":[{\"style\":\"plain\",\"title\":\"旧友敲门\"}]}\n```  "),
         {QStringLiteral("plain=旧友敲门")}},
        {"titles key and bare strings", QStringLiteral("{\"titles\":[\"雨夜\",\"灯下\"]}"),
         {QStringLiteral("balanced=雨夜"), QStringLiteral("poetic=灯下")}},
        {"a bare list", QStringLiteral("[{\"title\":\"《雨夜》\",\"style\":\"Suspense\"}]"),
         {QStringLiteral("suspense=雨夜")}},
        {"two poetic, an unknown style first",
         QStringLiteral("[{\"title\":\"甲乙\",\"style\":\"odd\"},{\"title\":\"丙丁\",\"style\":\"poetic\"},"
                        "{\"title\":\"戊己\",\"style\":\"poetic\"}]"),
         {QStringLiteral("balanced=甲乙"), QStringLiteral("poetic=丙丁"), QStringLiteral("plain=戊己")}},
        {"duplicates apart from white space and a title too long",
         QStringLiteral("[\"雨 夜\",\"雨夜\",\"一二三四五六七八九十一二三\",\"一二三四五六七八九十一二\"]"),
         {QStringLiteral("balanced=雨 夜"), QStringLiteral("poetic=一二三四五六七八九十一二")}},
        {"a number title makes the reply plain",
         QStringLiteral("{\"candidates\":[{\"title\":12}]}"), {}},
        {"plain lines with bullets, numbers and marks",
         QStringLiteral("1. 《雨夜归人》\r\n\r\n- 第十二章 「灯下残雪」\n* “门外”\n单"),
         {QStringLiteral("balanced=雨夜归人"), QStringLiteral("poetic=灯下残雪"), QStringLiteral("plain=门外")}},
        {"five items keep four", QStringLiteral("[\"甲甲\",\"乙乙\",\"丙丙\",\"丁丁\",\"戊戊\"]"),
         {QStringLiteral("balanced=甲甲"), QStringLiteral("poetic=乙乙"), QStringLiteral("plain=丙丙"),
          QStringLiteral("suspense=丁丁")}},
    };
    // The expectation does not stop the loop, so one run reports each failing row by its name.
    for (const ParserCase &row : cases)
        EXPECT_EQ(titlesAndStyles(ChapterTitleCandidateParser::parse(row.reply, preferences())), row.expected) << row.name;

    // A title of surrogate pairs counts by code point, not by unit.
    ChapterTitleGenerationPreferences narrow;
    // Both characters lie outside the basic plane and take two UTF-16 units each, so the string
    // has size 4. With both limits at 2, a count by units would reject it.
    narrow.minLength = 2;
    narrow.maxLength = 2;
    EXPECT_EQ(ChapterTitleCandidateParser::parse(QStringLiteral("[\"𠀀𠀁\"]"), narrow).size(), 1);
}

TEST(ChapterTitlePromptTest, RulesFollowThePreferencesAndTheBlocks) {
    // Two system lines are conditional and come last: index 12 needs keepOriginalKeywords, index
    // 13 needs a block with the key previousChapterTitles. With both present the message has 14
    // lines.
    ChapterTitleGenerationPreferences prefs;
    prefs.keepOriginalKeywords = true;
    prefs.spoilerLevel = QStringLiteral("low");
    ContextBlock title;
    title.key = QStringLiteral("originalTitle");
    title.label = QStringLiteral("当前标题");
    title.content = QStringLiteral("雨夜");
    ContextBlock previous;
    previous.key = QStringLiteral("previousChapterTitles");
    previous.label = QStringLiteral("参考标题样式");
    previous.content = QStringLiteral("初见 / 离别");

    // The extra request is padded with spaces here, and the user message below must hold it
    // trimmed, as a last section after the context blocks.
    const QList<ChatMessage> messages = buildChapterTitlePrompt({title, previous}, prefs, QStringLiteral("  要短  "));
    ASSERT_EQ(messages.size(), 2);
    const QStringList system = messages.at(0).content.split(QLatin1Char('\n'));
    // A fatal check, because the fixed indexes below would run past the end of a shorter list.
    ASSERT_EQ(system.size(), 14);
    EXPECT_EQ(system.at(3), QStringLiteral("1. balanced：均衡：在信息量与感染力之间取中，贴合全书既有的命名习惯。"));
    EXPECT_EQ(system.at(7), QStringLiteral("每个标题 2-12 个字，不得包含章节号、书名号、引号和标点。"));
    EXPECT_EQ(system.at(9), QStringLiteral("剧透等级：只暗示氛围或线索，不点名本章的核心冲突与结果。"));
    EXPECT_EQ(system.at(12), QStringLiteral("尽量保留原标题里的核心关键词。"));
    EXPECT_EQ(system.at(13), QStringLiteral("参考标题样式仅为风格参考，不要照抄其中的词。"));
    EXPECT_EQ(messages.at(1).content,
              QStringLiteral("以下是本次可用资料：\n\n【当前标题】\n雨夜\n\n【参考标题样式】\n初见 / 离别\n\n【用户补充要求】\n要短"));

    // An unknown spoiler level still produces a line at index 9, with wording other than that of
    // low. Only the two conditional lines go away, so 14 becomes 12.
    prefs.keepOriginalKeywords = false;
    prefs.spoilerLevel = QStringLiteral("whatever");
    const QStringList plain = buildChapterTitlePrompt({title}, prefs, {}).at(0).content.split(QLatin1Char('\n'));
    ASSERT_EQ(plain.size(), 12);
    EXPECT_EQ(plain.at(10), QStringLiteral("输出必须是 JSON，格式如下："));
    EXPECT_EQ(plain.at(9), QStringLiteral("剧透等级：可以点到本章的核心冲突，但不要揭示最终底牌或结局。"));
}

// Holds one work, one signed-in demo account and a coordinator wired to the fake back end. Tests
// add their own chapters, so each starts from an empty work.
class ChapterTitleGenerationTest : public ::testing::Test {
protected:
    // The members, including the service, are already built when this body runs. That is fine for
    // the token, because the service's callback reads the member at call time and not when it is
    // created.
    ChapterTitleGenerationTest() {
        backEnd.accounts().seedDemo();
        token = backEnd.accounts().issueTokens(backEnd.accounts().users.first().id).jwt;
        work = fx.newWork(QStringLiteral("长夜"));
    }

    // A chapter at the end of the work, with its title, summary and body.
    QString addChapter(const QString &title, const QString &summary = {}, const QString &body = {},
                       PlumetChapterKind kind = PlumetChapterKind::chapter) {
        // The counter rises with each call, so chapters are ordered as they were added. Tests on
        // previous titles and on beats rely on this.
        const StoryChapter chapter = fx.putChapter(work.id, kind, order++);
        fx.exec(QStringLiteral("UPDATE story_chapters SET title = ?, summary = ? WHERE id = ?"),
                {SqlValue(title), SqlValue(summary), SqlValue(chapter.id)});
        // An empty body is not saved at all, so such a chapter has no text from this helper and
        // must qualify for generation through its summary.
        if (!body.isEmpty()) blockingWait(fx.repository->saveChapterMarkdown(chapter.id, body));
        return chapter.id;
    }

    // Changes what prepare sees from then on. It does not affect generate, which takes its
    // preferences as an argument.
    void savePreferences(const ChapterTitleGenerationPreferences &prefs) {
        blockingWait(configStore->saveChapterTitlePreferences(prefs));
    }

    ChapterTitleGenerationDraft prepare(const QString &chapterId) {
        return blockingWait(coordinator.prepare(chapterId, work.id));
    }

    // Returns a pointer into the draft, or null when the key is absent. The pointer is good only
    // while the draft lives, so a call on a temporary draft must use the result within the same
    // expression.
    static const ContextBlock *block(const ChapterTitleGenerationDraft &draft, const char *key) {
        for (const ContextBlock &b : draft.contextBlocks)
            if (b.key == QLatin1String(key)) return &b;
        return nullptr;
    }

    QList<StorySuggestion> suggestions() {
        return blockingWait(fx.database->storySuggestions().listByWork(*fx.database, work.id));
    }

    // Members are built from top to bottom: the config store needs the database of fx, the service
    // needs the address of backEnd, and the coordinator needs both. Moving one above what it
    // depends on would hand over something not yet constructed.
    test::StoryFixture fx;
    test::FakeBackEnd backEnd;
    QString token;
    StoryWork work;
    qint64 order = 0;
    std::shared_ptr<AiPromptConfigStore> configStore = std::make_shared<AiPromptConfigStore>(fx.database);
    BackendAiService service{backEnd.baseUrl(), [this]() -> QCoro::Task<std::optional<QString>> {
                                 co_return std::optional<QString>(token);
                             }};
    ChapterTitleGenerationCoordinator coordinator{fx.repository, configStore, service};
};

TEST_F(ChapterTitleGenerationTest, PreflightNeedsEnoughOfTheAuthorsMaterial) {
    struct Row {
        int summary;
        int body;
        bool can;
    };
    // Either 120 characters of summary or 300 of body is enough by itself. The first row is one
    // short on both counts. In UTF-16 units its 119 and 299 characters would be 238 and 598, so
    // counting units would wrongly let it pass.
    for (const Row row : {Row{119, 299, false}, Row{120, 0, true}, Row{0, 300, true}}) {
        // Code points, so surrogate pairs count once.
        const QString id = addChapter(QStringLiteral("章"), repeated(QStringLiteral("𠀀"), row.summary),
                                      repeated(QStringLiteral("𠀀"), row.body));
        const ChapterTitleGenerationDraft draft = prepare(id);
        EXPECT_EQ(draft.preflight.canGenerate(), row.can) << row.summary << "/" << row.body;
        // Generate checks the preflight again and throws before contacting the gateway, so a
        // caller that ignores canGenerate costs no request.
        if (!row.can) {
            EXPECT_THROW(blockingWait(coordinator.generate(draft, preferences(), {})), ChapterTitleFormatError);
            EXPECT_TRUE(backEnd.requests(QStringLiteral("POST"), test::fakeai::jsonPath).isEmpty());
        }
    }
}

TEST_F(ChapterTitleGenerationTest, TheBodyBlockFollowsTheStrategyAndItsCuts) {
    // Different first and last characters make both ends of the text visible in a comparison. The
    // lengths are 1 + 998 + 1 = 1000, the longest body passed whole as an excerpt, and 1 + 999 + 1
    // = 1001, the shortest that is cut.
    const QString body1000 = QStringLiteral("甲") + repeated(QStringLiteral("文"), 998) + QStringLiteral("乙");
    const QString body1001 = QStringLiteral("始") + repeated(QStringLiteral("文"), 999) + QStringLiteral("终");
    const QString shortSummary = repeated(QStringLiteral("要"), 119);
    const QString longSummary = repeated(QStringLiteral("要"), 120);

    const ChapterTitleGenerationDraft whole = prepare(addChapter(QStringLiteral("一"), shortSummary, body1000));
    ASSERT_TRUE(block(whole, "currentChapterFulltext"));
    EXPECT_EQ(block(whole, "currentChapterFulltext")->label, QStringLiteral("章节正文摘录"));
    EXPECT_EQ(block(whole, "currentChapterFulltext")->content, body1000);
    EXPECT_EQ(whole.request.chapterExcerpt, body1000);

    const ChapterTitleGenerationDraft cut = prepare(addChapter(QStringLiteral("二"), shortSummary, body1001));
    // The excerpt keeps the first 300 and the last 700 characters around a marker line. For 1001
    // characters exactly one, at index 300, is lost.
    EXPECT_EQ(block(cut, "currentChapterFulltext")->content,
              body1001.left(300) + QStringLiteral("\n……\n") + body1001.right(700));

    // Under the default strategy a summary of 120 characters is enough, so the body is left out.
    // At 119 above it was still added.
    EXPECT_FALSE(block(prepare(addChapter(QStringLiteral("三"), longSummary, body1001)), "currentChapterFulltext"));

    // With the fulltext strategy the body goes in even though the summary is long. It also has
    // another label and another limit: 4200 characters from the start and then three dots, with
    // nothing taken from the end.
    ChapterTitleGenerationPreferences fulltext;
    fulltext.bodyStrategy = ChapterTitleBodyStrategy::fulltext;
    savePreferences(fulltext);
    const QString body4201 = repeated(QStringLiteral("文"), 4201);
    const ChapterTitleGenerationDraft full = prepare(addChapter(QStringLiteral("四"), longSummary, body4201));
    EXPECT_EQ(block(full, "currentChapterFulltext")->label, QStringLiteral("章节正文"));
    EXPECT_EQ(block(full, "currentChapterFulltext")->content, body4201.left(4200) + QStringLiteral("..."));
}

TEST_F(ChapterTitleGenerationTest, PreviousTitlesAndTheNumberPrefix) {
    ChapterTitleGenerationPreferences many;
    many.previousTitleCount = 9;
    savePreferences(many);
    const QString first = addChapter(QStringLiteral("第一章 初见"));
    QStringList ids{first};
    // Seven chapters come before the twelfth, with numbers written in several forms, one blank
    // title and one that is just a numeral.
    for (const char *title : {"第二章离别", "第三回 重逢", "", "第5节 风起", "雨落", "七"}) ids << addChapter(QString::fromUtf8(title));
    const QString twelfth = addChapter(QStringLiteral("第十二章 灯下"));

    // The first chapter has nothing before it, so the block is missing altogether, and with it the
    // prompt line that refers to it.
    const ChapterTitleGenerationDraft firstDraft = prepare(first);
    EXPECT_FALSE(block(firstDraft, "previousChapterTitles"));
    EXPECT_FALSE(buildChapterTitlePrompt(firstDraft.contextBlocks, many, {}).at(0).content.contains(QStringLiteral("参考标题样式")));

    // Stored counts are clamped to five; the blank title drops out.
    const ChapterTitleGenerationDraft draft = prepare(twelfth);
    ASSERT_TRUE(block(draft, "previousChapterTitles"));
    // The five nearest predecessors are 第三回 重逢, the blank one, 第5节 风起, 雨落 and 七. The blank is
    // removed after the five are taken, so 离别 does not move up to replace it. Number prefixes are
    // stripped, while the bare 七 stays because it is the whole title.
    EXPECT_EQ(block(draft, "previousChapterTitles")->content, QStringLiteral("重逢 / 风起 / 雨落 / 七"));
    EXPECT_EQ(block(draft, "previousChapterTitles")->loaded, 4);
    EXPECT_EQ(draft.chapterNumberPrefix, QStringLiteral("第十二章"));
    EXPECT_EQ(block(draft, "originalTitle")->content, QStringLiteral("第十二章 灯下"));

    // A preface gets no number prefix, even when its title starts like a numbered chapter.
    const QString preface = addChapter(QStringLiteral("第一章 序"), {}, {}, PlumetChapterKind::preface);
    EXPECT_EQ(prepare(preface).chapterNumberPrefix, QString());
    // This tag on the work switches the prefix off, so the same chapter that gave 第十二章 above now
    // gives an empty one.
    fx.exec(QStringLiteral("UPDATE story_works SET tags_json = '[\"config:auto_chapter_numbering\"]' WHERE id = ?"),
            {SqlValue(work.id)});
    EXPECT_EQ(prepare(twelfth).chapterNumberPrefix, QString());

    const QString untitled = addChapter(QString());
    // An untitled chapter still has the block, filled with a placeholder, and a loaded count of 0
    // tells it apart from a real title.
    EXPECT_EQ(block(prepare(untitled), "originalTitle")->content, QStringLiteral("（当前章节尚未命名）"));
    EXPECT_EQ(block(prepare(untitled), "originalTitle")->loaded, 0);
}

TEST_F(ChapterTitleGenerationTest, TheThemeComesFromTheCoveringBeat) {
    for (int i = 1; i <= 6; ++i) addChapter(QStringLiteral("章%1").arg(i), QStringLiteral("第%1章的概要").arg(i));
    // The two beats sit on either side of a limit: a summary of 199 characters gets the parent
    // stage and the covered chapters added, one of 200 does not.
    const QString beatSummary = repeated(QStringLiteral("节"), 199);
    test::writeRhythmTree(*fx.repository, work.id,
                          QStringLiteral("book 1-6 { stage \"开端\" 1-6 = \"阶段概要\" { beat \"雨夜\" 1-5 = \"%1\"; "
                                         "beat \"长谈\" 6-6 = \"%2\" } }")
                              .arg(beatSummary, repeated(QStringLiteral("节"), 200)));
    const QList<StoryChapter> chapters = blockingWait(fx.repository->listChapters(work.id));

    const ChapterTitleGenerationDraft draft = prepare(chapters.at(1).id);
    ASSERT_TRUE(block(draft, "rhythm"));
    // The beat covers chapters 1 to 5, but the list of covered chapters stops after four, so the
    // fifth is absent.
    EXPECT_EQ(block(draft, "rhythm")->content,
              QStringLiteral("雨夜（第1-5章）\n%1\n上级阶段：开端（第1-6章）\n阶段概要\n覆盖章节：第1章：第1章的概要；"
                             "第2章：第2章的概要；第3章：第3章的概要；第4章：第4章的概要")
                  .arg(beatSummary));
    EXPECT_EQ(draft.request.rhythmNodeTitle, QStringLiteral("雨夜"));

    // A long beat summary stands alone.
    const ChapterTitleGenerationDraft last = prepare(chapters.at(5).id);
    EXPECT_EQ(block(last, "rhythm")->content,
              QStringLiteral("长谈（第6-6章）\n") + repeated(QStringLiteral("节"), 200));
}

TEST_F(ChapterTitleGenerationTest, GenerateKeepsTheBetterReplyAndStoresItWhole) {
    const QString id = addChapter(QStringLiteral("第三章 雨夜"), repeated(QStringLiteral("要"), 130));
    const ChapterTitleGenerationDraft draft = prepare(id);
    // Three candidates are too few to stop at, so a second request follows. Its reply holds two,
    // so the first is kept. The stored raw text is compared exactly, which makes the key order and
    // the lack of spaces in this literal matter.
    const QString firstData = QStringLiteral(
        R"({"candidates":[{"style":"balanced","title":"雨夜归人","reason":"甲"},{"style":"poetic","title":"灯下残雪","reason":"乙"},)"
        R"({"style":"plain","title":"旧友敲门","reason":"丙"}]})");
    const QList<test::LoopbackHttpServer::Reply> replies{
        test::fakeai::jsonOk(json::parse(firstData)),
        test::fakeai::jsonOk(Json::parse(R"({"candidates":[{"title":"门外是谁"},{"title":"夜访"}]})")),
    };
    backEnd.script(QStringLiteral("POST"), test::fakeai::jsonPath, replies);

    const ChapterTitleGenerationRunResult result = blockingWait(coordinator.generate(draft, preferences(), {}));
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), test::fakeai::jsonPath).size(), 2);
    EXPECT_EQ(titlesAndStyles(result.candidates),
              QStringList({QStringLiteral("balanced=雨夜归人"), QStringLiteral("poetic=灯下残雪"),
                           QStringLiteral("plain=旧友敲门")}));
    // The last request is the second attempt, so these settings are checked on the retry.
    const Json sent = backEnd.last(QStringLiteral("POST"), test::fakeai::jsonPath).json.value_or(Json());
    EXPECT_EQ(sent.value("action", ""), "generateChapterTitle");
    EXPECT_EQ(sent.value("temperature", 0.0), 0.7);
    EXPECT_EQ(sent.value("reasoning", ""), "off");

    const QList<StorySuggestion> stored = suggestions();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(result.suggestionId, stored.at(0).id);
    EXPECT_EQ(stored.at(0).kind, QStringLiteral("ai_generateChapterTitle"));
    EXPECT_EQ(stored.at(0).status, QStringLiteral("proposed"));
    // Inside the payload the candidates are written as title, reason, style, whereas the raw text
    // keeps the order the gateway sent. It is embedded as an escaped JSON string, not as a nested
    // object.
    EXPECT_EQ(stored.at(0).payloadJson,
              QStringLiteral(R"({"mode":"chapter_title_candidates","originalTitle":"第三章 雨夜","candidates":[)"
                             R"({"title":"雨夜归人","reason":"甲","style":"balanced"},{"title":"灯下残雪","reason":"乙","style":"poetic"},)"
                             R"({"title":"旧友敲门","reason":"丙","style":"plain"}],"preferences":)") +
                  json::dump(preferences().toJson()) + QStringLiteral(R"(,"rawText":)") +
                  json::dump(json::string(firstData)) + QStringLiteral("}"));
}

TEST_F(ChapterTitleGenerationTest, GatewayAnswersThatEndARun) {
    // A summary of 130 characters passes the preflight without a body, so the failures below come
    // from the replies.
    const QString id = addChapter(QStringLiteral("雨夜"), repeated(QStringLiteral("要"), 130));
    const ChapterTitleGenerationDraft draft = prepare(id);

    // Four at once: one request, the fake's own answer.
    EXPECT_EQ(blockingWait(coordinator.generate(draft, preferences(), {})).candidates.size(), 4);
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), test::fakeai::jsonPath).size(), 1);
    ASSERT_EQ(suggestions().size(), 1);

    // A refused second request stores nothing.
    const QList<test::LoopbackHttpServer::Reply> refused{
        test::fakeai::jsonOk(Json::parse(R"({"candidates":["雨夜归人"]})")),
        test::LoopbackHttpServer::Reply::json(402, Json{{"code", "insufficient_credits"}})};
    // One title is too few, so the second request is made, and its 402 ends the run although the
    // first reply held a usable title.
    backEnd.script(QStringLiteral("POST"), test::fakeai::jsonPath, refused);
    EXPECT_THROW(blockingWait(coordinator.generate(draft, preferences(), {})), AppException);
    EXPECT_EQ(suggestions().size(), 1);

    // Nothing usable twice.
    const QList<test::LoopbackHttpServer::Reply> empty{test::fakeai::jsonOk(Json::parse(R"({"candidates":[]})")),
                                                       test::fakeai::jsonOk(Json::parse(R"({"titles":["一"]})"))};
    // The second reply does carry a title, but at one character it is below the minimum of 2, so
    // both attempts count as empty.
    backEnd.script(QStringLiteral("POST"), test::fakeai::jsonPath, empty);
    try {
        blockingWait(coordinator.generate(draft, preferences(), {}));
        ADD_FAILURE() << "no candidates must fail";
    } catch (const ChapterTitleFormatError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("AI returned no usable title candidates."));
    }

    // A reply nested far too deep is refused by the client before anything copies it.
    const QByteArray deep = "{\"ok\":true,\"data\":" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}";
    // The body is built as raw bytes, 5000 opening brackets and as many closing ones, and sent as
    // text with a JSON content type.
    const QList<test::LoopbackHttpServer::Reply> nested{
        test::LoopbackHttpServer::Reply::text(200, deep, "application/json")};
    backEnd.script(QStringLiteral("POST"), test::fakeai::jsonPath, nested);
    EXPECT_THROW(blockingWait(coordinator.generate(draft, preferences(), {})), AppException);
    EXPECT_EQ(suggestions().size(), 1);
}

} // namespace

namespace {

TEST_F(ChapterTitleGenerationTest, WithoutAGatewayAddressNothingIsSent) {
    const QString id = addChapter(QStringLiteral("雨夜"), repeated(QStringLiteral("要"), 130));
    // Preparing needs just the local data and works with this service too. The token callback also
    // yields nothing, yet the error reported is the missing address.
    BackendAiService unconfigured{QString(), []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
    ChapterTitleGenerationCoordinator offline{fx.repository, configStore, unconfigured};
    const ChapterTitleGenerationDraft draft = blockingWait(offline.prepare(id, work.id));
    try {
        blockingWait(offline.generate(draft, preferences(), {}));
        ADD_FAILURE() << "an unconfigured gateway must fail";
    } catch (const AppException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("backend_not_configured"));
    }
    // Without arguments this covers requests of each method and path, not just the generation
    // call.
    EXPECT_TRUE(backEnd.requests().isEmpty());
    EXPECT_TRUE(suggestions().isEmpty());
}

} // namespace
