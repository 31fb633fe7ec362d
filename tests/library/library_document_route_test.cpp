#include "library_test_support.h"
#include "shared_kit_test_support.h"

#include "app/app_appearance.h"
#include "app/modular/app_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/document_block_decorations.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "test_support.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

const char *const documentRouteChapter =
    "# Harbour notes\n\n"
    "A guide with **bold**, _italic_, ~~struck~~ and `code` text, and a [link](https://example.com).\n\n"
    "## Checklist\n\n"
    "- [x] Pack the charts\n"
    "- [ ] 检查灯塔\n\n"
    "## Steps\n\n"
    "1. Leave at dawn\n"
    "2. Follow the coast\n"
    "   - keep the lighthouse left\n"
    "     - and the reef right\n"
    "3. Anchor in the bay\n\n"
    "> The sea is calm tonight.\n"
    ">\n"
    "> - quote with a list\n\n"
    "---\n\n"
    "| Port | Hours |\n"
    "| --- | --- |\n"
    "| North | 6 |\n"
    "| 南港 | 9 |\n\n"
    "```\n"
    "# not a heading\n"
    "- not a list\n"
    "```\n\n"
    "![map](https://example.com/map.png)\n";

// The whole application on an empty data folder, its router in a window.
class LibraryDocumentRouteTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppRegistry registry = buildDefaultAppRegistry();
        runtime = blockingWait(registry.bootstrap());
        test::showRouter(window, *runtime, QSize(1000, 2100));
    }
    void TearDown() override {
        window.close();
        blockingWait(runtime->dispose());
    }
    StoryWorkspaceRepository &works() const { return *runtime->services().get<StoryWorkspaceRepository>(); }

    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppRuntime> runtime;
    QWidget window;
};

void settleDocumentPicture() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace

// An ebook chapter opened on its route shows every block kind in the document set-up, in
// both themes and both languages (saved as pictures when INKVALE_SCREENSHOT_DIR is set).
TEST_F(LibraryDocumentRouteTest, AnEbookChapterShowsEveryBlockKind) {
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("Harbour");
    draft.genre = PlumetGenre::ebook;
    const PlumetWork work = blockingWait(works().createWork(draft));
    blockingWait(works().addChapter(QStringLiteral("Notes"), work.id));
    const QString chapterId = blockingWait(works().listChapters(work.id)).first().id;
    const QString markdown = QString::fromUtf8(documentRouteChapter);
    blockingWait(works().saveChapterMarkdownDocument(chapterId, markdown, QStringLiteral("Harbour notes"), 60));

    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            SCOPED_TRACE((preset + QLatin1Char('-') + language).toStdString());
            AppLanguage::setOverride(QLocale(language));
            blockingWait(LocalizationRuntime::current()->setLocale(language));
            runtime->router()->go(QStringLiteral("/library/work/%1/chapter/%2").arg(work.id, chapterId));
            LibraryChapterEditorPage *editor = nullptr;
            ASSERT_TRUE(test::waitUntil([&] {
                editor = test::currentRoutePageOf<LibraryChapterEditorPage>(*runtime);
                return editor && editor->bodyState() == LibraryChapterEditorPage::BodyState::editor;
            }));
            EXPECT_EQ(editor->content()->setup().profile(), EditorProfile::document);
            BlockEditorView *view = editor->editorShell()->editorView();
            EXPECT_TRUE(DocumentBlockDecorations::of(view));
            settleDocumentPicture();
            EXPECT_TRUE(view->checkDrift());
            EXPECT_EQ(DocumentBlockDecorations::of(view)->grids().size(), 1u);
            const QImage picture = test::screenshot(window, QStringLiteral("document-chapter-") + preset +
                                                                QLatin1Char('-') + language);
            EXPECT_FALSE(picture.isNull());
            runtime->router()->go(QStringLiteral("/home"));
            ASSERT_TRUE(test::waitUntil([&] { return !test::currentRoutePageOf<LibraryChapterEditorPage>(*runtime); }));
        }
    }
    // Opening and leaving wrote nothing new: the file still holds what was saved.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    AppLanguage::setOverride(QLocale(QStringLiteral("en")));
    const auto stored = blockingWait(works().getChapterMarkdownDocument(chapterId));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->trimmed(), markdown.trimmed());
}
