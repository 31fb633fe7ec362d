#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/platform/app_host.h"
#include "app/platform/app_preferences.h"
#include "app/startup/app_engine.h"
#include "data/database/app_database.h"
#include "features/editor/domain/editor_state.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/story/data/story_workspace_repository.h"
#include "test_support.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The author keeps typing while the window closes (or the program quits) and its saves run:
// each key arrives just as a save ends or as the chapter would take keys again, the moments
// a close decides whether to save once more or to stop taking keys. The letters differ, so a
// key left out anywhere shows. Whatever the chapter took is saved, and what it took is
// everything typed up to the first key it refused: never a letter missing between two kept.
TEST(TypingThroughCloseTest, KeysTypedWhileTheWindowClosesAreSavedInOrderOrRefusedFromThereOn) {
    const struct {
        const char *name;
        bool quit;
    } rows[] = {{"window close", false}, {"quit", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDataRoot root;
        AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
        // With a tray icon the closed window is hidden and the program keeps running.
        AppHost::setHasTrayIcon(!row.quit);
        AppDelegate delegate;
        std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
        ASSERT_TRUE(window);
        auto works = window->engine()->rootView()->runtime()->services().get<StoryWorkspaceRepository>();

        QWidget *editor = e2e::writeFirstChapterOfNewWork(window.get(), QStringLiteral("The Salt Road"));
        ASSERT_TRUE(editor);
        const QString before = QStringLiteral("Dawn ");
        QTest::keyClicks(editor, before);
        ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Saved")));
        auto *page = window->findChild<LibraryChapterEditorPage *>();
        ASSERT_TRUE(page && page->content());
        ChapterEditorContent *content = page->content();
        BlockEditorView *view = page->editorShell()->editorView();
        const QString chapterId = content->chapterId();

        const QString keys = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        int sent = 0;
        bool closing = false;
        bool terminated = false;
        const auto typeNext = [&] {
            if (!closing || terminated || !window->isVisible() || sent >= keys.size()) return;
            const QString letter = keys.mid(sent++, 1);
            QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key(letter.at(0).toUpper().unicode()),
                                                            Qt::NoModifier, letter));
        };
        // A key the moment a save ends, and the moment the chapter takes keys again.
        const QMetaObject::Connection saves = QObject::connect(
            content, &ChapterEditorContent::saveStateChanged, view, [&](bool saving, bool pending) {
                if (!saving && !pending) typeNext();
            });
        const QMetaObject::Connection input =
            QObject::connect(content->editorState(), &EditorState::editableChanged, view, [&](bool editable) {
                if (editable) typeNext();
            });
        // The first key of the close, typed as the close begins.
        QTest::keyClick(view, Qt::Key_A);
        closing = true;
        sent = 1;
        if (row.quit) {
            delegate.setTerminate([&] { terminated = true; });
            delegate.requestTermination();
        } else {
            window->close();
        }
        ASSERT_TRUE(test::waitUntil([&] { return row.quit ? terminated : !window->isVisible(); }, 60000));
        closing = false;
        QObject::disconnect(saves);
        QObject::disconnect(input);
        // Whatever the chapter took after that is still saved while the program runs.
        if (!row.quit) {
            ASSERT_TRUE(test::waitUntil([&] { return !content->isDirty() && !content->isSaving(); }));
        }

        const QString kept = content->editorState()->document().nodeAt(NodePath{0})->plainText();
        const std::optional<QString> stored = blockingWait(works->getChapterMarkdownDocument(chapterId));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->trimmed(), kept.trimmed());
        ASSERT_TRUE(kept.startsWith(before)) << kept.toStdString();
        EXPECT_TRUE(keys.startsWith(kept.mid(before.size()))) << "typed " << keys.left(sent).toStdString()
                                                              << ", kept " << kept.toStdString();
        if (!row.quit) {
            // Back from the tray, the chapter takes keys again.
            window->show();
            EXPECT_TRUE(test::waitUntil([&] { return content->editorState()->isEditable(); }));
        }
        blockingWait(window->engine()->shutdown());
    }
    AppHost::setHasTrayIcon(false);
}

} // namespace

namespace {

// A window let go of after its database closed (a test that failed before its own shutdown):
// the chapter page's closing save fails as "database_closed" and keeps the words as a recovery
// draft; nothing crashes while the window and the save's leftovers go.
TEST(TypingThroughCloseTest, AWindowClosedAfterItsDatabaseKeepsTheUnsavedWordsAsADraft) {
    // The database closed alone, or by the engine's shutdown as a test's teardown does.
    for (const bool shutdown : {false, true}) {
        SCOPED_TRACE(shutdown ? "engine shut down" : "database closed");
        test::TempDataRoot root;
        AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
        AppDelegate delegate;
        std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
        ASSERT_TRUE(window);
        const std::shared_ptr<AppDatabase> database =
            window->engine()->rootView()->runtime()->services().get<AppDatabase>();
        QWidget *editor = e2e::writeFirstChapterOfNewWork(window.get(), QStringLiteral("The Salt Road"));
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, QStringLiteral("Dawn "));
        ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Saved")));
        auto *page = window->findChild<LibraryChapterEditorPage *>();
        ASSERT_TRUE(page && page->content());
        QPointer<ChapterEditorContent> content(page->content());
        const QString chapterId = content->chapterId();
        const QString workId = page->arguments().workId;

        if (shutdown) {
            // Typed just before the shutdown, whose close the edits outlive.
            QTest::keyClicks(editor, QStringLiteral("at sea"));
            blockingWait(window->engine()->shutdown());
        } else {
            blockingWait(database->close());
            QTest::keyClicks(editor, QStringLiteral("at sea"));
        }
        window.reset();
        ASSERT_TRUE(test::waitUntil([&] { return !content; }, 20000)) << "the closing save never ended";
        const QString body = QString::fromUtf8(test::readFile(root.path() + QStringLiteral("/plumet_workspace/works/") +
                                                              workId + QStringLiteral("/chapters/") + chapterId +
                                                              QStringLiteral(".md")));
        const QString draft = QString::fromUtf8(test::readFile(root.path() + QStringLiteral("/plumet_workspace/works/") +
                                                               workId + QStringLiteral("/chapters/") + chapterId +
                                                               QStringLiteral(".recovery.md")));
        // Saved before the close, or kept as a draft: the words are not lost.
        EXPECT_TRUE(body.contains(QStringLiteral("Dawn at sea")) || draft.contains(QStringLiteral("Dawn at sea")))
            << body.toStdString() << " / " << draft.toStdString();
    }
}

} // namespace
