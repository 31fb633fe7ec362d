// A character filled in from the autofill sheet and saved from the character library of the
// work's right rail, as an author does it in the main window.
#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/platform/app_preferences.h"
#include "app/startup/app_engine.h"
#include "data/database/app_database.h"
#include "test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

TEST(CharacterAutofillTest, AnAutofilledCharacterIsSavedFromTheRailsLibrary) {
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    // Creates the account that the sign-in below uses.
    backEnd.accounts().seedDemo();
    // Set before the delegate and the window exist, so the program starts with the fake back end's
    // address. The unset at the end keeps it from later tests in the same process.
    qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    ASSERT_TRUE(e2e::signInFromTopBar(window.get(), QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo")));
    AppDatabase &database = *window->engine()->rootView()->runtime()->services().get<AppDatabase>();
    // Runs the query anew on each call, so a wait can poll it. The rows come in no promised order,
    // as the query has no ORDER BY.
    const auto characters = [&] {
        return blockingWait(database.select(QStringLiteral("SELECT title FROM story_blocks WHERE kind = 'character'"), {}));
    };

    ASSERT_TRUE(e2e::writeFirstChapterOfNewWork(window.get(), QStringLiteral("The Salt Road")));
    e2e::click(e2e::waitNamed(e2e::waitObject(window.get(), QStringLiteral("desktop-work-right-rail")),
                              QStringLiteral("Character library")));
    // One typed by hand first, as an author starts.
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Add Character")));
    QLineEdit *typed = e2e::waitField(window.get(), QStringLiteral("Name"));
    ASSERT_TRUE(typed);
    // The picture beside the field has a name of its own.
    QWidget *avatar = e2e::waitObject(window.get(), QStringLiteral("story-character-avatar-view"));
    ASSERT_TRUE(avatar);
    EXPECT_EQ(e2e::accessibleName(avatar), QStringLiteral("Character avatar"));
    // Without a name the press is refused aloud.
    e2e::click(e2e::waitNamedKind(window.get(), QStringLiteral("Create Character"), "QPushButton"));
    // Looks through the labels again on each turn, since the message appears after the press and
    // more than one snack bar may exist.
    EXPECT_TRUE(test::waitUntil([&] {
        for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("appSnackBar")))
            if (label->text() == QLatin1String("Enter the character's name first")) return true;
        return false;
    }));
    // The refused press must have written nothing; the counts of 1 and 2 awaited later build on
    // this zero.
    EXPECT_TRUE(characters().size() == 0);
    typed->setFocus();
    QTest::keyClicks(typed, QStringLiteral("Mara"));
    e2e::click(e2e::waitNamedKind(window.get(), QStringLiteral("Create Character"), "QPushButton"));
    ASSERT_TRUE(test::waitUntil([&] { return characters().size() == 1; }));
    // The row can be there before the form has closed. Waiting for its button to go keeps the next
    // steps from finding the old form.
    ASSERT_TRUE(test::waitUntil([&] { return !e2e::named(window.get(), QStringLiteral("Create Character")); }));

    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Add Character")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Autofill")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Generate Drafts")));
    auto *apply = qobject_cast<QPushButton *>(e2e::waitNamedKind(window.get(), QStringLiteral("Apply to Form"), "QPushButton"));
    ASSERT_TRUE(apply);
    // The button can be on the sheet before there is a draft to apply, so being found is not
    // enough.
    ASSERT_TRUE(test::waitUntil([&] { return apply->isEnabled(); }));
    // Pressed the moment the sheet is gone: the form holds the draft by then.
    e2e::click(apply);
    // The 0 allows no waiting: the field has to be there at once after the press. A longer wait
    // would hide a form that fills in late.
    QLineEdit *name = e2e::waitField(window.get(), QStringLiteral("Name"), 0);
    ASSERT_TRUE(name);
    // Read before saving, because the form and its field go away once the character is created.
    const QString generated = name->text();
    EXPECT_FALSE(generated.isEmpty());
    e2e::click(e2e::waitNamedKind(window.get(), QStringLiteral("Create Character"), "QPushButton", 0));
    ASSERT_TRUE(test::waitUntil([&] { return characters().size() == 2; }));
    const SqlRows rows = characters();
    // Either row may be the generated one: with Mara in row 0 the draft is in row 1, or the other
    // way round.
    EXPECT_TRUE(rows.at(0, 0).toDisplayString() == generated || rows.at(1, 0).toDisplayString() == generated);
    EXPECT_TRUE(test::waitUntil([&] { return !e2e::named(window.get(), QStringLiteral("Create Character")); }));
    // Waits for the engine to finish shutting down while the window that owns it and the data root
    // still exist.
    blockingWait(window->engine()->shutdown());
    qunsetenv("INKVALE_API_BASE_URL");
}

} // namespace
