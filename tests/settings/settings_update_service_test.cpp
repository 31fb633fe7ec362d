/*
 * Checks how the program looks for updates, from comparing versions and filtering download links
 * to the requests, the store review launcher and the notifier that holds the update state. The
 * rules that need no server are called directly with tables of cases; the others go through a
 * service built from the fake back end, a manual clock, a platform and a publish channel. The
 * platform decides what is asked and which link is accepted, while the channel can turn the check
 * off. The notifier test is one long sequence in which later steps rely on the state, the stored
 * value and the spent replies that earlier ones leave behind.
 */
#include "app/shell/app_secure_store.h"
#include "features/settings/application/settings_app_update_notifier.h"
#include "features/settings/data/app_publish_variant.h"
#include "features/settings/data/app_store_channel.h"
#include "features/settings/data/inkvale_settings_update_service.h"
#include "features/settings/data/platform_app_review_launcher.h"
#include "features/settings/data/settings_product_links.h"
#include "features/settings/presentation/app_update_dialog.h"
#include "manual_clock.h"
#include "settings_test_support.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Reply = LoopbackHttpServer::Reply;
using Service = InkvaleSettingsUpdateService;

// No session is set up, as the update service is built without one and its requests carry no
// token.
class SettingsUpdateServiceTest : public ::testing::Test {
protected:
    // Each call gives a new service over the same back end and clock. Tests of store builds name
    // their channel, and the others take the program's own constant.
    std::shared_ptr<Service> service(const QString &platform = QStringLiteral("linux"),
                                     const QString &channel = appPublishChannel) {
        return std::make_shared<Service>(fakeBackEndConfig(backEnd), settingsPlatform(platform), clock, channel);
    }
    // The failure's code and message, or "<none>" when the call gave an answer.
    template <typename T>
    static QCoro::Task<QString> failureText(QCoro::Task<T> task) {
        // The task is a by-value parameter and so lives in this coroutine's frame, which lets the
        // timeout test leave two of these running detached. An exception that is not an
        // AppException passes on to whoever waits.
        try {
            co_await std::move(task);
        } catch (const AppException &error) {
            co_return error.code() + QStringLiteral(": ") + error.message();
        }
        co_return QStringLiteral("<none>");
    }
    // The blocking form, for calls that end by themselves. A call that only ends when the test
    // moves the clock has to use failureText detached, since this would never return to the test.
    template <typename T>
    QString failureOf(QCoro::Task<T> task) {
        return blockingWait(failureText(std::move(task)));
    }

    FakeBackEnd backEnd;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST(SettingsUpdateRulesTest, VersionsCompareByTheirNumbersAlone) {
    struct Case {
        const char *first;
        const char *second;
        int expected;
    };
    // A leading v is dropped, as is all that follows a hyphen or plus, and missing parts count as
    // 0, so a beta equals its release. A part that is not a number, or too big for 64 bits, also
    // counts as 0: 1.2rc1 is read as 1.0 and is older than 1.2, and 1.99999999999999999999 equals
    // 1.0.
    const std::vector<Case> cases = {
        {"1.2.0", "1.2", 0},          {"v1.10.0", "1.9.9", 1},        {"1.2.3-beta.1", "1.2.3", 0},
        {"1.2.3+45", "1.2.3", 0},     {"1.2rc1", "1.2", -1},          {"0.0.1", "", 1},
        {"", "0.0.1", -1},            {"V2", "1.99", 1},              {" 1 . 2 ", "1.2", 0},
        {"1.99999999999999999999", "1.0", 0},                          {"1.2.3-4+5", "1.2.3", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " vs " + c.second);
        EXPECT_EQ(Service::_compareVersions(QString::fromLatin1(c.first), QString::fromLatin1(c.second)), c.expected);
    }
    // The v and the +7 are cut, but the trailing 0 stays in the list; it is the comparison that
    // treats 1.10.0 and 1.10 as equal.
    EXPECT_EQ(Service::_parseVersionParts(QStringLiteral("v1.10.0+7")), (QList<qint64>{1, 10, 0}));
}

TEST(SettingsUpdateRulesTest, DownloadLinksPassOnlyThePlatformsRules) {
    struct Case {
        const char *platform;
        const char *link;
        const char *expected;
    };
    const QString listing = SettingsProductLinks::googlePlayListing();
    // A refused link becomes empty text. On Linux it must be https with a host, without user name
    // or fragment, and its path must end in .AppImage in upper or lower case; a query may follow.
    // Windows takes .exe and macOS .dmg in the same way, while the ios and web links come back
    // unchanged.
    const std::vector<Case> cases = {
        {"linux", "https://h/a.AppImage", "https://h/a.AppImage"},
        {"linux", "https://h/A.APPIMAGE?x=1", "https://h/A.APPIMAGE?x=1"},
        {"linux", "http://h/a.AppImage", ""},
        {"linux", "https://h/a.zip", ""},
        {"linux", "https://u:p@h/a.AppImage", ""},
        {"linux", "https://h/a.AppImage#x", ""},
        {"linux", "file:///a.AppImage", ""},
        {"linux", "javascript:alert(1)", ""},
        {"linux", "https:///a.AppImage", ""},
        {"linux", "https://h/a.exe", ""},
        {"windows", "https://h/setup.EXE", "https://h/setup.EXE"},
        {"windows", "https://h/a.dmg", ""},
        {"macos", "https://h/app.DMG?x=1", "https://h/app.DMG?x=1"},
        {"macos", "http://h/app.dmg", ""},
        {"android", "https://h/a.apk", "https://h/a.apk"},
        {"android", "http://h/a.apk", ""},
        {"ios", "itms-apps://x", "itms-apps://x"},
        {"web", "", ""},
        {"web", "anything", "anything"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.link);
        // The false says that this is not a Google Play build; with true, the same android link
        // gives way to the store listing below.
        EXPECT_EQ(Service::_resolveDownloadUrl(QString::fromLatin1(c.link), settingsPlatform(QString::fromLatin1(c.platform)), false),
                  QString::fromLatin1(c.expected));
    }
    // A Google Play build ignores the answer and sends the author to the store's listing.
    EXPECT_EQ(Service::_resolveDownloadUrl(QStringLiteral("https://h/a.apk"), settingsPlatform(QStringLiteral("android")), true), listing);
    // The comparison above has the program's own value on both sides, so this fixed text is what
    // pins the address.
    EXPECT_EQ(listing, QStringLiteral("https://play.google.com/store/apps/details?id=com.quorle.penmoor"));
}

TEST(SettingsUpdateRulesTest, PublishVariantsFollowTheChannelThenThePlatform) {
    struct Case {
        const char *channel;
        const char *platform;
        AppPublishVariant expected;
    };
    // The channel is trimmed and its case ignored, and a known one wins over the platform:
    // electron gives desktop even on android. An unknown one leaves the choice to the platform, so
    // "other" is directAndroid on android and desktop on linux. The short form mas counts only on
    // macos, whereas mac_app_store holds on windows too.
    const std::vector<Case> cases = {
        {" Google-Play ", "android", AppPublishVariant::googlePlay}, {"mas", "macos", AppPublishVariant::macAppStore},
        {"mas", "windows", AppPublishVariant::desktop},               {"mac_app_store", "windows", AppPublishVariant::macAppStore},
        {"other", "android", AppPublishVariant::directAndroid},       {"other", "linux", AppPublishVariant::desktop},
        {"other", "ios", AppPublishVariant::ios},                     {"IOS", "linux", AppPublishVariant::ios},
        {"direct", "linux", AppPublishVariant::directAndroid},        {"microsoft_store", "linux", AppPublishVariant::microsoftStore},
        {"browser", "linux", AppPublishVariant::web},                 {"electron", "android", AppPublishVariant::desktop},
        {"mac-app-store", "macos", AppPublishVariant::macAppStore},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " on " + c.platform);
        EXPECT_EQ(resolveAppPublishVariant(settingsPlatform(QString::fromLatin1(c.platform)), QString::fromLatin1(c.channel)),
                  c.expected);
    }
    // Without a channel argument the default one applies, which on linux must lead to a desktop
    // build.
    EXPECT_EQ(resolveAppPublishVariant(settingsPlatform(QStringLiteral("linux"))), AppPublishVariant::desktop);
}

TEST(SettingsUpdateRulesTest, InstallerStoresGiveTheirChannels) {
    struct Case {
        std::optional<QString> installer;
        const char *id;
        QStringList links;
        std::optional<QString> web;
    };
    // The general market link closes the list of every channel, so a device without the store's
    // own link scheme still has something to try.
    const QString market = QStringLiteral("market://details?id=p.k");
    // Installer names are trimmed and matched without regard to case, and several may share one
    // channel, as the two for oppo do. Absent, blank and unlisted names all give "unknown" with
    // the market link alone. A store's own scheme comes before the general one, and of these rows
    // only Google Play's has a web page to fall back on.
    const std::vector<Case> cases = {
        {std::nullopt, "unknown", {market}, std::nullopt},
        {QStringLiteral("  "), "unknown", {market}, std::nullopt},
        {QStringLiteral("com.android.vending"), "google_play", {market},
         QStringLiteral("https://play.google.com/store/apps/details?id=p.k")},
        {QStringLiteral("com.huawei.appmarket"), "huawei", {QStringLiteral("appmarket://details?id=p.k"), market}, std::nullopt},
        {QStringLiteral("com.hihonor.appmarket"), "honor", {market}, std::nullopt},
        {QStringLiteral(" COM.XIAOMI.MARKET "), "xiaomi", {QStringLiteral("mimarket://details?id=p.k"), market}, std::nullopt},
        {QStringLiteral("com.heytap.market"), "oppo", {QStringLiteral("oaps://mk/detail?pkg=p.k"), market}, std::nullopt},
        {QStringLiteral("com.oppo.market"), "oppo", {QStringLiteral("oaps://mk/detail?pkg=p.k"), market}, std::nullopt},
        {QStringLiteral("com.bbk.appstore"), "vivo", {QStringLiteral("vivomarket://details?id=p.k"), market}, std::nullopt},
        {QStringLiteral("com.tencent.android.qqdownloader"), "tencent", {QStringLiteral("tmast://appdetails?pname=p.k"), market},
         std::nullopt},
        {QStringLiteral("com.lenovo.leos.appstore"), "lenovo", {market}, std::nullopt},
        {QStringLiteral("com.lenovo.appstore"), "lenovo", {market}, std::nullopt},
        {QStringLiteral("com.sec.android.app.samsungapps"), "samsung", {QStringLiteral("samsungapps://ProductDetail/p.k"), market},
         std::nullopt},
        {QStringLiteral("org.fdroid"), "unknown", {market}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.installer.value_or(QStringLiteral("<none>")).toStdString());
        const AppStoreChannel channel = AppStoreChannel::fromInstallerStore(c.installer);
        EXPECT_EQ(channel.id, QString::fromLatin1(c.id));
        EXPECT_EQ(channel.resolveSchemes(QStringLiteral("p.k")), c.links);
        EXPECT_EQ(channel.resolveWebUrl(QStringLiteral("p.k")), c.web);
    }
    // Repeats are dropped, the order kept; an empty web template gives no page.
    const AppStoreChannel repeated{QStringLiteral("x"), {QStringLiteral("a://{pkg}"), QStringLiteral("b://{pkg}"), QStringLiteral("a://{pkg}")},
                                   QString()};
    // Three templates give two links: the third repeats the first, and the first one's place is
    // kept.
    EXPECT_EQ(repeated.resolveSchemes(QStringLiteral("p")), QStringList({"a://p", "b://p"}));
    EXPECT_FALSE(repeated.resolveWebUrl(QStringLiteral("p")));
}

TEST(SettingsUpdateRulesTest, TheReviewLauncherFallsBackToTheWebsite) {
    const auto launcher = std::make_shared<RecordingLauncher>();
    // The last field is the installer store; with none set, the channel on linux is "unknown".
    AppPackageInfo package{QStringLiteral("p.k"), QStringLiteral("1.0"), QStringLiteral("1"), std::nullopt};
    PlatformAppReviewLauncher onLinux(settingsPlatform(QStringLiteral("linux")), package, launcher);
    EXPECT_EQ(onLinux.channelId(), QStringLiteral("unknown"));
    // The in-app view is refused here, so the system browser takes the website's home.
    EXPECT_EQ(blockingWait(onLinux.openStoreReview()), AppReviewOpenResult::browserFallback);
    const QString home = SettingsProductLinks::websiteHome();
    // The log pins the order: the same address is offered to the in-app view first and to the
    // system browser only after that was refused.
    EXPECT_EQ(launcher->calls, QStringList({"inApp " + home, "external " + home}));
    launcher->externalOpens = false;
    // Both flags are now false, so neither view takes the page and no way is left.
    EXPECT_EQ(blockingWait(onLinux.openStoreReview()), AppReviewOpenResult::failed);

    // A store's listing facility, when there is one, comes first; its failure leads to the web page.
    launcher->calls.clear();
    launcher->externalOpens = true;
    QStringList asked;
    bool listingOpens = false;
    // The callback reads listingOpens when it is called, so the test can flip the answer without
    // building another launcher. It captures by reference, which holds because both variables are
    // declared before the launcher and outlive it.
    PlatformAppReviewLauncher windows(settingsPlatform(QStringLiteral("windows")), package, launcher,
                                      [&](QString id) -> QCoro::Task<bool> {
                                          asked << id;
                                          co_return listingOpens;
                                      });
    EXPECT_EQ(windows.channelId(), QStringLiteral("microsoft_store"));
    EXPECT_EQ(blockingWait(windows.openStoreReview()), AppReviewOpenResult::browserFallback);
    // The callback is given the store's product id and not the package name p.k.
    EXPECT_EQ(asked, QStringList({SettingsProductLinks::microsoftStoreId}));
    EXPECT_EQ(launcher->calls.last(), QStringLiteral("external https://apps.microsoft.com/store/apps/") +
                                          SettingsProductLinks::microsoftStoreId);
    listingOpens = true;
    // Now that the listing opens, the result is storeListing and no web page is needed.
    EXPECT_EQ(blockingWait(windows.openStoreReview()), AppReviewOpenResult::storeListing);

    // On Android the installer's deep links are tried in order before its web page.
    package.installerStore = QStringLiteral("com.android.vending");
    launcher->calls.clear();
    // The flags are swapped: refusing external links makes the deep link fail, and accepting the
    // in-app view lets the web page open there.
    launcher->externalOpens = false;
    launcher->inAppOpens = true;
    PlatformAppReviewLauncher android(settingsPlatform(QStringLiteral("android")), package, launcher);
    EXPECT_EQ(android.channelId(), QStringLiteral("google_play"));
    EXPECT_EQ(blockingWait(android.openStoreReview()), AppReviewOpenResult::browserFallback);
    // Google Play has only the general market link, so one external attempt is followed by the web
    // page. Opening that page still counts as browserFallback, even in the in-app view, because
    // the store itself did not open.
    EXPECT_EQ(launcher->calls, QStringList({"external market://details?id=p.k",
                                            "inApp https://play.google.com/store/apps/details?id=p.k"}));
    // The package still names the Android installer, but on macos and web the channel comes from
    // the platform alone.
    EXPECT_EQ(PlatformAppReviewLauncher(settingsPlatform(QStringLiteral("macos")), package, launcher).channelId(),
              QStringLiteral("mac_app_store"));
    EXPECT_EQ(PlatformAppReviewLauncher(settingsPlatform(QStringLiteral("web")), package, launcher).channelId(), QStringLiteral("web"));
}

TEST_F(SettingsUpdateServiceTest, TheCheckAsksWithItsQueryAndReadsTheAnswer) {
    // The padding and the v are there on purpose: the answer below is trimmed but keeps its v,
    // which is dropped only for comparing.
    backEnd.releases().version = QStringLiteral(" v1.10.0 ");
    // 1.10.0 is newer than 1.9.9 because 10 is greater than 9 as a number; compared as text it
    // would sort before it and no update would be found. The padded " EN " must go out as en.
    const std::optional<SettingsUpdateInfo> found =
        blockingWait(service()->checkForUpdate(QStringLiteral("1.9.9"), QStringLiteral(" EN ")));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->version, QStringLiteral("v1.10.0"));
    EXPECT_EQ(found->changelog, QStringLiteral("Faster start-up.\nChapters open where you left them."));
    EXPECT_TRUE(found->downloadUrl.endsWith(QStringLiteral("-x86_64.AppImage"))) << found->downloadUrl.toStdString();
    EXPECT_EQ(found->sha256.size(), 64);
    const FakeRequest sent = backEnd.last(QStringLiteral("GET"), QStringLiteral("/version"));
    // Comparing the whole list pins the order and shows that nothing else is sent, such as the
    // installed version.
    EXPECT_EQ(sent.queryItems, (QList<std::pair<QString, QString>>{{"app", "default"}, {"platform", "linux"}, {"lang", "en"}}));
    EXPECT_FALSE(sent.header("Authorization"));
    EXPECT_TRUE(sent.body.isEmpty());

    // Only exactly "en" asks in English; the same version is no update.
    struct Case {
        const char *language;
        const char *platform;
        const char *sentLanguage;
        const char *sentPlatform;
    };
    // The installed 1.10 equals the release v1.10.0, as the missing part counts as 0, so each call
    // gives no update although its request does go out. The web platform is sent as "browser", the
    // others here under their own names. A regional en-GB and an empty language both become zh.
    const std::vector<Case> cases = {{"en-GB", "linux", "zh", "linux"}, {"", "macos", "zh", "macos"},
                                     {"zh", "android", "zh", "android"}, {"en", "ios", "en", "ios"},
                                     {"en", "web", "en", "browser"},     {"en", "windows", "en", "windows"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " on " + c.platform);
        EXPECT_FALSE(blockingWait(service(QString::fromLatin1(c.platform))->checkForUpdate(QStringLiteral("1.10"), QString::fromLatin1(c.language))));
        const FakeRequest again = backEnd.last(QStringLiteral("GET"), QStringLiteral("/version"));
        EXPECT_EQ(again.queryValues(QStringLiteral("lang")), QStringList{QString::fromLatin1(c.sentLanguage)});
        EXPECT_EQ(again.queryValues(QStringLiteral("platform")), QStringList{QString::fromLatin1(c.sentPlatform)});
    }

    // A store-distributed desktop build never asks.
    backEnd.clearLog();
    for (const char *channel : {"microsoft_store", " MAC_APP_STORE "}) {
        const auto store = service(QStringLiteral("windows"), QString::fromLatin1(channel));
        EXPECT_TRUE(store->isStoreDistributedDesktop());
        // 0.0.1 is far older than the release, so an answer of no update can only mean that the
        // server was not asked, which the empty log below confirms.
        EXPECT_FALSE(blockingWait(store->checkForUpdate(QStringLiteral("0.0.1"), QStringLiteral("en"))));
    }
    // The channel alone does not decide: on linux the same store channel is not counted as
    // store-distributed.
    EXPECT_FALSE(service(QStringLiteral("linux"), QStringLiteral("microsoft_store"))->isStoreDistributedDesktop());
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

TEST_F(SettingsUpdateServiceTest, BadAnswersFailWithTheirMessages) {
    const QString path = QStringLiteral("/version");
    const QString invalid = QStringLiteral("settings_update_failed: Invalid version payload.");
    const QString missing = QStringLiteral("settings_update_failed: Missing `version` in version payload.");
    // The brackets balance, and the case shows that extreme nesting ends in the ordinary failure
    // and does not exhaust the stack.
    QByteArray deep(100000, '[');
    deep += QByteArray(100000, ']');
    struct Case {
        const char *name;
        Reply reply;
        QString failure;
    };
    // A wrong shape and unreadable text share one message, while an object without a usable
    // version gets another; the number 9 is not turned into text. On an error status the trimmed
    // body becomes the message. Entries that end in a colon and a space fix only the code and
    // leave the wording open, which is why the loop compares beginnings.
    const std::vector<Case> cases = {
        {"array", Reply::text(200, "[1,2]", "application/json"), invalid},
        {"text", Reply::text(200, "\"9.9.9\"", "application/json"), invalid},
        {"not JSON", Reply::text(200, "<html>ok</html>"), invalid},
        {"invalid UTF-8", Reply::text(200, "{\"version\":\"9.\xff\"}", "application/json"), invalid},
        {"deep nesting", Reply::text(200, deep, "application/json"), invalid},
        {"blank version", Reply::json(200, {{"version", "  "}}), missing},
        {"number version", Reply::json(200, {{"version", 9}}), missing},
        {"no version", Reply::json(200, {{"changelog", "x"}}), missing},
        {"503 with a word", Reply::text(503, " word "), QStringLiteral("settings_update_failed: word")},
        {"502 empty", Reply::text(502, ""), QStringLiteral("settings_update_failed: ")},
        {"redirect", Reply{302, "", "text/plain", {{"Location", "https://elsewhere.example/version"}}},
         QStringLiteral("settings_update_failed: ")},
        {"too large", Reply::text(200, QByteArray(17 * 1024 * 1024, ' '), "application/json"),
         QStringLiteral("response_too_large: ")},
        {"reset", Reply::reset(), QStringLiteral("network_unavailable: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The network layer sends a GET whose connection dropped once more by itself.
        backEnd.script(QStringLiteral("GET"), path, QList<Reply>(c.reply.outcome == Reply::Outcome::reset ? 2 : 1, c.reply));
        const QString failure = failureOf(service()->checkForUpdate(QStringLiteral("1.0.0"), QStringLiteral("en")));
        EXPECT_TRUE(failure.startsWith(c.failure)) << failure.toStdString();
        // Drops any reply the case did not use, so that the next one starts from its own script.
        backEnd.clearScripts();
    }
    // A missing changelog, digest or link is no failure; the digest is carried as it came.
    backEnd.script(QStringLiteral("GET"), path, {Reply::json(200, {{"version", "2"}, {"changelog", 3}, {"sha256", " ab "}})});
    const std::optional<SettingsUpdateInfo> bare = blockingWait(service()->checkForUpdate(QStringLiteral("1"), QStringLiteral("en")));
    ASSERT_TRUE(bare);
    // The version is all an update needs. A changelog of 3 becomes empty text, a missing link
    // stays empty, and the digest loses its spaces but is not checked for length, so two
    // characters pass.
    EXPECT_EQ(*bare, (SettingsUpdateInfo{QStringLiteral("2"), QString(), QString(), QStringLiteral("ab")}));
}

TEST_F(SettingsUpdateServiceTest, AHeldAnswerIsGivenUpAfterThirtySeconds) {
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/version"), {Reply::noAnswer()});
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/changelog"), {Reply::noAnswer()});
    const auto svc = service();
    // Both calls run side by side over one service and one clock, so a single step of the clock
    // must end the two of them.
    auto check = startDetached(failureText(svc->checkForUpdate(QStringLiteral("1"), QStringLiteral("en"))));
    auto notes = startDetached(failureText(svc->fetchReleaseNotes(QStringLiteral("en"))));
    // Both requests must have reached the server before the clock moves, so that time is already
    // being counted for each.
    ASSERT_TRUE(waitUntil([&] { return backEnd.requests().size() == 2; }));
    // One millisecond short of the limit nothing may end yet. The short real wait lets the event
    // loop deliver a timeout that came too early; without it the check would pass simply because
    // nothing had run.
    clock->advance(PlainApiClient::defaultTimeoutMs - 1);
    QTest::qWait(50);
    EXPECT_FALSE(check->has_value());
    clock->advance(1);
    ASSERT_TRUE(waitUntil([&] { return check->has_value() && notes->has_value(); }));
    EXPECT_TRUE(check->value().startsWith(QStringLiteral("network_timeout"))) << check->value().toStdString();
    EXPECT_TRUE(notes->value().startsWith(QStringLiteral("network_timeout"))) << notes->value().toStdString();
}

TEST_F(SettingsUpdateServiceTest, ReleaseNotesKeepTheWellFormedRecords) {
    const QString path = QStringLiteral("/changelog");
    // Six replies are queued and each fetch below takes the next one, so the calls must keep their
    // number and order.
    backEnd.script(QStringLiteral("GET"), path,
                   {Reply::json(200, {{"records", Json::array({{{"version", "1.0"}, {"changelog", ""}},
                                                               7,
                                                               {{"version", " 1.1 "}, {"changelog", " Notes "}, {"releasedAt", "soon"}},
                                                               {{"version", "1.2"}, {"changelog", 5}}})}}),
                    Reply::json(200, {{"records", "none"}}), Reply::json(200, Json::object()),
                    Reply::json(200, {{"records", Json::array({{{"version", "2"}, {"changelog", "a"}, {"releasedAt", "2026-03-14T09:05:07.123Z"}},
                                                               {{"version", "3"}, {"changelog", "b"}, {"releasedAt", "2026-03-14 09:05"}},
                                                               {{"version", "4"}, {"changelog", "c"}, {"releasedAt", "2026-03-14"}},
                                                               {{"version", "5"}, {"changelog", "d"}, {"releasedAt", "2026-03-14T09:05:07+08:00"}}})}}),
                    Reply::text(200, "[]", "application/json"), Reply::text(500, " down ")});
    const QList<SettingsReleaseNote> one = blockingWait(service()->fetchReleaseNotes(QStringLiteral("zh")));
    // Of the four entries only the third is kept: the first has an empty changelog, the second is
    // a bare number and the last has a number for its changelog. A release time that cannot be
    // read, like "soon", is left out but does not cost the record.
    EXPECT_EQ(one, (QList<SettingsReleaseNote>{{QStringLiteral("1.1"), QStringLiteral("Notes"), std::nullopt}}));
    // Unlike the version check, this request names no platform.
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), path).queryItems,
              (QList<std::pair<QString, QString>>{{"app", "default"}, {"lang", "zh"}}));
    // Records of the wrong type, and in the next call no records at all, count as an empty list.
    // Only an answer that is not an object, tried further down, is a failure.
    EXPECT_TRUE(blockingWait(service()->fetchReleaseNotes(QStringLiteral("en"))).isEmpty());
    EXPECT_TRUE(blockingWait(service()->fetchReleaseNotes(QStringLiteral("en"))).isEmpty());

    // A time with a zone is kept in UTC and written back with "Z"; one without keeps its wall time and no mark.
    const QList<SettingsReleaseNote> timed = blockingWait(service()->fetchReleaseNotes(QStringLiteral("en")));
    ASSERT_EQ(timed.size(), 4);
    EXPECT_EQ(timed[0].releasedAtIso(), QStringLiteral("2026-03-14T09:05:07.123Z"));
    // The seconds that were not given are filled with zeros, and a bare date below becomes
    // midnight.
    EXPECT_EQ(timed[1].releasedAtIso(), QStringLiteral("2026-03-14T09:05:00.000"));
    EXPECT_EQ(timed[2].releasedAtIso(), QStringLiteral("2026-03-14T00:00:00.000"));
    // 09:05:07 at +08:00 is eight hours earlier in UTC, so 01:05:07; the milliseconds are written
    // even when they are zero.
    EXPECT_EQ(timed[3].releasedAtIso(), QStringLiteral("2026-03-14T01:05:07.000Z"));

    EXPECT_EQ(failureOf(service()->fetchReleaseNotes(QStringLiteral("en"))),
              QStringLiteral("settings_update_failed: Invalid version payload."));
    EXPECT_EQ(failureOf(service()->fetchReleaseNotes(QStringLiteral("en"))), QStringLiteral("settings_update_failed: down"));
}

TEST_F(SettingsUpdateServiceTest, TheNotifierMovesThroughItsPhasesAndRemembersTheSeenVersion) {
    // Shared by the notifiers below, it plays the part of storage that lasts from one run of the
    // program to the next.
    const auto store = std::make_shared<MemoryAppSecureStore>();
    const auto svc = service();
    SettingsAppUpdateNotifier notifier(&showAppUpdateDialog);
    // Connected before init so that a signal sent during init would be counted; with nothing
    // stored there must be none.
    QSignalSpy changes(&notifier, &AppUpdateNotifier::changed);
    blockingWait(notifier.init(QStringLiteral("1.0.0"), svc, store));
    EXPECT_EQ(notifier.state(), AppUpdateState{});
    EXPECT_TRUE(changes.isEmpty());

    // Nothing known: marking seen writes nothing.
    blockingWait(notifier.markSeen());
    EXPECT_FALSE(blockingWait(store->read(SettingsAppUpdateNotifier::dismissedVersionKey)));

    // The held reply below is used up by the first check, so this release is what the second
    // notifier finds when it asks later on.
    backEnd.releases().version = QStringLiteral("2.0.0");
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/version"), {Reply::noAnswer()});
    auto startup = startDetached(notifier.checkOnStartup());
    // A detached task runs at once up to its first wait, so the phase has changed before the event
    // loop turns.
    EXPECT_EQ(notifier.state().phase, AppUpdatePhase::checking);
    ASSERT_TRUE(waitUntil([&] { return backEnd.requests().size() == 1; }));
    // A second call while the first waits does nothing.
    EXPECT_TRUE(*startDetached(notifier.checkOnStartup()));
    clock->advance(PlainApiClient::defaultTimeoutMs);
    ASSERT_TRUE(waitUntil([&] { return *startup; }));
    // A timeout ends up in the state and not as an exception, so whoever starts the check has
    // nothing to catch.
    EXPECT_EQ(notifier.state().phase, AppUpdatePhase::failed);
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/version")).size(), 1);
    // It runs once per run: a later call asks nothing.
    blockingWait(notifier.checkOnStartup());
    // The failed attempt counts as this run's check, so the number of requests stays at one.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/version")).size(), 1);

    // A manual result sets the state at once; seeing it writes the version once.
    notifier.applyManualResult(SettingsUpdateInfo{QStringLiteral("2.0.0"), QStringLiteral("n"), QStringLiteral("https://h/a.AppImage"), {}});
    EXPECT_TRUE(notifier.showsDot());
    EXPECT_EQ(notifier.state().phase, AppUpdatePhase::available);
    blockingWait(notifier.markSeen());
    EXPECT_FALSE(notifier.showsDot());
    // Seeing the version only takes the dot away; the update itself stays on offer.
    EXPECT_TRUE(notifier.hasUpdate());
    EXPECT_EQ(blockingWait(store->read(SettingsAppUpdateNotifier::dismissedVersionKey)), QStringLiteral("2.0.0"));
    // The key is removed behind the notifier's back to make a second write visible. As the version
    // is already remembered as seen in memory, markSeen writes nothing and the key stays absent.
    blockingWait(store->remove(SettingsAppUpdateNotifier::dismissedVersionKey));
    blockingWait(notifier.markSeen());
    EXPECT_FALSE(blockingWait(store->read(SettingsAppUpdateNotifier::dismissedVersionKey)));
    notifier.applyManualResult(std::nullopt);
    // A manual check that finds nothing clears the version and its details but keeps the seen
    // version, so the same release would not bring the dot back.
    EXPECT_EQ(notifier.state(), (AppUpdateState{AppUpdatePhase::none, {}, {}, {}, QStringLiteral("2.0.0")}));

    // The next run reads the seen version: the same release found again gives no dot.
    blockingWait(store->write(SettingsAppUpdateNotifier::dismissedVersionKey, QStringLiteral("2.0.0")));
    SettingsAppUpdateNotifier next(&showAppUpdateDialog);
    blockingWait(next.init(QStringLiteral("1.0.0"), svc, store));
    EXPECT_EQ(next.state().dismissedVersion, QStringLiteral("2.0.0"));
    // The once-per-run rule belongs to each notifier, so this one asks again, and it now gets the
    // back end's own answer with 2.0.0.
    blockingWait(next.checkOnStartup());
    EXPECT_EQ(next.state().phase, AppUpdatePhase::available);
    EXPECT_EQ(next.state().version, QStringLiteral("2.0.0"));
    // The dot depends on the found version differing from the seen one; both are 2.0.0, so it
    // stays off while hasUpdate is still true.
    EXPECT_FALSE(next.showsDot());
    EXPECT_TRUE(next.hasUpdate());

    // A store-distributed build leaves the phase idle; without a service nothing happens either.
    SettingsAppUpdateNotifier storeBuild(&showAppUpdateDialog);
    blockingWait(storeBuild.init(QStringLiteral("1"), service(QStringLiteral("macos"), QStringLiteral("mac_app_store")), store));
    blockingWait(storeBuild.checkOnStartup());
    SettingsAppUpdateNotifier alone(&showAppUpdateDialog);
    // Null is accepted for both the service and the store, and the startup check then ends without
    // touching the state.
    blockingWait(alone.init(QStringLiteral("1"), nullptr, nullptr));
    blockingWait(alone.checkOnStartup());
    // Idle means that no check took place; none would say that one ran and found nothing.
    EXPECT_EQ(storeBuild.state().phase, AppUpdatePhase::idle);
    EXPECT_EQ(alone.state().phase, AppUpdatePhase::idle);
}

} // namespace
