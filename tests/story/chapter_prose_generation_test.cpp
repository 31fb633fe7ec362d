/*
 * Exercises the path of a generated chapter draft: the length and prompt rules, the checks on a
 * finished draft, then preparing, streaming and applying it. The rule tests call plain functions.
 * The fixture tests run a coordinator over a story database and a fake back end, where prepare
 * yields the draft that both start and apply take. Apply compares the stored body with the one
 * seen at prepare, so a test that changes the body has to prepare again before the next write
 * succeeds.
 */
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_works_table.h"
#include "fake_ai_gateway.h"
#include "fake_back_end.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/chapter_prose_generation_coordinator.h"
#include "shared/domain/open_editor_registry.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

TEST(ChapterProseRulesTest, TargetsWindowsAndPrompt) {
    struct Window {
        qint64 target, min, max;
    };
    // The window is 15 percent either side of the target, with halves rounded up: a target of 10
    // gives 8.5 and 11.5, hence 9 and 12.
    for (const Window row : {Window{2000, 1700, 2300}, Window{1500, 1275, 1725}, Window{10, 9, 12}}) {
        ChapterProseGenerationPreferences prefs;
        prefs.targetChars = row.target;
        EXPECT_EQ(prefs.minChars(), row.min) << row.target;
        EXPECT_EQ(prefs.maxChars(), row.max) << row.target;
    }
    // A planned length moves to the nearest offered target, and a tie goes to the lower one: 2250
    // lies midway between 2000 and 2500 and becomes 2000. Values outside the range are held at its
    // ends, 1500 and 6000.
    for (const auto &[planned, snapped] :
         QList<std::pair<qint64, qint64>>{{2250, 2000}, {2260, 2500}, {800, 1500}, {9000, 6000}, {3500, 3000}})
        EXPECT_EQ(snapChapterProseTarget(planned), snapped) << planned;

    ContextBlock character;
    character.label = QStringLiteral("角色");
    character.content = QStringLiteral("  林舟：旧友  ");
    // Whitespace alone counts as no content, so this block's heading must be absent from the
    // prompt expected below.
    ContextBlock empty;
    empty.label = QStringLiteral("空");
    empty.content = QStringLiteral("   ");
    ChapterProseGenerationPreferences prefs;
    prefs.pov = ChapterProsePov::firstPerson;
    const ChapterProsePrompt prompt = buildChapterProsePrompt({character, empty}, prefs, QStringLiteral(" 多写雨 "));
    EXPECT_TRUE(prompt.system.startsWith(QStringLiteral("你是中文长篇网络小说的撰写者。")));
    EXPECT_TRUE(prompt.system.endsWith(QStringLiteral("13. 避免排比堆砌与套话；对话要服务推进剧情或制造冲突。")));
    // Seventeen line breaks mean eighteen lines, which pins the middle of the system text that the
    // start and end checks leave open.
    EXPECT_EQ(prompt.system.count(QLatin1Char('\n')), 17);
    EXPECT_EQ(prompt.user, QStringLiteral("【本次写作参数】\n目标长度：约 2000 字（1700-2300 字）。\n叙事人称：第一人称“我”。\n\n"
                                          "【创作资料】\n\n〈角色〉\n林舟：旧友\n\n【作者补充要求】\n多写雨\n\n请直接输出本章正文。"));
    // Without a single context block there is nothing to write from, and building the prompt
    // throws instead of returning one with an empty material section.
    EXPECT_THROW(buildChapterProsePrompt({}, prefs, {}), StateError);

    // A book written in English: the rules name English where they name Chinese.
    ContextBlock tail;
    tail.label = QStringLiteral("前章末尾");
    tail.content = QStringLiteral("【前章末尾】\nMara closed the door behind her and listened to the rain on the roof.");
    // No language is passed in: the prose in the context block decides it, even though the block's
    // label and heading are Chinese.
    const ChapterProsePrompt english = buildChapterProsePrompt({tail}, prefs, QString());
    EXPECT_FALSE(english.system.contains(QStringLiteral("中文")));
    EXPECT_TRUE(english.system.contains(QStringLiteral("write the whole chapter in English")));
    // Chinese material gives exactly the default system text, so the language switch leaves the
    // ordinary case unchanged.
    EXPECT_EQ(buildChapterProsePrompt({character}, prefs, QString()).system, chapterProseSystemText());
}

TEST(ChapterProseRulesTest, ChecksFindLeaksAndUnknownNames) {
    const QStringList known{QStringLiteral("林舟"), QStringLiteral("沈砚")};
    // The next chapter's phrase shared with this chapter's summary is no leak.
    ChapterProseChecks checks =
        ChapterProseChecks::evaluate(QStringLiteral("沈砚在雨夜开门。"), known, QStringLiteral("雨夜开门后林舟离开了小镇"),
                                     2000, QStringLiteral("雨夜开门。林舟离开了小镇。"));
    // "门后林" is not in the draft; the search stops at the fifth term.
    EXPECT_EQ(checks.leakedTerms, QStringList({QStringLiteral("林舟离"), QStringLiteral("舟离开"), QStringLiteral("离开了"),
                                               QStringLiteral("开了小"), QStringLiteral("了小镇")}))
        << checks.leakedTerms.join(u',').toStdString();
    EXPECT_EQ(checks.mentionedNames, QStringList{QStringLiteral("林舟")});
    // Punctuation is counted: five characters up to the first full stop and eight after it.
    EXPECT_EQ(checks.charCount, 13);

    // Nothing leaks into the last chapter.
    EXPECT_TRUE(ChapterProseChecks::evaluate(QStringLiteral("x"), known, QString(), 2000, QStringLiteral("离开了"))
                    .leakedTerms.isEmpty());

    // Once is not enough; a known name plus one ideograph and common words never count; six
    // names seen twice report five, the most frequent first.
    const QString draft = QStringLiteral(
        "赵一说道。钱二说道。孙三说道。李四说道。周五说道。吴六说道。"
        "赵一点头。钱二点头。孙三点头。李四点头。周五点头。吴六点头。吴六转身。"
        "郑七低声。林舟甲说道。林舟甲说道。众人点头。众人点头。");
    // 吴六 appears three times and leads. The others tie at two and keep their order of first
    // appearance, so 周五 falls off as the sixth. 郑七 appears once, and 林舟甲 is the known 林舟 with one
    // character added.
    checks = ChapterProseChecks::evaluate(QString(), known, QString(), 2000, draft);
    EXPECT_EQ(checks.unknownNames, QStringList({QStringLiteral("吴六"), QStringLiteral("赵一"), QStringLiteral("钱二"),
                                                QStringLiteral("孙三"), QStringLiteral("李四")}));
    EXPECT_TRUE(checks.hasUnknownNames());
}

// Gives each test a fresh story work, a signed-in demo account and a counter of billing callbacks.
// The helpers build runners and coordinators that point back into this object, so neither may
// outlive the test.
class ChapterProseGenerationTest : public ::testing::Test {
protected:
    ChapterProseGenerationTest() {
        backEnd.accounts().seedDemo();
        token = backEnd.accounts().issueTokens(backEnd.accounts().users.first().id).jwt;
        work = fx.newWork(QStringLiteral("长夜"));
    }

    // Builds a runner that talks to the given address. The token is read from the fixture at the
    // time of the request, and each billing result raises the counter, which lets a test tell a
    // charged stream from an uncharged one.
    std::unique_ptr<BackendChapterProseDraftRunner> runner(const QString &baseUrl) {
        auto service = std::make_shared<BackendAiService>(
            baseUrl, [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(token); },
            [this](const AiBillingResult &) { ++billings; });
        return std::make_unique<BackendChapterProseDraftRunner>(service, QStringLiteral("standard"));
    }

    // Chapters take rising order values, so the sequence of calls decides which chapter is
    // previous or next. The summary is written by SQL after the row exists, and an empty body
    // argument skips the save altogether.
    QString addChapter(const QString &summary, const QString &body = {}) {
        const StoryChapter chapter = fx.putChapter(work.id, PlumetChapterKind::chapter, order++);
        fx.exec(QStringLiteral("UPDATE story_chapters SET summary = ? WHERE id = ?"),
                {SqlValue(summary), SqlValue(chapter.id)});
        if (!body.isEmpty()) blockingWait(fx.repository->saveChapterMarkdown(chapter.id, body));
        return chapter.id;
    }

    // The runner is borrowed, so the caller keeps it alive for as long as the coordinator; null is
    // enough for tests that only prepare and apply. Unless realContext is set, context assembly is
    // replaced by one fixed block, which keeps those tests independent of what the database would
    // supply.
    ChapterProseGenerationCoordinator coordinator(ChapterProseDraftRunner *draftRunner,
                                                  std::shared_ptr<OpenEditorQuiescence> editors = nullptr,
                                                  bool realContext = false) {
        ChapterProseGenerationCoordinator::Dependencies deps;
        deps.repository = fx.repository;
        deps.configStore = configStore;
        deps.runner = draftRunner;
        deps.editors = std::move(editors);
        if (!realContext)
            deps.contextSource = [](QString, QString, ContinuePromptConfig config) -> QCoro::Task<ChapterProseContext> {
            ContextBlock block;
            block.key = QStringLiteral("workInfo");
            block.label = QStringLiteral("作品");
            block.content = QStringLiteral("长夜");
            co_return ChapterProseContext{{block}, 2, config.tokenBudget, 0};
        };
        return ChapterProseGenerationCoordinator(std::move(deps));
    }

    // The placeholder keeps a chapter with no stored body distinct from one whose body is an empty
    // string.
    QString body(const QString &chapterId) {
        return blockingWait(fx.repository->readChapterMarkdown(chapterId)).value_or(QStringLiteral("<none>"));
    }

    test::StoryFixture fx;
    test::FakeBackEnd backEnd;
    QString token;
    StoryWork work;
    qint64 order = 0;
    int billings = 0;
    // Built from the fixture's database, so it has to stay declared after fx: members are
    // initialised in declaration order.
    std::shared_ptr<AiPromptConfigStore> configStore = std::make_shared<AiPromptConfigStore>(fx.database);
};

TEST_F(ChapterProseGenerationTest, PrepareResolvesTheTargetNamesAndNeighbours) {
    fx.exec(QStringLiteral("UPDATE story_works SET planned_words_per_chapter = 2250 WHERE id = ?"), {SqlValue(work.id)});
    // The summary trims to 49 characters, one short of the 50 wanted. The last character of the
    // body lies outside the basic plane and takes two UTF-16 units, so an existing length of 3
    // shows that code points are counted, not QString size.
    const QString first = addChapter(QStringLiteral("  要") + QString(48, u'要') + QStringLiteral("  "), QStringLiteral("旧文𠀀"));
    const QString last = addChapter(QStringLiteral("下一章"));
    auto prose = coordinator(nullptr);

    const ChapterProseGenerationDraft draft = blockingWait(prose.prepare(first, work.id));
    // With no preferences passed, the target comes from the work's planned 2250, snapped to 2000.
    EXPECT_EQ(draft.preferences.targetChars, 2000);
    EXPECT_EQ(draft.preflight.summaryChars, 49);
    EXPECT_EQ(draft.preflight.missingSummaryChars(), 1);
    EXPECT_EQ(draft.nextChapterSummary, QStringLiteral("下一章"));
    EXPECT_EQ(draft.existingChars, 3);
    EXPECT_EQ(draft.chapterNumber, 1);
    EXPECT_EQ(draft.contextBlocks.size(), 1);
    // This draft's summary is one character short and the coordinator has no runner; start must
    // throw rather than hand back a token.
    EXPECT_THROW(blockingWait(prose.start(draft, {}, {}, {}, {})), StateError);

    ChapterProseGenerationPreferences odd;
    // A target given by the caller is kept as it is, while the planned length of the work is
    // snapped.
    odd.targetChars = 2222;
    const ChapterProseGenerationDraft lastDraft = blockingWait(prose.prepare(last, work.id, odd));
    EXPECT_EQ(lastDraft.preferences.targetChars, 2222);
    // The last chapter has no successor, and the empty summary is what turns the leak check off
    // for it.
    EXPECT_EQ(lastDraft.nextChapterSummary, QString());
    EXPECT_EQ(lastDraft.chapterNumber, 2);

    const AiAssistContextRecipe base = AiAssistContextRecipe::defaultsFor(QStringLiteral("writeChapter"));
    // A profile changes which sources feed the context, not the token budget. The rhythm profile
    // returns the base recipe untouched, so the other two can be read as departures from it.
    const AiAssistContextRecipe summaryOnly = chapterProseRecipeFor(ChapterProseMaterialProfile::summaryOnly, base);
    EXPECT_EQ(summaryOnly.contentSources.size(), 3);
    EXPECT_EQ(summaryOnly.graphSources.size(), 1);
    EXPECT_EQ(summaryOnly.tokenBudget, base.tokenBudget);
    const AiAssistContextRecipe full = chapterProseRecipeFor(ChapterProseMaterialProfile::fullContext, base);
    EXPECT_EQ(findContextSource(full.graphSources, QStringLiteral("bondEvent")), (ContextBlockConfig{true, 8, true}));
    EXPECT_EQ(chapterProseRecipeFor(ChapterProseMaterialProfile::withRhythm, base), base);
}

// Uses the real context assembly on the middle of three chapters, so both neighbours exist and a
// missing block can only come from the profile.
TEST_F(ChapterProseGenerationTest, TheMaterialProfileShapesTheAssembledContext) {
    addChapter(QStringLiteral("前一章的概要"), QStringLiteral("前一章的正文，结尾停在码头。"));
    const QString id = addChapter(QString(60, u'要'));
    addChapter(QStringLiteral("后一章的概要"));
    auto prose = coordinator(nullptr, nullptr, true);
    const auto keysFor = [&](ChapterProseMaterialProfile profile) {
        ChapterProseGenerationPreferences prefs;
        prefs.materialProfile = profile;
        QStringList keys;
        for (const ContextBlock &block : blockingWait(prose.prepare(id, work.id, prefs)).contextBlocks) keys << block.key;
        return keys;
    };
    const QStringList summaryOnly = keysFor(ChapterProseMaterialProfile::summaryOnly);
    EXPECT_TRUE(summaryOnly.contains(QStringLiteral("currentChapter"))) << summaryOnly.join(u',').toStdString();
    EXPECT_FALSE(summaryOnly.contains(QStringLiteral("prevChapterTail")));
    const QStringList full = keysFor(ChapterProseMaterialProfile::fullContext);
    EXPECT_TRUE(full.contains(QStringLiteral("prevChapterTail"))) << full.join(u',').toStdString();
    EXPECT_TRUE(full.contains(QStringLiteral("nextChapterSummary")));
}

TEST_F(ChapterProseGenerationTest, StreamsCompleteInterruptedAndCancelled) {
    const QString id = addChapter(QString(60, u'要'));
    auto draftRunner = runner(backEnd.baseUrl());
    auto prose = coordinator(draftRunner.get());
    const ChapterProseGenerationDraft draft = blockingWait(prose.prepare(id, work.id));

    QString chunks, done, error;
    blockingWait(prose.start(draft, [&](const QString &delta) { chunks += delta; },
                             [&](const QString &full) { done = full; }, [&](const QString &code) { error = code; }, {}));
    // Start returns once the stream is under way, and the callbacks arrive later from the event
    // loop. Waiting for either outcome lets a failure end the wait early instead of running into
    // the timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty() || !error.isEmpty(); }, 10000));
    // The final text must equal the deltas joined in order, so a caller that showed the chunks has
    // nothing to correct at the end.
    EXPECT_EQ(done, chunks);
    EXPECT_GE(done.size(), 1800);
    EXPECT_EQ(billings, 1);
    const Json sent = backEnd.last(QStringLiteral("POST"), test::fakeai::streamPath).json.value_or(Json());
    EXPECT_EQ(sent.value("action", ""), "writeChapter");
    EXPECT_EQ(sent.value("temperature", 0.0), 0.9);

    // Interrupted: no "done", no billing.
    done.clear();
    // The scripted reply holds one chunk and then ends without a finishing event, which has to be
    // reported as an error even though text had arrived.
    QList<test::LoopbackHttpServer::Reply> cut{test::fakeai::stream({test::fakeai::chunkLine(QStringLiteral("半句"))})};
    backEnd.script(QStringLiteral("POST"), test::fakeai::streamPath, cut);
    blockingWait(prose.start(draft, {}, [&](const QString &full) { done = full; },
                             [&](const QString &code) { error = code; }, {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !error.isEmpty(); }, 10000));
    EXPECT_TRUE(done.isEmpty());
    EXPECT_EQ(billings, 1);

    // Cancelled mid-stream: silence, no billing.
    error.clear();
    bool chunked = false;
    // This local hides the fixture's access token of the same name. The runner is unaffected,
    // because its callback captured the fixture and reads the member.
    const std::shared_ptr<CancelToken> token = blockingWait(
        prose.start(draft, [&](const QString &) { chunked = true; }, [&](const QString &full) { done = full; },
                    [&](const QString &code) { error = code; }, {}));
    // Cancelling only after the first chunk ensures that a running stream is stopped, not one that
    // has yet to begin.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chunked; }, 10000));
    prose.cancel(token);
    // Silence can only be observed by letting time pass: the event loop runs on here so that a
    // late callback or billing result would show up in the checks below.
    QTest::qWait(800);
    EXPECT_TRUE(token->isCancelled());
    EXPECT_TRUE(done.isEmpty());
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(billings, 1);
}

// An empty address must be caught before any request is sent. The code may arrive as an exception
// from start or through the error callback, so both routes fill the same string and the test
// accepts either.
TEST_F(ChapterProseGenerationTest, WithoutAGatewayAddressTheStreamFailsWithoutTraffic) {
    const QString id = addChapter(QString(60, u'要'));
    auto draftRunner = runner(QString());
    auto prose = coordinator(draftRunner.get());
    const ChapterProseGenerationDraft draft = blockingWait(prose.prepare(id, work.id));
    QString error;
    try {
        blockingWait(prose.start(draft, {}, {}, [&](const QString &code) { error = code; }, {}));
    } catch (const AppException &e) {
        error = e.code();
    }
    (void)QTest::qWaitFor([&] { return !error.isEmpty(); }, 2000);
    EXPECT_EQ(error, QStringLiteral("backend_not_configured"));
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

TEST_F(ChapterProseGenerationTest, ApplyWritesOnlyOverTheBodyItWasPreparedFrom) {
    const QString withBody = addChapter(QString(60, u'要'), QStringLiteral("旧的正文"));
    const QString blank = addChapter(QString(60, u'要'));
    auto prose = coordinator(nullptr);

    ChapterProseGenerationDraft draft = blockingWait(prose.prepare(blank, work.id));
    // Appending to a blank chapter writes the text alone, with no leading blank line, and the code
    // fence around it is stripped.
    blockingWait(prose.apply(draft, ChapterDraftWriteMode::append, QStringLiteral("```\n新的一章\n```")));
    EXPECT_EQ(body(blank), QStringLiteral("新的一章"));

    draft = blockingWait(prose.prepare(withBody, work.id));
    // Text that is blank after trimming is refused before anything is written. The body stays as
    // prepared, which is why the same draft can still be appended next.
    EXPECT_THROW(blockingWait(prose.apply(draft, ChapterDraftWriteMode::replace, QStringLiteral(" \n "))), StateError);
    EXPECT_EQ(body(withBody), QStringLiteral("旧的正文"));
    blockingWait(prose.apply(draft, ChapterDraftWriteMode::append, QStringLiteral("续写")));
    // Appended text is set off from the old body by one blank line.
    EXPECT_EQ(body(withBody), QStringLiteral("旧的正文\n\n续写"));

    // Saved elsewhere after prepare: refused, the file keeps the newer words.
    draft = blockingWait(prose.prepare(withBody, work.id));
    blockingWait(fx.repository->saveChapterMarkdown(withBody, QStringLiteral("作者刚改的")));
    // The message is checked as well as the type, since blank text raises the same StateError.
    // Should apply return normally, the explicit failure stops the test from passing unnoticed.
    try {
        blockingWait(prose.apply(draft, ChapterDraftWriteMode::replace, QStringLiteral("草稿")));
        ADD_FAILURE() << "a changed body must not be overwritten";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("正文已在别处修改，请重新准备后再写入"));
    }
    EXPECT_EQ(body(withBody), QStringLiteral("作者刚改的"));

    // Replace over a body that did not change.
    draft = blockingWait(prose.prepare(withBody, work.id));
    blockingWait(prose.apply(draft, ChapterDraftWriteMode::replace, QStringLiteral("草稿")));
    EXPECT_EQ(body(withBody), QStringLiteral("草稿"));
}

// Apply first has the open editor save its words. The stored body then differs from the one seen
// at prepare, so the write is refused and the author's text stays.
TEST_F(ChapterProseGenerationTest, AnOpenEditorsUnsavedWordsAreNeverOverwritten) {
    const QString id = addChapter(QString(60, u'要'), QStringLiteral("旧的正文"));
    auto editors = std::make_shared<OpenEditorRegistry>();
    QString unsaved = QStringLiteral("编辑器里还没保存的字");
    // The three callbacks share the unsaved string by reference, so it must outlive the
    // registration. The flush saves it and then clears it, which makes a second flush do nothing.
    const auto registration = editors->registerEditor(
        work.id,
        [this, id, &unsaved]() -> QCoro::Task<> {
            if (!unsaved.isEmpty()) co_await fx.repository->saveChapterMarkdown(id, unsaved);
            unsaved.clear();
        },
        [&unsaved] { return !unsaved.isEmpty(); }, [] { return std::optional<QString>(); },
        [] { return OpenEditorSaveStatus::clean; });
    auto prose = coordinator(nullptr, editors);
    const ChapterProseGenerationDraft draft = blockingWait(prose.prepare(id, work.id));

    // Prepare saw the old body because it does not flush the editor; the flush happens inside
    // apply, and the refusal leaves the flushed words in place.
    EXPECT_THROW(blockingWait(prose.apply(draft, ChapterDraftWriteMode::replace, QStringLiteral("草稿"))), StateError);
    EXPECT_EQ(body(id), QStringLiteral("编辑器里还没保存的字"));

    // Prepared again after the flush, the draft goes in.
    const ChapterProseGenerationDraft fresh = blockingWait(prose.prepare(id, work.id));
    blockingWait(prose.apply(fresh, ChapterDraftWriteMode::replace, QStringLiteral("草稿")));
    EXPECT_EQ(body(id), QStringLiteral("草稿"));
    // Ends the registration while the string its callbacks refer to still exists.
    editors->unregister(work.id, registration);
}

} // namespace
