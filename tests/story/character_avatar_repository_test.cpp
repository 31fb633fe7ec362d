/*
 * Tests how character pictures become local files, with a manifest in the preferences that
 * remembers where each came from. A remote address is downloaded from the fake server, while
 * picture bytes are saved locally and also offered to the upload storage. Account avatars differ:
 * they return the remote address and fail when the upload does. The fixture shares one preferences
 * object among its repositories, so they see the same manifest, and uses a clock that moves only
 * when a test advances it, which fixes file names and timeouts.
 */
#include "../user/session_fixture.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "features/story/data/character_avatar_binary.h"
#include "features/story/data/character_avatar_repository.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

const QByteArray avatarSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\" "
                             "height=\"4\" fill=\"red\"/></svg>";

// Stands in for a storage whose upload succeeds but returns an address of three spaces. It answers
// by itself, so neither the ticket address nor the fake back end is contacted.
class BlankUrlStorage final : public RemoteStorageRepository {
public:
    QCoro::Task<UploadTicket> createUploadTicket(QString, UploadScene) override {
        co_return UploadTicket{QStringLiteral("https://storage.example.org/put")};
    }
    QCoro::Task<RemoteObjectDescriptor> uploadFile(QByteArray, QString, UploadTicket) override {
        co_return RemoteObjectDescriptor{QStringLiteral("   "), QStringLiteral("k")};
    }
};

class CharacterAvatarRepositoryTest : public test::SessionFixture {
protected:
    // Serves a blue picture for whatever name is asked for, which covers both the overlapping
    // downloads and the preset avatar.
    void SetUp() override {
        SessionFixture::SetUp();
        backEnd.handle(QStringLiteral("GET"), QStringLiteral("/uploads/avatars/{name}"),
                       [](test::FakeRequest &) { return Reply::text(200, test::solidPng(Qt::blue), "image/png"); });
    }

    // The fake server speaks plain http on the loopback address. Downloads from it work only while
    // this flag is true; passing false gives a repository that refuses them.
    std::shared_ptr<CharacterAvatarRepository> makeAvatars(bool allowLoopbackHttp = true) {
        CharacterAvatarRepositoryOptions options;
        options.clock = clock;
        options.openPreferences = [this] { return avatarPreferences; };
        options.allowLoopbackHttp = allowLoopbackHttp;
        return std::make_shared<CharacterAvatarRepository>(forwarding, uploads, options);
    }

    QString url(const QString &path) { return backEnd.server().base() + path; }
    // Sorting by name gives a stable order, so lists taken at different moments can be compared
    // directly.
    QStringList avatarFiles() const {
        return QDir(characterAvatarDirectory()).entryList(QDir::Files, QDir::Name);
    }
    QStringList manifestPaths() const {
        QStringList paths;
        for (const CharacterAvatarAsset &asset : avatars->listUploadedAvatarAssets()) paths << asset.localPath;
        return paths;
    }

    // Declared ahead of the other members here, so it is built before them and destroyed after
    // them.
    test::TempDataRoot root;
    std::shared_ptr<MemoryAppPreferences> avatarPreferences = std::make_shared<MemoryAppPreferences>();
    std::shared_ptr<InkvaleUploadRepository> uploads = [this] {
        InkvaleUploadRepositoryOptions options;
        options.clock = clock;
        return std::make_shared<InkvaleUploadRepository>(config, session, options);
    }();
    // Must stay below uploads and avatarPreferences: makeAvatars copies the uploads pointer while
    // the members are being built, and it would not exist yet if declared later.
    std::shared_ptr<CharacterAvatarRepository> avatars = makeAvatars();
};

// A remote picture becomes a local file only when it is a picture, small enough and reached
// over an accepted address; otherwise the trimmed address comes back and nothing is stored.
TEST_F(CharacterAvatarRepositoryTest, DownloadsKeepOnlyPicturesFromAcceptedAddresses) {
    // The two redirects differ in their target: a relative path stays on the accepted server,
    // while the absolute one leads to plain http on another host and must not be followed to a
    // stored file.
    const QByteArray png = test::solidPng(Qt::red);
    Reply toElsewhere = Reply::text(302, "");
    toElsewhere.headers = {{"Location", "http://avatars.example.org/a.png"}};
    Reply toPng = Reply::text(301, "");
    toPng.headers = {{"Location", "/pics/final.png"}};
    backEnd.server().route(QStringLiteral("/pics/final.png"),
                           [png](const QHttpServerRequest &) { return Reply::text(200, png, "image/png"); });
    // The extension comes from the address when it is a known one, in lower case, so A.SVG gives
    // .svg. A path with no extension and the unknown .exe both end as .png. The oversized answer
    // begins with a real picture, so its length of more than six MiB is what rules it out.
    const struct {
        const char *label;
        QString path;
        Reply answer;
        // The extension of the stored file; empty when nothing may be stored.
        QString extension;
    } cases[] = {
        {"upper-case svg", "/pics/A.SVG", Reply::text(200, avatarSvg, "image/svg+xml"), ".svg"},
        {"root path", "/", Reply::text(200, png, "image/png"), ".png"},
        {"unknown extension", "/pics/face.exe", Reply::text(200, png, "image/png"), ".png"},
        {"redirect on the same server", "/pics/moved", toPng, ".png"},
        {"404", "/pics/missing.png", Reply::text(404, "no"), {}},
        {"html page", "/pics/page.png", Reply::text(200, "<html><body>login</body></html>", "text/html"), {}},
        {"six MiB", "/pics/huge.png", Reply::text(200, png + QByteArray(6 * 1024 * 1024, 'x'), "image/png"), {}},
        {"redirect to plain http elsewhere", "/pics/away.png", toElsewhere, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        backEnd.server().clearLog();
        // The server keeps the handler after this iteration, so it captures a copy of the answer
        // and not a reference to the loop variable.
        const Reply answer = c.answer;
        backEnd.server().route(c.path, [answer](const QHttpServerRequest &) { return answer; });
        // Earlier rows leave their files behind, so a refused row is compared with this snapshot
        // and not with an empty directory.
        const QStringList before = avatarFiles();
        const QString address = url(c.path);
        const QString result = run(avatars->resolveLocalAvatarUri(QStringLiteral("  ") + address + QStringLiteral(" ")));
        if (c.extension.isEmpty()) {
            EXPECT_EQ(result, address);
            EXPECT_EQ(avatarFiles(), before);
            // The newest entry comes first. If the manifest is empty, value(0) gives a default
            // entry where at(0) would abort.
            EXPECT_FALSE(avatars->listUploadedAvatarAssets().value(0).remoteUrl == address);
        } else {
            EXPECT_EQ(QFileInfo(result).dir().absolutePath(), QDir(characterAvatarDirectory()).absolutePath());
            // Only the start of the name is fixed. The clock stands still over the whole table, so
            // later files get a suffix after the time.
            EXPECT_TRUE(QFileInfo(result).fileName().startsWith(QStringLiteral("avatar_%1").arg(clock->nowMs())));
            EXPECT_TRUE(result.endsWith(c.extension)) << result.toStdString();
            // The manifest records the address that was asked for. In the redirect row that is
            // /pics/moved, not the final.png it led to.
            EXPECT_EQ(avatars->listUploadedAvatarAssets().value(0).remoteUrl, address);
            EXPECT_EQ(avatars->listUploadedAvatarAssets().value(0).localPath, result);
        }
    }
}

TEST_F(CharacterAvatarRepositoryTest, LocalTextsAndRefusedSchemesAreReturnedWithoutARequest) {
    // Loopback http is off here, so even the server's own address, the last row, is handed back
    // without a download.
    const std::shared_ptr<CharacterAvatarRepository> strict = makeAvatars(false);
    const struct {
        QString given;
        QString result;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {" /home/a/avatars/x.png ", "/home/a/avatars/x.png"},
        {"ftp://example.org/a.png", "ftp://example.org/a.png"},
        {url("/pics/plain.png"), url("/pics/plain.png")},
    };
    // Emptied first so that the check after the loop sees just the requests of these calls.
    backEnd.server().clearLog();
    for (const auto &c : cases) EXPECT_EQ(run(strict->resolveLocalAvatarUri(c.given)), c.result) << c.given.toStdString();
    EXPECT_TRUE(backEnd.server().log().isEmpty());
    EXPECT_TRUE(strict->listUploadedAvatarAssets().isEmpty());
}

TEST_F(CharacterAvatarRepositoryTest, ADownloadWithoutAnAnswerGivesUpAfterEightSeconds) {
    backEnd.server().route(QStringLiteral("/pics/slow.png"), [](const QHttpServerRequest &) { return Reply::noAnswer(); });
    auto task = avatars->resolveLocalAvatarUri(url(QStringLiteral("/pics/slow.png")));
    // Waits until the request has reached the server, so the time limit is already running before
    // the clock moves.
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().count(QStringLiteral("/pics/slow.png")) == 1; }));
    clock->advance(7999);
    // Lets anything due at 7999 ms run, so the next check would catch a limit that is too short.
    // One more millisecond makes 8000 and ends the download, which returns the address and leaves
    // no file.
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    clock->advance(1);
    EXPECT_EQ(run(std::move(task)), url(QStringLiteral("/pics/slow.png")));
    EXPECT_TRUE(avatarFiles().isEmpty());
}

// The clock does not move: the second file of the same millisecond gets a name of its own,
// and overlapping saves all reach the manifest.
TEST_F(CharacterAvatarRepositoryTest, SavesInOneMillisecondAndOverlappingSavesAreAllKept) {
    // The upper-case extension is stored as .jpg. Both pictures then want the same name, and the
    // second gets _1 instead of overwriting the first.
    const QString first = run(avatars->uploadAvatarImage(test::solidPng(Qt::red), QStringLiteral("a.JPG")));
    const QString second = run(avatars->uploadAvatarImage(test::solidPng(Qt::green), QStringLiteral("b.jpg")));
    const QString stem = QStringLiteral("avatar_%1").arg(clock->nowMs());
    EXPECT_EQ(avatarFiles(), (QStringList{stem + ".jpg", stem + "_1.jpg"}));
    EXPECT_EQ(test::readFile(first), test::solidPng(Qt::red));
    EXPECT_EQ(test::readFile(second), test::solidPng(Qt::green));

    // Clears the entries but leaves the two files, hence 2 + 12 = 14 files and 12 entries below.
    avatarPreferences->remove(CharacterAvatarRepository::manifestKey);
    // The downloads are all started before the first is awaited, so their manifest updates can
    // interleave. If one wrote back a list read before another's update, fewer than 12 entries
    // would remain.
    std::vector<QCoro::Task<QString>> tasks;
    for (int i = 0; i < 12; ++i) {
        tasks.push_back(avatars->resolveLocalAvatarUri(url(QStringLiteral("/api/inkvale/uploads/avatars/p%1.png").arg(i))));
    }
    QStringList results;
    for (auto &task : tasks) results << run(std::move(task));
    EXPECT_EQ(avatarFiles().size(), 14);
    EXPECT_EQ(manifestPaths().size(), 12);
    for (const QString &result : results) EXPECT_TRUE(manifestPaths().contains(result)) << result.toStdString();
}

TEST_F(CharacterAvatarRepositoryTest, TheManifestKeepsTheNewestEntriesFirstAndAtMostFiveHundred) {
    Json stored = Json::array();
    for (int i = 0; i < 500; ++i) {
        stored.push_back({{"remoteUrl", QStringLiteral("https://cdn.example.org/%1.png").arg(i).toStdString()},
                          {"localPath", QStringLiteral("/old/%1.png").arg(i).toStdString()},
                          {"createdAt", "2026-01-02T03:04:05.000"}});
    }
    // An entry with a blank path and one that is not an object are skipped while reading, so 502
    // stored items give 500 assets.
    stored.push_back({{"localPath", "  "}});
    stored.push_back(42);
    avatarPreferences->setValue(CharacterAvatarRepository::manifestKey, QString::fromStdString(stored.dump()));
    ASSERT_EQ(avatars->listUploadedAvatarAssets().size(), 500);

    // Signed out: the upload fails, the local copy stays and its entry has no remote URL.
    const QString local = run(avatars->uploadAvatarImage(test::solidPng(Qt::red), QStringLiteral("me.png")));
    const QList<CharacterAvatarAsset> assets = avatars->listUploadedAvatarAssets();
    ASSERT_EQ(assets.size(), 500);
    EXPECT_EQ(assets.first().localPath, local);
    EXPECT_EQ(assets.first().remoteUrl, std::nullopt);
    EXPECT_EQ(assets.first().createdAt, QDateTime::fromMSecsSinceEpoch(clock->nowMs()));
    // The new entry goes to the front and the list is cut back to 500, so number 499 falls off and
    // 498 is now last.
    EXPECT_EQ(assets.last().localPath, QStringLiteral("/old/498.png"));
    EXPECT_EQ(assets.at(1).createdAt, QDateTime::fromString(QStringLiteral("2026-01-02T03:04:05.000"), Qt::ISODateWithMs));

    // A second failed upload replaces the first entry without a remote URL.
    const QString again = run(avatars->uploadAvatarImage(test::solidPng(Qt::red), QStringLiteral("me.png")));
    // At most one entry without a remote address is kept here, so repeated failures do not push
    // out entries that have one.
    EXPECT_EQ(avatars->listUploadedAvatarAssets().first().localPath, again);
    EXPECT_FALSE(manifestPaths().contains(local));

    // Valid JSON of the wrong shape reads as an empty manifest and does not throw.
    avatarPreferences->setValue(CharacterAvatarRepository::manifestKey, QStringLiteral("{\"not\": \"a list\"}"));
    EXPECT_TRUE(avatars->listUploadedAvatarAssets().isEmpty());
    const Json written = CharacterAvatarAsset{std::nullopt, "/a.png", QDateTime::fromMSecsSinceEpoch(0)}.toJson();
    // The order of the keys is part of the format; alphabetical order would put createdAt first.
    // The remoteUrl key is written even when there is no address.
    EXPECT_EQ(written.begin().key(), "remoteUrl");
    EXPECT_EQ((++written.begin()).key(), "localPath");
    // An unreadable date does not discard the entry; it falls back to the epoch.
    EXPECT_EQ(CharacterAvatarAsset::fromJson({{"localPath", " /a.png "}, {"createdAt", "yesterday"}})->createdAt,
              QDateTime::fromMSecsSinceEpoch(0));
}

TEST_F(CharacterAvatarRepositoryTest, UploadsAndPresetAvatarsGoThroughTheBackEnd) {
    // Uploads need a session. Without this the character picture would be kept with no remote
    // address, as in the test above.
    signInWriter();
    // The replies are used in order: the account avatar, the character picture, and then the
    // second row of the failure table. The row with the blank storage sends nothing here, so it
    // does not use up the 500.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/upload/file"),
                   {Reply::json(200, {{"item", {{"url", "https://cdn.example.org/me.png"}, {"objectKey", "a/me.png"}}}}),
                    Reply::json(200, {{"item", {{"url", "https://cdn.example.org/c.png"}, {"objectKey", "a/c.png"}}}}),
                    Reply::json(500, {{"message", "disk"}})});
    EXPECT_EQ(run(avatars->uploadAccountAvatarImage(test::solidPng(Qt::red), QStringLiteral("me.png"))),
              QStringLiteral("https://cdn.example.org/me.png"));
    const test::FakeRequest sent = backEnd.last(QStringLiteral("POST"), QStringLiteral("/upload/file"));
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("image/png"));
    EXPECT_EQ(sent.queryValues(QStringLiteral("scene")), QStringList{QStringLiteral("avatar")});

    const QString character = run(avatars->uploadAvatarImage(test::solidPng(Qt::red), QStringLiteral("c.webp")));
    // A character upload returns the local file even when the upload succeeds, and the remote
    // address goes to the manifest. The extension follows the given name, although the bytes are a
    // PNG.
    EXPECT_TRUE(character.endsWith(QStringLiteral(".webp")));
    EXPECT_EQ(avatars->listUploadedAvatarAssets().first().remoteUrl, QStringLiteral("https://cdn.example.org/c.png"));

    // A storage that answers without an address fails the account avatar.
    const auto blankStorage = std::make_shared<BlankUrlStorage>();
    CharacterAvatarRepositoryOptions options;
    options.openPreferences = [this] { return avatarPreferences; };
    const auto blank = std::make_shared<CharacterAvatarRepository>(forwarding, blankStorage, options);
    const struct {
        std::shared_ptr<CharacterAvatarRepository> repository;
        const char *expected;
    } failures[] = {{blank, "storyRefusal.avatarUploadWithoutAddress"}, {avatars, "disk"}};
    for (const auto &f : failures) {
        // A failed account avatar must leave the manifest as it was, unlike a failed character
        // upload, which still adds its local copy.
        const qsizetype entries = avatars->listUploadedAvatarAssets().size();
        try {
            run(f.repository->uploadAccountAvatarImage(test::solidPng(Qt::red), QStringLiteral("me.png")));
            ADD_FAILURE() << f.expected;
        } catch (const AppException &error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(f.expected));
        }
        EXPECT_EQ(avatars->listUploadedAvatarAssets().size(), entries);
    }

    // The female category holds one picture, relative to the API base URL.
    const std::optional<QString> female = run(avatars->pickRandomOnlineAvatarUri(QStringLiteral("F")));
    // Fatal, because the lines below dereference the optional.
    ASSERT_TRUE(female);
    EXPECT_TRUE(female->startsWith(characterAvatarDirectory())) << female->toStdString();
    EXPECT_EQ(avatars->listUploadedAvatarAssets().first().remoteUrl, backEnd.baseUrl() + "/uploads/avatars/f1.png");
    // The call names just a category, so the limit of 50 in the query is the default page size.
    const OnlineAvatarPage page = run(avatars->listAvatarsByCategory(7));
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/avatar")).queryValues(QStringLiteral("limit")),
              QStringList{QStringLiteral("50")});
    EXPECT_FALSE(page.items.isEmpty());
}

TEST(CharacterAvatarBinaryTest, LocalFilesAreReadBackOnlyForLocalPaths) {
    test::TempDataRoot root;
    // The given x is no usable extension, so the file becomes .png, and the 5 ends up in its name.
    // The content is not checked at this level: plain text is stored and read back unchanged.
    const QString path = savePlatformCharacterAvatarBinary("bytes", QStringLiteral("x"), 5);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/plumet_workspace/avatars/avatar_5.png")));
    EXPECT_EQ(readPlatformCharacterAvatarBinary(path), QByteArray("bytes"));
    // An empty text, the web and opfs addresses and a path to a file that does not exist all give
    // no value, so a caller need not tell these cases apart or catch anything.
    for (const QString &uri : {QString(), QStringLiteral("https://x/a.png"), QStringLiteral("http://x/a.png"),
                               QStringLiteral("opfs://a.png"), path + QStringLiteral(".missing")}) {
        EXPECT_EQ(readPlatformCharacterAvatarBinary(uri), std::nullopt) << uri.toStdString();
    }
}

} // namespace
