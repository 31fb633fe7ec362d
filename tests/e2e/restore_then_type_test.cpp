#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_sheet.h"
#include "app/startup/app_engine.h"
#include "features/library/presentation/reader_editor_history_sheets.h"
#include "features/library/presentation/reader_editor_more_menu.h"
#include "features/story/data/story_workspace_repository.h"
#include "test_support.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The version the author picks in the history sheet, restored from its preview.
bool restoreNewestVersion(QWidget *window) {
    if (!e2e::chooseChapterMoreAction(window, ReaderEditorMoreAction::historyVersions)) return false;
    auto *sheet = e2e::waitTopSheetContent<ReaderEditorHistorySheet>(
        window, [](ReaderEditorHistorySheet *list) { return !list->isLoading() && !list->tiles().isEmpty(); });
    if (!sheet) {
        ADD_FAILURE() << "the history sheet shows no version";
        return false;
    }
    e2e::click(sheet->tiles().first());
    auto *preview = e2e::waitTopSheetContent<ReaderEditorHistoryPreviewSheet>(window);
    if (!preview) {
        ADD_FAILURE() << "the version's preview did not open";
        return false;
    }
    e2e::click(preview->restoreButton());
    return test::waitUntil([&] { return AppSheetFrame::topmostIn(window) == nullptr; });
}

// A restore replaces the editor's document. The author types at once, without a click or an
// arrow key: the keys land in the restored text, at the end when the stored writing position
// does not fit it, and are saved.
TEST(RestoreThenTypeTest, KeysTypedRightAfterARestoreLandInTheRestoredChapter) {
    test::TempDataRoot root;
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    auto works = window->engine()->rootView()->runtime()->services().get<StoryWorkspaceRepository>();

    QWidget *editor = e2e::writeFirstChapterOfNewWork(window.get(), QStringLiteral("The Salt Road"));
    ASSERT_TRUE(editor);
    // The caret ends in the third paragraph, which the restored version does not have.
    QTest::keyClicks(editor, QStringLiteral("Dawn broke over the salt flats."));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("The gulls came in low."));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("Nobody spoke."));
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Saved")));
    const QString workId = e2e::workIdOfTab(window.get(), QStringLiteral("The Salt Road"));
    ASSERT_FALSE(workId.isEmpty());
    const QList<PlumetChapter> chapters = blockingWait(works->listChapters(workId));
    ASSERT_EQ(chapters.size(), 1);
    const QString chapterId = chapters.first().id;

    // The stored writing position points into the third paragraph.
    test::waitUntil([] { return false; }, 500);
    // One paragraph, sharing none of the text the caret was in.
    const QString version = QStringLiteral("Tide.");
    blockingWait(works->saveChapterSnapshot(chapterId, version, QStringLiteral("idle_checkpoint")));
    ASSERT_TRUE(restoreNewestVersion(window.get()));
    editor = e2e::waitNamed(window.get(), QStringLiteral("Chapter text"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(test::waitUntil([&] { return e2e::accessibleText(editor) == version; }))
        << e2e::accessibleText(editor).toStdString();

    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Gulls."));
    EXPECT_EQ(e2e::accessibleText(editor), version + QStringLiteral(" Gulls."));
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Saved")));
    EXPECT_TRUE(test::waitUntil([&] {
        const std::optional<QString> body = blockingWait(works->getChapterMarkdownDocument(chapterId));
        return body && body->trimmed() == version + QStringLiteral(" Gulls.");
    }));
    blockingWait(window->engine()->shutdown());
}

} // namespace
