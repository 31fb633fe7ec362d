#pragma once

#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_route_page.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_secure_store.h"
#include "app/shell/desktop_mobile_utility_navigator.h"
#include "features/community/community_app_module.h"
#include "features/community/data/community_category_catalog.h"
#include "features/community/presentation/community_detail_chrome.h"
#include "features/community/presentation/community_detail_page.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/social_core/data/user_token_store.h"

#include "community_fixture.h"
#include "shared_kit_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace inkvale::test {

// A clipboard holding one text.
class CommunityClipboard final : public AppClipboardService {
public:
    QCoro::Task<> copyText(QString text) override {
        held = text;
        co_return;
    }
    QCoro::Task<AppClipboardContent> readContent() override { co_return AppClipboardContent{held, std::nullopt}; }
    std::optional<QString> held;
};

// The account side as far as the academy page needs it: the back end's address, the session,
// the token store and the uploads; the pages it opens stand in as labels.
class CommunityDetailAccountStandIn final : public AppModule {
public:
    CommunityDetailAccountStandIn(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<UserSessionController> session,
                                  std::shared_ptr<AppClipboardService> clipboard, std::shared_ptr<AppClock> clock = nullptr,
                                  std::shared_ptr<StoryWorkspaceRepository> workspace = nullptr)
        : _config(std::move(config)), _session(std::move(session)), _clipboard(std::move(clipboard)), _clock(std::move(clock)),
          _workspace(std::move(workspace)) {}
    AppManifest manifest() const override { return {QStringLiteral("user"), QStringLiteral("User"), QStringLiteral("/mine"), {}}; }
    QCoro::Task<> registerServices(AppServiceRegistry &registry) override {
        registry.registerSingleton<UserAuthFeatureConfig>(_config);
        registry.registerSingleton<UserSessionController>(_session);
        registry.registerSingleton<AppClipboardService>(_clipboard);
        if (_clock) registry.registerSingleton<AppClock>(_clock);
        if (_workspace) registry.registerSingleton<StoryWorkspaceRepository>(_workspace);
        registry.registerSingleton<UserTokenStore>(std::make_shared<SecureUserTokenStore>(std::make_shared<MemoryAppSecureStore>()));
        if (!withUploads) co_return;
        auto uploads = std::make_shared<InkvaleUploadRepository>(_config, _session);
        registry.registerSingleton<RemoteStorageRepository>(uploads, [uploads](std::shared_ptr<RemoteStorageRepository>) -> QCoro::Task<> {
            uploads->close();
            co_return;
        });
        co_return;
    }
    QList<AppRouteSpec> buildRoutes(AppServiceRegistry &) override {
        const auto label = [](QWidget *, AppServiceRegistry &, const AppRouterState &state) -> QWidget * {
            return new AppRoutePage(state, new QLabel(state.uri));
        };
        return {{QStringLiteral("user-login"), QStringLiteral("/login"), label},
                {QStringLiteral("message-center"), QStringLiteral("/messages"), label},
                {QStringLiteral("invite-share"), QStringLiteral("/invite/share"), label},
                {QStringLiteral("library"), QStringLiteral("/home"), label},
                {QStringLiteral("message-private-conversation"), QStringLiteral("/messages/private/:peerId"), label}};
    }
    int shellBranch() const override { return 4; }

    // Off: no file storage, so nothing uploads pictures.
    bool withUploads = true;

private:
    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<UserSessionController> _session;
    std::shared_ptr<AppClipboardService> _clipboard;
    std::shared_ptr<AppClock> _clock;
    std::shared_ptr<StoryWorkspaceRepository> _workspace;
};

// The academy page inside the desktop's utility navigator, over the real community module and
// the fake back end with the demo academies and store works. The writer (u-1001 by default)
// owns 青灯书院 "c-qingdeng" (review), is a member of 夜航书院 "c-night" (open) and a stranger to
// 松风书院 "c-pine" (review).
class CommunityDetailFixture : public ::testing::Test {
protected:
    void SetUp() override {
        backEnd.accounts().seedDemo();
        FakeMessageModel unused;
        backEnd.community().seedDemo(backEnd.accounts(), unused, QDateTime::currentMSecsSinceEpoch());
        backEnd.store().seedDemo(backEnd.accounts(), QDateTime::currentMSecsSinceEpoch());
        CommunityCategoryCatalog::instance().resetForTesting();
    }
    void TearDown() override {
        navigator.reset();
        if (runtime) blockingWait(runtime->dispose());
        CommunityCategoryCatalog::instance().resetForTesting();
    }
    void signIn(const QString &id = QStringLiteral("u-1001")) { session->signIn(id, backEnd.accounts().issueTokens(id).jwt); }
    std::shared_ptr<UserAuthFeatureConfig> config() {
        UserBackendAddresses addresses;
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        return std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
    }
    // Boots the community module (and any later modules) with the account stand-in once,
    // inside a navigator over a page of its own, so that closing a page is a pop.
    void boot(QSize size = QSize(420, 760)) {
        if (runtime) return;
        auto account = std::make_shared<CommunityDetailAccountStandIn>(config(), session, clipboard, clock, workspace);
        account->withUploads = withUploads;
        QList<std::shared_ptr<AppModule>> modules{account, std::make_shared<CommunityAppModule>()};
        modules += laterModules;
        AppRegistry registry(modules, QStringLiteral("community"));
        registry.allowEmptyShellBranches = true;
        runtime = blockingWait(registry.bootstrap());
        navigator = std::make_unique<DesktopMobileUtilityNavigator>(registry, runtime->servicesPointer(), QStringLiteral("/home"));
        navigator->resize(size);
        navigator->show();
    }
    void start() { boot(); }
    // Opens the location; the page is there at once, its load under way.
    CommunityDetailPage &open(const QString &location) {
        boot();
        navigator->router()->push(location);
        EXPECT_TRUE(waitUntil([&] { return page() != nullptr; }));
        return *page();
    }
    CommunityDetailPage &openLoaded(const QString &location) {
        CommunityDetailPage &shown = open(location);
        EXPECT_TRUE(waitUntil([&] { return !shown.isLoading(); }));
        return shown;
    }
    CommunityDetailPage *page() const { return pageOf<CommunityDetailPage>(); }
    // The current route's page of that type, or none.
    template <typename T>
    T *pageOf() const {
        QWidget *current = navigator ? navigator->router()->currentPage() : nullptr;
        if (!current) return nullptr;
        if (auto *direct = qobject_cast<T *>(current)) return direct;
        return current->findChild<T *>();
    }
    QString location() const { return navigator->router()->currentLocation(); }
    // Pops the page and waits until it is deleted, as the application's own loop would.
    bool closePage() {
        const QPointer<CommunityDetailPage> shown = page();
        navigator->router()->pop();
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown.isNull();
        });
    }
    QStringList snacks() const {
        QStringList texts;
        for (const QLabel *label : navigator->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts;
    }
    // The control of that name shown under `root`, or none.
    template <typename T = QPushButton>
    static T *visibleIn(QWidget &root, const QString &name) {
        for (T *found : root.findChildren<T *>(name)) {
            if (found->isVisibleTo(&root)) return found;
        }
        return nullptr;
    }
    // The same, waited for: new content shows one turn after it is laid out.
    template <typename T = QPushButton>
    static T *shownIn(QWidget &root, const QString &name) {
        waitUntil([&] { return visibleIn<T>(root, name) != nullptr; });
        return visibleIn<T>(root, name);
    }
    // A control of any open window (sheets are windows of their own).
    template <typename T = QWidget>
    T *anywhere(const QString &name) const {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (top->objectName() == name) {
                if (auto *match = qobject_cast<T *>(top)) return match;
            }
            if (auto *match = top->findChild<T *>(name)) {
                if (match->isVisible()) return match;
            }
        }
        return nullptr;
    }
    // The header's button now: a header replaced by a reload lingers hidden until deleted.
    CommunityMembershipButton *membershipButton() const {
        for (CommunityMembershipButton *button : page()->findChildren<CommunityMembershipButton *>()) {
            if (button->isVisibleTo(page())) return button;
        }
        return nullptr;
    }
    qsizetype count(const QString &method, const QString &path) const { return backEnd.requests(method, path).size(); }

    const LocaleScope english{QStringLiteral("en")};
    FakeBackEnd backEnd;
    std::shared_ptr<CommunitySession> session = std::make_shared<CommunitySession>();
    std::shared_ptr<CommunityClipboard> clipboard = std::make_shared<CommunityClipboard>();
    // Modules that run after the community one (set before the first open).
    QList<std::shared_ptr<AppModule>> laterModules;
    // Registered as the application's clock when a test sets it before opening.
    std::shared_ptr<AppClock> clock;
    // Off before the first open: the account side has no file storage.
    bool withUploads = true;
    // Registered as the local works when a test sets it before opening.
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    std::shared_ptr<AppRuntime> runtime;
    std::unique_ptr<DesktopMobileUtilityNavigator> navigator;
};

} // namespace inkvale::test
