/*
 * Starts AppLoom over recording doubles and checks what start-up does, in which order and how
 * often. The doubles append a tag to one shared string list at the calls of interest, and the
 * tests compare that list, clearing it between steps. LoomModule registers them, while
 * LoomServices keeps hold of the settings, session and link objects, so that a test can act as the
 * user after start-up. Long delays run on a manual clock. Further tests watch the theme and
 * language, and the last one starts the default registry without the doubles.
 */
#include "app/app_loom.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/shell/shell_services.h"
#include "app/theme_service.h"
#include "features/invite/application/invite_first_launch.h"
#include "app/desktop/desktop_bookshelf_home.h"
#include "features/invite/data/invite_repository.h"
#include "features/message/application/message_unread_notifier.h"
#include "features/message/data/message_repository.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/application/app_update_notifier.h"
#include "features/settings/data/app_settings_repository.h"
#include "features/settings/data/settings_update_service.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "manual_loom_timers.h"
#include "test_support.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using LoomEvents = std::shared_ptr<QStringList>;

// Returns the state given at construction, or the last one saved. Saving leaves no tag, so the
// event lists say nothing about writes.
class LoomSettingsRepository : public AppSettingsRepository {
public:
    LoomSettingsRepository(LoomEvents events, AppSettingsState state) : events(std::move(events)), state(state) {}
    // A QCoro::Task body starts at the call rather than at the await, so the tag marks the moment
    // load is called.
    QCoro::Task<AppSettingsState> load() override {
        *events << QStringLiteral("settings:load");
        co_return state;
    }
    QCoro::Task<> save(AppSettingsState saved) override {
        state = saved;
        co_return;
    }
    LoomEvents events;
    AppSettingsState state;
};

class LoomSettingsNotifier : public AppSettingsNotifier {
public:
    explicit LoomSettingsNotifier(LoomEvents events) : events(std::move(events)) {}
    AppSettingsState value() const override { return state; }
    // Takes the loaded state without emitting changed, so a listener learns of it only by reading
    // value(). The repository is ignored, and later changes stay in memory.
    void seed(std::shared_ptr<AppSettingsRepository>, AppSettingsState seeded) override {
        *events << QStringLiteral("settings:seed");
        state = seeded;
    }
    // Records the name exactly as received, which lets a test see trimming done by the caller; an
    // empty name gives the bare tag "settings:name=".
    QCoro::Task<> updateAccountDisplayName(QString name) override {
        *events << QStringLiteral("settings:name=") + name;
        state.accountDisplayName = name;
        emit changed();
        co_return;
    }
    void setLocaleSetting(AppLocaleSetting setting) {
        // The state changes before the signal, so a slot that reads value() gets the new setting.
        state.localeSetting = setting;
        emit changed();
    }
    LoomEvents events;
    AppSettingsState state;
};

class LoomSessionController : public UserSessionController {
public:
    explicit LoomSessionController(LoomEvents events) : events(std::move(events)) {}
    UserSessionState state() const override { return current; }
    // Reports a started restore but neither changes the state nor emits, so the session stays as
    // it was until a test calls signIn or signOut.
    bool startBackgroundRestore() override {
        *events << QStringLiteral("session:restore");
        return true;
    }
    void applyTokenRefresh(const QString &, const Json &) override {}
    QCoro::Task<> expireSession() override { co_return; }
    // Replaces the whole state before emitting, so listeners never see a new user with an old
    // token. The token is derived from the id: "u1" gives "tok-u1", which the invitation tag later
    // shows.
    void signIn(const QString &id, const QString &name) {
        current = {UserSessionStatus::authenticated, UserIdentity{UserIdentityKind::authenticated, id, name},
                   QStringLiteral("tok-") + id};
        emit stateChanged();
    }
    void signOut() {
        current = {UserSessionStatus::anonymous, std::nullopt, std::nullopt};
        emit stateChanged();
    }
    LoomEvents events;
    UserSessionState current;
};

// Answers with empty pages, zero counts and false, and records nothing; it is there so that a
// MessageRepository can be resolved from the registry.
class LoomMessageRepository : public MessageRepository {
public:
    QCoro::Task<MessagePage> fetchMessages(MessageQuery) override { co_return MessagePage{}; }
    QCoro::Task<MessagePage> fetchPrivateConversation(QString, qint64) override { co_return MessagePage{}; }
    QCoro::Task<qint64> fetchUnreadCount(QString) override { co_return 0; }
    QCoro::Task<qint64> fetchUnreadCountByType(MessageType, QString) override { co_return 0; }
    QCoro::Task<bool> markAsRead(QString, QString) override { co_return false; }
    QCoro::Task<qint64> markAllRead(MessageType, QString) override { co_return 0; }
    QCoro::Task<bool> markConversationRead(QString, QString) override { co_return false; }
    QCoro::Task<MessageConversationPage> fetchPrivateConversations(qint64, qint64) override {
        co_return MessageConversationPage{};
    }
    QCoro::Task<MessageItem> sendPrivateMessage(QString, QString, QString) override { co_return MessageItem{}; }
    QCoro::Task<> deleteMessage(QString) override { co_return; }
};

class LoomUnreadNotifier : public MessageUnreadNotifier {
public:
    explicit LoomUnreadNotifier(LoomEvents events) : events(std::move(events)) {}
    QCoro::Task<> init(std::shared_ptr<MessageRepository>) override {
        *events << QStringLiteral("unread:init");
        co_return;
    }
    // A missing user is written as "-", which keeps it distinct from an empty id, whose tag would
    // end at the equals sign.
    void setUserId(std::optional<QString> userId) override {
        *events << QStringLiteral("unread:user=") + userId.value_or(QStringLiteral("-"));
    }
    MessageUnreadState state() const override { return {}; }
    QCoro::Task<> refresh() override { co_return; }
    QCoro::Task<> markAllRead(MessageType) override { co_return; }
    LoomEvents events;
};

// The start-up never calls the invite back end itself.
class LoomInviteRepository : public InviteRepository {
public:
    // With no co_return in its body this is an ordinary function, so the StateError leaves at the
    // call itself, before any task exists. The other throwing members work the same way.
    QCoro::Task<InviteMeData> fetchInviteMe(QString) override { throw StateError(QStringLiteral("unused")); }
    QCoro::Task<std::optional<InviteRewardSummary>> fetchRewardSummary(QString) override { co_return std::nullopt; }
    QCoro::Task<InviteRewardProgressData> fetchRewardProgress(QString) override { throw StateError(QStringLiteral("unused")); }
    QCoro::Task<InviteRewardPolicy> fetchRewardPolicy() override { throw StateError(QStringLiteral("unused")); }
    QCoro::Task<QString> retryInviteRewardSettlement(QString) override { throw StateError(QStringLiteral("unused")); }
    QCoro::Task<InviteMeData> setInviter(QString, QString, std::optional<QString>) override {
        throw StateError(QStringLiteral("unused"));
    }
    QCoro::Task<InviteCodeValidationResult> validateInviteCode(QString) override { co_return InviteCodeValidationResult{}; }
    QCoro::Task<InviteResolveData> resolveInvite(QString) override { throw StateError(QStringLiteral("unused")); }
    QCoro::Task<InviteRelationsPageData> fetchInviteRelations(QString, int) override {
        throw StateError(QStringLiteral("unused"));
    }
    QCoro::Task<CommunityShareCodeData> fetchCommunityShareCode(QString, QString) override {
        throw StateError(QStringLiteral("unused"));
    }
    QCoro::Task<std::optional<QString>> probeFirstLaunch(QString) override { co_return std::nullopt; }
};

// Answers false to both questions even after a mark, so no earlier run appears to have settled the
// invitation or handled a link.
class LoomInviteStore : public InviteAttributionStore {
public:
    explicit LoomInviteStore(LoomEvents events) : events(std::move(events)) {}
    QCoro::Task<bool> isSettled() override { co_return false; }
    QCoro::Task<> markSettled() override { co_return; }
    QCoro::Task<bool> isDeepLinkHandled() override { co_return false; }
    QCoro::Task<> markDeepLinkHandled() override {
        *events << QStringLiteral("invite:deepLinkHandled");
        co_return;
    }
    LoomEvents events;
};

class LoomInviteController : public InviteFirstLaunchController {
public:
    explicit LoomInviteController(LoomEvents events) : events(std::move(events)) {}
    bool started() const override { return hasStarted; }
    QCoro::Task<> runOnce(QString token) override {
        // The flag is set before the tag is written, so a second call adds nothing. A list with a
        // single "invite:run" therefore holds even if the caller asks again at a later sign-in.
        if (hasStarted) co_return;
        hasStarted = true;
        *events << QStringLiteral("invite:run=") + token;
    }
    LoomEvents events;
    bool hasStarted = false;
};

// Makes a new store or controller on each call, all writing to the same list, so the number of
// tags equals the number of objects requested. The arguments of createController are not used.
class LoomInviteFactory : public InviteFirstLaunchFactory {
public:
    explicit LoomInviteFactory(LoomEvents events) : events(std::move(events)) {}
    QCoro::Task<std::shared_ptr<InviteAttributionStore>> createAttributionStore() override {
        *events << QStringLiteral("invite:store");
        co_return std::make_shared<LoomInviteStore>(events);
    }
    std::shared_ptr<InviteFirstLaunchController> createController(std::shared_ptr<InviteRepository>,
                                                                  std::shared_ptr<AppClipboardService>,
                                                                  std::shared_ptr<InviteAttributionStore>,
                                                                  std::optional<QString>, std::function<QWidget *()>,
                                                                  std::function<void(bool)>) override {
        *events << QStringLiteral("invite:controller");
        return std::make_shared<LoomInviteController>(events);
    }
    LoomEvents events;
};

class LoomUpdateService : public SettingsUpdateService {
public:
    QCoro::Task<std::optional<SettingsUpdateInfo>> checkForUpdate(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<QList<SettingsReleaseNote>> fetchReleaseNotes(QString) override { co_return {}; }
};

class LoomUpdateNotifier : public AppUpdateNotifier {
public:
    explicit LoomUpdateNotifier(LoomEvents events) : events(std::move(events)) {}
    AppUpdateState state() const override { return current; }
    QCoro::Task<> init(QString version, std::shared_ptr<SettingsUpdateService>, std::shared_ptr<AppSecureStore>) override {
        *events << QStringLiteral("update:init=") + version;
        co_return;
    }
    // Finds version 2.0 at once and sets the state before the task ends, so a caller that awaits
    // the check and then reads state() sees an available update.
    QCoro::Task<> checkOnStartup() override {
        *events << QStringLiteral("update:check");
        current.phase = AppUpdatePhase::available;
        current.version = QStringLiteral("2.0");
        co_return;
    }
    // Copies the found version, so after checkOnStartup the dismissed version is "2.0" as well.
    QCoro::Task<> markSeen() override {
        *events << QStringLiteral("update:seen");
        current.dismissedVersion = current.version;
        co_return;
    }
    void applyManualResult(const std::optional<SettingsUpdateInfo> &) override {}
    // Finishes immediately, as if the dialog had been closed at once, so the step after it can run
    // without a user.
    QCoro::Task<> showUpdateDialog(QWidget *, std::shared_ptr<AppUrlLauncher>) override {
        *events << QStringLiteral("update:dialog");
        co_return;
    }
    LoomEvents events;
    AppUpdateState current;
};

// The objects a test shares with the loom. It must outlive the loom, which reaches it through raw
// pointers, so the tests declare it first.
struct LoomServices {
    // Has to stay above the notifier and the controller: members are initialised in order of
    // declaration, and both copy this pointer.
    LoomEvents events = std::make_shared<QStringList>();
    // Copied when the module registers its services, so a test must fill it before the loom
    // starts.
    AppSettingsState loaded;
    std::shared_ptr<LoomSettingsNotifier> settings = std::make_shared<LoomSettingsNotifier>(events);
    std::shared_ptr<LoomSessionController> session = std::make_shared<LoomSessionController>(events);
    std::shared_ptr<AppLinkSource> links = std::make_shared<AppLinkSource>();
};

class LoomModule : public AppModule {
public:
    explicit LoomModule(LoomServices *services) : _services(services) {}
    AppManifest manifest() const override { return {QStringLiteral("library"), {}, QStringLiteral("/home"), {}}; }
    // The branch whose page stack the link test reads with branchStack(2).
    int shellBranch() const override { return 2; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        const LoomEvents events = _services->events;
        registry.registerSingleton<AppSettingsRepository>(std::make_shared<LoomSettingsRepository>(events, _services->loaded));
        // These two are the instances held by LoomServices, not new ones, so a signal sent from a
        // test reaches the running application.
        registry.registerSingleton<AppSettingsNotifier>(_services->settings);
        registry.registerSingleton<UserSessionController>(_services->session);
        registry.registerSingleton<MessageRepository>(std::make_shared<LoomMessageRepository>());
        registry.registerSingleton<MessageUnreadNotifier>(std::make_shared<LoomUnreadNotifier>(events));
        registry.registerSingleton<InviteRepository>(std::make_shared<LoomInviteRepository>());
        registry.registerSingleton<InviteFirstLaunchFactory>(std::make_shared<LoomInviteFactory>(events));
        registry.registerSingleton<SettingsUpdateService>(std::make_shared<LoomUpdateService>());
        registry.registerSingleton<AppUpdateNotifier>(std::make_shared<LoomUpdateNotifier>(events));
        // The service gets a bare pointer; LoomServices keeps the link source alive.
        registry.registerSingleton<AppDeepLinkService>(std::make_shared<AppDeepLinkService>(_services->links.get()));
        co_return;
    }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        // Each page is a label showing its location, so the routes need no service to be built.
        auto page = [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * {
            return new QLabel(state.uri);
        };
        return {{QStringLiteral("library"), QStringLiteral("/home"), page},
                {QStringLiteral("community-home"), QStringLiteral("/community-home"), page},
                {QStringLiteral("community-detail"), QStringLiteral("/community/:id"), page}};
    }

private:
    // Not owned; it points at the test's own object.
    LoomServices *_services;
};

using LoomClock = test::ManualLoomTimers;

AppRegistry loomRegistry(LoomServices *services) {
    AppRegistry registry({std::make_shared<LoomModule>(services)}, QStringLiteral("library"));
    // The single module fills only branch 2, so the other shell branches have no routes.
    registry.allowEmptyShellBranches = true;
    return registry;
}

TEST(AppLoomStartupTest, InitialisersRunOnceEachAfterTheFirstFrame) {
    test::TempDataRoot root;
    LoomServices services;
    // The link is set before the loom exists, so it is already there when start-up asks for an
    // initial link.
    services.links->setInitialLink(QUrl(QStringLiteral("inkvale://community/c1?invite=ABC")));
    LoomClock clock;
    AppLoom loom([&] { return loomRegistry(&services); }, clock.factory());
    loom.resize(800, 600);
    // A reference to the doubles' own list, so clear() starts a new recording for all of them.
    QStringList &events = *services.events;

    // Nothing waits for a frame before one is drawn; the invitation set-up does not wait.
    ASSERT_TRUE(test::waitUntil([&] { return loom.phase() == AppLoom::Phase::ready; }));
    // The window is not shown yet, so no frame is drawn; the pause gives an initialiser that
    // wrongly starts early time to leave its tag.
    QTest::qWait(20);
    EXPECT_EQ(events, QStringList({"settings:load", "invite:store", "invite:controller"}));

    loom.show();
    // "invite:store" occurs twice because a second store is created after the frame, and the
    // handled link is marked on it. The last tag carries "-" because nobody is signed in.
    const QStringList expected = {
        "settings:load", "invite:store", "invite:controller",
        // after the first frame, in the order of the build
        "settings:seed", "session:restore", "unread:init", "invite:store", "invite:deepLinkHandled",
        "update:init=test", "unread:user=-"};
    // Waits for the length only; the exact comparison that follows catches a wrong order or a tag
    // too many.
    ASSERT_TRUE(test::waitUntil([&] { return events.size() >= expected.size(); })) << events.join(", ").toStdString();
    EXPECT_EQ(events, expected);

    // The incoming link opened above the community home page.
    AppRouter *router = loom.router();
    ASSERT_TRUE(router);
    // The host of the link becomes the first path segment and the query is kept: community, c1 and
    // invite=ABC give "/community/c1?invite=ABC".
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/community/c1?invite=ABC"));
    EXPECT_EQ(router->branchStack(2), QStringList({"/community-home", "/community/c1?invite=ABC"}));

    // The update check waits a minute, then shows the dialog once and remembers it.
    events.clear();
    // One pending timer means that no other delayed step is queued, so advancing the clock can
    // only trigger the update check.
    ASSERT_EQ(clock.pending.size(), 1);
    EXPECT_EQ(clock.pending.first().delay, std::chrono::milliseconds(60000));
    // Tests both sides of the limit: at 59999 ms nothing has happened, and one more millisecond
    // reaches 60000 and fires the timer.
    clock.advance(std::chrono::milliseconds(59999));
    EXPECT_TRUE(events.isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(test::waitUntil([&] { return events.size() >= 3; }));
    EXPECT_EQ(events, QStringList({"update:check", "update:dialog", "update:seen"}));

    // Signing in runs the attribution once, starts the polling for the user and takes the
    // account's name; later builds start no initialiser again.
    events.clear();
    // The spaces around the name are deliberate: the expected tag is "settings:name=Ann", so the
    // name must be trimmed before it reaches the settings.
    services.session->signIn(QStringLiteral("u1"), QStringLiteral(" Ann "));
    ASSERT_TRUE(test::waitUntil([&] { return events.size() >= 3; })) << events.join(", ").toStdString();
    EXPECT_EQ(events, QStringList({"invite:run=tok-u1", "unread:user=u1", "settings:name=Ann"}));

    events.clear();
    services.session->signOut();
    // The sign-out must have left its two tags before the next user signs in; otherwise the two
    // changes could mix and the order below would not be fixed.
    ASSERT_TRUE(test::waitUntil([&] { return events.size() >= 2; })) << events.join(", ").toStdString();
    services.session->signIn(QStringLiteral("u2"), QStringLiteral("Bo"));
    // The list was not cleared in between, so this counts two tags from the sign-out and two from
    // the sign-in. An "invite:run" for u2 or a repeated initialiser would break the comparison.
    ASSERT_TRUE(test::waitUntil([&] { return events.size() >= 4; })) << events.join(", ").toStdString();
    EXPECT_EQ(events, QStringList({"unread:user=-", "settings:name=", "unread:user=u2", "settings:name=Bo"}));
    EXPECT_TRUE(clock.pending.isEmpty());
}

// The loom started over a localization runtime that followed the given device language.
struct LoomFollowingTheDevice {
    test::TempDataRoot root;
    // Declared before the loom and backed by preferences held in memory, so no language choice
    // carries over from another test.
    LocalizationRuntime localization{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
    QStringList changes;
    LoomServices services;
    LoomClock clock;
    std::unique_ptr<AppLoom> loom;

    explicit LoomFollowingTheDevice(const QString &deviceLocale) {
        // Initialising comes before the connection, so the first choice of language is not counted
        // in changes. The runtime is made current before the loom is built, so the loom starts
        // with it in place.
        blockingWait(localization.initialize(deviceLocale));
        LocalizationRuntime::setCurrent(&localization);
        QObject::connect(&localization, &LocalizationRuntime::localeChanged,
                         [this](const QString &locale) { changes << locale; });
        loom = std::make_unique<AppLoom>([this] { return loomRegistry(&services); }, clock.factory());
        loom->show();
    }
    // Takes the loom down while the runtime is still current, then clears the global pointer
    // before the runtime is destroyed. The language override is global too and would otherwise
    // colour the next test.
    ~LoomFollowingTheDevice() {
        loom.reset();
        LocalizationRuntime::setCurrent(nullptr);
        AppLanguage::setOverride(std::nullopt);
    }
    // Seeding happens only after the first frame, so a true result also means that the window has
    // been drawn.
    bool seeded() {
        return test::waitUntil([&] { return services.events->contains(QStringLiteral("settings:seed")); });
    }
};

// The stored theme is in effect before the router's pages are built: they are built in it
// rather than restyled once they exist.
TEST(AppLoomStartupTest, TheStoredThemeIsAppliedBeforeThePagesAreBuilt) {
    test::TempDataRoot root;
    ThemeService *themes = ThemeService::instance();
    // The theme service is shared by the whole process. Starting from the defaults makes the
    // stored preset a real change, whatever an earlier test left behind.
    themes->apply(AppAppearanceState::defaults());
    LoomServices services;
    services.loaded.appearance = AppAppearanceState::defaults().copyWith({.presetId = QStringLiteral("night_voyage")});
    // Stays null while the loom is being constructed, so a theme change during construction is
    // recorded as false instead of touching an unfinished object.
    AppLoom *started = nullptr;
    QList<bool> pagesBuiltAtChange;
    const QMetaObject::Connection watch = QObject::connect(themes, &ThemeService::changed, [&] {
        pagesBuiltAtChange << (started && started->findChild<QWidget *>(QStringLiteral("appRoutedView")));
    });
    LoomClock clock;
    AppLoom loom([&] { return loomRegistry(&services); }, clock.factory());
    started = &loom;
    ASSERT_TRUE(test::waitUntil([&] { return loom.phase() == AppLoom::Phase::ready; }));
    // Stops the recording before the defaults are restored below, which would add another entry,
    // and before the captured locals go out of scope.
    QObject::disconnect(watch);
    EXPECT_EQ(themes->theme().presetId, QStringLiteral("night_voyage"));
    // Proves that the view can be found under this name once it exists; without this the recorded
    // false could simply mean a wrong name.
    EXPECT_TRUE(loom.findChild<QWidget *>(QStringLiteral("appRoutedView")));
    // One entry, and it is false: the theme changed exactly once, at a time when there was no
    // routed view.
    EXPECT_EQ(pagesBuiltAtChange, QList<bool>({false}));
    themes->apply(AppAppearanceState::defaults());
}

TEST(AppLoomStartupTest, LanguageFollowsTheSettingOneFrameLater) {
    LoomFollowingTheDevice started(QStringLiteral("en_US"));
    ASSERT_TRUE(started.seeded());
    // Following the device, whose language the runtime already has: nothing changes.
    QTest::qWait(20);
    EXPECT_TRUE(started.changes.isEmpty());
    // Only the language part is compared, so a name such as "en_US" passes.
    EXPECT_EQ(AppLanguage::current().name().left(2), QStringLiteral("en"));

    started.services.settings->setLocaleSetting(AppLocaleSetting::zh);
    ASSERT_TRUE(test::waitUntil([&] { return started.localization.currentLocale() == QLatin1String("zh"); }));
    // Returning to the system setting must bring back the device's language, so the runtime has to
    // remember it while zh is in use.
    started.services.settings->setLocaleSetting(AppLocaleSetting::system);
    ASSERT_TRUE(test::waitUntil([&] { return started.localization.currentLocale() == QLatin1String("en"); }));
    // Each switch is announced once; a repeated choice of the same language would show up as an
    // extra entry.
    EXPECT_EQ(started.changes, QStringList({"zh", "en"}));
}

// A device language without a table of its own starts in the fallback language; following
// the device then has nothing to change (choosing it again would retranslate every view).
TEST(AppLoomStartupTest, ADeviceLanguageWithoutATableStartsInTheFallbackOnce) {
    LoomFollowingTheDevice started(QStringLiteral("fr_FR"));
    ASSERT_TRUE(started.seeded());
    // Gives the step that follows the setting time to run after seeding, so that an unwanted
    // change would be seen.
    QTest::qWait(20);
    EXPECT_TRUE(started.changes.isEmpty()) << started.changes.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(started.localization.currentLocale(), LocalizationRuntime::fallbackLocale);
}

TEST(AppLoomStartupTest, WithoutTheFeaturesTheAppStillStarts) {
    test::TempDataRoot root;
    AppRegistry registry = buildDefaultAppRegistry();
    AppLoom loom([&] { return registry; });
    loom.show();
    // Waits for loading to end in either way, so a failed start is reported below with its error
    // text rather than as a timeout.
    ASSERT_TRUE(test::waitUntil([&] { return loom.phase() != AppLoom::Phase::loading; }));
    ASSERT_EQ(loom.phase(), AppLoom::Phase::ready) << loom.bootstrapError().value_or(QString()).toStdString();
    // It opens on the bookshelf home, not the router's error page: Recent holds the create
    // slide and at most the one sample work an author without works sees.
    ASSERT_TRUE(test::waitUntil([&] { return loom.findChild<DesktopBookshelfHome *>() != nullptr; }));
    DesktopBookshelfHome *home = loom.findChild<DesktopBookshelfHome *>();
    // The list has no value until it has been loaded, which is different from a loaded list that
    // is empty.
    ASSERT_TRUE(test::waitUntil([&] { return home->works().has_value(); }));
    EXPECT_LE(home->works()->size(), 1);
    for (const PlumetWork &work : *home->works()) EXPECT_TRUE(work.isModelEssay);
    // The create slide comes last: with the sample work present it is at index 1, without it at
    // index 0.
    EXPECT_EQ(home->slideCard(home->count() - 1)->objectName(), QStringLiteral("desktop-create-work-book"));
    EXPECT_FALSE(loom.findChild<AppRouteErrorPage *>());
    // Waits for the runtime to shut down while the loom and its temporary data folder still exist.
    blockingWait(loom.disposeRuntime());
}

} // namespace
