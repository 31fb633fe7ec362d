/*
 * Exercises the profile page over a real session, a real database and real settings, with a fake
 * back end at the far end. A test signs a writer in or restores a guest, opens the page through
 * the router, works its fields and buttons by object name and then waits for a visible result such
 * as a snack bar or a change of location. It then compares the places a change should reach: the
 * request, the account on the server, the session's identity, the local pen name and the authors
 * of stored works. A separate test covers the geometry of the avatar crop.
 */
#include "account_pages_fixture.h"
#include "app/shell/app_file_picker.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_worker.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/story/domain/plumet_work.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "data/database/story_work_source_types.h"
#include "features/story/presentation/story_character_avatar_sheets.h"
#include "features/library/presentation/library_mine_page.h"
#include "features/user/presentation/user_profile_page.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Picks the file it is given, or nothing.
class OneFilePicker final : public AppFilePicker {
public:
    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { co_return std::nullopt; }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType, bool, QStringList) override {
        // Counted before the answer is given, so a test can see that a pick took place even when
        // it was cancelled. An empty path is the cancelled pick.
        ++picks;
        if (path.isEmpty()) co_return std::nullopt;
        co_return FilePickResult{{PickedFile{QStringLiteral("portrait.png"), path, std::nullopt}}};
    }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override { co_return std::nullopt; }
    bool supportsDirectoryPicker() const override { return false; }

    QString path;
    int picks = 0;
};

// The profile page over the real session, a real database of works, the settings and the
// avatar upload to the fake back end.
class ProfilePageTest : public AccountPagesFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first, then the database is opened, and only after that is
        // the workspace built over it.
        AccountPagesFixture::SetUp();
        database = std::make_shared<AppDatabase>(std::make_unique<DatabaseWorker>(
            root.file(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
        blockingWait(database->ensureOpen());
        workspace = std::make_shared<StoryWorkspaceRepository>(
            database, std::make_shared<StoryRepository>(database, createPlatformChapterDocumentStore(), clock));
        // Counts the change signals, so a test can tell a pen name that was written once from one
        // that was written again with the same value.
        QObject::connect(settings.get(), &AppSettingsNotifier::changed, [this] { ++settingsChanges; });
    }
    void TearDown() override {
        AccountPagesFixture::TearDown();
        // The language override is process-wide, so it is left on English for whichever test comes
        // next.
        AppLanguage::setOverride(QLocale(QLocale::English));
    }

    // The page is not made here but by the route's builder, when the router reaches the address. A
    // start other than the profile opens that location instead and leaves the page unbuilt.
    AppRouter &open(const QString &start = QStringLiteral("/user/profile")) {
        return router(start, {{QStringLiteral("user-profile"), QStringLiteral("/user/profile"),
                               [this](const AppRouterState &) {
                                   UserProfilePage::Services services;
                                   services.session = notifier;
                                   services.settings = settings;
                                   services.avatars = avatars;
                                   services.workspace = workspace;
                                   services.filePicker = picker;
                                   return new UserProfilePage(services);
                               }}});
    }
    UserProfilePage *page() { return window ? window->findChild<UserProfilePage *>() : nullptr; }
    QString field(const char *name) {
        QLineEdit *edit = find<QLineEdit>(QLatin1String(name));
        return edit ? edit->text() : QStringLiteral("<none>");
    }
    QString bio() {
        auto *edit = find<QPlainTextEdit>(QStringLiteral("user-profile-bio"));
        return edit ? edit->toPlainText() : QStringLiteral("<none>");
    }
    // The source type matters as much as the author: a work that does not come from the user keeps
    // its author when the pen name changes.
    QString addWork(const QString &title, const QString &author, const QString &source = StoryWorkSourceTypes::user) {
        PlumetWorkDraft draft;
        draft.title = title;
        draft.author = author;
        draft.sourceType = source;
        return blockingWait(workspace->createWork(draft)).id;
    }
    QString authorOf(const QString &id) { return blockingWait(workspace->getWork(id))->author; }
    // Changes the account on the server and brings the session's identity up to date.
    void serverProfile(const std::optional<QString> &nickname, const std::optional<QString> &newBio) {
        UserProfileChanges changes;
        changes.displayName = nickname;
        changes.bio = newBio;
        ASSERT_TRUE(blockingWait(notifier->updateProfile(changes)));
    }
    // Writes a real one-coloured PNG, because the crop sheet has to decode it. A second call
    // overwrites the first picture under the same name.
    QString picture(const QSize &size) {
        const QString path = root.file(QStringLiteral("portrait.png"));
        writeFile(path, solidPng(Qt::darkCyan, size.width(), size.height()));
        return path;
    }
    // Needs the picker's path to be set, or no crop sheet appears. It accepts the cut the sheet
    // proposes and returns while the upload may still be running, so the caller has to wait for
    // the outcome.
    void uploadThroughSheets() {
        click(QStringLiteral("user-profile-avatar-upload"));
        ASSERT_TRUE(waitUntil([&] { return find<QPushButton>(QStringLiteral("story-avatar-crop-done")) != nullptr; }));
        click(QStringLiteral("story-avatar-crop-done"));
    }

    // Declared before the database, and therefore destroyed after it: the database file lies in
    // this directory.
    TempDataRoot root;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    std::shared_ptr<AppSettingsNotifier> settings = std::make_shared<AppSettingsNotifier>();
    int settingsChanges = 0;
    std::shared_ptr<OneFilePicker> picker = std::make_shared<OneFilePicker>();
    std::shared_ptr<MemoryAppPreferences> avatarPreferences = std::make_shared<MemoryAppPreferences>();
    // These initialisers run while the fixture is being constructed, before SetUp(). The clock,
    // configuration and session come from the base class, which is built first, and the avatar
    // repository below takes this object, so the order of the two members matters.
    std::shared_ptr<InkvaleUploadRepository> uploads = [this] {
        InkvaleUploadRepositoryOptions options;
        options.clock = clock;
        return std::make_shared<InkvaleUploadRepository>(config, session, options);
    }();
    std::shared_ptr<CharacterAvatarRepository> avatars = [this] {
        CharacterAvatarRepositoryOptions options;
        options.clock = clock;
        // Hands out the same in-memory store each time, so the avatar preferences stay out of the
        // machine's real settings.
        options.openPreferences = [this] { return avatarPreferences; };
        options.allowLoopbackHttp = true;
        return std::make_shared<CharacterAvatarRepository>(forwarding, uploads, options);
    }();
};

// The fields follow the identity only when its values change: an edit in progress outlives
// every other change of the session.
TEST_F(ProfilePageTest, TheFieldsFollowIdentityChangesButKeepEditsInProgress) {
    signInWriter();
    open();
    ASSERT_EQ(field("user-profile-pen-name"), QStringLiteral("林夕"));
    ASSERT_EQ(bio(), QStringLiteral("写长篇的人。"));
    // The account's name became the local pen name, once.
    EXPECT_EQ(settings->value().penName, QStringLiteral("林夕"));
    EXPECT_EQ(settingsChanges, 1);

    // In each step the typed values go in first and the server's follow; a nullopt leaves that
    // side alone. The expected values carry on from one step to the next.
    const struct {
        const char *step;
        std::optional<QString> typedName;
        std::optional<QString> typedBio;
        std::optional<QString> serverName;
        std::optional<QString> serverBio;
        QString expectedName;
        QString expectedBio;
    } steps[] = {
        {"an edit, then the bio changes on the server", QStringLiteral("Draft"), std::nullopt, std::nullopt,
         QStringLiteral("New bio"), QStringLiteral("Draft"), QStringLiteral("New bio")},
        {"an edit of the bio, then an unchanged identity", std::nullopt, QStringLiteral("Typing…"), std::nullopt,
         QStringLiteral("New bio"), QStringLiteral("Draft"), QStringLiteral("Typing…")},
        {"the name changes on the server", std::nullopt, std::nullopt, QStringLiteral("Lin"), std::nullopt,
         QStringLiteral("Lin"), QStringLiteral("Typing…")},
        {"the bio is cleared on the server", std::nullopt, std::nullopt, std::nullopt, QString(), QStringLiteral("Lin"),
         QString()},
    };
    // The name shows the rule: "Draft" survives the first two steps because the server's name is
    // still 林夕, and gives way in the third when that becomes Lin. The bio being typed survives
    // that same step and is emptied in the fourth, when the server's bio is cleared.
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        if (s.typedName) type(QStringLiteral("user-profile-pen-name"), *s.typedName);
        if (s.typedBio) find<QPlainTextEdit>(QStringLiteral("user-profile-bio"))->setPlainText(*s.typedBio);
        serverProfile(s.serverName, s.serverBio);
        // Lets queued events run before the fields are compared, so that a late overwrite of an
        // edit would be noticed.
        QCoreApplication::processEvents();
        EXPECT_EQ(field("user-profile-pen-name"), s.expectedName);
        EXPECT_EQ(bio(), s.expectedBio);
    }
    // The stored pen name was not empty any more: it stays.
    EXPECT_EQ(settings->value().penName, QStringLiteral("林夕"));
    EXPECT_EQ(settingsChanges, 1);
}

TEST_F(ProfilePageTest, TheBioLimitAndTheIdentityRows) {
    // Exactly at the limit, counted in characters: these 200 take 600 bytes in UTF-8 and are still
    // accepted. One more, further down, turns the note into an error and disables saving.
    backEnd.accounts().users[0].bio = QString(200, QChar(u'字'));
    signInWriter();
    open();
    EXPECT_TRUE(enabled(QStringLiteral("user-profile-save")));
    EXPECT_EQ(text(QStringLiteral("user-profile-bio-note")), appText(QStringLiteral("userBioHint")));
    EXPECT_EQ(text(QStringLiteral("user-profile-user-id")), QStringLiteral("1001"));
    EXPECT_EQ(text(QStringLiteral("user-profile-email")), QStringLiteral("writer@example.org"));
    EXPECT_TRUE(find<QToolButton>(QStringLiteral("user-profile-share-button")));

    serverProfile(std::nullopt, QString(201, QChar(u'字')));
    EXPECT_FALSE(enabled(QStringLiteral("user-profile-save")));
    EXPECT_EQ(text(QStringLiteral("user-profile-bio-note")), appText(QStringLiteral("userBioInvalid")));

    // Without a numeric account id there is no user ID row.
    backEnd.accounts().users[0].inkvaleNumericId.clear();
    serverProfile(std::nullopt, QString());
    EXPECT_FALSE(find<QLabel>(QStringLiteral("user-profile-user-id")));
    EXPECT_TRUE(enabled(QStringLiteral("user-profile-save")));

    // Sharing names the author's page.
    find<QToolButton>(QStringLiteral("user-profile-share-button"))->click();
    EXPECT_EQ(_router->currentState().name, QStringLiteral("entity-share"));
    EXPECT_EQ(_router->currentState().queryParameters.value(QStringLiteral("path")), QStringLiteral("/community-author/u-1001"));
    EXPECT_FALSE(_router->currentState().queryParameters.contains(QStringLiteral("subtitle")));
}

TEST_F(ProfilePageTest, SavingANewNameRenamesOnlyTheAuthorsOwnWorks) {
    // Three works that separate the two conditions for a rename. The first has the old pen name
    // and belongs to the user, the second has another author, and the third has the old pen name
    // but is a model essay.
    const QString mine = addWork(QStringLiteral("Harbour"), QStringLiteral("林夕"));
    const QString gift = addWork(QStringLiteral("Gift"), QStringLiteral("Cleo"));
    const QString sample = addWork(QStringLiteral("Sample"), QStringLiteral("林夕"), StoryWorkSourceTypes::modelEssay);
    signInWriter();
    // The page is pushed on top of /home here, unlike in open(), because a successful save leaves
    // the page and the return to /home is the sign that it has finished.
    router(QStringLiteral("/home"), {{QStringLiteral("user-profile"), QStringLiteral("/user/profile"),
                                      [this](const AppRouterState &) {
                                          UserProfilePage::Services services;
                                          services.session = notifier;
                                          services.settings = settings;
                                          services.workspace = workspace;
                                          return new UserProfilePage(services);
                                      }}});
    _router->push(QStringLiteral("/user/profile"));
    ASSERT_EQ(field("user-profile-pen-name"), QStringLiteral("林夕"));

    // The same name: saved, nothing renamed.
    click(QStringLiteral("user-profile-save"));
    ASSERT_TRUE(waitUntil([&] { return _router->currentLocation() == QStringLiteral("/home"); }));
    EXPECT_EQ(snackBars(), QStringList{appText(QStringLiteral("saved"))});
    EXPECT_EQ(authorOf(mine), QStringLiteral("林夕"));

    _router->push(QStringLiteral("/user/profile"));
    // The spaces around the name are trimmed before it is sent, and the trimmed form is also what
    // reaches the works and the local settings.
    type(QStringLiteral("user-profile-pen-name"), QStringLiteral("  Lin Xi "));
    find<QPlainTextEdit>(QStringLiteral("user-profile-bio"))->setPlainText(QString());
    click(QStringLiteral("user-profile-save"));
    ASSERT_TRUE(waitUntil([&] { return _router->currentLocation() == QStringLiteral("/home"); }));
    const FakeRequest sent = backEnd.last(QStringLiteral("PATCH"), QStringLiteral("/user/profile"));
    EXPECT_EQ(sent.text("nickname"), QStringLiteral("Lin Xi"));
    // A cleared bio is sent as an explicit null. The key is checked first, because at() throws
    // when it is absent.
    ASSERT_TRUE(sent.json && sent.json->contains("bio"));
    EXPECT_TRUE(sent.json->at("bio").is_null());
    EXPECT_EQ(authorOf(mine), QStringLiteral("Lin Xi"));
    EXPECT_EQ(authorOf(gift), QStringLiteral("Cleo"));
    EXPECT_EQ(authorOf(sample), QStringLiteral("林夕"));
    EXPECT_EQ(settings->value().penName, QStringLiteral("Lin Xi"));
}

TEST_F(ProfilePageTest, AFailedSaveLeavesTheFieldsAndReportsTheSessionsMessage) {
    signInWriter();
    open();
    type(QStringLiteral("user-profile-pen-name"), QStringLiteral("Lin"));
    // The scripted refusal carries markup in its message, which is why the text format of the
    // error label is checked below.
    backEnd.script(QStringLiteral("PATCH"), QStringLiteral("/user/profile"),
                   {FakeBackEnd::error(409, QStringLiteral("pen_name_taken"), QStringLiteral("<b>Taken</b>"))});
    click(QStringLiteral("user-profile-save"));
    ASSERT_TRUE(waitUntil([&] { return !snackBars().isEmpty(); }));
    EXPECT_EQ(field("user-profile-pen-name"), QStringLiteral("Lin"));
    EXPECT_EQ(snackBars().last(), notifier->state().errorMessage.value_or(QStringLiteral("<none>")));
    EXPECT_EQ(text(QStringLiteral("user-profile-session-error")), snackBars().last());
    // Plain text shows any tags in a server's message as they are; an automatic format could
    // render them.
    EXPECT_EQ(find<QLabel>(QStringLiteral("user-profile-session-error"))->textFormat(), Qt::PlainText);
    // The local pen name still has the value it took from the account at sign-in, so a refused
    // save does not reach the settings.
    EXPECT_EQ(settings->value().penName, QStringLiteral("林夕"));
}

TEST_F(ProfilePageTest, UploadingAnAvatarCropsUploadsAndSavesIt) {
    signInWriter();
    open();
    // Cancelled pick, then cancelled crop: nothing happens and the buttons stay usable.
    click(QStringLiteral("user-profile-avatar-upload"));
    // The path is still empty, so this pick is cancelled. It opens no sheet and shows no message,
    // which leaves the counter as the one thing to wait for.
    ASSERT_TRUE(waitUntil([&] { return picker->picks == 1; }));
    picker->path = picture(QSize(300, 120));
    click(QStringLiteral("user-profile-avatar-upload"));
    ASSERT_TRUE(waitUntil([&] { return find<QPushButton>(QStringLiteral("story-avatar-crop-cancel")) != nullptr; }));
    click(QStringLiteral("story-avatar-crop-cancel"));
    // The buttons are checked only once the sheet has closed, since the page is still occupied
    // with the upload until then.
    ASSERT_TRUE(waitUntil([&] { return openFrame() == nullptr; }));
    EXPECT_TRUE(enabled(QStringLiteral("user-profile-avatar-upload")));
    EXPECT_TRUE(enabled(QStringLiteral("user-profile-avatar-library")));
    EXPECT_EQ(sent("POST", "/upload/file"), 0);

    uploadThroughSheets();
    ASSERT_TRUE(waitUntil([&] { return snackBars().contains(QStringLiteral("Avatar updated")); }));
    // Has to hold before the first entry is read on the next line; begin() of an empty container
    // must not be dereferenced.
    ASSERT_EQ(backEnd.accounts().uploadedFiles.size(), 1);
    const QImage uploaded = QImage::fromData(backEnd.accounts().uploadedFiles.begin().value(), "PNG");
    // The source is 300 by 120, so the result is more than a cut: the square has been enlarged to
    // the fixed avatar size.
    EXPECT_EQ(uploaded.size(), QSize(200, 200));
    const FakeRequest upload = backEnd.last(QStringLiteral("POST"), QStringLiteral("/upload/file"));
    EXPECT_EQ(upload.queryValues(QStringLiteral("scene")).value(0), QStringLiteral("avatar"));
    const QString address = backEnd.accounts().users[0].avatarUrl;
    EXPECT_TRUE(address.startsWith(backEnd.baseUrl() + QStringLiteral("/upload/files/")));
    // The new address has to arrive in three places: the account on the server, the session's
    // identity and the page's own pending avatar.
    EXPECT_EQ(notifier->state().identity->avatarUrl, address);
    EXPECT_EQ(page()->pendingAvatar(), address);
    EXPECT_FALSE(page()->isAvatarBusy());
}

TEST_F(ProfilePageTest, AFullStorageOpensTheQuotaDialogAndAFailureIsExplained) {
    signInWriter();
    open();
    picker->path = picture(QSize(64, 64));
    backEnd.accounts().uploadStorageFull = true;
    uploadThroughSheets();
    // The crop sheet and the quota dialog are both sheet frames, so an open frame alone proves
    // nothing. The one waited for has no crop button in it.
    ASSERT_TRUE(waitUntil([&] {
        AppSheetFrame *frame = openFrame();
        return frame && !frame->findChildren<QPushButton *>(QStringLiteral("story-avatar-crop-done")).size();
    }));
    // A full storage is reported by the dialog alone, without a snack bar as well.
    EXPECT_TRUE(snackBars().isEmpty());
    openFrame()->reject();
    ASSERT_TRUE(waitUntil([&] { return openFrame() == nullptr; }));
    EXPECT_TRUE(enabled(QStringLiteral("user-profile-avatar-upload")));

    backEnd.accounts().uploadStorageFull = false;
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/upload/file"),
                   {FakeBackEnd::error(500, QStringLiteral("storage_down"))});
    uploadThroughSheets();
    ASSERT_TRUE(waitUntil([&] { return !snackBars().isEmpty(); }));
    EXPECT_TRUE(snackBars().last().startsWith(QStringLiteral("Avatar upload failed: "))) << snackBars().last().toStdString();
    EXPECT_TRUE(enabled(QStringLiteral("user-profile-avatar-upload")));
    // After both refused uploads the account still has the picture it started with.
    EXPECT_EQ(backEnd.accounts().users[0].avatarUrl, QStringLiteral("https://cdn.example.org/avatars/writer.png"));
}

TEST_F(ProfilePageTest, AGuestEditsTheLocalPenName) {
    const QString mine = addWork(QStringLiteral("Harbour"), QStringLiteral("Old name"));
    // Stored before the page opens, so the field starts from it. The work above carries the same
    // name and is therefore one that the rename should reach.
    blockingWait(settings->updatePenName(QStringLiteral("Old name")));
    ASSERT_TRUE(session->startBackgroundRestore());
    ASSERT_TRUE(waitUntil([&] { return notifier->state().status == UserSessionStatus::anonymous; }));
    open();
    EXPECT_EQ(field("user-profile-guest-pen-name"), QStringLiteral("Old name"));
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("user-profile-share-button")));

    // Emptied, the field takes the stored name back.
    type(QStringLiteral("user-profile-guest-pen-name"), QString());
    EXPECT_EQ(field("user-profile-guest-pen-name"), QStringLiteral("Old name"));
    // Blanks are treated differently from an empty field: they stay as typed and disable saving,
    // where an empty field goes back to the stored name.
    type(QStringLiteral("user-profile-guest-pen-name"), QStringLiteral("   "));
    EXPECT_FALSE(enabled(QStringLiteral("user-profile-guest-save")));
    type(QStringLiteral("user-profile-guest-pen-name"), QStringLiteral(" New name "));
    click(QStringLiteral("user-profile-guest-save"));
    ASSERT_TRUE(waitUntil([&] { return snackBars().contains(appText(MessageKeys::settingsPenNameSaved)); }));
    EXPECT_EQ(settings->value().penName, QStringLiteral("New name"));
    // Waited for separately, because the works may still be on their way to the new name when the
    // message about the saved pen name appears.
    ASSERT_TRUE(waitUntil([&] { return authorOf(mine) == QStringLiteral("New name"); }));

    click(QStringLiteral("user-profile-guest-sign-in"));
    EXPECT_EQ(_router->currentState().name, QStringLiteral("login"));
}

// The Mine card leads a guest to this page and a signed-in author to the account settings.
TEST_F(ProfilePageTest, TheMineCardOpensTheProfileForAGuest) {
    ASSERT_TRUE(session->startBackgroundRestore());
    ASSERT_TRUE(waitUntil([&] { return notifier->state().status == UserSessionStatus::anonymous; }));
    router(QStringLiteral("/mine"), {{QStringLiteral("library-mine"), QStringLiteral("/mine"),
                                      [this](const AppRouterState &) {
                                          return new LibraryMinePage({.session = notifier, .settings = settings});
                                      }},
                                     {QStringLiteral("user-profile"), QStringLiteral("/user/profile"),
                                      [this](const AppRouterState &) {
                                          // The page is only opened here, not used, so the session
                                          // is the one service it is given.
                                          UserProfilePage::Services services;
                                          services.session = notifier;
                                          return new UserProfilePage(services);
                                      }}});
    click(QStringLiteral("mine-account-card"));
    EXPECT_EQ(_router->currentLocation(), QStringLiteral("/user/profile"));
    _router->pop();
    // The session changes while the card is on screen. The next click has to follow the new state,
    // not the one the card was built with.
    signInWriter();
    click(QStringLiteral("mine-account-card"));
    EXPECT_EQ(_router->currentLocation(), QStringLiteral("/settings/group/account"));
}

TEST(StoryAvatarCropTest, TheCentredCutHasTheRatioAndSize) {
    // For 300 by 100 at ratio 1 the largest centred cut is the 100 by 100 square from x 100 to
    // 200, scaled to 200 by 200. For 100 by 300 at two thirds it is 100 by 150, and for 90 by 90
    // it is 60 by 90.
    const struct {
        QSize source;
        double ratio;
        QSize output;
        QRgb centre;
    } cases[] = {
        {QSize(300, 100), 1.0, QSize(200, 200), qRgb(0, 0, 255)},
        {QSize(100, 300), 2.0 / 3.0, QSize(800, 1200), qRgb(0, 0, 255)},
        {QSize(90, 90), 2.0 / 3.0, QSize(80, 120), qRgb(0, 0, 255)},
    };
    for (const auto &c : cases) {
        QImage image(c.source, QImage::Format_RGB32);
        image.fill(Qt::red);
        // A blue middle third that every centred cut keeps.
        for (int y = c.source.height() / 3; y < 2 * c.source.height() / 3; ++y) {
            for (int x = c.source.width() / 3; x < 2 * c.source.width() / 3; ++x) image.setPixel(x, y, qRgb(0, 0, 255));
        }
        const QImage cut = StoryCharacterAvatarCropSheet::centredCut(image, c.ratio, c.output);
        EXPECT_EQ(cut.size(), c.output);
        // The centre pixel shows where the cut was taken. In the first case a cut from the left
        // edge would have its centre at x 50, which is red; the centred one has it at x 150,
        // inside the blue part.
        EXPECT_EQ(cut.pixel(c.output.width() / 2, c.output.height() / 2), c.centre);
    }
    // A picture that could not be loaded gives a null image back, not a blank one of the requested
    // size.
    EXPECT_TRUE(StoryCharacterAvatarCropSheet::centredCut(QImage(), 1.0, QSize(200, 200)).isNull());
}

} // namespace
