/*
 * Runs the program twice over one temporary data folder, with a failed save in between, and
 * follows the unsaved text from the editor to a recovery file and back into the chapter. The
 * window's accessible names tell when a stage is done, while a search of the folder shows what
 * really reached the disk. The stages depend on their order: the body's path and bytes are taken
 * while the file is sound, and the first window is shut down before the folder is repaired for the
 * second.
 */
#include "e2e_window_driver.h"

#include "app_delegate.h"
#include "main_loom_window.h"

#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_engine.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Matches by the end of the path and by raw bytes, and returns an empty list when nothing fits.
// The suffix ".md" also matches names ending in ".recovery.md", so a count of one for ".md" covers
// both kinds.
QStringList recoveryFilesHolding(const QString &root, const QString &suffix, const QByteArray &text) {
    QStringList found;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(suffix) && test::readFile(path).contains(text)) found << path;
    }
    return found;
}

// The chapter's body cannot be replaced (a folder stands where the file was), so the save at
// quit fails; the author copies the draft and goes on. The next start offers the kept text on
// the chapter, and applying it stores it in the chapter.
TEST(RecoveryDraftTest, TextAFailedSaveAtQuitCouldNotStoreIsOfferedWhenTheChapterOpensAgain) {
    test::TempDataRoot root;
    const QString preferencesFile = root.file(QStringLiteral("config/preferences.ini"));
    AppPreferences::setShared(std::make_shared<FileAppPreferences>(preferencesFile));
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);

    QWidget *editor = e2e::writeFirstChapterOfNewWork(window.get(), QStringLiteral("Harbour Lights"));
    ASSERT_TRUE(editor);
    const QString saved = QStringLiteral("The tide came in.");
    QTest::keyClicks(editor, saved);
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Saved")));
    // Waiting for exactly one match makes the first() below unambiguous: that path is the
    // chapter's body.
    ASSERT_TRUE(test::waitUntil([&] { return recoveryFilesHolding(root.path(), QStringLiteral(".md"), saved.toUtf8()).size() == 1; }));
    const QString body = recoveryFilesHolding(root.path(), QStringLiteral(".md"), saved.toUtf8()).first();
    const QByteArray savedBytes = test::readFile(body);
    ASSERT_TRUE(QFile::remove(body));
    // A folder can take the name only after the file is removed. It blocks writing the body while
    // the rest of the data folder stays usable, so a recovery file can still be written.
    ASSERT_TRUE(QDir().mkdir(body));

    QTest::keyClicks(editor, QStringLiteral(" "));
    // The composing letters are provisional and the commit replaces them, so they must not turn up
    // in the text compared later.
    QInputMethodEvent preedit(QStringLiteral("chaoshui"), {});
    QApplication::sendEvent(editor, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("潮水退了。"));
    QApplication::sendEvent(editor, &commit);
    QTest::keyClicks(editor, QStringLiteral(" Gulls"));
    // Leaves out the space typed before the composition. The whole chapter is therefore saved, a
    // space, then this: "The tide came in. 潮水退了。 Gulls".
    const QString unsaved = QStringLiteral("潮水退了。 Gulls");
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Save failed · Retry")));

    // Quit: the save fails again, the author keeps a copy of the draft and goes on.
    bool terminated = false;
    // The callback records the request instead of ending the process, so the test can go on to a
    // second start.
    delegate.setTerminate([&] { terminated = true; });
    delegate.requestTermination();
    QWidget *copy = e2e::waitNamed(window.get(), QStringLiteral("Copy draft and continue"));
    ASSERT_TRUE(copy);
    e2e::click(copy);
    ASSERT_TRUE(test::waitUntil([&] { return terminated; }));
    // The engine's shutdown is awaited while its window still exists; after that the files on disk
    // can be counted.
    blockingWait(window->engine()->shutdown());
    window.reset();
    ASSERT_EQ(recoveryFilesHolding(root.path(), QStringLiteral(".recovery.md"), unsaved.toUtf8()).size(), 1);

    // The folder goes, the file is back as it was last saved; the next start offers the rest.
    ASSERT_TRUE(QDir(body).removeRecursively());
    test::writeFile(body, savedBytes);
    // A new object over the same file makes the second start read its preferences from disk, not
    // from the first start's memory.
    AppPreferences::setShared(std::make_shared<FileAppPreferences>(preferencesFile));
    AppDelegate secondDelegate;
    window = e2e::startMainWindow(secondDelegate);
    ASSERT_TRUE(window);
    QWidget *tab = e2e::waitNamed(window.get(), QStringLiteral("Harbour Lights"));
    ASSERT_TRUE(tab);
    e2e::click(tab);
    editor = e2e::waitNamed(window.get(), QStringLiteral("Chapter text"));
    ASSERT_TRUE(editor);
    // The editor must show just the saved text: the kept text is offered, not merged in unasked.
    EXPECT_TRUE(test::waitUntil([&] { return e2e::accessibleText(editor) == saved; })) << e2e::accessibleText(editor).toStdString();
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Text that couldn't be saved earlier was kept for this chapter.")));

    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("View")));
    // The sheet's title and its text field share the name; the field holds the text.
    QPlainTextEdit *kept = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QPlainTextEdit *field : window->findChildren<QPlainTextEdit *>()) {
            if (field->isVisible() && e2e::accessibleName(field) == QLatin1String("Kept text")) kept = field;
        }
        return kept != nullptr;
    }));
    EXPECT_TRUE(e2e::accessibleText(kept).contains(unsaved)) << e2e::accessibleText(kept).toStdString();
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Close")));
    ASSERT_TRUE(test::waitUntil([&] { return !e2e::named(window.get(), QStringLiteral("Kept text")); }));

    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Apply")));
    // The editor is looked up again, as applying the text may have rebuilt it.
    editor = e2e::waitNamed(window.get(), QStringLiteral("Chapter text"));
    ASSERT_TRUE(editor);
    EXPECT_TRUE(test::waitUntil([&] { return e2e::accessibleText(editor) == saved + QLatin1Char(' ') + unsaved; }))
        << e2e::accessibleText(editor).toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return !e2e::named(window.get(), QStringLiteral("Apply")); }));
    EXPECT_TRUE(test::waitUntil([&] {
        // Both conditions belong to one wait: the recovery file has to be gone while the body
        // holds the joined text. Trimming allows for a line break at the end of the file.
        return QString::fromUtf8(test::readFile(body)).trimmed() == saved + QLatin1Char(' ') + unsaved &&
               recoveryFilesHolding(root.path(), QStringLiteral(".recovery.md"), unsaved.toUtf8()).isEmpty();
    })) << test::readFile(body).toStdString();
    blockingWait(window->engine()->shutdown());
}

} // namespace
