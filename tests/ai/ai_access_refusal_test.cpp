// The three refusals of the one way into the AI, through the AI panel and a rhythm flow in a
// host window, against the fake gateway on 127.0.0.1 and a real story database.
#include "shared_kit_test_support.h"
#include "ladder_story_fixture.h"
#include "ai_flow_host.h"

#include "app/shell/app_sheet.h"
#include "features/ai/data/ai_access.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/ai_panel_session_controller.h"
#include "features/ai/presentation/ai_panel_sheet.h"
#include "features/ai/presentation/ai_sheet_widgets.h"
#include "features/ai/presentation/rhythm_outline_generation_flow.h"
#include "features/story/data/story_repository.h"
#include "l10n/localization_runtime.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>

#include <functional>

namespace inkvale::test {
namespace {

// Looks the expected text up in the table in use, so the cases hold in whichever language the test
// runs.
QString accessMessage(const char *key) { return appText(QString::fromLatin1(key)); }

// The base order matters: AiFlowHost is built from backEnd.baseUrl(), so the base holding backEnd
// has to be complete first. The cases steer the fixture through address and signedIn, which the
// callbacks below read when they are called, not when they are made.
class AiAccessRefusalTest : public LadderStoryTest, protected AiFlowHost {
protected:
    AiAccessRefusalTest() : AiFlowHost(backEnd.baseUrl()) {
        // The address each case reads; a case clears it.
        AiPromptConfigStore::installBackendUrlResolver([this] { return address; });
    }
    // Also covers a test that left early through a failed ASSERT with a sheet still open. The loop
    // ends because a rejected frame stops being the topmost one; the events are then run while the
    // window still exists.
    ~AiAccessRefusalTest() override {
        while (AppSheetFrame *open = AppSheetFrame::topmostIn(&window)) open->reject();
        QCoreApplication::processEvents();
    }

    // A missing token stands for a signed-out user. The lambda is a coroutine and reaches signedIn
    // through its capture, so the closure has to live until its task is done.
    AiAccess access() {
        return AiAccess([this]() -> QCoro::Task<std::optional<QString>> {
            co_return signedIn ? std::optional<QString>(token) : std::nullopt;
        });
    }
    // Hidden panels are passed over, since a closed one can remain a child of the window for a
    // while. Null when none is visible.
    AiPanelBody *panel() const {
        for (AiPanelBody *found : window.findChildren<AiPanelBody *>()) {
            if (found->isVisible()) return found;
        }
        return nullptr;
    }
    bool panelIn(AiSessionPhase phase) const { return panel() && panel()->controller()->snapshot().phase == phase; }
    // Empty both without a panel and without a banner, so an empty result says something only once
    // the panel is known to be there.
    QString banner() const {
        auto *shown = panel() ? panel()->findChild<AiStatusBanner *>(QStringLiteral("aiPanelError")) : nullptr;
        return shown ? shown->messageLabel()->text() : QString();
    }
    // Adds the streamed and the plain JSON requests; requests to other paths do not count.
    qsizetype aiCalls() const {
        return aiRequests(fakeai::streamPath).size() + aiRequests(fakeai::jsonPath).size();
    }
    // Waits for the panel to go as well as the frames, or panel() in the next case could find the
    // one from this case.
    void closeSheets() {
        while (AppSheetFrame *open = AppSheetFrame::topmostIn(&window)) open->reject();
        waitUntil([&] { return AppSheetFrame::topmostIn(&window) == nullptr && !panel(); });
    }

    QString address = backEnd.baseUrl();
    bool signedIn = true;
};

// Each refusal: its code, what the panel shows (at its opening, in its ready state or at a
// start) and what the outline flow shows before any sheet; no request reaches the gateway.
TEST_F(AiAccessRefusalTest, EachRefusalIsShownByThePanelAndAFlowAsBeforeAndSendsNothing) {
    const QString work = newWork(6);
    writeTree(work, QStringLiteral("book 1-6 = \"全书\" { stage \"起\" 1-6 = \"开端\" { beat \"甲\" 1-6 = \"小节\" } }"));
    const QString chapter = story.addChapter(work, QStringLiteral("第七章"),
                                             QStringLiteral("林舟推开木门。雪落在他的肩上。\n\n屋里的炉火还没有熄。"));
    const RhythmTreeOutlineNode stage = outlineNode(work, QStringLiteral("起"));
    // Taken from the same story.repository that the gate and the flows are given, so a switch
    // saved here is the one they read.
    const std::shared_ptr<AiPromptConfigStore> settings = AiAccess::settingsOf(story.repository);

    // The moment the refusal becomes visible: in place of the panel, on the opened panel without
    // any click, or only after the start button is pressed.
    enum class PanelShows { snackAtOpening, bannerWhenReady, bannerAfterStart };
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString code;
        PanelShows panelShows;
        QString panelText;
        // The flow's bar; empty for the sign-in route, which needs no bar.
        QString flowSnack;
    };
    const QList<Case> cases = {
        {"AI off", [&] { blockingWait(settings->saveAiEnabled(false)); }, AiAccessRefusal::aiDisabled,
         PanelShows::snackAtOpening, accessMessage("aiPanelDisabled"), accessMessage("aiFlowDisabled")},
        {"no address", [&] { address.clear(); }, AiAccessRefusal::backendNotConfigured, PanelShows::bannerWhenReady,
         accessMessage("aiErrorBackendNotConfigured"), accessMessage("aiErrorBackendNotConfigured")},
        {"signed out", [&] { signedIn = false; }, AiAccessRefusal::authRequired, PanelShows::bannerAfterStart,
         accessMessage("aiErrorUnauthorized"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Everything is put back to the granted state first, so arrange introduces a single cause.
        // Without this, the switch turned off by the first case would also refuse the second, with
        // the wrong code.
        blockingWait(settings->saveAiEnabled(true));
        address = backEnd.baseUrl();
        signedIn = true;
        c.arrange();

        // The gate is asked directly first, which pins the code itself apart from the texts the
        // screens make of it.
        const AiAccess gate = access();
        const AiAccessGrant grant = blockingWait(gate.open(AiAccessRequest::forStory(story.repository)));
        EXPECT_EQ(grant.refusal, c.code);
        EXPECT_FALSE(grant.granted());

        AiPanelOptions options;
        options.services.access = access();
        auto shown = startDetached(
            showAiPanel(chapter, context, story.repository, AiFunctionType::continueWriting, work, options));
        switch (c.panelShows) {
        case PanelShows::snackAtOpening:
            // A value here means showAiPanel has finished by itself; in the other two cases it
            // stays open until closeSheets.
            ASSERT_TRUE(waitUntil([&] { return shown->has_value(); }));
            EXPECT_EQ(panel(), nullptr);
            EXPECT_EQ(snack(), c.panelText);
            break;
        case PanelShows::bannerWhenReady:
            ASSERT_TRUE(waitUntil([&] { return panelIn(AiSessionPhase::ready); }));
            EXPECT_EQ(banner(), c.panelText);
            break;
        case PanelShows::bannerAfterStart: {
            ASSERT_TRUE(waitUntil([&] { return panelIn(AiSessionPhase::ready); }));
            // The panel opens without complaint when signed out. Checking this before the click
            // shows that the start brought the message.
            EXPECT_TRUE(banner().isEmpty());
            auto *start = panel()->findChild<QAbstractButton *>(QStringLiteral("aiPanelStart"));
            ASSERT_TRUE(start && start->isEnabled());
            start->click();
            EXPECT_TRUE(waitUntil([&] { return banner() == c.panelText; })) << banner().toStdString();
            break;
        }
        }
        // Has to come before the flow: the check for a topmost frame below would otherwise see the
        // panel's own sheet.
        closeSheets();

        const auto flow =
            startDetached(showRhythmOutlineGenerationFlow(context, access(), {}, story.repository, work, stage));
        // The flow must end with no input from the test. The first star reaches the optional, the
        // second its result, which is false for a flow that did nothing.
        ASSERT_TRUE(waitUntil([&] { return flow->has_value(); }));
        EXPECT_FALSE(**flow);
        EXPECT_EQ(AppSheetFrame::topmostIn(&window), nullptr) << "the count sheet opened";
        if (!c.flowSnack.isEmpty()) {
            EXPECT_EQ(snack(), c.flowSnack);
        }
        // The count runs over the whole test and is not reset between cases, so zero after the
        // last case covers all three.
        EXPECT_EQ(aiCalls(), 0);
    }
}

// Granted, the service carries the caller's billing callback and the settings it read.
TEST_F(AiAccessRefusalTest, AGrantHandsOutAServiceForThisUseWithTheCallersBilling) {
    const std::shared_ptr<AiPromptConfigStore> settings = AiAccess::settingsOf(story.repository);
    // Saved before the gate is opened, because the grant carries the tier read at that time.
    blockingWait(settings->saveQualityTier(AiPromptConfigStore::advancedTier));
    QList<AiBillingResult> settled;
    AiAccessRequest request =
        AiAccessRequest::forStory(story.repository, [&settled](const AiBillingResult &result) { settled << result; });
    // Queued before the call, so the gateway has its one JSON answer ready.
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {fakeai::jsonOk(Json{{"ok", 1}})});
    const AiAccess gate = access();
    const AiAccessGrant grant = blockingWait(gate.open(request));
    ASSERT_TRUE(grant.granted()) << grant.refusal.toStdString();
    EXPECT_EQ(grant.refusal, QString());
    EXPECT_EQ(grant.baseUrl, backEnd.baseUrl());
    EXPECT_EQ(grant.qualityTier, AiPromptConfigStore::advancedTier);
    EXPECT_EQ(grant.token, token);
    const AiJsonResult answer =
        blockingWait(grant.service->analyzeJsonWithOptions(QStringLiteral("analyzeChapter"), sampleMessages,
                                                           grant.qualityTier, 0.3));
    EXPECT_EQ(answer.data, (Json{{"ok", 1}}));
    // One request settles exactly once. The 1.5 units come with the fake answer; nothing in this
    // test sets them.
    ASSERT_EQ(settled.size(), 1);
    EXPECT_EQ(settled.first().billedUnits, 1.5);
    EXPECT_EQ(aiRequests(fakeai::jsonPath).size(), 1);
    grant.service->dispose();
}

} // namespace
} // namespace inkvale::test
