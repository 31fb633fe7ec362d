/*
 * Starts the application runtime inside a root widget and shows a loading page, an error page or
 * the routed pages. Once the start has ended, _build brings everything in line with the settings
 * and the session, and runs again when either changes; flags keep its one-time steps from
 * repeating. Much of the work it starts is put off through _afterFrame, whose callbacks run in the
 * order they were added. Coroutines that use the widget after waiting check a QPointer first,
 * because it may have been destroyed meanwhile.
 */
#include "app/app_loom.h"

#include "app/app_appearance_sync.h"
#include "app/app_background.h"
#include "app/app_local_author_sync.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_deep_link_navigation.h"
#include "app/shell/app_deep_link_resolver.h"
#include "app/shell/shell_services.h"
#include "features/invite/application/invite_first_launch.h"
#include "features/invite/data/invite_repository.h"
#include "features/message/application/message_unread_notifier.h"
#include "features/message/data/message_repository.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/application/app_update_notifier.h"
#include "features/settings/data/app_settings_repository.h"
#include "features/settings/data/settings_update_service.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// A 20 by 20 spinner with a 2.2 stroke.
class AppLoomLoadingSpinner : public QWidget {
public:
    explicit AppLoomLoadingSpinner(QWidget *parent) : QWidget(parent) {
        setFixedSize(20, 20);
        auto *timer = new QTimer(this);
        timer->setInterval(16);
        connect(timer, &QTimer::timeout, this, [this] {
            // Six degrees every 16 ms makes a full turn in 60 ticks, a little under a second.
            _angle = (_angle + 6) % 360;
            update();
        });
        timer->start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::Highlight), 2.2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Angles are in sixteenths of a degree and count anticlockwise, so the negated start turns
        // the arc clockwise. The inset of 1.1 is half the stroke, which keeps it inside the
        // widget: 1.1 + 17.8 + 1.1 = 20.
        painter.drawArc(QRectF(1.1, 1.1, 17.8, 17.8), -_angle * 16, 270 * 16);
    }

private:
    int _angle = 0;
};

QWidget *appLoomLoadingPage() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("appLoadingPage"));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(new AppLoomLoadingSpinner(page), 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

// Holds the runtime by value, so it lives until its disposal has finished even when the widget has
// let go of it.
QCoro::Task<> appLoomDisposeRuntime(std::shared_ptr<AppRuntime> runtime) { co_await runtime->dispose(); }

// Holds the sync for as long as it runs.
QCoro::Task<> appLoomSyncLocalAuthor(std::shared_ptr<AppLocalAuthorSync> sync, QString name, QString accountId,
                                     QStringList formerNames) {
    co_await sync->apply(std::move(name), std::move(accountId), std::move(formerNames));
}

} // namespace

QObject *AppLoom::startQtTimer(std::chrono::milliseconds delay, QObject *owner, std::function<void()> fire) {
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    // With the owner as context object, the callback cannot fire after the owner is gone.
    QObject::connect(timer, &QTimer::timeout, owner, std::move(fire));
    timer->start(delay);
    return timer;
}

AppLoom::AppLoom(RegistryFactory registryFactory, QWidget *parent)
    : AppLoom(std::move(registryFactory), &AppLoom::startQtTimer, parent) {}

AppLoom::AppLoom(RegistryFactory registryFactory, TimerFactory timerFactory, QWidget *parent)
    : QWidget(parent), _registryFactory(std::move(registryFactory)), _timerFactory(std::move(timerFactory)) {
    setObjectName(QStringLiteral("appLoom"));
    // Until the settings are loaded, the default appearance.
    _appearance = new AppAppearanceSync(nullptr, nullptr, this);
    _appearance->apply(AppSettingsState());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *pages = new QWidget;
    _stack = new QStackedLayout(pages);
    _stack->setContentsMargins(0, 0, 0, 0);
    // Every page, the loading and error pages too, is drawn over the root background.
    layout->addWidget(new AppRootBackground(pages, this));
    _showPage(appLoomLoadingPage());
    connectRetranslate(this, [this] { _retranslate(); });
    // Comes last because a QCoro task runs at once up to its first real suspension: if nothing
    // suspends, _build already needs the stack and the appearance made above.
    detachTask(_initRuntime(), QStringLiteral("platform"));
}

AppLoom::~AppLoom() {
    // The runtime's services are disposed without waiting for them.
    if (auto runtime = std::exchange(_runtime, nullptr)) detachTask(appLoomDisposeRuntime(runtime));
}

// Null until the start has succeeded, after a failed start and once the runtime has been disposed.
AppRouter *AppLoom::router() const { return _runtime ? _runtime->router() : nullptr; }

QCoro::Task<> AppLoom::_initRuntime() {
    QPointer<AppLoom> self(this);
    AppRegistry registry = _registryFactory();
    std::shared_ptr<AppRuntime> runtime;
    std::shared_ptr<AppSettingsRepository> repository;
    AppSettingsState settings;
    // Carries the failure out of the catch block, where C++ allows no co_await, so that the code
    // below can still wait for a disposal.
    std::optional<QString> error;
    try {
        runtime = co_await registry.bootstrap();
        // The settings feature registers its repository; without it the defaults apply.
        if (runtime->services().contains<AppSettingsRepository>()) {
            repository = runtime->services().get<AppSettingsRepository>();
            settings = co_await repository->load();
        }
    } catch (const std::exception &failure) {
        error = describeException(failure);
    }
    // No member may be touched once the widget is gone. The local pointer still holds whatever was
    // started, so the runtime is disposed from here.
    if (!self) {
        if (runtime) co_await runtime->dispose();
        co_return;
    }
    if (error) {
        _phase = Phase::failed;
        _error = error;
        // Settings that fail to load leave a runtime that did start. It is disposed, and _runtime
        // stays null.
        if (runtime) detachTask(appLoomDisposeRuntime(runtime));
    } else {
        _phase = Phase::ready;
        _runtime = runtime;
        _settingsRepository = repository;
        _loadedSettings = settings;
    }
    // Called directly rather than queued, so after a successful start the routed view exists when
    // bootstrapFinished is emitted.
    _build();
    emit bootstrapFinished();
}

// Merges requests: several changes before the queued call runs lead to a single build.
void AppLoom::_markNeedsBuild() {
    if (_buildScheduled) return;
    _buildScheduled = true;
    QMetaObject::invokeMethod(this, &AppLoom::_build, Qt::QueuedConnection);
}

void AppLoom::_build() {
    // Cleared first, so that a change arising during this build can queue another one.
    _buildScheduled = false;
    // Ready without a runtime is the state after disposal, when a queued build may still arrive.
    // Everything past the failed branch relies on _runtime being set.
    if (_phase == Phase::loading || (_phase == Phase::ready && !_runtime)) return;
    // Placed before the failed branch, so the launch gate is released for the error page as well.
    _scheduleLaunchGateRelease();
    if (_phase == Phase::failed) {
        if (!_errorText) {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("appBootstrapErrorPage"));
            auto *layout = new QVBoxLayout(page);
            _errorText = new QLabel(page);
            _errorText->setObjectName(QStringLiteral("appBootstrapErrorText"));
            // The text contains an exception's message; as plain text, characters such as "<" in
            // it are not taken for markup.
            _errorText->setTextFormat(Qt::PlainText);
            _errorText->setWordWrap(true);
            _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
            _errorText->setAlignment(Qt::AlignCenter);
            layout->addStretch();
            layout->addWidget(_errorText);
            layout->addStretch();
            _showPage(page);
            _retranslate();
        }
        return;
    }

    // The order matters, because these steps queue callbacks: seeding the settings and starting
    // the unread notifier must come before the name and user id that the sync steps below queue. A
    // step whose services are not registered does nothing and is tried again on the next build.
    _ensureSettingsInitialized();
    _ensureUserSessionInitialized();
    _ensureMessageUnreadInitialized();
    _ensureDeepLinkInitialized();
    _ensureInviteAttributionInitialized();
    _ensureAppUpdateCheckInitialized();

    const AppSettingsState settings = _settingsInEffect();
    AppServiceRegistry &services = _runtime->services();
    if (!_sessionWatched && services.contains<UserSessionController>()) {
        _sessionWatched = true;
        connect(services.get<UserSessionController>().get(), &UserSessionController::stateChanged, this,
                &AppLoom::_markNeedsBuild);
    }
    const UserSessionState session = _sessionValue();
    _maybeRunInviteFirstLaunchAttribution(session);
    _syncMessageUnreadUser(session);
    _syncLocalAuthorIdentity(session, settings);

    std::optional<QString> requested;
    if (settings.localeSetting != AppLocaleSetting::system) requested = toWire(settings.localeSetting);
    _syncLocaleWithSettings(requested);

    const LocalizationRuntime *localization = LocalizationRuntime::current();
    QString viewLocale = localization ? localization->currentLocale() : QString();
    // The language in force is preferred to the requested one, because a requested change is only
    // carried out after the frame. The build that follows a change of settings can thus still see
    // the old language.
    if (viewLocale.isEmpty()) viewLocale = requested.value_or(QStringLiteral("en"));
    AppLanguage::setOverride(QLocale(viewLocale));

    // Theme, font and the editor font scale (in place of the system's text scaling) of the
    // whole application follow the settings in effect; applied before the first build of the
    // router's pages, so they are built in it rather than restyled after.
    _appearance->apply(settings);
    // The pages are started once; later builds stop at the updates above and leave the routed view
    // in place.
    if (!_routedView) {
        _routedView = new QWidget;
        _routedView->setObjectName(QStringLiteral("appRoutedView"));
        auto *layout = new QVBoxLayout(_routedView);
        layout->setContentsMargins(0, 0, 0, 0);
        // In the window before the pages are built in it, so that they are styled once.
        _showPage(_routedView);
        _runtime->router()->startViewIn(layout);
    }
}

// Takes over the new page and discards the earlier ones. Removing a page from the stack does not
// delete it, and deleteLater lets events still being handled in the old page finish first.
void AppLoom::_showPage(QWidget *page) {
    while (_stack->count() > 0) {
        QWidget *old = _stack->widget(0);
        _stack->removeWidget(old);
        old->deleteLater();
    }
    _stack->addWidget(page);
    _stack->setCurrentWidget(page);
}

void AppLoom::_retranslate() {
    // The raw error is kept apart from the label, so the sentence around it can be composed again
    // when the language changes. Before a failure there is nothing to do.
    if (_errorText && _error) {
        _errorText->setText(appText(MessageKeys::appBootstrapFailed, {{QStringLiteral("error"), *_error}}));
    }
}

void AppLoom::_afterFrame(std::function<void()> callback) {
    _frameCallbacks << std::move(callback);
    _requestFrame();
}

void AppLoom::_requestFrame() {
    // While the widget is hidden the callbacks stay in the list, and showEvent asks again.
    // Callbacks added while a request is pending share it.
    if (_frameRequested || !isVisible()) return;
    _frameRequested = true;
    update();
    // Queued behind the repaint that was just requested.
    QTimer::singleShot(0, this, &AppLoom::_runFrameCallbacks);
}

void AppLoom::_runFrameCallbacks() {
    _frameRequested = false;
    // The list is taken out before it is run, so a callback that adds another puts it in the next
    // round instead of changing the list being walked. The flag is cleared above so that this next
    // round can be requested.
    const QList<std::function<void()>> callbacks = std::exchange(_frameCallbacks, {});
    for (const auto &callback : callbacks) callback();
}

void AppLoom::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!_frameCallbacks.isEmpty()) _requestFrame();
}

AppSettingsState AppLoom::_settingsInEffect() const {
    // Until the seeding callback has run, the notifier does not yet hold the loaded settings, so
    // the loaded copy is used. It also serves when no notifier is registered. Requires a runtime,
    // which _build has checked.
    if (_settingsSeeded && _runtime->services().contains<AppSettingsNotifier>()) {
        return _runtime->services().get<AppSettingsNotifier>()->value();
    }
    return _loadedSettings;
}

UserSessionState AppLoom::_sessionValue() const {
    if (_runtime->services().contains<UserSessionController>()) {
        return _runtime->services().get<UserSessionController>()->state();
    }
    return {};
}

void AppLoom::_scheduleLaunchGateRelease() {
    if (_launchGateReleaseScheduled) return;
    _launchGateReleaseScheduled = true;
    // Two steps: first the frame callback, then one more pass through the event loop before the
    // gate is released.
    _afterFrame([this] { QTimer::singleShot(0, this, [] { LaunchGate::release(); }); });
}

void AppLoom::_ensureSettingsInitialized() {
    // Two flags, because seeding is queued first and done later; builds in between must neither
    // queue it again nor read the notifier.
    if (_settingsSeeded || _settingsInitScheduled) return;
    _settingsInitScheduled = true;
    _afterFrame([this] {
        // The runtime may have been disposed between queueing and running.
        if (!_runtime) return;
        AppServiceRegistry &services = _runtime->services();
        if (services.contains<AppSettingsNotifier>()) {
            const auto notifier = services.get<AppSettingsNotifier>();
            notifier->seed(_settingsRepository, _loadedSettings);
            // From now on changes made on the settings page take effect at once.
            connect(notifier.get(), &AppSettingsNotifier::changed, this, &AppLoom::_markNeedsBuild);
        }
        _settingsSeeded = true;
        // Builds again so that the settings are now read from the notifier.
        _markNeedsBuild();
    });
}

void AppLoom::_ensureUserSessionInitialized() {
    // Without the user feature there is no session to restore; asked again on the next build.
    if (_sessionInitScheduled || !_runtime->services().contains<UserSessionController>()) return;
    _sessionInitScheduled = true;
    const auto controller = _runtime->services().get<UserSessionController>();
    // Captures the controller itself, so the callback does not depend on the runtime still being
    // there.
    _afterFrame([controller] { controller->startBackgroundRestore(); });
}

void AppLoom::_ensureMessageUnreadInitialized() {
    AppServiceRegistry &services = _runtime->services();
    if (_unreadInitScheduled || !services.contains<MessageRepository>() || !services.contains<MessageUnreadNotifier>()) {
        return;
    }
    _unreadInitScheduled = true;
    const auto repository = services.get<MessageRepository>();
    const auto notifier = services.get<MessageUnreadNotifier>();
    _afterFrame([repository, notifier] { detachTask(notifier->init(repository)); });
}

void AppLoom::_ensureDeepLinkInitialized() {
    if (_deepLinkInitScheduled || !_runtime->services().contains<AppDeepLinkService>()) return;
    _deepLinkInitScheduled = true;
    _afterFrame([this] {
        // The task reads _runtime in its first lines, hence the check here.
        if (_runtime) detachTask(_runDeepLinkInitialization());
    });
}

QCoro::Task<> AppLoom::_runDeepLinkInitialization() {
    QPointer<AppLoom> self(this);
    const auto service = _runtime->services().get<AppDeepLinkService>();
    try {
        const std::optional<QUrl> initial = co_await service->getInitialLink();
        if (self && initial) self->_handleDeepLink(*initial);
    } catch (...) {
        // A link that cannot be read or opened is dropped; the application runs on.
    }
    if (!self) co_return;
    connect(service.get(), &AppDeepLinkService::uriReceived, this, [this](const QUrl &link) {
        // An exception must not leave a slot, because Qt does not support throwing through a
        // signal's emission.
        try {
            _handleDeepLink(link);
        } catch (...) {
        }
    });
}

void AppLoom::_handleDeepLink(const QUrl &link) {
    AppRouter *router = this->router();
    if (!router) return;
    const std::optional<QString> location = AppDeepLinkResolver().resolve(link);
    // A link that resolves to no location is dropped entirely, even if it carries an invite.
    if (!location) return;
    const QUrlQuery query(link);
    // Fully decoded, so a value of "%20" becomes a space and counts as blank, that is, as no
    // invite.
    const QString invite = query.queryItemValue(QStringLiteral("invite"), QUrl::FullyDecoded);
    // Detached, so opening the page does not wait for the attribution store.
    if (!TextRules::isBlank(invite)) detachTask(_markInviteDeepLinkHandled());
    openExternalAppLocation(*router, *location);
}

QCoro::Task<> AppLoom::_markInviteDeepLinkHandled() {
    // Checked here because deep links work without the invite feature, in which case there is
    // nothing to mark.
    if (!_runtime || !_runtime->services().contains<InviteFirstLaunchFactory>()) co_return;
    const auto factory = _runtime->services().get<InviteFirstLaunchFactory>();
    try {
        const auto store = co_await factory->createAttributionStore();
        if (store) co_await store->markDeepLinkHandled();
    } catch (...) {
        // The attribution then asks the user itself; nothing is lost.
    }
}

void AppLoom::_ensureInviteAttributionInitialized() {
    AppServiceRegistry &services = _runtime->services();
    if (_inviteAttributionStarted || !services.contains<InviteRepository>() ||
        !services.contains<AppClipboardService>() || !services.contains<AppDeviceInfoService>() ||
        !services.contains<UserSessionController>() || !services.contains<InviteFirstLaunchFactory>()) {
        return;
    }
    // Set before the setup has succeeded, so a setup that fails is not tried again on later
    // builds.
    _inviteAttributionStarted = true;
    detachTask(_setUpInviteAttribution());
}

QCoro::Task<> AppLoom::_setUpInviteAttribution() {
    QPointer<AppLoom> self(this);
    // This copy keeps the registry reference below valid across the wait, even if the widget gives
    // up the runtime.
    const std::shared_ptr<AppRuntime> runtime = _runtime;
    AppServiceRegistry &services = runtime->services();
    try {
        const auto factory = services.get<InviteFirstLaunchFactory>();
        const auto repository = services.get<InviteRepository>();
        const auto clipboard = services.get<AppClipboardService>();
        const auto deviceInfo = services.get<AppDeviceInfoService>();
        const auto toast = services.get<AppToastService>();
        const auto store = co_await factory->createAttributionStore();
        if (!self) co_return;
        // Looks the window up at each call instead of storing it, and yields null once the widget
        // is gone.
        std::function<QWidget *()> currentContext = [self]() -> QWidget * { return self ? self->window() : nullptr; };
        std::function<void(bool)> onResult = [self, toast](bool bound) {
            if (!self || !toast) return;
            const auto l10n = AppLocalizations::of(self);
            if (!l10n) return;
            if (bound) {
                toast->showSuccess(l10n->inviteAttributionBoundSuccess());
            } else {
                toast->showError(l10n->inviteAttributionBoundFailed());
            }
        };
        self->_inviteController = factory->createController(repository, clipboard, store, deviceInfo->modelHint(),
                                                            currentContext, onResult);
        // The session may have been authenticated long before the controller existed. Without this
        // build, nothing would start the attribution until the next change.
        self->_markNeedsBuild();
    } catch (...) {
        // Without a controller the attribution simply does not run.
    }
}

// Reached on every build, and runs only with a controller that has not started and a signed-in
// session with a non-empty token.
void AppLoom::_maybeRunInviteFirstLaunchAttribution(const UserSessionState &session) {
    const auto controller = _inviteController;
    if (!controller || controller->started() || !session.isAuthenticated() || !session.jwt || session.jwt->isEmpty()) {
        return;
    }
    const QString token = *session.jwt;
    _afterFrame([controller, token] {
        // Asked again because two builds before the same frame can each queue this callback; the
        // second then finds the controller started.
        if (!controller->started()) detachTask(controller->runOnce(token));
    });
}

void AppLoom::_ensureAppUpdateCheckInitialized() {
    AppServiceRegistry &services = _runtime->services();
    if (_updateCheckScheduled || !services.contains<SettingsUpdateService>() || !services.contains<AppSecureStore>() ||
        !services.contains<AppPackageInfo>() || !services.contains<AppUpdateNotifier>()) {
        return;
    }
    _updateCheckScheduled = true;
    _afterFrame([this] {
        if (_runtime) detachTask(_initAppUpdateCheck());
    });
}

QCoro::Task<> AppLoom::_initAppUpdateCheck() {
    QPointer<AppLoom> self(this);
    const std::shared_ptr<AppRuntime> runtime = _runtime;
    AppServiceRegistry &services = runtime->services();
    const auto notifier = services.get<AppUpdateNotifier>();
    const QString version = services.get<AppPackageInfo>()->version;
    const auto updateService = services.get<SettingsUpdateService>();
    const auto secureStore = services.get<AppSecureStore>();
    // The delay counts from the end of this initialisation, since the timer is only made
    // afterwards.
    co_await notifier->init(version, updateService, secureStore);
    if (!self) co_return;
    delete self->_updateTimer;
    self->_updateTimer = self->_timerFactory(updateCheckDelay, self, [self] {
        if (self) detachTask(self->_runAppUpdateCheck());
    });
}

QCoro::Task<> AppLoom::_runAppUpdateCheck() {
    QPointer<AppLoom> self(this);
    const std::shared_ptr<AppRuntime> runtime = _runtime;
    if (!runtime) co_return;
    const auto notifier = runtime->services().get<AppUpdateNotifier>();
    co_await notifier->checkOnStartup();
    // Stops when the state has nothing to show, so neither the dialog nor the seen mark follows.
    if (!self || !notifier->state().showsDot()) co_return;
    std::shared_ptr<AppUrlLauncher> launcher;
    if (runtime->services().contains<AppUrlLauncher>()) {
        launcher = runtime->services().get<AppUrlLauncher>();
    } else {
        launcher = std::make_shared<DesktopUrlLauncher>();
    }
    QWidget *context = self->window();
    co_await notifier->showUpdateDialog(context, launcher);
    // Comes after the dialog's task has ended. It uses only the notifier held here, so the widget
    // need not be checked again.
    co_await notifier->markSeen();
}

void AppLoom::_syncMessageUnreadUser(const UserSessionState &session) {
    // The flag is set only when the notifier is registered, which the lookup below relies on. It
    // also means that init was queued before any user id.
    if (!_unreadInitScheduled) return;
    std::optional<QString> userId;
    if (session.isAuthenticated() && session.identity) userId = session.identity->id;
    // The extra flag tells "nothing passed yet" from "no user passed": a signed-out session on the
    // first build is still reported once, although _unreadUserId is already empty.
    if (_unreadUserPassed && _unreadUserId == userId) return;
    _unreadUserPassed = true;
    _unreadUserId = userId;
    const auto notifier = _runtime->services().get<MessageUnreadNotifier>();
    _afterFrame([notifier, userId] { notifier->setUserId(userId); });
}

void AppLoom::_syncLocalAuthorIdentity(const UserSessionState &session, const AppSettingsState &settings) {
    // While the session is being restored no identity is known; going on would look like a
    // sign-out and clear the stored account name.
    if (session.status == UserSessionStatus::bootstrapping) return;
    if (!_runtime->services().contains<AppSettingsNotifier>()) return;
    QString name;
    QString accountId;
    if (session.isAuthenticated() && session.identity) {
        name = TextRules::trim(session.identity->displayName);
        accountId = session.identity->id;
    }
    // Also what ends the cycle: storing the name changes the settings and leads to another build,
    // which finds both names equal. A stored "abc " matches "abc", since both sides are trimmed.
    // The pending flag keeps builds before the next frame from queueing the same work twice.
    if (name == TextRules::trim(settings.accountDisplayName) || _authorSyncPending) return;
    _authorSyncPending = true;
    // Collected now, because the sync overwrites the stored account name before it renames.
    const QStringList formerNames{TextRules::trim(settings.accountDisplayName), TextRules::trim(settings.penName),
                                  QStringLiteral("匿名"), QStringLiteral("anonymous")};
    AppServiceRegistry &services = _runtime->services();
    // Stays null without the story feature; the name is then stored and no works are renamed.
    std::shared_ptr<StoryWorkspaceRepository> works;
    if (services.contains<StoryWorkspaceRepository>()) works = services.get<StoryWorkspaceRepository>();
    auto sync = std::make_shared<AppLocalAuthorSync>(services.get<AppSettingsNotifier>(), std::move(works),
                                                     AppPreferences::of(services));
    QPointer<AppLoom> self(this);
    _afterFrame([self, sync, name, accountId, formerNames] {
        if (!self) return;
        self->_authorSyncPending = false;
        detachTask(appLoomSyncLocalAuthor(sync, name, accountId, formerNames));
    });
}

void AppLoom::_syncLocaleWithSettings(const std::optional<QString> &requested) {
    LocalizationRuntime *runtime = LocalizationRuntime::current();
    if (!runtime) return;
    QPointer<LocalizationRuntime> target(runtime);
    if (!requested) {
        // Already in the language the device's locale selects (a locale without a table of
        // its own selects the fallback): choosing it again would only retranslate every view.
        if (!_lastRequestedLocale &&
            runtime->currentLocale() == LocalizationRuntime::selectSupportedLocale(std::nullopt, runtime->deviceLocale())) {
            _followsDeviceLanguage = true;
            return;
        }
        // Only the change to following the device resets the locale; later builds with the same
        // setting pass by.
        if (!_followsDeviceLanguage) {
            _followsDeviceLanguage = true;
            // Forgotten so that choosing the earlier language again counts as a new request.
            _lastRequestedLocale.reset();
            _afterFrame([target] {
                if (target) detachTask(target->resetLocale());
            });
        }
        return;
    }
    // Compares with the last request rather than the current locale, so a change still waiting for
    // its frame is not queued again.
    if (requested == _lastRequestedLocale && !_followsDeviceLanguage) return;
    // After following the device, a choice is passed on even when it equals the current language,
    // so that it becomes an explicit one.
    if (runtime->currentLocale() != *requested || _followsDeviceLanguage) {
        _followsDeviceLanguage = false;
        _lastRequestedLocale = requested;
        const QString locale = *requested;
        _afterFrame([target, locale] {
            if (target) detachTask(target->setLocale(locale));
        });
    } else {
        _lastRequestedLocale = requested;
    }
}

QCoro::Task<> AppLoom::disposeRuntime() {
    QPointer<AppLoom> self(this);
    // A quit during the start waits for it: what it has opened by then is disposed too.
    if (_phase == Phase::loading) co_await qCoro(this, &AppLoom::bootstrapFinished);
    if (!self) co_return;
    // The member is emptied before the wait, so callbacks that test _runtime do nothing and the
    // destructor does not dispose it a second time.
    if (auto runtime = std::exchange(self->_runtime, nullptr)) {
        co_await runtime->dispose();
    }
}

} // namespace inkvale
