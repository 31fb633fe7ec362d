/*
 * Shows a test page with the notification permission, the back end's push status and buttons that
 * ask for permission or send a sample notification. _refresh starts a load under a new generation,
 * _loadSnapshot stores its outcome in _loadState with a snapshot or an error text, and _render
 * shows the matching page of the stack. _runAction does the work of a button, reports it in a
 * toast and reloads after success. Loaded content is rebuilt from the snapshot on each render, so
 * theme and language changes need no new request.
 */
#include "features/notifications/presentation/notification_dev_test_page.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_toast_service.h"
#include "app/theme_service.h"
#include "shared/presentation/shared_line_icons.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QString notificationPermissionLabel(NotificationPermissionStatus status) {
    // There is no default case, so a compiler can warn when a new status is added without a label.
    switch (status) {
    case NotificationPermissionStatus::notDetermined: return appText(MessageKeys::notificationDevPermissionNotDetermined);
    case NotificationPermissionStatus::authorized: return appText(MessageKeys::notificationDevPermissionAuthorized);
    case NotificationPermissionStatus::denied: return appText(MessageKeys::notificationDevPermissionDeniedShort);
    case NotificationPermissionStatus::unsupported: break;
    }
    return appText(MessageKeys::notificationDevPermissionUnsupported);
}

QString notificationFailureText(std::exception_ptr error) { return describeException(error); }

// A label and its value on one row; values come from a server or the platform: plain text.
QWidget *notificationStatusRow(const char *name, const QString &label, const QString &value) {
    auto *row = new QWidget;
    row->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *caption = new QLabel(label, row);
    caption->setProperty("appText", QStringLiteral("bodyMedium"));
    auto *text = new QLabel(value, row);
    // The value label's name derives from the row's: "notificationDevApnsRow" gives
    // "notificationDevApnsRowValue". Renaming a row therefore renames both.
    text->setObjectName(QLatin1String(name) + QStringLiteral("Value"));
    text->setProperty("appText", QStringLiteral("bodyMedium"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(caption, 0, Qt::AlignTop);
    // The stretch gives the value all the width the caption leaves, so a long error wraps inside
    // the row.
    layout->addWidget(text, 1);
    // The row is announced as one phrase, caption and value together.
    row->setAccessibleName(label + QStringLiteral(": ") + value);
    return row;
}

} // namespace

// Builds the lasting frame once and leaves its texts to _render, which sets them again after each
// language change.
NotificationDevTestPage::NotificationDevTestPage(std::shared_ptr<LocalNotificationService> notifications,
                                                 std::shared_ptr<NotificationRepository> repository,
                                                 std::shared_ptr<AppToastService> toasts, QWidget *parent)
    : QWidget(parent), _notifications(std::move(notifications)), _repository(std::move(repository)), _toasts(std::move(toasts)) {
    setObjectName(QStringLiteral("notificationDevTestPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    auto *back = new SharedAppBarBackButton([this] { _back(); }, std::nullopt, this);
    back->setObjectName(QStringLiteral("notificationDevBack"));
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("notificationDevTitle"));
    _title->setProperty("appText", QStringLiteral("titleLarge"));
    bar->addWidget(back);
    bar->addWidget(_title, 1);
    outer->addLayout(bar);

    // The order of the addWidget calls fixes the indices that _render selects: 0 for loading, 1
    // for failed, 2 for the content. A page inserted in between would shift them.
    _stack = new QStackedWidget(this);
    auto *loading = new QWidget(_stack);
    auto *loadingLayout = new QVBoxLayout(loading);
    _spinner = new SharedProgressRing(32, QColor(), loading);
    _spinner->setObjectName(QStringLiteral("notificationDevLoading"));
    loadingLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _stack->addWidget(loading);

    auto *failed = new QWidget(_stack);
    failed->setObjectName(QStringLiteral("notificationDevErrorState"));
    auto *failedLayout = new QVBoxLayout(failed);
    // With a stretch of 1 above and 2 below, 300 spare pixels split into 100 and 200, which puts
    // the message somewhat above the middle.
    failedLayout->addStretch(1);
    _errorText = new QLabel(failed);
    _errorText->setObjectName(QStringLiteral("notificationDevErrorText"));
    _errorText->setProperty("appText", QStringLiteral("bodyMedium"));
    // The error can carry text from the platform; QLabel's automatic format could take markup in
    // it for rich text.
    _errorText->setTextFormat(Qt::PlainText);
    _errorText->setWordWrap(true);
    _errorText->setAlignment(Qt::AlignCenter);
    failedLayout->addWidget(_errorText);
    _retry = new QPushButton(failed);
    _retry->setObjectName(QStringLiteral("notificationDevRetry"));
    _retry->setProperty("appButton", QStringLiteral("outlined"));
    connect(_retry, &QPushButton::clicked, this, &NotificationDevTestPage::_refresh);
    failedLayout->addWidget(_retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch(2);
    _stack->addWidget(failed);

    _scroll = new QScrollArea(_stack);
    _scroll->setObjectName(QStringLiteral("notificationDevContent"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which the wrapping labels need, since the
    // horizontal scroll bar is off.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The child selectors reach the viewport and the content widget inside it, so the page's
    // background shows through both.
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    _stack->addWidget(_scroll);
    outer->addWidget(_stack, 1);

    // Icons are drawn in colours of the current scheme, so a theme change has to rebuild them.
    // With the page as context, Qt drops the connection when the page is destroyed.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _render(); });
    connectRetranslate(this, [this] { _render(); });
    // This comes last because _refresh renders at once and so needs the title, the stack, the
    // retry button and the scroll area to exist.
    _refresh();
}

std::optional<AppRouteSpec> NotificationDevTestPage::routeSpec(bool developmentPages) {
    if (!developmentPages) return std::nullopt;
    return AppRouteSpec{routeName, routePath, [](QWidget *, AppServiceRegistry &registry, const AppRouterState &) -> QWidget * {
                            std::shared_ptr<AppToastService> toasts;
                            // Toasts are optional: without the service the page still works, and
                            // the results of actions go unreported.
                            if (registry.contains<AppToastService>()) toasts = registry.get<AppToastService>();
                            return new NotificationDevTestPage(registry.get<LocalNotificationService>(),
                                                               registry.get<NotificationRepository>(), toasts);
                        }};
}

// The loading state is rendered before the task starts, so the spinner replaces an old error or
// old content straight away.
void NotificationDevTestPage::_refresh() {
    _loadState = LoadState::loading;
    _render();
    // If a second load starts while the first is waiting, the first finds its generation outdated
    // and leaves the page's state alone, whichever answers first.
    detachTask(this, _loadSnapshot(_generation.next()), QStringLiteral("notifications"));
}

// The two requests fail differently. A permission error fails the whole page and skips the back
// end; a back-end error becomes one row beside the permission. Signed out, for instance, the page
// still loads and shows the repository's sign-in message in that row.
UiTask<> NotificationDevTestPage::_loadSnapshot(quint64 generation) {
    const std::shared_ptr<LocalNotificationService> notifications = _notifications;
    const std::shared_ptr<NotificationRepository> repository = _repository;
    // Results gather in locals until the generation check, so an outdated load can't leave a
    // half-filled snapshot in the page.
    NotificationDebugSnapshot snapshot;
    std::exception_ptr failure;
    try {
        snapshot.permission = co_await notifications->loadPermissionStatus();
    } catch (...) {
        // The exception is kept for later, as C++ doesn't allow co_await inside a catch handler
        // and the state may only change after the generation check.
        failure = std::current_exception();
    }
    if (!failure) {
        try {
            snapshot.backendStatus = co_await repository->loadBackendStatus();
        } catch (...) {
            snapshot.backendError = notificationFailureText(std::current_exception());
        }
    }
    // A later load replaces this one.
    if (!_generation.isCurrent(generation)) co_return;
    if (failure) {
        _loadState = LoadState::failed;
        _loadError = notificationFailureText(failure);
    } else {
        _loadState = LoadState::loaded;
        _snapshot = std::move(snapshot);
    }
    _render();
}

// Runs one action from click to toast. With no handler on the host, a permission request returns
// false and ends in the "denied" info toast, while the local test throws and ends in the error
// toast.
UiTask<> NotificationDevTestPage::_runAction(Action action) {
    const std::shared_ptr<LocalNotificationService> notifications = _notifications;
    // Set before the first await, so a second click during the wait is turned away by the click
    // handlers.
    _busy = true;
    _updateBusy();
    std::optional<QString> failure;
    // This has a value only after a permission request, which is how the success branch below
    // tells the two actions apart. False is an answer and not a failure.
    std::optional<bool> allowed;
    try {
        if (action == Action::requestPermission) {
            allowed = co_await notifications->requestPermission();
        } else {
            const QString title = appText(MessageKeys::notificationDevSampleTitle);
            const QString body = appText(MessageKeys::notificationDevSampleBody);
            co_await notifications->showTestNotification(title, body);
        }
    } catch (...) {
        failure = notificationFailureText(std::current_exception());
    }
    // A failed action keeps the content in place; only a success reloads, since the permission may
    // have changed.
    if (failure) {
        if (_toasts) _toasts->showError(appText(MessageKeys::notificationDevActionFailedTitle), *failure);
    } else {
        if (_toasts && allowed) {
            _toasts->showInfo(appText(MessageKeys::notificationDevPermissionResultTitle),
                                    appText(*allowed ? MessageKeys::notificationDevPermissionAllowed
                                                     : MessageKeys::notificationDevPermissionDenied));
        } else if (_toasts) {
            _toasts->showSuccess(appText(MessageKeys::notificationDevLocalQueuedTitle),
                                       appText(MessageKeys::notificationDevLocalQueuedDescription));
        }
        _refresh();
    }
    // Cleared after the reload has begun: content built before this point gets disabled buttons,
    // and _updateBusy then enables whichever buttons exist now.
    _busy = false;
    _updateBusy();
}

// The pointers are null until content is first built. The register button is left out because it
// stays disabled whether or not an action runs.
void NotificationDevTestPage::_updateBusy() {
    if (_requestButton) _requestButton->setEnabled(!_busy);
    if (_localButton) _localButton->setEnabled(!_busy);
}

void NotificationDevTestPage::_back() {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    // When there is no page to return to, the button leads to the library instead.
    if (router->canPop()) {
        router->pop();
    } else {
        router->goNamed(QStringLiteral("library"));
    }
}

// Builds the loaded page from _snapshot and points the button members at its new buttons. The
// caller must have removed the old content first and takes over the returned widget.
QWidget *NotificationDevTestPage::_buildContent() {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    const std::optional<NotificationBackendStatus> &backend = _snapshot.backendStatus;
    // A missing answer must not read as "no", so the APNs and device rows have this text for it.
    const QString unavailable = appText(MessageKeys::notificationDevBackendUnavailable);
    QList<QWidget *> rows;
    rows << notificationStatusRow("notificationDevPermissionRow", appText(MessageKeys::notificationDevPermissionLabel),
                                  notificationPermissionLabel(_snapshot.permission));
    rows << notificationStatusRow("notificationDevApnsRow", appText(MessageKeys::notificationDevApnsConfiguredLabel),
                                  !backend ? unavailable
                                           : appText(backend->apnsConfigured ? MessageKeys::notificationDevYes
                                                                             : MessageKeys::notificationDevNo));
    rows << notificationStatusRow("notificationDevIosDevicesRow", appText(MessageKeys::notificationDevIosDevicesLabel),
                                  !backend ? unavailable : QString::number(backend->iosDeviceCount));
    // Without an answer this row reads "deferred", the same as for a back end that reports no
    // Android support.
    rows << notificationStatusRow("notificationDevAndroidRow", appText(MessageKeys::notificationDevAndroidLabel),
                                  appText(backend && backend->androidSupported ? MessageKeys::notificationDevSupported
                                                                               : MessageKeys::notificationDevDeferred));
    // Four rows are shown when the back end answered; its error adds a fifth.
    if (_snapshot.backendError) {
        rows << notificationStatusRow("notificationDevBackendRow", appText(MessageKeys::notificationDevBackendLabel),
                                      *_snapshot.backendError);
    }
    auto *status = new SharedFeatureSectionCard(appText(MessageKeys::notificationDevStatusTitle), nullptr, rows);
    status->setObjectName(QStringLiteral("notificationDevStatusCard"));

    auto *buttons = new QWidget;
    auto *wrap = new SharedWrapLayout(12, 12, buttons);
    wrap->setContentsMargins(0, 0, 0, 0);
    // The buttons are children of the container, so they are deleted with the content.
    const auto button = [buttons, wrap](const char *name, const char *kind, const QString &text, const QIcon &icon) {
        auto *pushButton = new QPushButton(icon, text, buttons);
        pushButton->setObjectName(QLatin1String(name));
        pushButton->setProperty("appButton", QLatin1String(kind));
        pushButton->setAccessibleName(text);
        wrap->addWidget(pushButton);
        return pushButton;
    };
    _requestButton = button("notificationDevRequestPermission", "filled",
                            appText(MessageKeys::notificationDevRequestPermissionAction),
                            sharedLineIcon(QStringLiteral("bellActive"), scheme.onPrimary, 18));
    // The icon is drawn in a faded colour to match the button, which is disabled for good below.
    _registerButton = button("notificationDevRegisterIos", "tonal", appText(MessageKeys::notificationDevRegisterIosAction),
                             sharedLineIcon(QStringLiteral("phone"), AppColors::atAlpha(scheme.onSurface, 0.38), 18));
    _localButton = button("notificationDevLocalTest", "outlined", appText(MessageKeys::notificationDevLocalTestAction),
                          sharedLineIcon(QStringLiteral("bell"), scheme.primary, 18));
    // Remote push needs a phone; this host never registers one.
    _registerButton->setEnabled(false);
    // A theme or language change during an action rebuilds the buttons, and new ones start
    // enabled; this applies the current busy state to them.
    _updateBusy();
    const QPointer<NotificationDevTestPage> self(this);
    connect(_requestButton, &QPushButton::clicked, this, [self] {
        // The handler checks _busy itself, so one action at a time holds even if a button were
        // still enabled.
        if (self && !self->_busy) detachTask(self, self->_runAction(Action::requestPermission), QStringLiteral("notifications"));
    });
    connect(_localButton, &QPushButton::clicked, this, [self] {
        if (self && !self->_busy) detachTask(self, self->_runAction(Action::sendLocalTest), QStringLiteral("notifications"));
    });
    auto *hint = new QLabel(appText(MessageKeys::notificationDevActionsHint));
    hint->setObjectName(QStringLiteral("notificationDevActionsHint"));
    hint->setProperty("appText", QStringLiteral("bodySmall"));
    hint->setWordWrap(true);
    auto *actions = new SharedFeatureSectionCard(appText(MessageKeys::notificationDevActionsTitle), nullptr, {buttons, hint});
    actions->setObjectName(QStringLiteral("notificationDevActionsCard"));

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 12, 20, 24);
    layout->setSpacing(16);
    layout->addWidget(status);
    layout->addWidget(actions);
    // The stretch takes up spare height and keeps the cards at the top of a tall window.
    layout->addStretch(1);
    return new SharedFeaturePageBody(column);
}

// Brings the whole page in line with _loadState; it can be called at any time after construction
// and sends no request.
void NotificationDevTestPage::_render() {
    _title->setText(appText(MessageKeys::notificationDevPageTitle));
    setWindowTitle(_title->text());
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    _retry->setText(appText(MessageKeys::notificationDevRetryAction));
    _retry->setAccessibleName(_retry->text());
    _retry->setIcon(sharedLineIcon(QStringLiteral("refresh"), scheme.primary, 18));
    switch (_loadState) {
    case LoadState::loading:
        // Returning here leaves the old content in the hidden scroll area, so the button pointers
        // stay valid for _updateBusy while a reload runs.
        _stack->setCurrentIndex(0);
        return;
    case LoadState::failed:
        _errorText->setText(appText(MessageKeys::notificationDevLoadFailed, {{QStringLiteral("error"), _loadError}}));
        _stack->setCurrentIndex(1);
        return;
    case LoadState::loaded: break;
    }
    // Read before the old content goes, because replacing the widget can reset the scroll
    // position. QScrollBar clamps the value set later to its range, so shorter content is no
    // problem.
    const int scrolled = _scroll->verticalScrollBar() ? _scroll->verticalScrollBar()->value() : 0;
    // Buttons of the old content go with it; the pointers are set again below.
    _requestButton = _registerButton = _localButton = nullptr;
    // takeWidget hands ownership back, hence the delete; on the first render it returns null,
    // which delete ignores.
    delete _scroll->takeWidget();
    _scroll->setWidget(_buildContent());
    _scroll->verticalScrollBar()->setValue(scrolled);
    // The content page is brought forward only once it is filled.
    _stack->setCurrentIndex(2);
}

} // namespace inkvale
