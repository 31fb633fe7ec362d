// The AI panel as the chapter editor opens it: through the real AI menu, over the chapter's
// real database and body file, against the fake gateway on 127.0.0.1.
#include "chapter_content_fixture.h"
#include "fake_ai_gateway.h"
#include "fake_back_end.h"
#include "shared_kit_test_support.h"

#include "app/shell/app_sheet.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/ai_panel_session_controller.h"
#include "features/ai/presentation/ai_panel_sheet.h"
#include "features/ai/presentation/ai_panel_sheet_launcher.h"
#include "features/ai/presentation/ai_sheet_widgets.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/novel_ai_menu.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/presentation/chapter_editor_writing_aids.h"
#include "features/library/presentation/library_chapter_editor_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// Two numbered candidates, one per chunk, then the end marker. The delay is a parameter so that a
// test can keep the stream open long enough to act in the middle of it.
LoopbackHttpServer::Reply candidates(int delayMs = 5) {
    return fakeai::stream({fakeai::chunkLine(text("【候选 1】\n她推开了门。\n")), fakeai::chunkLine(text("【候选 2】\n她把门推开。")),
                           fakeai::doneLine()},
                          delayMs);
}

// Opens a real chapter editor page on a one-paragraph chapter, with the AI services pointed at the
// fake back end. Members are destroyed in reverse order of declaration, so the page goes first,
// while the chapter fixture, the back end and the locale it was built on still exist.
class AiPanelEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeding comes first, because the token is issued for the first user in the account list.
        backEnd.accounts().seedDemo();
        token = backEnd.accounts().issueTokens(backEnd.accounts().users.first().id).jwt;
        const QString base = backEnd.baseUrl();
        // The resolver is installed through a static call and outlives this fixture unless
        // removed, so it holds its own copy of the URL and TearDown takes it out again.
        AiPromptConfigStore::installBackendUrlResolver([base] { return base; });
        chapterId = fixture.addChapter(text("一"), original);
        auto launcher = std::make_shared<AiPanelSheetLauncher>([this] {
            AiPanelServices services;
            services.accessTokenReader = [this]() -> QCoro::Task<std::optional<QString>> { co_return token; };
            return services;
        });
        LibraryChapterRouteArguments arguments;
        arguments.aiPanelLauncher = launcher;
        arguments.repository = fixture.workspace;
        arguments.workId = fixture.work.id;
        arguments.chapterId = chapterId;
        arguments.isDesktop = true;
        page = std::make_unique<LibraryChapterEditorPage>(arguments, fixture.repository, fixture.clock);
        page->resize(1000, 900);
        page->show();
        QApplication::setActiveWindow(page.get());
        // The helpers below dereference the page's content and editor state without a check, so no
        // test may start before the body has loaded and the view exists.
        ASSERT_TRUE(ChapterContentFixture::settle(
            [&] { return page->bodyState() == LibraryChapterEditorPage::BodyState::editor && view(); }));
    }
    // Sheets can be stacked, so the topmost is rejected until none is left. Events are then
    // processed while the page and the back end are still alive.
    void TearDown() override {
        while (AppSheetFrame *open = AppSheetFrame::topmostIn(page.get())) open->reject();
        QCoreApplication::processEvents();
        AiPromptConfigStore::installBackendUrlResolver(nullptr);
    }

    // Null until the page has its editor shell, which lets SetUp use it as a wait condition.
    BlockEditorView *view() const {
        SlateworkEditorShell *shell = page->editorShell();
        return shell ? shell->editorView() : nullptr;
    }
    EditorState &state() const { return *page->content()->editorState(); }
    // Reads the first block only, which is enough because the chapter text is a single paragraph.
    QString editorText() const { return state().document().nodeAt({0})->plainText(); }
    AiPanelBody *panel() const { return page->findChild<AiPanelBody *>(); }
    // The panel is looked up again on each poll, so the wait may begin before the panel exists.
    bool waitPhase(AiSessionPhase phase) {
        return waitUntil([&] { return panel() && panel()->controller()->snapshot().phase == phase; });
    }
    // Returns void because a failing ASSERT_ leaves the function with a plain return; the same
    // holds for the polish helper.
    void click(const QString &name) {
        auto *button = panel() ? panel()->findChild<QAbstractButton *>(name) : nullptr;
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }

    // Selects the first sentence and opens polish from the right-click "AI…" and its card.
    void openPolishOnFirstSentence() {
        // Offsets 0 to 5 cover "他推开门。", four characters and the full stop, and leave "雪落了下来。"
        // outside the selection.
        state().updateSelection(TextSelection::inBlock({0}, 0, 5));
        QMenu menu;
        page->writingAids()->addAiContextAction(&menu, state(), {}, true);
        ASSERT_EQ(menu.actions().size(), 1);
        menu.actions().first()->trigger();
        ASSERT_TRUE(waitUntil([&] { return page->window()->findChild<QPushButton *>(QStringLiteral("novel-ai-card-polish")); }));
        auto *card = page->window()->findChild<QPushButton *>(QStringLiteral("novel-ai-card-polish"));
        ASSERT_TRUE(card->isEnabled());
        card->click();
        ASSERT_TRUE(waitPhase(AiSessionPhase::ready));
    }

    LocaleScope locale{QStringLiteral("en")};
    FakeBackEnd backEnd;
    QString token;
    ChapterContentFixture fixture;
    const QString original = text("他推开门。雪落了下来。");
    QString chapterId;
    std::unique_ptr<LibraryChapterEditorPage> page;
};

// Accepting takes the first candidate, "她推开了门。", without its header or line break, and puts it
// where the selected sentence stood. The second sentence must come through unchanged.
TEST_F(AiPanelEditorTest, PolishAcceptedReplacesTheSelectionAndIsSaved) {
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {candidates()});
    openPolishOnFirstSentence();
    click(QStringLiteral("aiPanelStart"));
    ASSERT_TRUE(waitPhase(AiSessionPhase::reviewing));
    click(QStringLiteral("aiResultAccept"));
    ASSERT_TRUE(waitUntil([&] { return editorText() == text("她推开了门。雪落了下来。"); })) << editorText().toStdString();
    EXPECT_EQ(AppSheetFrame::topmostIn(page.get()), nullptr);
    // Forces the pending save to finish before the stored body is read; otherwise the check could
    // see the text from before the edit.
    blockingWait(page->content()->flushPendingSave());
    EXPECT_TRUE(fixture.body(chapterId).contains(text("她推开了门。雪落了下来。"))) << fixture.body(chapterId).toStdString();
}

TEST_F(AiPanelEditorTest, AStreamResetOrACloseLeavesTheChapterAsItWas) {
    // The stored body is compared with its own earlier value, not with the plain text, so a change
    // in anything stored around the words would show too.
    const QString savedBefore = fixture.body(chapterId);
    LoopbackHttpServer::Reply reset = candidates(30);
    // Parts count from zero, so both candidate chunks go out and the end marker does not. The
    // replies are used in order: this one for the first Start, the slow one for the second.
    reset.resetAfterPart = 1;
    LoopbackHttpServer::Reply slow = candidates(400);
    backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {reset, slow});
    openPolishOnFirstSentence();

    // Broken after two chunks: back to ready with the reason, Start offered again.
    click(QStringLiteral("aiPanelStart"));
    // Waits for the error and not for the phase: the panel is already in the ready phase before
    // Start is clicked, so a wait for ready could succeed before anything had happened.
    ASSERT_TRUE(waitUntil([&] { return panel()->controller()->snapshot().error.has_value(); }));
    EXPECT_EQ(panel()->controller()->snapshot().phase, AiSessionPhase::ready);
    EXPECT_NE(panel()->findChild<AiStatusBanner *>(QStringLiteral("aiPanelError")), nullptr);
    EXPECT_TRUE(panel()->findChild<QAbstractButton *>(QStringLiteral("aiPanelStart"))->isEnabled());

    // Closed while the next reply streams: the gateway sees the connection go.
    click(QStringLiteral("aiPanelStart"));
    // Streamed text proves that the reply has begun, and the 400 ms delay leaves time to close the
    // sheet before it ends.
    ASSERT_TRUE(waitUntil([&] { return !panel()->controller()->snapshot().streamingText.isEmpty(); }));
    click(QStringLiteral("aiSheetClose"));
    ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(page.get()) == nullptr; }));
    // The sheet disappearing does not show that the request was dropped, so the server's own
    // record of hang-ups is checked as well.
    EXPECT_TRUE(waitUntil([&] { return !backEnd.server().hangUps().isEmpty(); }));

    EXPECT_EQ(editorText(), original);
    // Flushing first means that an edit left waiting by either broken run would reach the stored
    // body and fail the comparison.
    blockingWait(page->content()->flushPendingSave());
    EXPECT_EQ(fixture.body(chapterId), savedBefore);
}

} // namespace
