// The AI panel sheet in a real host window, against the fake gateway on 127.0.0.1 and a real
// story database.
#include "ai_gateway_fixture.h"
#include "context_story_fixture.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/ai_panel_session_controller.h"
#include "features/ai/presentation/ai_chapter_analysis_result_view.h"
#include "features/ai/presentation/ai_context_preview.h"
#include "features/ai/presentation/ai_panel_sheet.h"
#include "features/ai/presentation/ai_panel_sheet_launcher.h"
#include "app/modular/app_service_registry.h"
#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/ai/presentation/ai_sheet_widgets.h"
#include "l10n/localization_runtime.h"
#include "shared_kit_test_support.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>

using namespace inkvale;
using namespace inkvale::test;

namespace {

QString utf8(const char *bytes) { return QString::fromUtf8(bytes); }
// Looks the text up in the catalogue in the current language, so a test names a message by its key
// and survives a change of its wording.
QString panelMsg(const char *key, const QHash<QString, QString> &named = {}) { return appText(QString::fromLatin1(key), named); }

const QString panelChapterText = utf8("林舟推开木门。雪落在他的肩上。\n\n屋里的炉火还没有熄。");

// Sends each string as a chunk of its own and closes with the done line. The delay spaces the
// pieces: tests that look at a running stream pass 200 or 400 ms, the others take the short
// default.
LoopbackHttpServer::Reply panelStream(const QStringList &chunks, int delayMs = 5) {
    QList<QByteArray> pieces;
    for (const QString &chunk : chunks) pieces << fakeai::chunkLine(chunk);
    pieces << fakeai::doneLine();
    return fakeai::stream(pieces, delayMs);
}

// Opens the panel the way the app does, through showAiPanel on a visible host window, and then
// works it through the object names of its widgets. Text on screen is read from the widgets, while
// the phase comes from the panel's controller. The task of showAiPanel ends when the panel closes,
// and its result is what the caller would get.
class AiPanelSheetTest : public AiGatewayFixture {
protected:
    void SetUp() override {
        baseUrl = backEnd.baseUrl();
        AiPromptConfigStore::installBackendUrlResolver([this] { return baseUrl; });
        workId = story.newWork(utf8("长夜"), utf8("守夜人的故事"));
        chapterId = story.addChapter(workId, utf8("第一章"), panelChapterText);
        // The host has to be shown, because Qt counts a child as visible only when its parents
        // are, and body() looks for a visible panel. At 1100 pixels it is also wider than the 640
        // the sheet may take.
        host.resize(1100, 1000);
        host.show();
    }
    // Closes the sheets from the top down and lets pending events run while the address resolver
    // is still installed. The resolver goes last because it points into this fixture.
    void TearDown() override {
        while (AppSheetFrame *open = AppSheetFrame::topmostIn(&host)) open->reject();
        QCoreApplication::processEvents();
        AiPromptConfigStore::installBackendUrlResolver(nullptr);
    }

    AiPanelOptions options(QList<AiPanelInputTarget> targets = {}) {
        AiPanelOptions o;
        o.inputTargets = std::move(targets);
        // signedIn and token are read each time the panel asks for the token, so a test can sign
        // the author out at any moment.
        o.services.access = AiAccess([this]() -> QCoro::Task<std::optional<QString>> { co_return signedIn ? std::optional<QString>(token) : std::nullopt; });
        return o;
    }
    static QList<AiPanelInputTarget> selection(const QString &selected) {
        return {{AiPanelInputScope::selection, selected, {utf8("前文"), utf8("后文")}}};
    }

    // The two optionals mean different things. The outer one is empty as long as the panel is
    // open; once it has a value, the inner one holds the accepted text, or nothing if the panel
    // closed without any. So result->has_value() asks whether the panel has closed, and **result
    // is what the caller received.
    std::shared_ptr<std::optional<std::optional<QString>>> open(AiFunctionType type, AiPanelOptions o) {
        return startDetached(showAiPanel(chapterId, &host, story.repository, type, workId, std::move(o)));
    }
    // The panel on screen; one closed a moment ago may still wait for its deletion.
    AiPanelBody *body() const {
        for (AiPanelBody *found : host.findChildren<AiPanelBody *>()) {
            if (found->isVisible()) return found;
        }
        return nullptr;
    }
    // Needs a panel on screen, since it uses body() without a check. Conditions that may run
    // before the panel opens or after it closes test body() first, as waitPhase does.
    AiSessionPhase phase() const { return body()->controller()->snapshot().phase; }
    bool waitPhase(AiSessionPhase wanted) {
        return waitUntil([&] { return body() && phase() == wanted; });
    }
    // Opens the panel and waits until it is ready.
    std::shared_ptr<std::optional<std::optional<QString>>> openReady(AiFunctionType type, AiPanelOptions o) {
        auto result = open(type, std::move(o));
        // EXPECT and not ASSERT, because the function returns a value. If the panel does not get
        // ready, the test goes on and reports its later failures too.
        EXPECT_TRUE(waitPhase(AiSessionPhase::ready));
        return result;
    }
    // Searches only inside the visible panel, and gives null when there is no panel or no such
    // widget. Snack bars and separate dialogs live elsewhere under the host and have to be
    // searched from there.
    template <typename T = QAbstractButton> T *find(const QString &name) const {
        return body() ? body()->findChild<T *>(name) : nullptr;
    }
    // Checks that the button exists and is enabled before it clicks, because click() on a disabled
    // button does nothing and the test would fail much later. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    void click(const QString &name) {
        QAbstractButton *button = find(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
    }
    // Start, then wait for the reply to be shown for review.
    void startAndReview() {
        click(QStringLiteral("aiPanelStart"));
        // Waits until the phase is neither ready nor generating. Ready is excluded because the
        // phase may not have changed yet when the click returns. A failed run goes back to ready,
        // so the wait then runs out and the message prints the session's error.
        ASSERT_TRUE(waitUntil([&] { return body() && phase() != AiSessionPhase::generating && phase() != AiSessionPhase::ready; }))
            << body()->controller()->snapshot().error.value_or(QString()).toStdString();
        ASSERT_EQ(phase(), AiSessionPhase::reviewing);
    }
    QString resultShown() const {
        auto *view = find<AiStreamingText>(QStringLiteral("aiPanelResultText"));
        // The marker for a missing view differs from an empty string, so a view that is not there
        // cannot pass for an empty result.
        return view ? view->textView()->toPlainText() : QStringLiteral("<none>");
    }
    // Looks under the host, because the snack bar is read after the panel has closed.
    QString snackBar() const {
        auto *label = host.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return label ? label->text() : QString();
    }
    // Empty both when there is no banner and when the banner has no message.
    QString bannerText() const {
        auto *banner = find<AiStatusBanner>(QStringLiteral("aiPanelError"));
        return banner ? banner->messageLabel()->text() : QString();
    }
    // Reads the request as the gateway received it. Message 0 holds the system prompt and message
    // 1 the user's part, which carries the instruction.
    QString lastUserMessage() {
        const FakeRequest request = backEnd.last(QStringLiteral("POST"), fakeai::streamPath);
        return json::toQString((*request.json)["messages"][1]["content"].get<std::string>());
    }
    void setReview(bool on) {
        AiPromptConfigStore store(story.database);
        blockingWait(store.saveAiResultReviewEnabled(on));
    }

    // Members are built from top to bottom and destroyed in reverse. The language is therefore set
    // before any widget is made and is given back only after the host is gone.
    LocaleScope locale{QStringLiteral("en")};
    // Declared before the host for the same reason: the host and the panels under it are destroyed
    // while the repository and its database still exist.
    ContextStory story;
    QWidget host;
    QString baseUrl;
    QString workId;
    QString chapterId;
    bool signedIn = true;
};

// ---- What the caller gets

TEST_F(AiPanelSheetTest, ReturnsWhatEachActionAccepts) {
    // One row for each kind of result. Polishing gives the first candidate without its marker, a
    // continuation its joined chunks, the next hint the first list item without its dash, a
    // summary its indented JSON. An analysis gives no text, because its results go into the story
    // as suggestions.
    const struct {
        AiFunctionType type;
        bool selection;
        // The gateway's own answer when none is given (the analysis quotes the chapter).
        std::optional<LoopbackHttpServer::Reply> reply;
        std::optional<QString> expected;
    } cases[] = {
        {AiFunctionType::polish, true, panelStream({utf8("【候选 1】\n她轻声说。\n"), utf8("【候选 2】\n她低声说。")}),
         utf8("她轻声说。")},
        {AiFunctionType::continueWriting, false, panelStream({utf8("门外的风停了。"), utf8("灯亮了。")}), utf8("门外的风停了。灯亮了。")},
        {AiFunctionType::nextHint, false, panelStream({utf8("- 他放下灯。\n- 窗外有人敲门。\n- 她抬起头。")}), utf8("他放下灯。")},
        {AiFunctionType::summarize, false, fakeai::jsonOk(Json{{"summary", "雪夜归来。"}}),
         utf8("{\n  \"summary\": \"雪夜归来。\"\n}")},
        {AiFunctionType::analyzeChapter, false, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(memberName(c.type).toStdString());
        // Writing functions read from the stream path, the others from the JSON path, so the reply
        // has to be scripted on the right one.
        const bool json = !isWritingFunction(c.type);
        if (c.reply) backEnd.script(QStringLiteral("POST"), json ? fakeai::jsonPath : fakeai::streamPath, {*c.reply});
        auto result = openReady(c.type, options(c.selection ? selection(utf8("她说。")) : QList<AiPanelInputTarget>{}));
        startAndReview();
        click(QStringLiteral("aiResultAccept"));
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        EXPECT_EQ(**result, c.expected);
        // The task ends only when the sheet is gone, so no wait is needed here. It also leaves the
        // host free for the next row.
        EXPECT_EQ(AppSheetFrame::topmostIn(&host), nullptr);
    }
}

// With AI switched off, showAiPanel ends by itself without a result. The test waits for that end
// and not for a panel, which does not come.
TEST_F(AiPanelSheetTest, TheSwitchOffShowsASnackBarAndNoSheet) {
    AiPromptConfigStore store(story.database);
    blockingWait(store.saveAiEnabled(false));
    auto result = open(AiFunctionType::polish, options(selection(utf8("她说。"))));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(**result, std::nullopt);
    EXPECT_EQ(body(), nullptr);
    EXPECT_EQ(AppSheetFrame::topmostIn(&host), nullptr);
    EXPECT_EQ(snackBar(), panelMsg("aiPanelDisabled"));
}

// The configuration depends only on the action, so it can be read without opening a sheet. For the
// next hint the lowest and the highest fraction are both 0.52, which fixes the height; the other
// actions may take up to 0.7.
TEST_F(AiPanelSheetTest, SheetConfigurationFollowsTheAction) {
    const AppSheetConfig nextHint = aiPanelSheetConfig(&host, AiFunctionType::nextHint);
    EXPECT_EQ(nextHint.maxHeightFraction, std::optional<double>(0.52));
    EXPECT_EQ(nextHint.minHeightFraction, std::optional<double>(0.52));
    const AppSheetConfig other = aiPanelSheetConfig(&host, AiFunctionType::analyzeChapter);
    EXPECT_EQ(other.maxHeightFraction, std::optional<double>(0.7));
    EXPECT_FALSE(other.showHeader);
    EXPECT_TRUE(other.title.isEmpty());
    EXPECT_EQ(other.maxWidth, 640);
    EXPECT_EQ(other.headerSpacing, 0);
    EXPECT_TRUE(other.dismissible);
    EXPECT_TRUE(other.showDragHandle);
    EXPECT_TRUE(other.dragEnabled);
}

// ---- Sections and footer by phase

TEST_F(AiPanelSheetTest, SectionsAndFooterFollowThePhase) {
    // The 200 ms between the pieces keep the stream open long enough to check the panel while it
    // is generating.
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath,
                   {panelStream({utf8("【候选 1】\n夜色沉沉。\n"), utf8("【候选 2】\n夜里很静。")}, 200)});
    // Two targets, so the panel has a scope to offer; with a single one the scope section is left
    // out.
    const QList<AiPanelInputTarget> targets{{AiPanelInputScope::selection, utf8("他走过长廊。"), {}},
                                            {AiPanelInputScope::paragraph, utf8("他走过长廊。雨很大。"), {}}};
    {
        // While the context loads: the selection and the preparing card, no footer.
        AiPanelBody loading(chapterId, story.repository, AiFunctionType::expand, workId, options(targets), nullptr);
        // This body is built directly, and no event runs between its construction and the checks,
        // so it is still loading its context. The surrounding block destroys it before the real
        // panel opens.
        EXPECT_EQ(loading.controller()->snapshot().phase, AiSessionPhase::loadingContext);
        EXPECT_EQ(loading.sectionNames(), (QStringList{"aiPanelSelectedText", "aiPanelPreparing"}));
        EXPECT_TRUE(loading.footerNames().isEmpty());
    }
    auto result = openReady(AiFunctionType::expand, options(targets));
    EXPECT_EQ(body()->sectionNames(),
              (QStringList{"aiPanelScope", "aiPanelSelectedText", "aiPanelRatio", "aiPanelContext", "aiPanelHint"}));
    EXPECT_EQ(body()->footerNames(), (QStringList{"aiPanelCancel", "aiPanelStart"}));
    EXPECT_EQ(find(QStringLiteral("aiPanelStart"))->text(), panelMsg("aiPanelStartAction", {{"type", QStringLiteral("expansion")}}));

    click(QStringLiteral("aiPanelStart"));
    // The first chunk is enough. The second one and the done line are still to come, so the phase
    // checked next is stable.
    ASSERT_TRUE(waitUntil([&] { return !body()->controller()->snapshot().streamingText.isEmpty(); }));
    EXPECT_EQ(phase(), AiSessionPhase::generating);
    // While the reply runs, the controls that shape a request are gone and only the source and the
    // output remain. The single button left in the footer cancels the run.
    EXPECT_EQ(body()->sectionNames(), (QStringList{"aiPanelSelectedText", "aiPanelOutput"}));
    EXPECT_EQ(body()->footerNames(), (QStringList{"aiPanelCancelGeneration"}));
    EXPECT_FALSE(find<AiStreamingText>(QStringLiteral("aiStreamingText"))->isSelectable());

    ASSERT_TRUE(waitPhase(AiSessionPhase::reviewing));
    EXPECT_EQ(body()->sectionNames(), (QStringList{"aiPanelSelectedText", "aiPanelOutput", "aiPanelQuality", "aiPanelRetryPresets"}));
    EXPECT_EQ(body()->footerNames(), (QStringList{"aiResultReject", "aiResultRetry", "aiResultAccept"}));
    EXPECT_EQ(find(QStringLiteral("aiResultAccept"))->text(), panelMsg("aiExpandApply"));
    EXPECT_EQ(find(QStringLiteral("aiResultReject"))->toolTip(), panelMsg("aiExpandKeepOriginal"));
    EXPECT_NE(find<QLabel>(QStringLiteral("ai-generated-disclosure")), nullptr);
    // Two candidates: one chip each; choosing the second shows it.
    EXPECT_EQ(resultShown(), utf8("夜色沉沉。"));
    // The chip names count from 0, so this one stands for the second candidate.
    click(QStringLiteral("aiPanelCandidate-1"));
    EXPECT_EQ(resultShown(), utf8("夜里很静。"));
    // The count belongs to the chosen candidate alone: 夜里很静。 has 5 characters with its full stop,
    // while the whole reply is longer.
    EXPECT_EQ(find<QLabel>(QStringLiteral("aiPanelCompletedCount"))->text(), panelMsg("aiPanelCompletedCount", {{"count", "5"}}));
    EXPECT_LE(find<QWidget>(QStringLiteral("aiPanelOutput"))->maximumHeight(), 300);

    // Reject closes without a result.
    click(QStringLiteral("aiResultReject"));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(**result, std::nullopt);
}

TEST_F(AiPanelSheetTest, NextHintHasNoHintFieldAndASmallerOutputBox) {
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {panelStream({utf8("- 一。\n- 二。\n- 三。")})});
    auto result = openReady(AiFunctionType::nextHint, options());
    // Without a selection the panel shows the notice about the caret where the source text would
    // stand.
    EXPECT_EQ(body()->sectionNames(), (QStringList{"aiPanelCaretNotice", "aiPanelContext"}));
    startAndReview();
    // The output box is capped at 220 here, against 300 for the expansion checked in the test
    // before. The height limit is read both from the panel and from the widget itself.
    EXPECT_EQ(body()->outputBoxMaxHeight(), 220);
    EXPECT_LE(find<QWidget>(QStringLiteral("aiPanelOutput"))->maximumHeight(), 220);
    EXPECT_EQ(find(QStringLiteral("aiResultAccept"))->text(), panelMsg("aiWritingInsertSentence"));
    EXPECT_EQ(find(QStringLiteral("aiResultReject"))->toolTip(), panelMsg("aiPanelCancel"));
    EXPECT_FALSE(body()->sectionNames().contains(QStringLiteral("aiPanelRetryPresets")));
}

// ---- Start and retry

TEST_F(AiPanelSheetTest, FocusesJoinInSelectionOrderIntoTheInstruction) {
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {panelStream({utf8("【候选 1】\n长。")})});
    auto result = openReady(AiFunctionType::expand, options(selection(utf8("他走过长廊。"))));
    // The chips are clicked in the reverse of their order on screen. The expected instruction
    // names action before detail, so the order of choosing decides.
    click(QStringLiteral("aiWritingFocus-1")); // action
    click(QStringLiteral("aiWritingFocus-0")); // detail
    const QString instruction =
        panelMsg("aiExpandFocusInstruction", {{"focuses", panelMsg("aiExpandFocusAction") + utf8("、") + panelMsg("aiExpandFocusDetail")}});
    // Read before the start, and looked for again in the request afterwards: the instruction must
    // not only be put together but also sent.
    EXPECT_EQ(body()->startInstruction(), instruction);
    startAndReview();
    EXPECT_TRUE(lastUserMessage().contains(instruction)) << lastUserMessage().toStdString();
}

TEST_F(AiPanelSheetTest, RetryChipsSendTheirLabelAndABlankCustomRetryDoesNothing) {
    // Two replies, one for the start and one for the retry chip. The blank custom retry at the end
    // must not ask for a third.
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath,
                   {panelStream({utf8("【候选 1】\n短。")}), panelStream({utf8("【候选 1】\n更短。")})});
    auto result = openReady(AiFunctionType::condense, options(selection(utf8("他慢慢地走过了那条长长的走廊。"))));
    startAndReview();
    click(QStringLiteral("aiWritingRetry-shorter"));
    ASSERT_TRUE(waitPhase(AiSessionPhase::reviewing));
    ASSERT_EQ(aiRequests(fakeai::streamPath).size(), 2);
    EXPECT_TRUE(lastUserMessage().contains(panelMsg("aiWritingRetryShorter")));
    // The chip's internal name must not reach the model. The search respects case, so it does not
    // trip over a label that starts with a capital letter.
    EXPECT_FALSE(lastUserMessage().contains(QStringLiteral("shorter")));

    click(QStringLiteral("aiWritingRetryCustom"));
    // The field is searched from the host and not with find, which sees only the panel's own
    // children.
    ASSERT_TRUE(waitUntil([&] { return host.findChild<QPlainTextEdit *>(QStringLiteral("aiWritingRetryCustomField")); }));
    auto *field = host.findChild<QPlainTextEdit *>(QStringLiteral("aiWritingRetryCustomField"));
    EXPECT_EQ(host.focusWidget(), field);
    // Only blanks and a line break, which count as no instruction.
    field->setPlainText(QStringLiteral("   \n "));
    host.findChild<QPushButton *>(QStringLiteral("aiWritingRetryCustomConfirm"))->click();
    // Nothing is expected to happen, so there is no condition to wait for. The pause gives a
    // request sent by mistake the time to reach the server before they are counted.
    QTest::qWait(200);
    EXPECT_EQ(aiRequests(fakeai::streamPath).size(), 2);
    EXPECT_EQ(phase(), AiSessionPhase::reviewing);
}

// ---- Chapter analysis

TEST_F(AiPanelSheetTest, AnalysisWithReviewOnHandsTheIdsToTheReviewAndClosesWithNothing) {
    setReview(true);
    QStringList reviewed;
    AiPanelOptions o = options();
    // Takes the place of the review dialog: it notes the ids it is given and ends at once, so the
    // panel can close without anyone answering. It writes to a local variable, which lives until
    // the panel has closed.
    o.services.showChapterAnalysisReviewDialog = [&](QWidget *, std::function<QCoro::Task<>(QString, QString)>,
                                                     std::shared_ptr<StoryRepository>, QStringList ids) -> QCoro::Task<> {
        reviewed = ids;
        co_return;
    };
    auto result = openReady(AiFunctionType::analyzeChapter, o);
    EXPECT_FALSE(find<AiContextPreview>(QStringLiteral("aiPanelContext"))->titleText().isEmpty());
    startAndReview();
    EXPECT_NE(find<QWidget>(QStringLiteral("aiPanelQuality")), nullptr);
    auto *analysis = find<AiChapterAnalysisResultView>(QStringLiteral("aiPanelAnalysisResult"));
    ASSERT_NE(analysis, nullptr);
    EXPECT_TRUE(analysis->parsed().has_value());
    EXPECT_FALSE(analysis->sections().isEmpty());
    screenshot(host, QStringLiteral("ai_panel_analysis"));
    click(QStringLiteral("aiResultAccept"));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    // The accept succeeded, yet the caller gets no text, because with the review on the result has
    // been handed over as ids.
    EXPECT_EQ(**result, std::nullopt);
    EXPECT_FALSE(reviewed.isEmpty());
    for (const QString &id : reviewed) {
        // The suggestions are saved but still open, so the panel applied nothing on its own.
        EXPECT_EQ(blockingWait(story.repository->getSuggestionOrThrow(id)).status, QStringLiteral("proposed"));
    }
}

TEST_F(AiPanelSheetTest, AnalysisWithReviewOnAndNoReviewDialogSaysWhatWasSaved) {
    setReview(true);
    auto result = openReady(AiFunctionType::analyzeChapter, options());
    startAndReview();
    click(QStringLiteral("aiResultAccept"));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    // The expected number comes from the database, so the test does not depend on how many
    // suggestions the gateway's answer yields. The check for more than 0 keeps the message from
    // being compared with an empty save.
    const qint64 saved = story.count(QStringLiteral("SELECT COUNT(*) FROM story_suggestions WHERE status = 'proposed'"));
    ASSERT_GT(saved, 0);
    EXPECT_EQ(snackBar(), panelMsg("aiPanelAnalysisSavedForReview", {{"count", QString::number(saved)}}));
}

// A second analysis of the same text is refused by the save; the banner says why, not "check the network".
TEST_F(AiPanelSheetTest, ARefusedSaveShowsItsOwnReason) {
    setReview(true);
    // Both rounds analyse the same unchanged chapter. The first saves its suggestions and closes;
    // the second meets them at the save and stays open with the banner.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto result = openReady(AiFunctionType::analyzeChapter, options());
        startAndReview();
        click(QStringLiteral("aiResultAccept"));
        if (round == 0) {
            ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
            // Waits until the first panel is off the screen, so that the second round does not
            // find the old one and click in it.
            ASSERT_TRUE(waitUntil([&] { return body() == nullptr; }));
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return !bannerText().isEmpty(); }));
        EXPECT_EQ(bannerText(), QStringLiteral("This version of the text already has chapter analysis suggestions."));
        // The refused result stays on show, so the author does not lose the analysis to a failed
        // save.
        EXPECT_EQ(phase(), AiSessionPhase::reviewing);
    }
}

TEST_F(AiPanelSheetTest, AnalysisWithReviewOffAppliesAndRefreshesTheOutline) {
    setReview(false);
    QStringList refreshed;
    AiPanelOptions o = options();
    // Takes the place of the outline refresh and reports two written summaries. That 2 has to
    // appear in the snack bar, which shows that the message is built from this outcome.
    o.services.outline.runForChangedChapter = [&](QString chapter, QString, std::shared_ptr<BackendAiService>)
        -> QCoro::Task<SummaryLadderOutcome> {
        refreshed << chapter;
        SummaryLadderOutcome outcome;
        outcome.beatSummariesWritten = 2;
        co_return outcome;
    };
    auto result = openReady(AiFunctionType::analyzeChapter, o);
    startAndReview();
    click(QStringLiteral("aiResultAccept"));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(**result, std::nullopt);
    // The refresh ran once and for this chapter, after suggestions had been applied.
    EXPECT_EQ(refreshed, QStringList{chapterId});
    EXPECT_EQ(snackBar(), panelMsg("i18nAiPanelUpdated", {{"count", "2"}, {"hint", QString()}}));
    EXPECT_GT(story.count(QStringLiteral("SELECT COUNT(*) FROM story_suggestions WHERE status = 'applied'")), 0);
}

// ---- Failures

// The error banner reads as an error in a light and a night theme: the theme's error colour,
// never the tertiary container that reads as success.
TEST_F(AiPanelSheetTest, TheErrorBannerTakesTheThemesErrorColour) {
    // With no address the banner appears as soon as the panel is ready, so no run is needed to
    // produce an error.
    baseUrl.clear();
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(preset), .background = AppBackgroundSpec::noBackground()}));
        const AppColorScheme scheme = ThemeService::instance()->theme().scheme;
        // A condition for the test to mean something: if the two colours were equal in a theme,
        // the check of the banner could not tell an error from a success.
        ASSERT_NE(scheme.error, scheme.tertiaryContainer) << preset;
        auto result = openReady(AiFunctionType::continueWriting, options());
        auto *banner = find<AiStatusBanner>(QStringLiteral("aiPanelError"));
        ASSERT_TRUE(banner) << preset;
        EXPECT_EQ(banner->boxColor(), scheme.error) << preset;
        // The comparison ignores case, because hex digits mean the same in capitals and in small
        // letters.
        EXPECT_TRUE(banner->messageLabel()->styleSheet().contains(AppColors::css(scheme.onError), Qt::CaseInsensitive))
            << preset << ": " << banner->messageLabel()->styleSheet().toStdString();
        while (AppSheetFrame *open = AppSheetFrame::topmostIn(&host)) open->reject();
        // The next theme needs a panel of its own, so the old one has to be gone before the loop
        // goes on.
        ASSERT_TRUE(waitUntil([&] { return !body(); })) << preset;
    }
    // The theme service is one instance for the whole process, so the tests that follow would
    // otherwise run in the last theme tried here.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

TEST_F(AiPanelSheetTest, WithoutAServerTheBannerNamesTheSettingAtOnceAndAfterStart) {
    baseUrl.clear();
    auto result = openReady(AiFunctionType::continueWriting, options());
    EXPECT_EQ(bannerText(), panelMsg("aiErrorBackendNotConfigured"));
    click(QStringLiteral("aiPanelStart"));
    // Start does not lead to generating for good: without an address the session comes back to
    // ready, still with its message.
    ASSERT_TRUE(waitPhase(AiSessionPhase::ready));
    EXPECT_EQ(bannerText(), panelMsg("aiErrorBackendNotConfigured"));
    // Looks at all requests and not only at those for AI, so nothing at all has left the app.
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

TEST_F(AiPanelSheetTest, SignedOutStartSaysToSignIn) {
    signedIn = false;
    auto result = openReady(AiFunctionType::continueWriting, options());
    // Being signed out is no error while the panel only prepares its context. It shows up when a
    // start needs the token.
    EXPECT_TRUE(bannerText().isEmpty());
    click(QStringLiteral("aiPanelStart"));
    ASSERT_TRUE(waitUntil([&] { return bannerText() == panelMsg("aiErrorUnauthorized"); }));
    EXPECT_EQ(phase(), AiSessionPhase::ready);
    // Start stays enabled, so the author can sign in and try again in the same panel.
    EXPECT_TRUE(find(QStringLiteral("aiPanelStart"))->isEnabled());
}

// A session as the account screens read it; ending it signs the author out.
class PanelSession final : public UserSessionController {
public:
    // Begins as a signed-in account whose token the gateway will refuse. The app cannot see that
    // by itself: the state reads authenticated until expireSession is called.
    PanelSession() {
        value.status = UserSessionStatus::authenticated;
        value.identity = UserIdentity{UserIdentityKind::authenticated, QStringLiteral("u-1"), QStringLiteral("Ann")};
        value.jwt = QStringLiteral("stale-token");
    }
    UserSessionState state() const override { return value; }
    bool startBackgroundRestore() override { return false; }
    void applyTokenRefresh(const QString &, const Json &) override {}
    // Replaces the whole state first and signals afterwards, so whoever reads the state on the
    // signal already finds the anonymous one, without identity or token.
    QCoro::Task<> expireSession() override {
        value = UserSessionState{UserSessionStatus::anonymous, std::nullopt, std::nullopt, std::nullopt};
        emit stateChanged();
        co_return;
    }
    UserSessionState value;
};

// The gateway refuses a sign-in it no longer takes: the session ends (so the account reads
// signed out everywhere) and the panel offers the way to sign in.
TEST_F(AiPanelSheetTest, ARefusedSignInEndsTheSessionAndTheBannerOffersSignIn) {
    AppServiceRegistry registry;
    const auto session = std::make_shared<PanelSession>();
    registry.registerSingleton<UserSessionController>(session);
    AiPanelOptions o = options();
    // The token comes from the session above, while the service options are those the launcher
    // builds from the registry. The registry holds the same session, so the refusal of the request
    // can end it. With plain options the 401 would have no path to the session.
    o.services.access = AiAccess([session]() -> QCoro::Task<std::optional<QString>> { co_return session->state().jwt; },
                                 AiPanelSheetLauncher::servicesFrom(registry).access.serviceOptions());
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath,
                   {test::FakeBackEnd::error(401, QStringLiteral("unauthorized"))});
    auto result = openReady(AiFunctionType::continueWriting, o);
    click(QStringLiteral("aiPanelStart"));
    ASSERT_TRUE(waitUntil([&] { return bannerText() == panelMsg("aiErrorUnauthorized"); }));
    // The banner alone would not be enough. The account has to read signed out as well, since
    // other screens take it from the same session.
    EXPECT_FALSE(session->state().isAuthenticated()) << "the stale sign-in still reads as signed in";
    auto *banner = find<AiStatusBanner>(QStringLiteral("aiPanelError"));
    ASSERT_TRUE(banner && banner->actionButton());
    EXPECT_EQ(banner->actionButton()->text(), panelMsg("userGoToLogin"));
    // The picture is written only when the environment variable names a folder, so a normal run
    // leaves no files.
    if (const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR"); !folder.isEmpty()) {
        host.grab().save(QDir(folder).filePath(QStringLiteral("ai-panel-sign-in-banner.png")));
    }
    // The button of the banner closes the panel, and the caller gets no text.
    banner->actionButton()->click();
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); })) << "the panel gives way to the sign-in";
    EXPECT_EQ(**result, std::nullopt);
}

// The panel reads the chapter's language from its text: an English chapter's request is
// written in English and asks for English.
TEST_F(AiPanelSheetTest, AnEnglishChapterIsContinuedInEnglish) {
    const QString english = story.addChapter(workId, QStringLiteral("Harbour Rain"),
                                             QStringLiteral("Rain fell on the harbour all night. The watchmen kept to their huts."));
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {panelStream({QStringLiteral("The wind dropped.")})});
    AiPanelOptions o = options();
    // Gives the text before the caret, with nothing after it, as for a caret at the end of the
    // chapter.
    o.selectionLocalContext = AiSelectionLocalContext{QStringLiteral("The watchmen kept to their huts."), QString()};
    // Calls showAiPanel directly, because the helper open() uses the fixture's Chinese chapter.
    auto result = startDetached(showAiPanel(english, &host, story.repository, AiFunctionType::continueWriting, workId, o));
    ASSERT_TRUE(waitPhase(AiSessionPhase::ready));
    startAndReview();
    const FakeRequest request = backEnd.last(QStringLiteral("POST"), fakeai::streamPath);
    const QString system = json::toQString((*request.json)["messages"][0]["content"].get<std::string>());
    EXPECT_TRUE(system.contains(QStringLiteral("write in English"))) << system.toStdString();
    EXPECT_FALSE(system.contains(QStringLiteral("中文")));
    body()->dismiss();
    // The first panel has to be closed before the second opens, since the helpers work on the
    // visible panel they find first.
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    // The Chinese chapter of the same work keeps the Chinese prompt.
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {panelStream({utf8("风停了。")})});
    auto chinese = openReady(AiFunctionType::continueWriting, options());
    startAndReview();
    const FakeRequest second = backEnd.last(QStringLiteral("POST"), fakeai::streamPath);
    // Same work, other chapter: the language follows the text of the chapter and is not remembered
    // for the work.
    EXPECT_TRUE(json::toQString((*second.json)["messages"][0]["content"].get<std::string>())
                    .startsWith(utf8("你是中文长篇网络小说写作者。")));
}

// The quality summary under the candidates is the catalogue's text in English, whatever the
// grade, never its key.
TEST_F(AiPanelSheetTest, TheQualitySummaryUnderTheCandidatesIsText) {
    // Any of the three grades will do. The test is about text in place of a key, not about how the
    // replies are graded.
    const QStringList summaries = {appText(QStringLiteral("aiQualitySummaryWritingGood")),
                                   appText(QStringLiteral("aiQualitySummaryWritingCaution")),
                                   appText(QStringLiteral("aiQualitySummaryWritingRetry"))};
    const QString first = QStringLiteral("The rain kept on over the harbour while the watchmen slept in their huts.");
    const QString second = QStringLiteral("All night the harbour lay under rain, and the watchmen kept to their huts.");
    const struct {
        const char *name;
        QString reply;
    } rows[] = {
        {"two candidates", utf8("【候选 1】\n") + first + utf8("\n【候选 2】\n") + second},
        {"one candidate of two", utf8("【候选 1】\n") + first},
        {"a short one", utf8("【候选 1】\nRain.")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {panelStream({row.reply})});
        auto result = openReady(AiFunctionType::polish, options(selection(QStringLiteral("Rain fell on the harbour."))));
        startAndReview();
        QStringList shown;
        for (QLabel *label : body()->findChildren<QLabel *>()) {
            if (!label->text().isEmpty()) shown << label->text();
        }
        // A key without a text would appear as itself, and the keys above begin with aiQuality, so
        // no label may contain that.
        EXPECT_EQ(shown.filter(QStringLiteral("aiQuality")), QStringList());
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString &text) { return summaries.contains(text); }))
            << shown.join(QStringLiteral(" | ")).toStdString();
        body()->dismiss();
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    }
}

// The context preview is made of the blocks as the request sends them: the rules of an
// English chapter name English there as in the request. A chapter analysis of an English
// chapter names its language too; the Chinese chapter's prompts stay as they are.
TEST_F(AiPanelSheetTest, ThePreviewShowsWhatIsSentAndAnAnalysisNamesTheChaptersLanguage) {
    // Gives the work its writing rules first, since the rule about the language is what the
    // preview and the request are compared on.
    blockingWait(story.repository->ensureDefaultWritingNorms(workId));
    const QString english = story.addChapter(workId, QStringLiteral("Harbour Rain"),
                                             QStringLiteral("Rain fell on the harbour all night. The watchmen kept to their huts."));
    // Collects what the preview shows as plain text. Labels in rich text go through a document, so
    // that tags inside a sentence do not break the search for a rule. Without a preview it returns
    // a marker that contains none of the rules.
    const auto previewText = [this] {
        QStringList texts;
        auto *preview = find<AiContextPreview>(QStringLiteral("aiContextPreview"));
        if (!preview) preview = body()->findChild<AiContextPreview *>();
        if (!preview) return QStringLiteral("<none>");
        for (QLabel *label : preview->findChildren<QLabel *>()) {
            QTextDocument document;
            document.setHtml(label->text());
            texts << (label->textFormat() == Qt::RichText ? document.toPlainText() : label->text());
        }
        return texts.join(QLatin1Char('\n'));
    };
    // The system prompt of the last request on the given path, as the gateway received it.
    const auto sent = [this](const QString &path) {
        const FakeRequest request = backEnd.last(QStringLiteral("POST"), path);
        return json::toQString((*request.json)["messages"][0]["content"].get<std::string>());
    };
    const QString englishRule = utf8("使用英文（本章正文的语言）");
    const QString chineseRule = utf8("使用简体中文");
    // Each function runs on an English and on a Chinese chapter, so a rule that was simply added
    // to all prompts would fail one of the two. An empty rule means that no writing rule is looked
    // for in that row.
    const struct {
        const char *name;
        QString chapter;
        AiFunctionType function;
        QString rule;
        bool namesEnglish;
    } cases[] = {
        {"continue an English chapter", english, AiFunctionType::continueWriting, englishRule, true},
        {"continue a Chinese chapter", chapterId, AiFunctionType::continueWriting, chineseRule, false},
        // An analysis sends no writing rules.
        {"analyse an English chapter", english, AiFunctionType::analyzeChapter, QString(), true},
        {"analyse a Chinese chapter", chapterId, AiFunctionType::analyzeChapter, QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool writing = isWritingFunction(c.function);
        if (writing) backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {panelStream({QStringLiteral("The wind dropped.")})});
        AiPanelOptions o = options();
        // What the editor hands a continuation: the text before the caret.
        if (writing) o.selectionLocalContext = AiSelectionLocalContext{c.namesEnglish ? QStringLiteral("The watchmen kept to their huts.") : utf8("屋里的炉火还没有熄。"), QString()};
        auto result = startDetached(showAiPanel(c.chapter, &host, story.repository, c.function, workId, o));
        ASSERT_TRUE(waitPhase(AiSessionPhase::ready));
        // Taken before the start, because the sections of the panel change once a reply is
        // running.
        const QString shown = previewText();
        startAndReview();
        const QString system = sent(writing ? fakeai::streamPath : fakeai::jsonPath);
        for (const QString &text : {shown, system}) {
            // The two language rules contradict each other, so a text may hold one of them but not
            // both. Adding the English rule without taking out the Chinese one would fail here.
            EXPECT_FALSE(text.contains(chineseRule) && text.contains(englishRule)) << text.toStdString();
            if (!c.rule.isEmpty()) {
                EXPECT_TRUE(text.contains(c.rule)) << text.toStdString();
            }
        }
        if (!writing) {
            // Compared for equality, so it checks both directions: the note stands in the prompt
            // of the English chapter and is missing from that of the Chinese one.
            EXPECT_EQ(system.contains(utf8("【语言】本章正文是英文")), c.namesEnglish) << system.toStdString();
        }
        body()->dismiss();
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        QCoreApplication::processEvents();
    }
}

TEST_F(AiPanelSheetTest, MarkupInTheReplyIsShownLiterally) {
    // A tag that would change the look of the text and one that would load a local file. Both have
    // to appear as the characters they are.
    const QString hostile = QStringLiteral("<b>粗</b><img src=\"file:///etc/hostname\">");
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {panelStream({utf8("【候选 1】\n") + hostile})});
    auto result = openReady(AiFunctionType::polish, options(selection(utf8("她说。"))));
    startAndReview();
    auto *view = find<AiStreamingText>(QStringLiteral("aiPanelResultText"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->textView()->toPlainText(), hostile);
    // In the HTML of the document a literal bracket is escaped as &lt;, so an <img here would mean
    // that the tag had become a real image.
    EXPECT_FALSE(view->textView()->document()->toHtml().contains(QStringLiteral("<img")));
    // Every label with text decides its format; only icon labels leave it open.
    for (QLabel *label : body()->findChildren<QLabel *>()) {
        if (label->text().isEmpty()) continue;
        // With AutoText, Qt guesses from the content whether a text is rich text, and a reply
        // could then turn itself into markup.
        EXPECT_NE(label->textFormat(), Qt::AutoText) << label->text().toStdString();
    }
}

// A gateway's answer is outside input. However it is shaped, the panel lays out only what it
// can usefully show, says that it cut, and hands on the whole text when the author accepts.
TEST_F(AiPanelSheetTest, HostileAnswersAreShownBoundedAndAcceptedWhole) {
    // Not a single blank or line break, so neither wrapping at words nor cutting at lines can help
    // the layout.
    const QString line(1'950'000, QLatin1Char('x'));
    QStringList pieces;
    // 1,950,000 characters in steps of 3,900 make 500 pieces. Their joined text is the same as in
    // the row with one piece, so both rows expect the same result.
    for (qsizetype at = 0; at < line.size(); at += 3'900) pieces << line.mid(at, 3'900);
    Json characters = Json::array();
    for (int i = 0; i < 5'000; ++i) characters.push_back(Json{{"name", "N" + std::to_string(i)}, {"summary", "s"}});
    const struct {
        const char *name;
        AiFunctionType function;
        LoopbackHttpServer::Reply reply;
        // The text accept hands back, for a writing action.
        std::optional<QString> accepted;
    } rows[] = {
        {"a 2 MB line in one piece", AiFunctionType::polish, panelStream({line}, 0), line},
        {"a 2 MB line in 500 pieces", AiFunctionType::polish, panelStream(pieces, 0), line},
        {"an analysis whose summary is a 600 KB line", AiFunctionType::analyzeChapter,
         fakeai::jsonOk(Json{{"chapter", {{"summary", json::toStd(line.left(600'000))}, {"tones", {json::toStd(line.left(9'000))}}}}}),
         std::nullopt},
        {"an analysis of 2 MB", AiFunctionType::analyzeChapter,
         fakeai::jsonOk(Json{{"chapter", {{"summary", json::toStd(line)}}}}), std::nullopt},
        {"an analysis naming 5,000 characters", AiFunctionType::analyzeChapter, fakeai::jsonOk(Json{{"characters", characters}}),
         std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.script(QStringLiteral("POST"), isWritingFunction(row.function) ? fakeai::streamPath : fakeai::jsonPath, {row.reply});
        auto result = openReady(row.function, options(selection(utf8("她说。"))));
        startAndReview();
        // Checks each text view of the panel, not just the result. The wrap mode matters for a
        // line without blanks, which would otherwise stay as wide as its text.
        for (QTextEdit *view : body()->findChildren<QTextEdit *>()) {
            EXPECT_LE(view->toPlainText().size(), AiStreamingText::maxShownChars);
            EXPECT_EQ(view->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        }
        for (QLabel *label : body()->findChildren<QLabel *>()) {
            // Allows a twentieth more than the limit, so a label of shortened text may run
            // slightly over it but cannot grow with the answer.
            EXPECT_LE(label->text().size(), aiLabelTextLimit + aiLabelTextLimit / 20);
            // No label is wider than the sheet: long runs wrap.
            EXPECT_LE(label->minimumSizeHint().width(), host.width()) << label->text().left(40).toStdString();
        }
        // The rows are visited by reference, so the distance from the start of the array is the
        // row's index and gives each picture its own name.
        screenshot(host, QStringLiteral("ai_panel_hostile_") + QString::number(&row - rows));
        QStringList notes;
        // Collects the notes about a cut that are really visible. A writing result and an analysis
        // have a note of their own, and one of them has to show for each row.
        for (const char *name : {"aiStreamingTextCutNote", "aiAnalysisCutNote"}) {
            if (auto *note = find<QLabel>(QString::fromLatin1(name)); note && note->isVisibleTo(body())) notes << note->text();
        }
        if (row.accepted) {
            EXPECT_EQ(notes, QStringList{panelMsg("aiResultCutForDisplay", {{"shown", QString::number(AiStreamingText::maxShownChars)},
                                                                           {"count", QString::number(line.size())}})});
            // The count names the length of the whole answer, although fewer characters are laid
            // out.
            EXPECT_EQ(find<QLabel>(QStringLiteral("aiPanelCompletedCount"))->text(),
                      panelMsg("aiPanelCompletedCount", {{"count", QString::number(line.size())}}));
            click(QStringLiteral("aiResultAccept"));
            ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
            // The comparison stands inside EXPECT_TRUE, so a mismatch prints the short message and
            // not two texts of almost 2 million characters.
            EXPECT_TRUE(**result == row.accepted) << "the whole answer is applied";
        } else {
            EXPECT_EQ(notes.size(), 1) << notes.join(QLatin1Char('|')).toStdString();
            auto *view = find<AiChapterAnalysisResultView>(QStringLiteral("aiPanelAnalysisResult"));
            ASSERT_NE(view, nullptr);
            for (QWidget *section : view->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^aiAnalysisSection-")))) {
                // No section may hold more than 100 cards, even for the answer that names 5,000
                // characters.
                EXPECT_LE(section->findChildren<QWidget *>(QStringLiteral("aiAnalysisItemCard")).size(), 100);
            }
            // An analysis hands back no text to compare, so this row only closes the panel.
            find(QStringLiteral("aiSheetClose"))->click();
            ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        }
        QCoreApplication::processEvents();
    }
}

TEST_F(AiPanelSheetTest, ClosingWhileStreamingHangsUpTheStream) {
    // With 400 ms between the pieces the close falls well before the end of the stream.
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {panelStream({utf8("第一段"), utf8("第二段"), utf8("第三段")}, 400)});
    auto result = openReady(AiFunctionType::continueWriting, options());
    click(QStringLiteral("aiPanelStart"));
    // The text equals the first piece exactly, so the other two and the done line are still on the
    // way.
    ASSERT_TRUE(waitUntil([&] { return body()->controller()->snapshot().streamingText == utf8("第一段"); }));
    find(QStringLiteral("aiSheetClose"))->click();
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(**result, std::nullopt);
    // The server itself has to see the connection end. Closing the panel must stop the request,
    // not only ignore what still arrives.
    EXPECT_TRUE(waitUntil([&] { return !backEnd.server().hangUps().isEmpty(); }));
}

// ---- Length controls over a real session

TEST_F(AiPanelSheetTest, ARatioThatFitsOnlyOnePresetOffersItAsAChip) {
    // The limit is 1200 characters. From a source of 900, a ratio of 1.2 gives 1080 and fits,
    // while 1.5 gives 1350 and does not. With one preset left there is nothing to slide between,
    // so the panel offers a chip in place of the slider.
    auto result = openReady(AiFunctionType::expand, options(selection(QString(900, QChar(u'雪')))));
    // 1.5 of 900 exceeds the limit: the header names the ratio in use, Start waits.
    EXPECT_EQ(find<QSlider>(QStringLiteral("aiWritingLengthSlider")), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("aiWritingLengthValue"))->text(), QStringLiteral("1.5×"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("aiWritingRatioWarning"))->text(), panelMsg("aiWritingRatioExceedsLimit", {{"max", "1200"}}));
    EXPECT_FALSE(find(QStringLiteral("aiPanelStart"))->isEnabled());
    ASSERT_NE(find(QStringLiteral("aiWritingRatioPreset")), nullptr);
    EXPECT_EQ(find(QStringLiteral("aiWritingRatioPreset"))->text(), QStringLiteral("1.2×"));
    // Choosing the ratio that fits removes the warning and frees Start, so the author is not stuck
    // with the default that is too long.
    click(QStringLiteral("aiWritingRatioPreset"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("aiWritingLengthValue"))->text(), QStringLiteral("1.2×"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("aiWritingRatioWarning")), nullptr);
    EXPECT_TRUE(find(QStringLiteral("aiPanelStart"))->isEnabled());
}

TEST_F(AiPanelSheetTest, LengthSlidersOfferTheKeptStops) {
    // Each row gives the source length, the number of stops, the position at the start and its
    // label. A source of 0 means that no text is selected; a continuation then offers fixed
    // lengths, and its empty label stands for the message with 500 characters.
    const struct {
        AiFunctionType type;
        qint64 source;
        int stops;
        int position;
        QString label;
    } cases[] = {
        {AiFunctionType::expand, 400, 5, 1, QStringLiteral("1.5×")},
        {AiFunctionType::expand, 500, 3, 1, QStringLiteral("1.5×")},
        {AiFunctionType::condense, 400, 4, 2, QStringLiteral("60%")},
        {AiFunctionType::continueWriting, 0, 3, 1, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        auto result = openReady(c.type, options(c.source ? selection(QString(c.source, QChar(u'雪'))) : QList<AiPanelInputTarget>{}));
        auto *slider = find<QSlider>(QStringLiteral("aiWritingLengthSlider"));
        ASSERT_NE(slider, nullptr);
        // The slider counts its stops from 0, so its maximum is one less than their number.
        EXPECT_EQ(slider->maximum() + 1, c.stops);
        EXPECT_EQ(slider->value(), c.position);
        const QString label = c.label.isEmpty() ? panelMsg("aiWritingCharacterCount", {{"count", "500"}}) : c.label;
        EXPECT_EQ(find<QLabel>(QStringLiteral("aiWritingLengthValue"))->text(), label);
        // A move to the last stop lands there.
        slider->setValue(slider->maximum());
        if (c.type == AiFunctionType::expand) {
            // The last stop depends on the limit of 1200 characters: 400 times 3.0 is exactly 1200
            // and is kept, while 500 times 3.0 would be 1500, so that slider ends at 2.0 with
            // 1000.
            EXPECT_EQ(find<QLabel>(QStringLiteral("aiWritingLengthValue"))->text(), c.source == 400 ? QStringLiteral("3.0×") : QStringLiteral("2.0×"));
        }
        body()->dismiss();
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        QCoreApplication::processEvents();
    }
}

TEST_F(AiPanelSheetTest, ChoosingTheSelectedScopeChipTellsTheEditorAgain) {
    QList<AiPanelInputScope> told;
    AiPanelOptions o = options({{AiPanelInputScope::selection, utf8("他走过长廊。"), {}},
                                {AiPanelInputScope::paragraph, utf8("他走过长廊。雨很大。"), {}}});
    // Keeps each call in order, so a repeated scope is seen as well as a changed one.
    o.onInputScopeChanged = [&](AiPanelInputScope scope) { told << scope; };
    auto result = openReady(AiFunctionType::polish, o);
    // The chips are named after the numeric value of the scope, not after their position in the
    // row.
    const QString paragraph = QStringLiteral("aiWritingScope-%1").arg(int(AiPanelInputScope::paragraph));
    click(paragraph);
    // The chip is already chosen here. The second click changes nothing in the panel but must
    // still reach the editor, hence two equal entries below.
    click(paragraph);
    EXPECT_EQ(told, (QList<AiPanelInputScope>{AiPanelInputScope::paragraph, AiPanelInputScope::paragraph}));
    EXPECT_EQ(body()->controller()->selectedTarget()->scope, AiPanelInputScope::paragraph);
    // One target: no chips.
    body()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    QCoreApplication::processEvents();
    auto single = openReady(AiFunctionType::polish, options(selection(utf8("她说。"))));
    EXPECT_FALSE(body()->sectionNames().contains(QStringLiteral("aiPanelScope")));
}

// The panel says what a rewrite works on and what its accept button will do: a paragraph is
// replaced in place, the whole chapter only comes back as a draft.
TEST_F(AiPanelSheetTest, TheAcceptButtonAndTheSourceCardSayWhatTheRewriteDoes) {
    // Has 10 characters with its full stop, which is the count expected in the header of the
    // source card.
    const QString paragraph = utf8("屋里的炉火还没有熄。");
    const struct {
        AiPanelInputScope scope;
        const char *what;
        const char *accept;
    } cases[] = {
        {AiPanelInputScope::selection, "aiPanelSelectedText", "aiWritingReplaceOriginal"},
        {AiPanelInputScope::paragraph, "aiExpandScopeParagraph", "aiWritingReplaceOriginal"},
        {AiPanelInputScope::chapter, "aiExpandScopeChapter", "aiWritingShowChapterDraft"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.scope));
        backEnd.script(QStringLiteral("POST"), fakeai::streamPath,
                       {panelStream({utf8("【候选 1】\n炉火仍旧亮着。\n"), utf8("【候选 2】\n炉火没熄。")})});
        // The text is the same for each scope, so any difference in the header or the button comes
        // from the scope alone.
        auto result = openReady(AiFunctionType::polish, options({{c.scope, paragraph, {}}}));
        auto *header = find<QWidget>(QStringLiteral("aiPanelSelectedTextCard-header"));
        ASSERT_NE(header, nullptr);
        // Read from the accessible name, which has label and count in one string, so this also
        // covers what a screen reader is told.
        EXPECT_EQ(header->accessibleName(),
                  panelMsg("aiPanelSelectedTextCount", {{"label", panelMsg(c.what)}, {"count", "10"}}));
        startAndReview();
        EXPECT_EQ(find(QStringLiteral("aiResultAccept"))->text(), panelMsg(c.accept));
        if (const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
            !folder.isEmpty() && c.scope == AiPanelInputScope::chapter) {
            host.grab().save(QDir(folder).filePath(QStringLiteral("ai-panel-chapter-draft-accept.png")));
        }
        body()->dismiss();
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        QCoreApplication::processEvents();
    }
}

// A screen reader's toggle on a chip chooses what the chip names, as a click does: the scope
// and the candidate follow, and the chip shows what the panel holds.
TEST_F(AiPanelSheetTest, AScreenReadersToggleOnAChipChoosesIt) {
    // Works a chip through Qt's accessibility interface, as assistive software does, without a
    // mouse click. The action has to be among those the chip announces. A failed ASSERT leaves
    // only this lambda, so the waits after each call also catch a toggle that had no effect.
    const auto toggle = [this](const QString &name) {
        QAbstractButton *chip = find(name);
        ASSERT_NE(chip, nullptr) << name.toStdString();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(chip);
        ASSERT_TRUE(accessible && accessible->actionInterface());
        ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    QList<AiPanelInputScope> told;
    AiPanelOptions o = options({{AiPanelInputScope::selection, utf8("他走过长廊。"), {}},
                                {AiPanelInputScope::paragraph, utf8("他走过长廊。雨很大。"), {}}});
    o.onInputScopeChanged = [&](AiPanelInputScope scope) { told << scope; };
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {panelStream({utf8("【候选 1】\n甲。\n"), utf8("【候选 2】\n乙。")})});
    auto result = openReady(AiFunctionType::polish, o);
    toggle(QStringLiteral("aiWritingScope-%1").arg(int(AiPanelInputScope::paragraph)));
    ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(body()->controller()->selectedTarget()->scope, AiPanelInputScope::paragraph);
    // The chip is looked up anew on each pass, so the check does not hold on to a button that the
    // panel may have replaced after the change of scope.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("aiWritingScope-%1").arg(int(AiPanelInputScope::paragraph))) &&
                                       find(QStringLiteral("aiWritingScope-%1").arg(int(AiPanelInputScope::paragraph)))->isChecked(); }));
    startAndReview();
    toggle(QStringLiteral("aiPanelCandidate-1"));
    ASSERT_TRUE(waitUntil([&] { return body()->controller()->snapshot().selectedCandidateIndex == 1; }));
    // The index in the session and the text on screen are awaited one after the other: the first
    // shows that the choice arrived, the second that the panel follows it.
    ASSERT_TRUE(waitUntil([&] { return resultShown() == utf8("乙。"); })) << resultShown().toStdString();
    EXPECT_TRUE(find(QStringLiteral("aiPanelCandidate-1"))->isChecked());
    // Toggling one chip has to release the other, or both candidates would look chosen.
    EXPECT_FALSE(find(QStringLiteral("aiPanelCandidate-0"))->isChecked());
}

// An analysis replaces no text: its accept button says it is taken into the story.
TEST_F(AiPanelSheetTest, AnAnalysissAcceptButtonSaysItIsUsed) {
    auto result = openReady(AiFunctionType::analyzeChapter, options());
    startAndReview();
    EXPECT_EQ(find(QStringLiteral("aiResultAccept"))->text(), panelMsg("aiPanelUseAnalysis"));
}

// Every control of the panel can be named by a screen reader.
TEST_F(AiPanelSheetTest, EveryControlHasAnAccessibleName) {
    // Two candidates and two targets, so that the candidate chips and the scope chips are among
    // the controls checked.
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {panelStream({utf8("【候选 1】\n甲。\n"), utf8("【候选 2】\n乙。")})});
    auto result = openReady(AiFunctionType::polish, options({{AiPanelInputScope::selection, utf8("她说。"), {}},
                                                             {AiPanelInputScope::paragraph, utf8("她说。他笑。"), {}}}));
    // Runs once before the start and once on the result, because the panel has different controls
    // in the two phases.
    const auto check = [&] {
        for (QWidget *widget : body()->findChildren<QWidget *>()) {
            // Passes over what the author cannot reach: hidden widgets and those that take no
            // focus.
            if (!widget->isVisibleTo(body()) || widget->focusPolicy() == Qt::NoFocus) continue;
            // Limits the check to controls that are operated: buttons, sliders and plain text
            // fields. Containers that merely accept the focus are left out.
            if (!qobject_cast<QAbstractButton *>(widget) && !qobject_cast<QAbstractSlider *>(widget) &&
                !qobject_cast<QPlainTextEdit *>(widget)) {
                continue;
            }
            // The object name is printed on a failure, since a control without an accessible name
            // would be hard to find otherwise.
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
        }
    };
    check();
    startAndReview();
    check();
}

} // namespace
