// The AI panel as the chapter editor opens it: through the real AI menu, over the chapter's
// real database and body file, against the fake gateway on 127.0.0.1.
#include "chapter_content_fixture.h"
#include "fake_ai_gateway.h"
#include "fake_back_end.h"
#include "shared_kit_test_support.h"

#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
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
#include <QTest>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

QString text(const char *utf8) { return QString::fromUtf8(utf8); }

LoopbackHttpServer::Reply candidates(int delayMs = 5) {
    return fakeai::stream({fakeai::chunkLine(text("【候选 1】\n她推开了门。\n")), fakeai::chunkLine(text("【候选 2】\n她把门推开。")),
                           fakeai::doneLine()},
                          delayMs);
}

// The chapter page with the real panel launcher over one chapter, and the fake back end.
struct EditorPanelRig {
    explicit EditorPanelRig(const QString &body) : original(body) {
        backEnd.accounts().seedDemo();
        token = backEnd.accounts().issueTokens(backEnd.accounts().users.first().id).jwt;
        const QString base = backEnd.baseUrl();
        AiPromptConfigStore::installBackendUrlResolver([base] { return base; });
        chapterId = fixture.addChapter(text("一"), original);
        auto launcher = std::make_shared<AiPanelSheetLauncher>([this] {
            AiPanelServices services;
            services.access = AiAccess([this]() -> QCoro::Task<std::optional<QString>> {
                const QString current = token;
                co_return current;
            });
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
        loaded = ChapterContentFixture::settle(
            [&] { return page->bodyState() == LibraryChapterEditorPage::BodyState::editor && view(); });
    }
    ~EditorPanelRig() {
        while (AppSheetFrame *open = AppSheetFrame::topmostIn(page.get())) open->reject();
        QCoreApplication::processEvents();
        AiPromptConfigStore::installBackendUrlResolver(nullptr);
    }

    BlockEditorView *view() const {
        SlateworkEditorShell *shell = page->editorShell();
        return shell ? shell->editorView() : nullptr;
    }
    EditorState &state() const { return *page->content()->editorState(); }
    QString editorText() const { return state().document().nodeAt({0})->plainText(); }
    AiPanelBody *panel() const {
        for (AiPanelBody *found : page->findChildren<AiPanelBody *>()) {
            if (found->isVisible()) return found;
        }
        return nullptr;
    }
    bool waitPhase(AiSessionPhase phase) {
        return waitUntil([&] { return panel() && panel()->controller()->snapshot().phase == phase; });
    }
    QAbstractButton *button(const QString &name) const {
        return panel() ? panel()->findChild<QAbstractButton *>(name) : nullptr;
    }
    void click(const QString &name) {
        QAbstractButton *found = button(name);
        ASSERT_NE(found, nullptr) << name.toStdString();
        found->click();
    }

    // Selects the first sentence and opens polish from the right-click "AI…" and its card.
    void openPolishOnFirstSentence() {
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

    FakeBackEnd backEnd;
    QString token;
    ChapterContentFixture fixture;
    QString original;
    QString chapterId;
    std::unique_ptr<LibraryChapterEditorPage> page;
    bool loaded = false;
};

class AiPanelEditorTest : public ::testing::Test {
protected:
    LocaleScope locale{QStringLiteral("en")};
    EditorPanelRig rig{text("他推开门。雪落了下来。")};
};

TEST_F(AiPanelEditorTest, PolishAcceptedReplacesTheSelectionAndIsSaved) {
    ASSERT_TRUE(rig.loaded);
    rig.backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {candidates()});
    rig.openPolishOnFirstSentence();
    rig.click(QStringLiteral("aiPanelStart"));
    ASSERT_TRUE(rig.waitPhase(AiSessionPhase::reviewing));
    rig.click(QStringLiteral("aiResultAccept"));
    ASSERT_TRUE(waitUntil([&] { return rig.editorText() == text("她推开了门。雪落了下来。"); })) << rig.editorText().toStdString();
    EXPECT_EQ(rig.panel(), nullptr);
    blockingWait(rig.page->content()->flushPendingSave());
    EXPECT_TRUE(rig.fixture.body(rig.chapterId).contains(text("她推开了门。雪落了下来。"))) << rig.fixture.body(rig.chapterId).toStdString();
}

TEST_F(AiPanelEditorTest, AStreamResetOrACloseLeavesTheChapterAsItWas) {
    ASSERT_TRUE(rig.loaded);
    const QString savedBefore = rig.fixture.body(rig.chapterId);
    LoopbackHttpServer::Reply reset = candidates(30);
    reset.resetAfterPart = 1;
    LoopbackHttpServer::Reply slow = candidates(400);
    rig.backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {reset, slow});
    rig.openPolishOnFirstSentence();

    // Broken after two chunks: back to ready with the reason, Start offered again.
    rig.click(QStringLiteral("aiPanelStart"));
    ASSERT_TRUE(waitUntil([&] { return rig.panel()->controller()->snapshot().error.has_value(); }));
    EXPECT_EQ(rig.panel()->controller()->snapshot().phase, AiSessionPhase::ready);
    EXPECT_NE(rig.panel()->findChild<AiStatusBanner *>(QStringLiteral("aiPanelError")), nullptr);
    EXPECT_TRUE(rig.panel()->findChild<QAbstractButton *>(QStringLiteral("aiPanelStart"))->isEnabled());

    rig.click(QStringLiteral("aiSheetClose"));
    ASSERT_TRUE(waitUntil([&] { return rig.panel() == nullptr; }));

    // Closed while a reply streams: the gateway sees the connection go.
    rig.openPolishOnFirstSentence();
    rig.click(QStringLiteral("aiPanelStart"));
    ASSERT_TRUE(waitUntil([&] { return !rig.panel()->controller()->snapshot().streamingText.isEmpty(); }))
        << rig.panel()->controller()->snapshot().error.value_or(QString()).toStdString();
    rig.click(QStringLiteral("aiSheetClose"));
    ASSERT_TRUE(waitUntil([&] { return rig.panel() == nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return !rig.backEnd.server().hangUps().isEmpty(); }));

    EXPECT_EQ(rig.editorText(), rig.original);
    blockingWait(rig.page->content()->flushPendingSave());
    EXPECT_EQ(rig.fixture.body(rig.chapterId), savedBefore);
}

TEST_F(AiPanelEditorTest, ClosingThePanelGivesTheKeyboardBackToTheChapter) {
    ASSERT_TRUE(rig.loaded);
    rig.view()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return rig.view()->hasFocus(); }));
    rig.openPolishOnFirstSentence();
    rig.click(QStringLiteral("aiSheetClose"));
    ASSERT_TRUE(waitUntil([&] { return rig.panel() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] {
        QWidget *focused = QApplication::focusWidget();
        return focused && (focused == rig.view() || rig.view()->isAncestorOf(focused));
    }));
    // Typing right after closing lands in the chapter (over the selection the panel was opened on).
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("z"));
    EXPECT_TRUE(waitUntil([&] { return rig.editorText().contains(QLatin1Char('z')); })) << rig.editorText().toStdString();
}

// The panel as the editor opens it, in the light and night themes and both languages: ready,
// streaming, two candidates and a broken reply. The pictures go to INKVALE_SCREENSHOT_DIR.
TEST(AiPanelEditorLook, PhasesReadInBothThemesAndLanguages) {
    ThemeService *themes = ThemeService::instance();
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        for (const char *language : {"en", "zh"}) {
            SCOPED_TRACE(std::string(preset) + " " + language);
            themes->apply(AppAppearanceState::defaults().copyWith({.presetId = QString::fromLatin1(preset)}));
            const LocaleScope locale{QString::fromLatin1(language)};
            const QString tag = QStringLiteral("%1_%2").arg(QLatin1String(preset), QLatin1String(language));
            EditorPanelRig rig(text("他推开门。雪落了下来。"));
            ASSERT_TRUE(rig.loaded);
            LoopbackHttpServer::Reply reset = candidates(30);
            reset.resetAfterPart = 1;
            rig.backEnd.script(QStringLiteral("POST"), fakeai::streamPath, {candidates(300), reset});
            rig.openPolishOnFirstSentence();
            QWidget *surface = rig.panel()->parentWidget();
            while (surface && surface->parentWidget() != AppSheetFrame::topmostIn(rig.page.get())) surface = surface->parentWidget();
            ASSERT_NE(surface, nullptr);
            EXPECT_LE(surface->width(), 640);
            EXPECT_EQ(rig.button(QStringLiteral("aiPanelStart"))->text(),
                      appText(QStringLiteral("aiPanelStartAction"),
                              {{QStringLiteral("type"), QLatin1String(language) == QLatin1String("zh") ? text("润色") : QStringLiteral("polish")}}));
            screenshot(*rig.page, QStringLiteral("ai_panel_ready_") + tag);

            rig.click(QStringLiteral("aiPanelStart"));
            ASSERT_TRUE(waitUntil([&] { return !rig.panel()->controller()->snapshot().streamingText.isEmpty(); }));
            screenshot(*rig.page, QStringLiteral("ai_panel_streaming_") + tag);
            ASSERT_TRUE(rig.waitPhase(AiSessionPhase::reviewing));
            EXPECT_NE(rig.button(QStringLiteral("aiPanelCandidate-1")), nullptr);
            screenshot(*rig.page, QStringLiteral("ai_panel_candidates_") + tag);

            rig.click(QStringLiteral("aiResultRetry"));
            ASSERT_TRUE(waitUntil([&] { return rig.panel()->controller()->snapshot().error.has_value(); }));
            QCoreApplication::processEvents();
            screenshot(*rig.page, QStringLiteral("ai_panel_error_") + tag);
            EXPECT_EQ(rig.editorText(), rig.original);
        }
    }
    themes->apply(AppAppearanceState::defaults());
}

} // namespace
