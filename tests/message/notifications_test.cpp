/*
 * Checks notifications at three levels: the platform channel with the service on top of it, the
 * push status request against a fake back end, and the developer page inside a running router. The
 * channel tests separate a host that offers nothing, which has fallbacks, from a host that reports
 * an error, which is passed on. The status tests drive one endpoint with scripted replies and a
 * clock moved by hand. The page tests then meet the same fallbacks and messages again as row
 * values, toasts and button states.
 */
#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/shell/shell_services.h"
#include "app/theme_service.h"
#include "features/library/library_app_module.h"
#include "features/notifications/data/local_notification_service.h"
#include "features/notifications/data/notification_repository.h"
#include "features/notifications/notifications_app_module.h"
#include "features/notifications/presentation/notification_dev_test_page.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/user/user_app_module.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "accessible_controls.h"
#include "message_test_support.h"
#include "shared_kit_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Asking for the status or the permission yields a plain value, but showing a notification throws,
// so its callers must be ready for an exception.
TEST(NotificationChannelTest, WithoutAHandlerEveryCallHasItsFallback) {
    NotificationPlatformChannel hostless(nullptr);
    EXPECT_EQ(blockingWait(hostless.getAuthorizationStatus()), NotificationPermissionStatus::unsupported);
    EXPECT_FALSE(blockingWait(hostless.requestAuthorization()));
    try {
        blockingWait(hostless.showLocalNotification(QStringLiteral("t"), QStringLiteral("b")));
        // Records a failure without throwing, so it cannot land in the catch below. An exception
        // of another type leaves the test body and fails the test as well.
        ADD_FAILURE() << "no failure";
    } catch (const UnsupportedOperationError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Native notifications are not available."));
    }
    // A messenger whose host installed nothing behaves the same.
    MethodChannelMessenger messenger;
    // The channel is given the messenger's bare address, so the messenger is declared first and
    // outlives the service.
    LocalNotificationService service(std::make_shared<NotificationPlatformChannel>(&messenger));
    EXPECT_EQ(blockingWait(service.loadPermissionStatus()), NotificationPermissionStatus::unsupported);
    EXPECT_FALSE(blockingWait(service.requestPermission()));
    EXPECT_THROW(blockingWait(service.showTestNotification(QStringLiteral("t"), QStringLiteral("b"))), UnsupportedOperationError);
}

TEST(NotificationChannelTest, AHandlersAnswersAreReadAndItsErrorsPassOn) {
    MethodChannelMessenger messenger;
    // The handler reads these locals by reference at call time, so a test step changes the next
    // answer by assigning to them.
    QVariant status;
    QVariant granted;
    QList<MethodCall> calls;
    bool failing = false;
    messenger.setHandler(NotificationPlatformChannel::channelName, MethodChannelMessenger::Side::host,
                         [&](const MethodCall &call) -> QCoro::Task<MethodResult> {
                             calls << call;
                             // Tested before the method name, so one flag makes every call fail
                             // alike. The call has already been logged by then.
                             if (failing) co_return MethodResult::error(QStringLiteral("denied_by_os"), QStringLiteral("no"));
                             if (call.method == QLatin1String("getAuthorizationStatus")) co_return MethodResult::success(status);
                             if (call.method == QLatin1String("requestAuthorization")) co_return MethodResult::success(granted);
                             co_return MethodResult::success();
                         });
    LocalNotificationService service(std::make_shared<NotificationPlatformChannel>(&messenger));
    // Three texts are known. An unknown text, a missing value and a number all read as unsupported
    // instead of raising an error.
    const std::vector<std::pair<QVariant, NotificationPermissionStatus>> statuses = {
        {QStringLiteral("notDetermined"), NotificationPermissionStatus::notDetermined},
        {QStringLiteral("authorized"), NotificationPermissionStatus::authorized},
        {QStringLiteral("denied"), NotificationPermissionStatus::denied},
        {QStringLiteral("provisional"), NotificationPermissionStatus::unsupported},
        {QVariant(), NotificationPermissionStatus::unsupported},
        {QVariant(3), NotificationPermissionStatus::unsupported},
    };
    for (const auto &[answer, expected] : statuses) {
        status = answer;
        EXPECT_EQ(blockingWait(service.loadPermissionStatus()), expected) << answer.toString().toStdString();
    }
    granted = true;
    EXPECT_TRUE(blockingWait(service.requestPermission()));
    // An invalid variant, which is a success without a value, counts as not granted.
    granted = QVariant();
    EXPECT_FALSE(blockingWait(service.requestPermission()));
    blockingWait(service.showTestNotification(QStringLiteral("Title"), QStringLiteral("Body")));
    // The whole map is compared, so an additional argument would fail here too.
    EXPECT_EQ(calls.constLast().arguments.toMap(),
              (QVariantMap{{QStringLiteral("title"), QStringLiteral("Title")}, {QStringLiteral("body"), QStringLiteral("Body")}}));

    // The three calls that were answered or had fallbacks now all throw: a host error is never
    // turned into unsupported or false.
    failing = true;
    EXPECT_THROW(blockingWait(service.loadPermissionStatus()), AppException);
    EXPECT_THROW(blockingWait(service.requestPermission()), AppException);
    EXPECT_THROW(blockingWait(service.showTestNotification(QStringLiteral("t"), QStringLiteral("b"))), AppException);
}

class PushStatusTest : public MessageFixture {
protected:
    // Shares the fixture's session and clock, so signing in there signs this repository in, and
    // its 30,000 ms limit passes only when the test advances the clock.
    std::shared_ptr<NotificationRepository> push = std::make_shared<NotificationRepository>(config, session, clock, 30'000);

};

TEST_F(PushStatusTest, SignedOutItFailsBeforeAnyRequest) {
    try {
        blockingWait(push->loadBackendStatus());
        ADD_FAILURE() << "no failure";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Notification push requires a signed-in account."));
    }
    // The empty log shows that the refusal was decided locally, before anything was sent.
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/push/status")).isEmpty());
}

TEST_F(PushStatusTest, AnswersAndFailuresOfTheStatusProbe) {
    signInWriter();
    const QString path = QStringLiteral("/push/status");
    // Folds both outcomes into one variant, a failure as its text and an answer as the status, so
    // one table can hold either. Asking std::get for the wrong kind throws, which fails the test.
    const auto status = [&]() -> std::variant<QString, NotificationBackendStatus> {
        try {
            return blockingWait(push->loadBackendStatus());
        } catch (const std::exception &error) {
            return describeException(error);
        }
    };
    // Nothing is scripted yet, so this is the fake back end's own reply, and it reads as all
    // defaults.
    EXPECT_EQ(std::get<NotificationBackendStatus>(status()), NotificationBackendStatus{});
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), path).bearer(), session->state().jwt);

    struct Case {
        const char *name;
        Reply reply;
        std::variant<QString, NotificationBackendStatus> expected;
    };
    // For a failed request the body's message wins over its error, and "HTTP" with the status code
    // is used when the body is empty or not an object. For a 200, values are read strictly by
    // type: 2.9 devices are cut to 2, while the text "4", the text "true" and the number 1 are not
    // converted and leave the defaults. An empty body also gives the defaults.
    const std::vector<Case> cases = {
        {"error alone", Reply::json(500, {{"error", "push_down"}}), QStringLiteral("push_down")},
        {"message first", Reply::json(400, {{"message", "Maintenance"}, {"error", "x"}}), QStringLiteral("Maintenance")},
        {"neither", Reply::text(503, ""), QStringLiteral("HTTP 503")},
        {"a list", Reply::json(502, Json::array({1})), QStringLiteral("HTTP 502")},
        {"empty 200", Reply::text(200, ""), NotificationBackendStatus{}},
        {"values", Reply::json(200, {{"apnsConfigured", true}, {"iosDeviceCount", 2.9}, {"androidSupported", true}}),
         NotificationBackendStatus{true, 2, true}},
        {"text flags", Reply::json(200, {{"apnsConfigured", "true"}, {"iosDeviceCount", "4"}, {"androidSupported", 1}}),
         NotificationBackendStatus{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reply has to be in place before status() sends its request on the next line.
        backEnd.script(QStringLiteral("GET"), path, {c.reply});
        EXPECT_EQ(status(), c.expected);
    }

    // Not JSON: the decoder's own text, not the status.
    backEnd.script(QStringLiteral("GET"), path, {Reply::text(500, "<html>oops</html>")});
    // The wording belongs to the JSON decoder, so only the "HTTP" form is ruled out and the text
    // is printed on failure.
    const QString notJson = std::get<QString>(status());
    EXPECT_FALSE(notJson.startsWith(QStringLiteral("HTTP"))) << notJson.toStdString();

    // A redirect is not followed: the token never reaches the other address.
    Reply redirect = Reply::text(302, "");
    // The target lies on the same fake back end, so a followed redirect would show up in its log.
    redirect.headers = {{"Location", (backEnd.baseUrl() + QStringLiteral("/elsewhere")).toUtf8()}};
    backEnd.script(QStringLiteral("GET"), path, {redirect});
    EXPECT_EQ(std::get<QString>(status()), QStringLiteral("HTTP 302"));
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/elsewhere")).isEmpty());

    // A server that never answers is given up after 30 s.
    backEnd.script(QStringLiteral("GET"), path, {Reply::noAnswer()});
    // Earlier cases left requests to this path in the log. Without clearing it, the wait below
    // would end at once and the clock could move before the request is out.
    backEnd.clearLog();
    auto hung = std::make_shared<detail::TaskRaceState<NotificationBackendStatus>>();
    // Starts the request without waiting for it. blockingWait would never return here, because the
    // clock is advanced further down in this same function.
    detail::runRace<NotificationBackendStatus>(hung, push->loadBackendStatus());
    ASSERT_TRUE(waitUntil([&] { return !backEnd.requests(QStringLiteral("GET"), path).isEmpty(); }));
    // With the request sent and no time passed, nothing else may have ended it.
    EXPECT_FALSE(hung->done);
    // Exactly the limit given to the repository, so the timeout must fire at 30,000 ms and not
    // only after it.
    clock->advance(30'000);
    ASSERT_TRUE(waitUntil([&] { return hung->done; }));
    try {
        // The race stores the failure as an exception pointer, and rethrowing it is the way to
        // reach its type and code.
        std::rethrow_exception(hung->error);
    } catch (const SocialApiException &error) {
        EXPECT_EQ(error.clientCode(), QStringLiteral("network_timeout"));
    } catch (...) {
        ADD_FAILURE() << "another failure";
    }

    // The address is the base URL's path with "/push/status", doubled slashes collapsed.
    EXPECT_EQ(push->_uri(QStringLiteral("//push//status")).toString(), backEnd.baseUrl() + QStringLiteral("/push/status"));
}

// Toasts as the author would read them: title and description.
class NoteToasts final : public AppToastService {
public:
    // Oldest first. Tests read the last entry for the newest toast and the size to tell that
    // another one has come.
    QStringList shown;

protected:
    // The style is ignored, and a toast without a description ends right after the separator.
    void show(AppToastStyle, const QString &title, const std::optional<QString> &description) override {
        shown << title + QStringLiteral(" | ") + description.value_or(QString());
    }
};

// The test page inside its real host: the router of the library, user and notification
// modules, with development pages included.
class NotificationDevPageTest : public ::testing::Test {
protected:
    // Everything the modules read has to be ready before bootstrap: the seeded accounts, the
    // addresses and the factory for the shell services.
    void SetUp() override {
        backEnd.accounts().seedDemo();
        UserBackendAddresses addresses;
        // Both addresses lead to the fake back end, so neither one can take a request out of the
        // test.
        addresses.apiBaseUrl = backEnd.baseUrl();
        addresses.devApiBaseUrl = backEnd.baseUrl();
        auto config = std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
        AppRegistry modules({std::make_shared<LibraryAppModule>(), std::make_shared<UserAppModule>(config),
                             std::make_shared<NotificationsAppModule>(true)},
                            QStringLiteral("library"));
        modules.allowEmptyShellBranches = true;
        const std::shared_ptr<NoteToasts> notes = toasts;
        // `notes` is read after the co_await, through the closure, so the closure must live until
        // the task ends. `modules` holds it and stays in scope during the blocking bootstrap.
        modules.shellServicesFactory = [notes]() -> QCoro::Task<ShellServiceBundle> {
            // The real services are created first and only the toast is replaced, so the page runs
            // with everything else unchanged.
            ShellServiceBundle bundle = co_await ShellServices::create();
            bundle.toast = notes;
            co_return bundle;
        };
        runtime = blockingWait(modules.bootstrap());
        window.resize(760, 720);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(runtime->router()->view());
        window.show();
    }
    void TearDown() override {
        window.close();
        blockingWait(runtime->dispose());
        // The theme service is one instance for the whole process. Without this reset, the last
        // preset applied by a test would carry over to the next one.
        ThemeService::instance()->apply(AppAppearanceState::defaults());
    }

    // Opens the page by its route and waits for its permission row, not just for the page itself.
    // A timeout is not reported here, so callers must check the pointer before using it.
    NotificationDevTestPage *openPage() {
        runtime->router()->go(QStringLiteral("/dev/notifications"));
        NotificationDevTestPage *page = nullptr;
        waitUntil([&] {
            QWidget *current = runtime->router()->currentPage();
            page = qobject_cast<NotificationDevTestPage *>(current);
            // The router's current page may be a wrapper, in which case the test page is looked up
            // among its descendants.
            if (!page && current) page = current->findChild<NotificationDevTestPage *>();
            return page && page->findChild<QWidget *>(QStringLiteral("notificationDevPermissionRow"));
        });
        return page;
    }
    static QString value(QWidget *page, const char *row) {
        auto *label = page->findChild<QLabel *>(QLatin1String(row) + QStringLiteral("Value"));
        return label ? label->text() : QStringLiteral("<none>");
    }
    static QPushButton *button(QWidget *page, const char *name) { return page->findChild<QPushButton *>(QLatin1String(name)); }

    // Members are built from top to bottom and destroyed in reverse: the data root and the locale
    // are in place before the rest, and the window goes before the runtime whose view it shows.
    TempDataRoot root;
    LocaleScope locale{QStringLiteral("en")};
    FakeBackEnd backEnd;
    std::shared_ptr<NoteToasts> toasts = std::make_shared<NoteToasts>();
    std::shared_ptr<AppRuntime> runtime;
    QWidget window;
};

TEST_F(NotificationDevPageTest, OnThisDesktopItShowsTheFallbacksAndClearsBusyInEveryCase) {
    NotificationDevTestPage *page = openPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(value(page, "notificationDevPermissionRow"), appText(MessageKeys::notificationDevPermissionUnsupported));
    // Signed out the page still loads; the back-end rows say why they are empty.
    EXPECT_EQ(value(page, "notificationDevApnsRow"), appText(MessageKeys::notificationDevBackendUnavailable));
    EXPECT_EQ(value(page, "notificationDevIosDevicesRow"), appText(MessageKeys::notificationDevBackendUnavailable));
    EXPECT_EQ(value(page, "notificationDevAndroidRow"), appText(MessageKeys::notificationDevDeferred));
    // This is the text of the StateError thrown by the repository, shown as it is.
    EXPECT_EQ(value(page, "notificationDevBackendRow"), QStringLiteral("Notification push requires a signed-in account."));
    EXPECT_FALSE(button(page, "notificationDevRegisterIos")->isEnabled());
    screenshot(window, QStringLiteral("notification-dev-signed-out-en"));

    button(page, "notificationDevRequestPermission")->click();
    // Waits for both the toast and the end of the busy state, so the checks do not depend on which
    // comes first.
    ASSERT_TRUE(waitUntil([&] { return !toasts->shown.isEmpty() && !page->isBusy(); }));
    // Without a native handler the request answers false, which the page reports as denied,
    // although the status row says unsupported.
    EXPECT_EQ(toasts->shown.constLast(), appText(MessageKeys::notificationDevPermissionResultTitle) + QStringLiteral(" | ") +
                                             appText(MessageKeys::notificationDevPermissionDenied));

    ASSERT_TRUE(waitUntil([&] { return button(page, "notificationDevLocalTest") && button(page, "notificationDevLocalTest")->isEnabled(); }));
    button(page, "notificationDevLocalTest")->click();
    // The permission toast is the first entry, so a size of 2 means that the local test has
    // reported its own result.
    ASSERT_TRUE(waitUntil([&] { return toasts->shown.size() == 2 && !page->isBusy(); }));
    EXPECT_EQ(toasts->shown.constLast(), appText(MessageKeys::notificationDevActionFailedTitle) +
                                             QStringLiteral(" | Native notifications are not available."));
    // The action before this one failed, so enabled buttons show that a failure ends the busy
    // state too.
    EXPECT_TRUE(button(page, "notificationDevLocalTest")->isEnabled());
    EXPECT_TRUE(button(page, "notificationDevRequestPermission")->isEnabled());
    for (QPushButton *each : page->findChildren<QPushButton *>()) EXPECT_FALSE(each->accessibleName().isEmpty()) << each->objectName().toStdString();

    // Opened directly, Back goes to the library home.
    auto *back = page->findChild<QToolButton *>(QStringLiteral("notificationDevBack"));
    ASSERT_TRUE(back);
    back->click();
    EXPECT_EQ(runtime->router()->currentLocation(), QStringLiteral("/home"));
}

TEST_F(NotificationDevPageTest, SignedInItShowsTheBackEndsPushRowsInBothThemesAndLanguagesAndNamesItsControls) {
    // The registry hands out the interface, while the password sign-in is called on the concrete
    // controller. The cast is unchecked and relies on the user module having registered exactly
    // that class.
    const auto session = std::static_pointer_cast<InkvaleUserSessionController>(runtime->services().get<UserSessionController>());
    ASSERT_TRUE(blockingWait(session->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))));
    // Two presets and two languages give four passes, each with its own screenshot, such as
    // notification-dev-night_voyage-zh.
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        for (const char *language : {"en", "zh"}) {
            // Lives for one pass only. It must exist before the page is opened and before appText
            // supplies the expected texts, so that both use the same language.
            LocaleScope scope{QLatin1String(language)};
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
                {.presetId = QLatin1String(preset), .background = AppBackgroundSpec::noBackground()}));
            // A page built in this language and theme.
            runtime->router()->go(QStringLiteral("/home"));
            NotificationDevTestPage *page = openPage();
            ASSERT_TRUE(page);
            // Signed out, this row held the failure text. The values below are read only once it
            // is gone.
            ASSERT_TRUE(waitUntil([&] { return !page->findChild<QWidget *>(QStringLiteral("notificationDevBackendRow")); }));
            EXPECT_EQ(value(page, "notificationDevApnsRow"), appText(MessageKeys::notificationDevNo));
            EXPECT_EQ(value(page, "notificationDevIosDevicesRow"), QStringLiteral("0"));
            EXPECT_EQ(value(page, "notificationDevAndroidRow"), appText(MessageKeys::notificationDevDeferred));
            screenshot(window, QStringLiteral("notification-dev-%1-%2").arg(QLatin1String(preset), QLatin1String(language)));
            // Comparing with an empty list makes a failure print the offending controls, with the
            // preset and language after them.
            EXPECT_EQ(unreachableControls(page), QStringList()) << preset << language;
        }
    }
}

} // namespace
