// An author's whole session through the main window against the fake back end and AI gateway:
// signed in, settings changed and changed back, a work written with AI help, quit and started
// again on the same data root.
#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "fake_ai_gateway.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/startup/app_engine.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "test_support.h"

#include <QApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

const QString continued = QStringLiteral("The wind dropped. Somewhere a bell rang.");

test::LoopbackHttpServer::Reply continuation(int delayMs) {
    return test::fakeai::stream({test::fakeai::chunkLine(QStringLiteral("The wind dropped. ")),
                                 test::fakeai::chunkLine(QStringLiteral("Somewhere a bell rang.")), test::fakeai::doneLine()},
                                delayMs);
}

test::LoopbackHttpServer::Reply polishCandidates() {
    return test::fakeai::stream({test::fakeai::chunkLine(QStringLiteral("【候选 1】\nMara flung the door open by lantern light.\n")),
                                 test::fakeai::chunkLine(QStringLiteral("【候选 2】\nBy lantern light, Mara opened the door.")),
                                 test::fakeai::doneLine()},
                                30);
}

class StorySessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        backEnd.accounts().seedDemo();
        qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());
        preferencesFile = root.file(QStringLiteral("config/preferences.ini"));
        AppPreferences::setShared(std::make_shared<FileAppPreferences>(preferencesFile));
        AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    }
    void TearDown() override {
        if (window) blockingWait(window->engine()->shutdown());
        window.reset();
        qunsetenv("INKVALE_API_BASE_URL");
    }

    AppSettingsNotifier &settings() {
        return *window->engine()->rootView()->runtime()->services().get<AppSettingsNotifier>();
    }

    const QString chapterOne = QStringLiteral("Mara walked the salt road at dawn. Tobin followed with the lamp. "
                                              "A stranger knocked at the inn door. The harbour lay under fog. "
                                              "The gang kept the docks. Footsteps echoed after them.");
    const QString chapterTwoFirst = QStringLiteral("Rain fell on the harbour all night.");
    const QString chapterTwoSecond = QStringLiteral("Mara opened the door.");
    QString workId;
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    QString preferencesFile;
    std::unique_ptr<AppDelegate> delegate = std::make_unique<AppDelegate>();
    std::unique_ptr<MainLoomWindow> window;
};

TEST_F(StorySessionTest, AnAuthorsSessionKeepsWhatWasAcceptedAcrossARestart) {
    window = e2e::startMainWindow(*delegate);
    ASSERT_TRUE(window);
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("New work")));

    // Sign in from the top bar's person button.
    ASSERT_TRUE(e2e::signInFromTopBar(window.get(), QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo")));
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/login")).size(), 1);

    // Night, then Chinese and back to English, from the settings page.
    QWidget *dialog = e2e::openSettings(window.get());
    ASSERT_TRUE(dialog);
    e2e::click(e2e::waitObject(dialog, QStringLiteral("settings-appearance-tile")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Night voyage")));
    ASSERT_TRUE(test::waitUntil([&] { return settings().value().appearance.presetId == QLatin1String("night_voyage"); }));
    ASSERT_TRUE(e2e::closeTopSheet(window.get()));
    e2e::click(e2e::waitObject(dialog, QStringLiteral("settings-locale-tile")));
    // The choice closes the sheet by itself.
    e2e::pressKey(e2e::waitNamed(window.get(), QStringLiteral("简体中文")), Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([] { return LocalizationRuntime::current()->currentLocale() == QLatin1String("zh"); }));
    ASSERT_TRUE(test::waitUntil([&] { return !e2e::named(window.get(), QStringLiteral("简体中文")); }));
    e2e::click(e2e::waitObject(dialog, QStringLiteral("settings-locale-tile")));
    e2e::pressKey(e2e::waitNamed(window.get(), QStringLiteral("English")), Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([] { return LocalizationRuntime::current()->currentLocale() == QLatin1String("en"); }));
    ASSERT_TRUE(test::waitUntil([&] { return !e2e::named(window.get(), QStringLiteral("简体中文")); }));
    ASSERT_TRUE(e2e::closeUtilityDialog(window.get()));
    EXPECT_EQ(settings().value().localeSetting, AppLocaleSetting::en);

    // A work with two chapters, typed.
    QWidget *editor = e2e::writeFirstChapterOfNewWork(window.get(), QStringLiteral("The Salt Road"));
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, chapterOne);
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Saved")));
    workId = e2e::workIdOfTab(window.get(), QStringLiteral("The Salt Road"));
    ASSERT_FALSE(workId.isEmpty());
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("New chapter")));
    QLineEdit *chapterTitle = e2e::waitField(window.get(), QStringLiteral("Chapter title"));
    ASSERT_TRUE(chapterTitle);
    chapterTitle->setFocus();
    QTest::keyClicks(chapterTitle, QStringLiteral("Harbour Rain"));
    QTest::keyClick(chapterTitle, Qt::Key_Return);
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Harbour Rain")));
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Harbour Rain, Click to rename chapter")));
    editor = e2e::waitNamed(window.get(), QStringLiteral("Chapter text"));
    ASSERT_TRUE(editor && test::waitUntil([&] { return editor->hasFocus(); }));
    QTest::keyClicks(editor, chapterTwoFirst);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, chapterTwoSecond);
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Saved")));

    const QString typedTwo = e2e::accessibleText(editor);

    // The second paragraph, selected from the keyboard, goes to the AI: "continue" first. Its
    // first reply breaks off mid-way; the second is accepted.
    test::LoopbackHttpServer::Reply cut = continuation(30);
    cut.resetAfterPart = 1;
    backEnd.script(QStringLiteral("POST"), test::fakeai::streamPath, {cut, continuation(30)});
    QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("AI writing")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Continue")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Start continuation")));
    ASSERT_TRUE(e2e::waitObject(window.get(), QStringLiteral("aiPanelError")));
    EXPECT_EQ(e2e::accessibleText(editor), typedTwo);
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Start continuation")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Insert")));
    ASSERT_TRUE(test::waitUntil([&] { return e2e::accessibleText(editor).contains(continued); }))
        << e2e::accessibleText(editor).toStdString();
    const QString afterContinue = e2e::accessibleText(editor);
    EXPECT_EQ(afterContinue.count(continued), 1);

    // Then "polish": the gateway fails once with a 500, then offers two versions, rejected.
    backEnd.script(QStringLiteral("POST"), test::fakeai::streamPath,
                   {test::FakeBackEnd::error(500, QStringLiteral("internal")), polishCandidates()});
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("AI writing")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Polish")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Start polish")));
    ASSERT_TRUE(e2e::waitObject(window.get(), QStringLiteral("aiPanelError")));
    EXPECT_EQ(e2e::accessibleText(editor), afterContinue);
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Start polish")));
    // The reply under review (its retry offered), then turned down.
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Try again")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Keep original")));
    ASSERT_TRUE(test::waitUntil([&] { return !e2e::named(window.get(), QStringLiteral("Try again")); }));
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(e2e::accessibleText(editor), afterContinue);
    EXPECT_FALSE(afterContinue.contains(QStringLiteral("lantern")));
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Saved")));

    // Quit, and start again on the same data root and preferences.
    auto works = window->engine()->rootView()->runtime()->services().get<StoryWorkspaceRepository>();
    const QList<PlumetChapter> chaptersBefore = blockingWait(works->listChapters(workId));
    ASSERT_EQ(chaptersBefore.size(), 2);
    ASSERT_TRUE(e2e::quitThroughTheHost(*delegate, *window));
    window.reset();

    // One file per chapter, holding exactly what was typed and accepted.
    QStringList withOne, withTwo;
    QDirIterator it(root.path(), {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString body = QString::fromUtf8(test::readFile(it.next()));
        if (body.contains(QStringLiteral("salt road"))) withOne << body;
        if (body.contains(chapterTwoFirst)) withTwo << body;
    }
    ASSERT_EQ(withOne.size(), 1);
    EXPECT_EQ(withOne.first().trimmed(), chapterOne);
    ASSERT_EQ(withTwo.size(), 1);
    EXPECT_EQ(withTwo.first().count(continued), 1) << withTwo.first().toStdString();
    EXPECT_FALSE(withTwo.first().contains(QStringLiteral("lantern")));

    AppPreferences::setShared(std::make_shared<FileAppPreferences>(preferencesFile));
    delegate = std::make_unique<AppDelegate>();
    window = e2e::startMainWindow(*delegate);
    ASSERT_TRUE(window);
    EXPECT_EQ(settings().value().appearance.presetId, QStringLiteral("night_voyage"));
    works = window->engine()->rootView()->runtime()->services().get<StoryWorkspaceRepository>();
    const QList<PlumetChapter> chaptersAfter = blockingWait(works->listChapters(workId));
    ASSERT_EQ(chaptersAfter.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(chaptersAfter.at(i).id, chaptersBefore.at(i).id);
        EXPECT_EQ(chaptersAfter.at(i).title, chaptersBefore.at(i).title);
    }
    // The work comes back on the chapter last written, showing the accepted text only.
    editor = e2e::waitNamed(window.get(), QStringLiteral("Chapter text"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Harbour Rain, Click to rename chapter")));
    EXPECT_TRUE(test::waitUntil([&] { return e2e::accessibleText(editor) == afterContinue; }))
        << e2e::accessibleText(editor).toStdString();
}

} // namespace
