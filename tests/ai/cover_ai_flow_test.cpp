/*
 * Runs the cover coordinator from gathering its inputs to saving a picture, with a real database
 * behind it and a local fake gateway answering the AI calls. Most tests start openAi detached,
 * because it stays pending while its sheet is open, then poll for buttons by object name, click
 * them and wait for the done flag. What happened is read from snack bars, the gateway's request
 * log and the workspace repository. The language override and the backend URL resolver are static
 * settings, so the fixture installs them before each test and clears them after it.
 */
#include "ai_gateway_fixture.h"
#include "context_story_fixture.h"
#include "shared_kit_test_support.h"

#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "features/ai/data/ai_billing_settlement_notifier.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/cover/presentation/cover_action_coordinator.h"
#include "features/cover/data/cover_file_storage.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace inkvale::test {
namespace {

// The AI cover flow of a real work on a real database, against the fake gateway on 127.0.0.1.
class CoverAiFlowTest : public AiGatewayFixture {
protected:
    CoverAiFlowTest() {
        AppLanguage::setOverride(QLocale(QStringLiteral("en")));
        // The lambda holds its own copy of the address, so the resolver does not reach back into
        // the fixture when it is called.
        AiPromptConfigStore::installBackendUrlResolver([url = backEnd.baseUrl()] { return url; });
        const QString root = QDir(story.root.path()).filePath(QStringLiteral("plumet_workspace"));
        workspace = std::make_shared<StoryWorkspaceRepository>(
            story.database, story.repository, std::make_shared<CoverFileStorage>([root] { return root; }));
        work = story.newWork(QStringLiteral("雪夜来信"), QStringLiteral("一封旧信让她在雪夜回到了故乡，也让她想起了那年的约定与离别。"));
        // The summary from newWork is 30 characters, under the 50 that the story gate asks for, so
        // the word count of 1200 is what lets this work through.
        story.exec(QStringLiteral("UPDATE story_works SET word_count = 1200, author = '林深', tags_json = ? WHERE id = ?"),
                   {SqlValue(QStringLiteral("[\"type:都市\"]")), SqlValue(work)});
        // Sheets and snack bars are looked up as descendants of this window, so it has to be the
        // window that context belongs to.
        window.resize(1000, 900);
        context = new QWidget(&window);
        window.show();
    }
    ~CoverAiFlowTest() override {
        AiPromptConfigStore::installBackendUrlResolver({});
        AppLanguage::setOverride(std::nullopt);
    }

    // Each call builds a fresh set, so a test can change time-outs or access on its own copy. The
    // notifier goes in as a raw pointer to a fixture member, which outlives the coordinators local
    // to the test bodies.
    CoverActionServices services() {
        CoverActionServices s;
        s.repository = workspace;
        s.database = story.database;
        s.ai.access = AiAccess(reader());
        s.ai.billingNotifier = &notifier;
        s.clock = AppClock::system();
        return s;
    }
    // Several bars can be present at once, so their texts are joined and callers look for a
    // message with contains rather than equality.
    QString snack() const {
        QStringList texts;
        for (QLabel *label : window.findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts.join(QLatin1Char('|'));
    }
    CoverAiOptionsSheet *sheet() const { return window.findChild<CoverAiOptionsSheet *>(); }
    // Null while there is no sheet or the sheet has no such button yet, which lets waitUntil poll
    // it from before the sheet opens.
    QPushButton *button(const QString &name) const { return sheet() ? sheet()->findChild<QPushButton *>(name) : nullptr; }
    // One entry per generation request, in log order. A request without the header adds an empty
    // string, so the size still equals the number of requests.
    QStringList generateKeys() const {
        QStringList keys;
        for (const FakeRequest &request : aiRequests(fakeai::generatePath))
            keys << QString::fromUtf8(request.header("Idempotency-Key").value_or(QByteArray()));
        return keys;
    }

    // Members are destroyed in reverse order: the window goes first, taking context with it as its
    // child, while the notifier, workspace and database still exist.
    LocaleScope locale{QStringLiteral("en")};
    ContextStory story;
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    AiBillingSettlementNotifier notifier;
    QString work;
    QWidget window;
    QWidget *context = nullptr;
};

TEST_F(CoverAiFlowTest, ThePromptIsToldOfTheLeadAndTheWorldRules) {
    // The supporting character is added first, so taking the first character block instead of the
    // one with the lead tier would fail below.
    story.addBlock(work, QStringLiteral("character"), QStringLiteral("配角"), QStringLiteral("邻居"),
                   Json{{"roleTier", "supporting"}, {"gender", "male"}});
    // The padded name and summary check trimming, and the fourth tag checks the limit of three.
    story.addBlock(work, QStringLiteral("character"), QStringLiteral(" 苏晚 "), QStringLiteral(" 倔强的记者 "),
                   Json{{"roleTier", "lead"}, {"gender", "female"}, {"tags", Json::array({"记者", "归乡", "执着", "多余"})}});
    const QString graph = story.addGraph(work, QStringLiteral("world"));
    const QStringList rules{QStringLiteral("雪夜不出城"), QString(), QStringLiteral(" 信件须亲手交付 "),
                            QStringLiteral("钟声报时"), QStringLiteral("第四条")};
    for (int i = 0; i < rules.size(); ++i) {
        // The block is created with a placeholder summary, and the empty text is then written
        // straight to the table.
        const QString block = story.addBlock(work, QStringLiteral("world_rule"), QStringLiteral("规则%1").arg(i),
                                             rules[i].isEmpty() ? QStringLiteral("-") : rules[i], Json::object());
        // A rule whose text was emptied later.
        if (rules[i].isEmpty()) story.exec(QStringLiteral("UPDATE story_blocks SET summary = '' WHERE id = ?"), {SqlValue(block)});
        story.addNode(graph, QStringLiteral("world_rule"), QStringLiteral("规则%1").arg(i), Json::object(), i, block);
    }
    CoverActionCoordinator coordinator(services(), work);
    const std::optional<PlumetWork> found = blockingWait(workspace->getWork(work));
    ASSERT_TRUE(found);
    const CoverPromptInputs inputs = blockingWait(coordinator._collectCoverPromptInputs(context, *found));
    EXPECT_EQ(inputs.title, QStringLiteral("雪夜来信"));
    EXPECT_EQ(inputs.authorName, QStringLiteral("林深"));
    EXPECT_EQ(inputs.wordCount, 1200);
    EXPECT_FALSE(inputs.typeLabel.isEmpty());
    EXPECT_EQ(inputs.genreLabel, appText(QStringLiteral("genreLong")));
    EXPECT_EQ(inputs.protagonistName, QStringLiteral("苏晚"));
    // The gender is expected in Chinese although the fixture sets the app language to English, so
    // this value must not follow the interface language.
    EXPECT_EQ(inputs.protagonistGender, QStringLiteral("女"));
    EXPECT_EQ(inputs.protagonistSummary, QStringLiteral("倔强的记者"));
    EXPECT_EQ(inputs.protagonistTags, QStringList({QStringLiteral("记者"), QStringLiteral("归乡"), QStringLiteral("执着")}));
    // In the order the graph gives its blocks: trimmed, the emptied one dropped, three at most.
    QStringList expected;
    // The expected notes come from the repository's own listing, so the test does not assume which
    // order the graph gives its blocks.
    for (const StoryBlock &block : blockingWait(story.repository->listGraphBlocks(graph))) {
        const QString note = block.summary.trimmed();
        if (!note.isEmpty() && expected.size() < 3) expected << note;
    }
    // Four of the five rules have text, so three must remain here; with fewer, the limit would go
    // untested.
    ASSERT_EQ(expected.size(), 3);
    EXPECT_EQ(inputs.worldNotes, expected);
    EXPECT_FALSE(inputs.worldNotes.contains(QString()));
    for (const QString &note : inputs.worldNotes) EXPECT_EQ(note, note.trimmed());
}

TEST_F(CoverAiFlowTest, EachGateEndsWithItsOneMessage) {
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString workId;
        QString expected;
    };
    // The order matters because each arrangement stays in force. The first leaves the work at 49
    // words and a 49-character summary, one short on both measures. The last removes the address
    // for whatever follows, and expects the address message although its work is still too short.
    const Case cases[] = {
        {"49 characters of story", [this] { story.exec(QStringLiteral("UPDATE story_works SET word_count = 49, summary = ? WHERE id = ?"),
                                                       {SqlValue(QString(49, QChar(0x96EA))), SqlValue(work)}); },
         work, appText(QStringLiteral("coverAiNeedStoryContext"), {{QStringLiteral("min"), QStringLiteral("50")}})},
        {"no such work", [] {}, QStringLiteral("missing"), appText(QStringLiteral("i18nWorkNotFound"))},
        {"no AI address", [] { AiPromptConfigStore::installBackendUrlResolver([] { return QString(); }); }, work,
         appText(QStringLiteral("aiErrorBackendNotConfigured"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        CoverActionCoordinator coordinator(services(), c.workId);
        const std::shared_ptr<bool> done = startDetached(coordinator.openAi(context, false));
        ASSERT_TRUE(waitUntil([&] { return *done; }));
        EXPECT_TRUE(snack().contains(c.expected)) << qPrintable(snack());
        // A refused flow ends by itself, without opening the options sheet.
        EXPECT_FALSE(sheet());
    }
    EXPECT_TRUE(aiRequests(fakeai::generatePath).isEmpty());
}

TEST_F(CoverAiFlowTest, AnAppliedPictureBecomesTheWorksFlatCoverAndItsChargeIsSettled) {
    CoverActionCoordinator coordinator(services(), work);
    const std::shared_ptr<bool> done = startDetached(coordinator.openAi(context, false));
    ASSERT_TRUE(waitUntil([this] { return button(QStringLiteral("cover-ai-generate")) != nullptr; }));
    EXPECT_TRUE(AppSheetFrame::topmostIn(&window)) << "from a work page the options come in the app's sheet";
    // The spy must be connected before the click, or a change signalled early in the generation
    // would be missed.
    QSignalSpy settled(&notifier, &AiBillingSettlementNotifier::changed);
    button(QStringLiteral("cover-ai-generate"))->click();
    ASSERT_TRUE(waitUntil([this] { return button(QStringLiteral("cover-ai-apply-0")) != nullptr; }));
    EXPECT_GE(settled.count(), 1) << "image charges reach the wallet's view";
    button(QStringLiteral("cover-ai-apply-0"))->click();
    // The flow finishes only after the picked picture has been handled, so the stored cover and
    // its metadata can be read from here on.
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_TRUE(snack().contains(appText(QStringLiteral("i18nCoverSavedAi"))));
    const std::optional<StoryWorkCover> cover = blockingWait(workspace->getWorkCoverIndex(work));
    ASSERT_TRUE(cover);
    const Json metadata = blockingWait(workspace->readWorkCoverMetadata(work));
    EXPECT_EQ(metadata.value("source", std::string()), "ai");
    EXPECT_EQ(metadata.value("coverSource", std::string()), "ai");
    EXPECT_FALSE(AppSheetFrame::topmostIn(&window));
}

TEST_F(CoverAiFlowTest, AskingAgainAfterThePicturesNeverCameRepeatsTheSameOperations) {
    CoverActionServices s = services();
    BackendAiServiceOptions options = s.ai.access.serviceOptions();
    // 200 ms against the gateway's 2000 ms delay makes both generations time out and sends the
    // sheet into recovery, which gives up after two polls 50 ms apart.
    options.imageGenerateTimeoutMs = 200;
    s.ai.access = s.ai.access.withServiceOptions(options);
    s.aiTimings.recoverIntervalMs = 50;
    s.aiTimings.maxRecoverPolls = 2;
    backEnd.ai().coverImageDelayMs = 2000;
    CoverActionCoordinator coordinator(s, work);
    const std::shared_ptr<bool> done = startDetached(coordinator.openAi(context, false));
    ASSERT_TRUE(waitUntil([this] { return button(QStringLiteral("cover-ai-generate")) != nullptr; }));
    button(QStringLiteral("cover-ai-count-2"))->click();
    button(QStringLiteral("cover-ai-generate"))->click();
    // The gateway never finds these operations again.
    ASSERT_TRUE(waitUntil([this] { return generateKeys().size() == 2; }));
    // Dropped once both requests are in the log, so the polls that follow the time-outs find
    // neither operation.
    backEnd.ai().tasks.clear();
    ASSERT_TRUE(waitUntil([this] {
        return sheet()->statusText() == appText(QStringLiteral("coverAiRecoverExpired"));
    }, 20000));
    const QStringList first = generateKeys();
    ASSERT_EQ(first.size(), 2);
    button(QStringLiteral("cover-ai-generate"))->click();
    ASSERT_TRUE(waitUntil([this] { return generateKeys().size() == 4; }));
    // The log keeps growing, so entries 2 and 3 belong to the second click. They must equal the
    // first pair in the same order, which means an expired recovery does not discard the keys.
    EXPECT_EQ(generateKeys().mid(2), first) << "no second charge for the same pictures";
    backEnd.ai().coverImageDelayMs = 0;
    // The sheet has to be idle before it is asked to close, however the second round ends. No
    // picture is applied here, so closing is what completes the flow.
    ASSERT_TRUE(waitUntil([this] { return !sheet()->isGenerating() && !sheet()->isRecovering(); }, 20000));
    AppSheetFrame::topmostIn(&window)->requestClose();
    ASSERT_TRUE(waitUntil([&] { return *done; }));
}

} // namespace
} // namespace inkvale::test
