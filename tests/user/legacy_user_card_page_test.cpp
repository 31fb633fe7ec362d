/*
 * Checks the legacy user card page against a fake back end: loading once per account, saving
 * edited fields, changing the portrait and ignoring a card that arrives too late. The fixture
 * prepares two accounts, one with a filled card and one without, and opens the page through a
 * router with the services it needs. Tests act on widgets found by object name and then wait for a
 * condition, since loads and saves finish through the event loop. Results are read from the fields
 * and snack bars as well as from the fake server's request log and stored accounts. Two tests of
 * static helpers need no page.
 */
#include "account_pages_fixture.h"
#include "app/shell/app_file_picker.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/user/presentation/legacy_user_card_page.h"
#include "l10n/localization_runtime.h"

#include <QTest>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Stands in for the system's file dialog. Only pickFiles gives a file, so the portrait change has
// to ask through that method.
class PortraitPicker final : public AppFilePicker {
public:
    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { co_return std::nullopt; }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType, bool, QStringList) override {
        // A 90 by 90 square held in memory. Its shape is not the 2 to 3 of the portrait, so the
        // crop step really has to change it.
        co_return FilePickResult{{PickedFile{QStringLiteral("card.png"), QString(), solidPng(Qt::darkRed, 90, 90)}}};
    }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override { co_return std::nullopt; }
    bool supportsDirectoryPicker() const override { return false; }
};

class LegacyCardPageTest : public AccountPagesFixture {
protected:
    void SetUp() override {
        // The base goes first, because the lines below change an account it has put into the back
        // end.
        AccountPagesFixture::SetUp();
        // All changes through this reference come before addUser(), as adding to the list may move
        // its elements.
        FakeUser &writer = backEnd.accounts().users[0];
        writer.legacyUserId = 42;
        // There is no imageUrl here, so the picture test can tell from its absence that nothing
        // was saved yet. The markup in location is what the summary has to show as plain text.
        writer.legacyCard = {{"age", "31"},
                             {"occupation", "Teacher"},
                             {"location", "<b>Hangzhou</b>"},
                             {"writingPreference", "Nights"},
                             {"organization", "Ink club"},
                             {"genreLabel", "Mystery"},
                             {"styleLabel", "Dark"}};
        FakeUser other;
        other.id = QStringLiteral("u-2002");
        other.email = QStringLiteral("other@example.org");
        other.password = QStringLiteral("other-secret");
        other.nickname = QStringLiteral("Other");
        // This account gets an id but no card, so its other fields must come up empty.
        other.legacyUserId = 77;
        backEnd.accounts().addUser(other);
    }

    // Can be called signed out as well as signed in: the page then offers its login button and
    // loads the card once the session changes.
    AppRouter &open() {
        return router(QStringLiteral("/user/legacy-card"),
                      {{QStringLiteral("user-legacy-card"), QStringLiteral("/user/legacy-card"),
                        [this](const AppRouterState &) {
                            LegacyUserCardPage::Services services;
                            services.session = notifier;
                            services.auth = forwarding;
                            services.avatars = avatars;
                            services.filePicker = std::make_shared<PortraitPicker>();
                            return new LegacyUserCardPage(services);
                        }}});
    }
    LegacyUserCardPage *page() { return window ? window->findChild<LegacyUserCardPage *>() : nullptr; }
    QString field(const char *name) {
        QLineEdit *edit = find<QLineEdit>(QLatin1String(name));
        return edit ? edit->text() : QStringLiteral("<none>");
    }
    qsizetype cardLoads() { return sent("GET", "/migration/dav-odure/user-card"); }
    void waitForCard() {
        // A failed ASSERT leaves only this helper; the failure is recorded and the calling test
        // goes on.
        ASSERT_TRUE(waitUntil([&] { return find<QWidget>(QStringLiteral("legacy-card-content")) != nullptr; }));
    }

    // Members are initialised in the order of their declaration, so this one has to stay above
    // avatars, whose initialiser passes it on.
    std::shared_ptr<InkvaleUploadRepository> uploads = [this] {
        InkvaleUploadRepositoryOptions options;
        options.clock = clock;
        return std::make_shared<InkvaleUploadRepository>(config, session, options);
    }();
    std::shared_ptr<MemoryAppPreferences> avatarPreferences = std::make_shared<MemoryAppPreferences>();
    TempDataRoot root;
    std::shared_ptr<CharacterAvatarRepository> avatars = [this] {
        CharacterAvatarRepositoryOptions options;
        options.clock = clock;
        // Every opening gets the same in-memory store, so what the repository writes stays within
        // this test.
        options.openPreferences = [this] { return avatarPreferences; };
        return std::make_shared<CharacterAvatarRepository>(forwarding, uploads, options);
    }();
};

TEST(LegacyCardPreviewTest, ThePortraitTakesItsShareOfTheWidthWithinBounds) {
    // The middle row is 0.46 of the width: 400 gives 184. At that share 200 would give 92 and 1000
    // would give 460, so the outer rows land on the bounds 120 and 260. The height is one and a
    // half times the portrait's width.
    const struct {
        double width;
        QSizeF expected;
    } cases[] = {{200, {120, 180}}, {400, {184, 276}}, {1000, {260, 390}}};
    for (const auto &c : cases) EXPECT_EQ(LegacyCardImage::sizeFor(c.width), c.expected) << c.width;
}

TEST(LegacyCardPreviewTest, TheSummaryJoinsWhatIsThereAndAgesAreUpToThreeDigits) {
    // Both parts are trimmed, and the dot appears only when two parts are left.
    EXPECT_EQ(LegacyUserCardPage::summaryOf(QStringLiteral(" Teacher "), QStringLiteral(" Hangzhou")),
              QStringLiteral("Teacher · Hangzhou"));
    EXPECT_EQ(LegacyUserCardPage::summaryOf(QStringLiteral("  "), QStringLiteral("Hangzhou")), QStringLiteral("Hangzhou"));
    EXPECT_EQ(LegacyUserCardPage::summaryOf(QString(), QString()), QString());
    // An empty age is valid, as it clears the value. Arabic-Indic digits must fail, so testing for
    // Unicode digits is not enough, and so must "1" with a line break after it, which a pattern
    // ending in $ would let through.
    const struct {
        const char *age;
        bool valid;
    } ages[] = {{"120", true}, {"7", true}, {"", true}, {"12a", false}, {"1234", false}, {"١٢", false}, {"1\n", false}};
    for (const auto &a : ages) EXPECT_EQ(LegacyUserCardPage::isValidAge(QString::fromUtf8(a.age)), a.valid) << a.age;
}

// The card is asked for once per account while the page is open.
TEST_F(LegacyCardPageTest, TheCardLoadsOncePerAccount) {
    open();
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("legacy-card-go-to-login")));
    EXPECT_EQ(cardLoads(), 0);

    signInWriter();
    waitForCard();
    EXPECT_EQ(cardLoads(), 1);
    EXPECT_EQ(field("legacy-card-occupation"), QStringLiteral("Teacher"));
    EXPECT_EQ(text(QStringLiteral("legacy-card-summary")), QStringLiteral("Teacher · <b>Hangzhou</b>"));
    // With its default automatic format, QLabel would read the tags as rich text.
    EXPECT_EQ(find<QLabel>(QStringLiteral("legacy-card-summary"))->textFormat(), Qt::PlainText);
    EXPECT_EQ(text(QStringLiteral("legacy-card-legacy-id")), appText(QStringLiteral("legacyUserCardYanchuanId")) + ": 42");
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("legacy-card-yanchuan-id"))->isReadOnly());

    // The same account in another session state: nothing is asked again, edits stay.
    type(QStringLiteral("legacy-card-occupation"), QStringLiteral("Editor"));
    UserProfileChanges changes;
    changes.bio = QStringLiteral("new");
    ASSERT_TRUE(blockingWait(notifier->updateProfile(changes)));
    blockingWait(session->signOut());
    ASSERT_TRUE(waitUntil([&] { return find<QPushButton>(QStringLiteral("legacy-card-go-to-login")) != nullptr; }));
    signInWriter();
    waitForCard();
    // Leaves time for a second load to show up before the requests are counted.
    QTest::qWait(30);
    EXPECT_EQ(cardLoads(), 1);
    EXPECT_EQ(field("legacy-card-occupation"), QStringLiteral("Editor"));

    // Another account has its own card.
    ASSERT_TRUE(blockingWait(notifier->signInWithPassword(QStringLiteral("other@example.org"), QStringLiteral("other-secret"))));
    // The id shows that the other account's card is in place; the checks below mean something only
    // after that.
    ASSERT_TRUE(waitUntil([&] { return field("legacy-card-yanchuan-id") == QStringLiteral("77"); }));
    EXPECT_EQ(cardLoads(), 2);
    // Neither Teacher nor the unsaved Editor may carry over to an account without a card.
    EXPECT_EQ(field("legacy-card-occupation"), QString());
    EXPECT_EQ(text(QStringLiteral("legacy-card-summary")), appText(QStringLiteral("legacyUserCardSummaryEmpty")));
}

TEST_F(LegacyCardPageTest, SavingChecksTheAgeAndSendsEveryMemberButTheLegacyId) {
    signInWriter();
    open();
    waitForCard();
    QLineEdit *age = find<QLineEdit>(QStringLiteral("legacy-card-age"));
    age->clear();
    // The field takes three characters, so the 5 is dropped. "12a" fits that limit as well, which
    // leaves it to the check on saving.
    QTest::keyClicks(age, QStringLiteral("1205"));
    EXPECT_EQ(age->text(), QStringLiteral("120"));

    type(QStringLiteral("legacy-card-age"), QStringLiteral("12a"));
    click(QStringLiteral("legacy-card-save"));
    ASSERT_TRUE(waitUntil([&] { return !snackBars().isEmpty(); }));
    EXPECT_EQ(snackBars().last(), appText(QStringLiteral("legacyUserCardAgeInvalid")));
    // The invalid age stopped the save before any request was made.
    EXPECT_EQ(sent("PATCH", "/migration/dav-odure/user-card"), 0);

    type(QStringLiteral("legacy-card-age"), QString());
    type(QStringLiteral("legacy-card-location"), QStringLiteral("  Suzhou "));
    type(QStringLiteral("legacy-card-genre"), QStringLiteral("   "));
    click(QStringLiteral("legacy-card-save"));
    ASSERT_TRUE(waitUntil([&] { return snackBars().contains(appText(QStringLiteral("saved"))); }));
    const FakeRequest patch = backEnd.last(QStringLiteral("PATCH"), QStringLiteral("/migration/dav-odure/user-card"));
    ASSERT_TRUE(patch.json);
    // Fields that were not edited are sent too, and empty ones go as null instead of being left
    // out: the cleared age and the three spaces in genre both become null. The comparison is
    // exact, so a legacy id in the body would fail it.
    const Json expected = {{"age", nullptr},           {"occupation", "Teacher"},  {"location", "Suzhou"},
                           {"writingPreference", "Nights"}, {"organization", "Ink club"}, {"imageUrl", nullptr},
                           {"genreLabel", nullptr},    {"styleLabel", "Dark"}};
    EXPECT_EQ(*patch.json, expected);
    // After the save the field shows the trimmed value and not what was typed.
    EXPECT_EQ(field("legacy-card-location"), QStringLiteral("Suzhou"));

    // A failed save leaves the fields as typed.
    backEnd.script(QStringLiteral("PATCH"), QStringLiteral("/migration/dav-odure/user-card"),
                   {FakeBackEnd::error(500, QStringLiteral("down"))});
    type(QStringLiteral("legacy-card-style"), QStringLiteral("Bright"));
    click(QStringLiteral("legacy-card-save"));
    ASSERT_TRUE(waitUntil([&] { return snackBars().contains(appText(QStringLiteral("legacyUserCardSaveFailed"))); }));
    EXPECT_EQ(field("legacy-card-style"), QStringLiteral("Bright"));
    // The button has to be usable again, so that the author can repeat the save.
    EXPECT_TRUE(enabled(QStringLiteral("legacy-card-save")));
}

TEST_F(LegacyCardPageTest, ANewPictureIsUploadedButTheCardChangesOnlyOnSave) {
    signInWriter();
    open();
    waitForCard();
    click(QStringLiteral("legacy-card-image-change"));
    ASSERT_TRUE(waitUntil([&] { return find<QPushButton>(QStringLiteral("story-avatar-crop-done")) != nullptr; }));
    click(QStringLiteral("story-avatar-crop-done"));
    ASSERT_TRUE(waitUntil([&] { return page()->imageAddress().has_value(); }));
    ASSERT_EQ(backEnd.accounts().uploadedFiles.size(), 1);
    // The 90 by 90 source leaves the crop step as a PNG of 800 by 1200.
    EXPECT_EQ(QImage::fromData(backEnd.accounts().uploadedFiles.begin().value(), "PNG").size(), QSize(800, 1200));
    EXPECT_FALSE(backEnd.accounts().users[0].legacyCard.contains("imageUrl"));
    // The address may be set before the save button is enabled again, and a click on a disabled
    // button does nothing.
    ASSERT_TRUE(waitUntil([&] { return enabled(QStringLiteral("legacy-card-save")); }));

    click(QStringLiteral("legacy-card-save"));
    ASSERT_TRUE(waitUntil([&] { return snackBars().contains(appText(QStringLiteral("saved"))); }));
    EXPECT_EQ(json::toQString(backEnd.accounts().users[0].legacyCard.at("imageUrl").get<std::string>()),
              *page()->imageAddress());

    // A full storage keeps the picture and opens the quota dialog.
    backEnd.accounts().uploadStorageFull = true;
    const QString before = *page()->imageAddress();
    click(QStringLiteral("legacy-card-image-change"));
    ASSERT_TRUE(waitUntil([&] { return find<QPushButton>(QStringLiteral("story-avatar-crop-done")) != nullptr; }));
    click(QStringLiteral("story-avatar-crop-done"));
    // The crop sheet is a frame as well, so the new dialog is recognised by having no crop button.
    ASSERT_TRUE(waitUntil([&] {
        AppSheetFrame *frame = openFrame();
        return frame && frame->findChildren<QPushButton *>(QStringLiteral("story-avatar-crop-done")).isEmpty();
    }));
    EXPECT_EQ(*page()->imageAddress(), before);
    // The quota dialog already explains the failure, so the general message must not appear too.
    EXPECT_TRUE(snackBars().filter(appText(QStringLiteral("legacyUserCardImageFailed"))).isEmpty());
}

} // namespace

namespace {

// A card that arrives after the author switched accounts is not shown.
TEST_F(LegacyCardPageTest, ALateCardOfThePreviousAccountChangesNothing) {
    // Carries the first account's id and a text of its own, so applying it would fail both checks
    // at the end.
    Json late = {{"card", {{"occupation", "Late"}, {"yanchuanId", "42"}}}};
    FakeBackEnd::Reply slow = FakeBackEnd::json(late);
    slow.delayMs = 400;
    // A single answer is scripted, and it goes to the first account's request. The second
    // account's request gets its card from the back end itself, with id 77.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/migration/dav-odure/user-card"), {slow});
    open();
    signInWriter();
    // The first request has to be on its way before the switch, or no late answer would exist.
    ASSERT_TRUE(waitUntil([&] { return cardLoads() == 1; }));
    ASSERT_TRUE(blockingWait(notifier->signInWithPassword(QStringLiteral("other@example.org"), QStringLiteral("other-secret"))));
    ASSERT_TRUE(waitUntil([&] { return field("legacy-card-yanchuan-id") == QStringLiteral("77"); }));
    // Longer than the delay of 400, so the late card has arrived by the time the fields are read
    // again.
    QTest::qWait(600);
    EXPECT_EQ(field("legacy-card-yanchuan-id"), QStringLiteral("77"));
    EXPECT_EQ(field("legacy-card-occupation"), QString());
}

} // namespace
