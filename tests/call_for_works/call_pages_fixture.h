/*
 * Boots a small application around the calls pages and gives tests the means to drive it.
 * CallAccountStandIn registers the session, client, uploads and avatar store the calls rely on,
 * and boot joins it with the calls module over a fake server. Tests prepare the session, server
 * data and clock first, then open a location; the lookup helpers read the router's current page or
 * the visible windows. The launcher and picker are shared with the running shell, so a test can
 * script and inspect them while it runs.
 */
#pragma once

#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_page.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_clock.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_secure_store.h"
#include "app/shell/app_url_launcher.h"
#include "app/shell/desktop_mobile_utility_navigator.h"
#include "app/shell/shell_services.h"
#include "features/call_for_works/call_for_works_app_module.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/social_core/data/user_token_store.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/social_core/domain/user_session_controller.h"

#include "community_fixture.h"
#include "fake_back_end.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>

#include <gtest/gtest.h>

namespace inkvale::test {

// A launcher that records what it was asked to open and answers as told.
class RecordingUrlLauncher final : public AppUrlLauncher {
public:
    QCoro::Task<bool> launchExternal(QString url) override {
        // The address is noted before the answer is given, so a refused opening is recorded too.
        opened << url;
        co_return answer;
    }
    QCoro::Task<bool> launchInAppBrowserView(QString) override { co_return false; }
    QStringList opened;
    bool answer = true;
};

// Hands over the file named last, its bytes read, once; nothing when none is named.
class CallScriptedPicker final : public AppFilePicker {
public:
    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { co_return std::nullopt; }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType, bool, QStringList) override {
        // Counted before the path is looked at, so a pick that yields nothing counts as well.
        ++picks;
        // Taking the path also clears it, so a second pick without a newly set path yields
        // nothing, like a cancelled dialog.
        const std::optional<QString> path = std::exchange(nextPath, std::nullopt);
        if (!path) co_return std::nullopt;
        co_return FilePickResult{{PickedFile{QFileInfo(*path).fileName(), *path, std::nullopt}}};
    }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override { co_return std::nullopt; }
    bool supportsDirectoryPicker() const override { return false; }

    std::optional<QString> nextPath;
    int picks = 0;
};

// The account side as far as the calls need it: the back end's client over the session, the
// uploads with the avatar store (its manifest in `avatarPreferences`), an optional clock, and
// the pages the calls link to standing in as labels.
class CallAccountStandIn final : public AppModule {
public:
    CallAccountStandIn(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<UserSessionController> session,
                       std::shared_ptr<AppClock> clock, std::shared_ptr<AppPreferences> avatarPreferences = nullptr)
        : _config(std::move(config)), _session(std::move(session)), _clock(std::move(clock)),
          _avatarPreferences(std::move(avatarPreferences)) {}
    AppManifest manifest() const override { return {QStringLiteral("user"), QStringLiteral("User"), QStringLiteral("/home"), {}}; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        registry.registerSingleton<UserAuthFeatureConfig>(_config);
        registry.registerSingleton<UserSessionController>(_session);
        if (_clock) registry.registerSingleton<AppClock>(_clock);
        auto tokens = std::make_shared<SecureUserTokenStore>(std::make_shared<MemoryAppSecureStore>());
        registry.registerSingleton<UserTokenStore>(tokens);
        // The client is given the system clock even when a test supplies its own. Advancing a
        // manual clock therefore moves what reads the registered AppClock, not this client.
        registry.registerSingleton<InkvaleSocialClient>(std::make_shared<InkvaleSocialClient>(
            _config, _session, tokens, InkvaleSocialClientOptions{AppClock::system(), 15000, 1}));
        auto uploads = std::make_shared<InkvaleUploadRepository>(_config, _session);
        // One uploads object is held by the registry, by its closing callback and by the avatar
        // store below, so closing it closes it for both users.
        registry.registerSingleton<RemoteStorageRepository>(uploads, [uploads](std::shared_ptr<RemoteStorageRepository>) -> QCoro::Task<> {
            uploads->close();
            co_return;
        });
        CharacterAvatarRepositoryOptions avatarOptions;
        // Chosen once, outside the lambda, so that repeated openings return the same store.
        // Creating the in-memory one inside would hand out an empty store each time.
        const std::shared_ptr<AppPreferences> preferences =
            _avatarPreferences ? _avatarPreferences : std::make_shared<MemoryAppPreferences>();
        avatarOptions.openPreferences = [preferences] { return preferences; };
        avatarOptions.allowLoopbackHttp = true;
        registry.registerSingleton<CharacterAvatarRepository>(std::make_shared<CharacterAvatarRepository>(nullptr, uploads, avatarOptions));
        co_return;
    }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        // Captures nothing, so the copies kept in the route specs stay valid after this method
        // returns. The label shows the location, which makes the page reached readable.
        const auto label = [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * {
            return new AppRoutePage(state, new QLabel(state.uri));
        };
        return {{QStringLiteral("library"), QStringLiteral("/home"), label},
                {QStringLiteral("user-login"), QStringLiteral("/login"), label},
                {QStringLiteral("community-author-profile"), QStringLiteral("/community-author/:authorId"), label}};
    }
    int shellBranch() const override { return 4; }

private:
    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<UserSessionController> _session;
    std::shared_ptr<AppClock> _clock;
    std::shared_ptr<AppPreferences> _avatarPreferences;
};

// The calls module inside the desktop's utility navigator over the fake back end with the
// demo calls: the writer (u-1001) owns "call-p1" (open) and "call-p6" (archived); "call-p2" is
// the reader's (u-1002), whose organization is verified; "call-a1".."call-a7" come from two sites.
class CallPagesFixture : public ::testing::Test {
protected:
    // Accounts are seeded first because seeding the calls takes the accounts as its input.
    void SetUp() override {
        backEnd.accounts().seedDemo();
        backEnd.calls().seedDemo(backEnd.accounts());
    }
    void TearDown() override {
        // The navigator holds the runtime's services, so its pages go before the services are
        // disposed. A test that never booted has neither, and both steps then do nothing.
        navigator.reset();
        if (runtime) blockingWait(runtime->dispose());
    }
    // The running application shares this session object, so signing in works before the first
    // boot as well as between two pages.
    void signIn(const QString &id = QStringLiteral("u-1001")) { session->signIn(id, backEnd.accounts().issueTokens(id).jwt); }
    void boot(QSize size = QSize(720, 900)) {
        // A second call changes nothing, whatever size it passes. The clock, launcher, picker and
        // avatar preferences are read during the first call, so replacing those pointers later has
        // no effect, while changing the objects they point to does.
        if (runtime) return;
        UserBackendAddresses addresses;
        // Both addresses lead to the fake server, so requests reach it whichever of the two the
        // configuration picks.
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        auto config = std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
        // Registering the calls module throws when no client is registered, so the module that
        // supplies the client is listed ahead of it.
        QList<std::shared_ptr<AppModule>> modules{std::make_shared<CallAccountStandIn>(config, session, clock, avatarPreferences),
                                                  std::make_shared<CallForWorksAppModule>()};
        AppRegistry registry(modules, QStringLiteral("calls"));
        registry.allowEmptyShellBranches = true;
        // A coroutine lambda reads its captures from the function object, also after the co_await.
        // The object lives in registry, which stays in scope until blockingWait has seen the
        // bootstrap finish.
        registry.shellServicesFactory = [launcher = launcher, picker = picker]() -> QCoro::Task<ShellServiceBundle> {
            ShellServiceBundle bundle = co_await ShellServices::create();
            bundle.urlLauncher = launcher;
            bundle.filePicker = picker;
            co_return bundle;
        };
        runtime = blockingWait(registry.bootstrap());
        navigator = std::make_unique<DesktopMobileUtilityNavigator>(registry, runtime->servicesPointer(), QStringLiteral("/home"));
        // Sized before it is shown, so the first layout already has the height that scrolling
        // depends on.
        navigator->resize(size);
        navigator->show();
    }
    // Pushes the location and waits until a page of that type is shown.
    template <typename T>
    T &open(const QString &location) {
        boot();
        navigator->router()->push(location);
        EXPECT_TRUE(waitUntil([&] { return pageOf<T>() != nullptr; }));
        return *pageOf<T>();
    }
    template <typename T>
    T *pageOf() const {
        // Yields null before boot and while no page is current, so waiting conditions can call it
        // at any time.
        QWidget *current = navigator ? navigator->router()->currentPage() : nullptr;
        if (!current) return nullptr;
        // The page itself is tried first, because findChild searches descendants and would miss
        // it.
        if (auto *direct = qobject_cast<T *>(current)) return direct;
        return current->findChild<T *>();
    }
    template <typename T = QWidget>
    T *inPage(const QString &name) const {
        QWidget *current = navigator->router()->currentPage();
        return current ? current->findChild<T *>(name) : nullptr;
    }
    // A visible control of any open window (sheets live over the window).
    template <typename T = QWidget>
    T *anywhere(const QString &name) const {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            for (T *match : top->findChildren<T *>(name)) {
                if (match->isVisible()) return match;
            }
        }
        return nullptr;
    }
    // Pops the current page and waits until it is deleted, as the application's loop would.
    bool closePage() {
        // The guarded pointer is taken before the pop and turns null when the widget is destroyed,
        // which is how the wait recognises the end of the page.
        const QPointer<QWidget> shown = navigator->router()->currentPage();
        navigator->router()->pop();
        return waitUntil([&] {
            // Qt holds back deleteLater deletions while control stays in the same event loop
            // level, so running events alone might not destroy the page. Sending this event type
            // explicitly does.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown.isNull();
        });
    }
    // Lists the notices that still exist, not just the newest. A text from an earlier step can
    // linger, so a check for absence needs a state without old notices.
    QStringList snacks() const {
        QStringList texts;
        for (const QLabel *label : navigator->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts;
    }
    // The server matches the full path, so the base path is added here; tests pass the same short
    // paths they use to look up requests.
    void hold(const QString &path, bool held = true) { backEnd.server().setHeld(FakeBackEnd::basePath + path, held); }
    qsizetype count(const QString &method, const QString &path) const { return backEnd.requests(method, path).size(); }

    // Declared first, so the language is set before the other members are built and is restored
    // after they are gone. Several tests compare against English sentences.
    const LocaleScope english{QStringLiteral("en")};
    FakeBackEnd backEnd;
    std::shared_ptr<CommunitySession> session = std::make_shared<CommunitySession>();
    std::shared_ptr<RecordingUrlLauncher> launcher = std::make_shared<RecordingUrlLauncher>();
    std::shared_ptr<CallScriptedPicker> picker = std::make_shared<CallScriptedPicker>();
    std::shared_ptr<MemoryAppPreferences> avatarPreferences = std::make_shared<MemoryAppPreferences>();
    // Registered as the application's clock when set before the first open.
    std::shared_ptr<AppClock> clock;
    std::shared_ptr<AppRuntime> runtime;
    // Declared after the runtime and therefore destroyed before it, the same order that TearDown
    // follows.
    std::unique_ptr<DesktopMobileUtilityNavigator> navigator;
};

} // namespace inkvale::test
