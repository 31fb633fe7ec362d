/*
 * Follows an upload from file name to result: the name is made ASCII, a ticket is built around it,
 * the bytes are posted, and the answer becomes a descriptor or a typed error. It then checks the
 * resolver that spares an upload when an earlier record still fits the bytes, and the dialog for a
 * full storage. The repository tests script the fake back end's reply before they start the call,
 * and move a clock by hand so that a timeout needs no real waiting. The dialog tests use a real
 * router and window, which they build anew through router().
 */
#include "app/app_appearance.h"
#include "app/app_background.h"
#include "app/navigation/app_router.h"
#include "app/theme_service.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/storage_quota_exceeded_exception.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "features/upload/application/cached_asset_upload_resolver.h"
#include "features/upload/application/upload_orchestrator.h"
#include "features/upload/presentation/storage_quota_exceeded_dialog.h"
#include "l10n/app_localizations.h"
#include "session_fixture.h"
#include "shared_kit_test_support.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

class UploadsTest : public test::SessionFixture {
protected:
    // This runs while the fixture is being constructed, after the base class and before SetUp, so
    // config, session and clock must hold their values by then. The repository gets the fixture's
    // clock, which lets a test reach its time limit with clock->advance.
    std::shared_ptr<InkvaleUploadRepository> uploads = [this] {
        InkvaleUploadRepositoryOptions options;
        options.clock = clock;
        return std::make_shared<InkvaleUploadRepository>(config, session, options);
    }();
};

TEST_F(UploadsTest, FileNamesBecomeAsciiSafe) {
    // The second argument of asciiSafeFileName, 42 here, names a file whose stem has no ASCII
    // left: "封面 图.PNG" keeps just its extension, in lower case, and becomes upload-42.png.
    // Otherwise unusable characters turn into dashes, a run of dashes shrinks to one, and dashes
    // at the ends of the stem go, so "My Cover (1).JPG" gives My-Cover-1.jpg. Underscores stay
    // doubled.
    const struct {
        QString name;
        QString safe;
    } cases[] = {
        {"My Cover (1).JPG", "My-Cover-1.jpg"}, {"封面 图.PNG", "upload-42.png"},    {".env", ".env"},
        {"draft.", "draft"},                    {" a__b--c.tar.gz ", "a__b-c.tar.gz"}, {"封面", "upload-42"},
        {"-cover-.we bp", "cover.webp"},
    };
    for (const auto &c : cases) EXPECT_EQ(InkvaleUploadRepository::asciiSafeFileName(c.name, 42), c.safe) << c.name.toStdString();

    // No one is signed in yet, so making a ticket needs no session. The number in the name is the
    // clock's time, which stands still between the call and the comparison.
    const UploadTicket ticket = run(uploads->createUploadTicket(QStringLiteral("封面 图.PNG"), UploadScene::cover));
    EXPECT_EQ(ticket.uploadUrl, backEnd.baseUrl() + QStringLiteral("/upload/file?scene=cover&fileName=upload-%1.png")
                                                      .arg(clock->nowMs()));
}

// The back end's answer → the descriptor, or the failure with its text and client code.
TEST_F(UploadsTest, UploadsPostTheRawBytesAndReadTheAnswer) {
    signInWriter();
    // One ticket serves all the rows below, so an upload, failed or not, does not use it up.
    const UploadTicket ticket = run(uploads->createUploadTicket(QStringLiteral("My Cover (1).JPG"), UploadScene::avatar));
    // Rows leave out trailing fields, which then stay empty. An empty status is an expectation
    // too: the answers with code 200 that cannot be used must carry no status in their error.
    const struct {
        const char *label;
        Reply answer;
        // A size may be text or a fraction: "2048" gives 2048 and 12.7 gives 12. For the local
        // provider the answer's own url is ignored and rebuilt from the base URL and the object
        // key without its leading slashes, so //a/b.png ends in /upload/files/a/b.png, while
        // objectKey itself keeps them.
        std::optional<RemoteObjectDescriptor> stored;
        // "quota" for a full storage.
        QString clientCode;
        // The row for 429 has both an error and a message, and the error text wins. Where the body
        // holds no usable JSON, the text names the HTTP status and nothing of the HTML gets
        // through.
        QString message;
        std::optional<int> status;
        std::optional<int> retryAfter;
    } cases[] = {
        {"stored", Reply::json(200, {{"item", {{"url", "https://cdn.example.org/a.png"}, {"objectKey", "avatars/a.png"},
                                               {"size", "2048"}, {"mimeType", "image/png"}}}}),
         RemoteObjectDescriptor{"https://cdn.example.org/a.png", "avatars/a.png", 2048, "image/png"}},
        {"local provider", Reply::json(200, {{"item", {{"url", "http://elsewhere/x"}, {"objectKey", "//a/b.png"},
                                                       {"provider", "local"}, {"size", 12.7}}}}),
         RemoteObjectDescriptor{backEnd.baseUrl() + "/upload/files/a/b.png", "//a/b.png", 12, std::nullopt}},
        {"413 with a message", Reply::json(413, {{"message", "File too large"}}), std::nullopt,
         ServerErrorCodes::httpError, "File too large", 413},
        {"413 without a body", Reply::text(413, ""), std::nullopt, ServerErrorCodes::httpError, "上传失败（HTTP 413）", 413},
        {"507", Reply::json(507, Json::object()), std::nullopt, "quota"},
        {"quota code", Reply::json(403, {{"error", "upload_storage_quota_exceeded"}}), std::nullopt, "quota"},
        {"429", Reply::json(429, {{"error", "too_many"}, {"message", "later"}, {"retryAfterSec", 9}}), std::nullopt,
         ServerErrorCodes::rateLimited, "too_many", 429, 9},
        {"HTML 502", Reply::text(502, "<html>Bad gateway</html>", "text/html"), std::nullopt,
         ServerErrorCodes::serverError, "上传失败（HTTP 502）", 502},
        {"2xx HTML", Reply::text(200, "<html>portal</html>", "text/html"), std::nullopt,
         ServerErrorCodes::malformedResponse, "The server's answer (HTTP 200) is not JSON."},
        {"no item", Reply::json(200, {{"ok", true}}), std::nullopt, ServerErrorCodes::malformedResponse,
         "上传响应缺少 item。"},
        {"no url", Reply::json(200, {{"item", {{"objectKey", "k"}}}}), std::nullopt, ServerErrorCodes::malformedResponse,
         "上传响应缺少 url 或 objectKey。"},
    };
    const QByteArray bytes = test::solidPng(Qt::red);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, last() below could return the request of an earlier row and hide that this
        // one sent nothing.
        backEnd.clearLog();
        backEnd.script(QStringLiteral("POST"), QStringLiteral("/upload/file"), {c.answer});
        try {
            const RemoteObjectDescriptor stored = run(uploads->uploadFile(bytes, QStringLiteral("image/png"), ticket));
            // Guards the dereference on the next line and stops the test when a row that expects a
            // failure gets a descriptor.
            ASSERT_TRUE(c.stored) << "the upload did not fail";
            EXPECT_EQ(stored, *c.stored);
        } catch (const StorageQuotaExceededException &) {
            // Status 507 and the quota code under status 403 both arrive as this type. A row that
            // expects anything else has another clientCode and fails here, a stored row included,
            // because its clientCode is empty.
            EXPECT_EQ(c.clientCode, QStringLiteral("quota"));
        } catch (const SocialApiException &error) {
            EXPECT_EQ(error.clientCode(), c.clientCode);
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(error.statusCode(), c.status);
            EXPECT_EQ(error.retryAfter(), c.retryAfter);
        }
        // The request is checked after failures as well, since what is sent must not depend on the
        // answer. The file name and scene come from the ticket, the content type from the call.
        const test::FakeRequest sent = backEnd.last(QStringLiteral("POST"), QStringLiteral("/upload/file"));
        EXPECT_EQ(sent.body, bytes);
        EXPECT_EQ(sent.bearer(), session->state().jwt);
        EXPECT_EQ(sent.header("Content-Type"), QByteArray("image/png"));
        EXPECT_EQ(sent.queryValues(QStringLiteral("fileName")), QStringList{QStringLiteral("My-Cover-1.jpg")});
        EXPECT_EQ(sent.queryValues(QStringLiteral("scene")), QStringList{QStringLiteral("avatar")});
    }
}

TEST_F(UploadsTest, StalledUploadsAndMissingSessionsFailWithoutHanging) {
    const test::LocaleScope chinese(QStringLiteral("zh"));
    const UploadTicket ticket = run(uploads->createUploadTicket(QStringLiteral("a.png"), UploadScene::feedback));
    try {
        run(uploads->uploadFile("x", QStringLiteral("image/png"), ticket));
        ADD_FAILURE() << "a guest uploaded";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("当前未登录，无法上传文件。"));
    }
    signInWriter();
    try {
        run(uploads->uploadFile("x", QStringLiteral("image/png"), UploadTicket{}));
        ADD_FAILURE() << "an empty ticket uploaded";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("上传票据缺少 uploadUrl。"));
    }
    // Both refusals come before anything is sent: neither the guest nor the empty ticket leaves a
    // POST in the log.
    EXPECT_TRUE(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/upload/file")).isEmpty());

    backEnd.script(QStringLiteral("POST"), QStringLiteral("/upload/file"), {Reply::noAnswer()});
    // A QCoro task starts when it is called, so the upload is under way while the test still holds
    // the task and can move the clock.
    auto task = uploads->uploadFile("cover", QStringLiteral("image/png"), ticket);
    ASSERT_TRUE(test::waitUntil([&] { return !backEnd.requests(QStringLiteral("POST"), QStringLiteral("/upload/file")).isEmpty(); }));
    // Let the last progress report arrive before time moves.
    test::waitUntil([] { return false; }, 50);
    // The limit is 30000 ms: after 29999 the task must still be waiting, and the one millisecond
    // below ends it. Handling events in between gives a timeout that fires too early the chance to
    // show before isReady is read.
    clock->advance(29999);
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    clock->advance(1);
    try {
        run(std::move(task));
        ADD_FAILURE() << "the stalled upload succeeded";
    } catch (const SocialApiException &error) {
        EXPECT_EQ(error.clientCode(), ServerErrorCodes::networkTimeout);
    }
}

// Takes the place of the real upload and notes the name and scene it was asked for. The base class
// gets a null pointer, which is enough because uploadBytes is overridden and does not use it.
class CountingOrchestrator final : public UploadOrchestrator {
public:
    CountingOrchestrator() : UploadOrchestrator(nullptr) {}
    QCoro::Task<UploadedAsset> uploadBytes(QByteArray bytes, QString fileName, UploadScene scene) override {
        uploads << std::make_pair(fileName, scene);
        // The URL carries the byte count, so the 11 bytes of the test below give new-11.jpg, which
        // cannot be mistaken for the URL of an old record.
        co_return UploadedAsset{QStringLiteral("https://cdn.example.org/new-%1.jpg").arg(bytes.size()),
                                QStringLiteral("covers/new")};
    }
    QList<std::pair<QString, UploadScene>> uploads;
};

TEST_F(UploadsTest, ResolverReusesOnlyAMatchingRemoteRecord) {
    // These values are fixed because records store the hash: if the function gave other results,
    // saved records would no longer match and the same bytes would be uploaded again.
    EXPECT_EQ(CachedAssetUploadResolver::hashBytes({}), QStringLiteral("811c9dc5"));
    EXPECT_EQ(CachedAssetUploadResolver::hashBytes("a"), QStringLiteral("e40c292c"));
    EXPECT_EQ(CachedAssetUploadResolver::hashBytes("foobar"), QStringLiteral("bf9cf968"));

    const QByteArray bytes("cover bytes");
    const QString hash = CachedAssetUploadResolver::hashBytes(bytes);
    // The hash here matches the bytes, so the rows built with it differ just in URL and size.
    const auto record = [&](QString url, std::optional<qint64> size) {
        return CachedAssetUploadRecord{hash, url, QStringLiteral("covers/old"), std::nullopt, size};
    };
    // A record is reused when its hash matches, its URL is a full http or https address, and its
    // size is equal or absent. A size that is one byte off is enough to upload again.
    const struct {
        const char *label;
        std::optional<CachedAssetUploadRecord> previous;
        bool uploads;
    } cases[] = {
        {"https record", record(QStringLiteral(" https://cdn.example.org/old.jpg "), std::nullopt), false},
        {"record of the same size", record(QStringLiteral("http://cdn.example.org/old.jpg"), bytes.size()), false},
        {"record of another size", record(QStringLiteral("https://cdn.example.org/old.jpg"), bytes.size() + 1), true},
        {"relative URL", record(QStringLiteral("/covers/old.jpg"), std::nullopt), true},
        {"other bytes", CachedAssetUploadRecord{QStringLiteral("00000000"), QStringLiteral("https://x/y.jpg")}, true},
        {"no record", std::nullopt, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        CountingOrchestrator orchestrator;
        std::optional<CachedAssetUploadRecord> saved;
        // The lambda is a coroutine that reaches saved through its capture. The lambda object
        // lives until this statement ends, and run waits for the result inside it, so the capture
        // stays valid.
        const UploadedAsset asset = run(CachedAssetUploadResolver::resolve(
            bytes, c.previous, QStringLiteral("cover.jpg"),
            [&](CachedAssetUploadRecord next) -> QCoro::Task<> {
                saved = next;
                co_return;
            },
            orchestrator, clock));
        EXPECT_EQ(orchestrator.uploads.size(), c.uploads ? 1 : 0);
        EXPECT_EQ(saved.has_value(), c.uploads);
        // On reuse the asset gets the trimmed URL, and nothing is saved: the record keeps its
        // spaces.
        if (!c.uploads) {
            EXPECT_EQ(asset.url, c.previous->url.trimmed());
            EXPECT_EQ(asset.objectKey, QStringLiteral("covers/old"));
            continue;
        }
        // The scene is not an argument of resolve; the resolver asks for cover itself.
        EXPECT_EQ(orchestrator.uploads[0], std::make_pair(QStringLiteral("cover.jpg"), UploadScene::cover));
        EXPECT_EQ(saved->assetHash, hash);
        EXPECT_EQ(saved->url, asset.url);
        EXPECT_EQ(saved->assetSize, bytes.size());
        EXPECT_TRUE(saved->uploadedAt);
    }
}

TEST_F(UploadsTest, RecordJsonKeepsOnlyWhatIsThere) {
    const CachedAssetUploadRecord bare{QStringLiteral("811c9dc5"), QStringLiteral("https://x/y.jpg")};
    // An absent optional leaves its key out instead of writing null.
    EXPECT_EQ(bare.toJson(), (Json{{"assetHash", "811c9dc5"}, {"url", "https://x/y.jpg"}}));
    const CachedAssetUploadRecord full{QStringLiteral("811c9dc5"), QStringLiteral("https://x/y.jpg"),
                                       QStringLiteral("k"), QStringLiteral("2026-01-02T03:04:05.000"), 7};
    EXPECT_EQ(CachedAssetUploadRecord::fromJson(full.toJson()), full);
    EXPECT_EQ(CachedAssetUploadRecord::fromJson(Json{{"assetHash", " h "}, {"url", " u "}}),
              (CachedAssetUploadRecord{QStringLiteral("h"), QStringLiteral("u")}));
    // Hash and URL are both required and a blank URL counts as missing. Unusable input gives no
    // record rather than an exception.
    EXPECT_FALSE(CachedAssetUploadRecord::fromJson(Json{{"assetHash", "h"}}));
    EXPECT_FALSE(CachedAssetUploadRecord::fromJson(Json{{"assetHash", "h"}, {"url", "  "}}));
    EXPECT_FALSE(CachedAssetUploadRecord::fromJson(Json::array()));
}

// The dialog inside the main window, over a page of the router.
class StorageQuotaDialogTest : public ::testing::Test {
protected:
    // The theme service is shared by the whole process, so a preset left in place would colour the
    // tests that follow.
    void TearDown() override { ThemeService::instance()->apply(AppAppearanceState::defaults()); }

    AppRouter &router() {
        AppRouterConfig config;
        config.initialLocation = QStringLiteral("/");
        for (const auto &[name, path] : QList<std::pair<QString, QString>>{{QStringLiteral("home"), QStringLiteral("/")},
                                                                          {QStringLiteral("cloud-space"), QStringLiteral("/cloud-space")}}) {
            config.rootRoutes << AppRouterRoute{name, path, false, [](QWidget *, const AppRouterState &state) {
                                                    return new AppRoutePage(state, new QLabel(state.uri));
                                                }};
        }
        // The old window was built on the old router's view, so it goes first. The members are
        // declared in the order that gives the same sequence on destruction.
        _host.reset();
        _router = std::make_unique<AppRouter>(std::move(config));
        _host = std::make_unique<AppRootBackground>(_router->view());
        _host->resize(1000, 700);
        _host->show();
        return *_router;
    }

    // Null while no dialog exists. button() dereferences the result, so a test waits for the
    // dialog before it calls that.
    StorageQuotaExceededContent *dialog() const { return _host->findChild<StorageQuotaExceededContent *>(); }
    QPushButton *button(const char *name) const { return dialog()->findChild<QPushButton *>(QLatin1String(name)); }

    std::unique_ptr<AppRouter> _router;
    std::unique_ptr<AppRootBackground> _host;
};

TEST_F(StorageQuotaDialogTest, CancelStaysAndCleanUpOpensTheCloudSpace) {
    test::LocaleScope english(QStringLiteral("en"));
    AppRouter &navigation = router();
    ASSERT_TRUE(test::waitUntil([&] { return navigation.currentPage() != nullptr; }));

    // The task ends when the dialog is closed, so it is held here and awaited after the click;
    // waiting for it at once would block.
    auto cancelled = showStorageQuotaExceededDialog(navigation.currentPage());
    ASSERT_TRUE(test::waitUntil([this] { return dialog() != nullptr; }));
    const auto l10n = *AppLocalizations::of();
    EXPECT_EQ(dialog()->findChild<QLabel *>(QStringLiteral("storage-quota-message"))->text(),
              l10n._translate(QStringLiteral("storageQuotaExceededMessage")));
    EXPECT_EQ(button("storage-quota-cancel")->accessibleName(), l10n._translate(QStringLiteral("cancel")));
    EXPECT_EQ(button("storage-quota-clean-up")->accessibleName(), l10n._translate(QStringLiteral("cloudSpaceCleanUp")));
    button("storage-quota-cancel")->click();
    blockingWait(std::move(cancelled));
    EXPECT_EQ(navigation.currentLocation(), QStringLiteral("/"));

    auto cleaned = showStorageQuotaExceededDialog(navigation.currentPage());
    ASSERT_TRUE(test::waitUntil([this] { return dialog() != nullptr && dialog()->isVisible(); }));
    button("storage-quota-clean-up")->click();
    blockingWait(std::move(cleaned));
    EXPECT_EQ(navigation.currentLocation(), QStringLiteral("/cloud-space"));
}

// Pictures for looking at: set INKVALE_SCREENSHOT_DIR to keep them.
TEST_F(StorageQuotaDialogTest, RendersInEveryThemeAndLanguage) {
    for (const QString &locale : {QStringLiteral("en"), QStringLiteral("zh")}) {
        test::LocaleScope scope(locale);
        // The router is built after the locale is set, so the pages and dialogs of this round are
        // created in that language.
        AppRouter &navigation = router();
        ASSERT_TRUE(test::waitUntil([&] { return navigation.currentPage() != nullptr; }));
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
                {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
            auto shown = showStorageQuotaExceededDialog(navigation.currentPage());
            ASSERT_TRUE(test::waitUntil([this] { return dialog() != nullptr && dialog()->isVisible(); }));
            test::waitUntil([] { return false; }, 30);
            // The sheet is its own window above the page.
            EXPECT_FALSE(test::screenshot(*dialog()->window(), QStringLiteral("storage-quota-%1-%2").arg(locale, preset)).isNull());
            QPushButton *cleanUp = button("storage-quota-clean-up");
            // A button no wider than its text would cut it off; the translations differ in length,
            // so this is checked in both languages.
            EXPECT_GT(cleanUp->width(), cleanUp->fontMetrics().horizontalAdvance(cleanUp->text()));
            button("storage-quota-cancel")->click();
            blockingWait(std::move(shown));
            // The closed dialog may outlast its task for a moment. Waiting until it is gone keeps
            // the next round's dialog() from finding the old one.
            test::waitUntil([this] { return dialog() == nullptr; }, 2000);
        }
    }
}

} // namespace
