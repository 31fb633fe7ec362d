/*
 * Shows the upgrade coordinator's state as a card and turns clicks on that card into calls back
 * into the coordinator. The page keeps its own copy of the state: each `changed` signal refreshes
 * the copy, rebuilds the card and then emits `stateShown`. The first show event queues one
 * automatic run, and later runs come from the retry button. The coroutines hold their own
 * reference to the coordinator while they wait, and they don't draw anything themselves. Without a
 * coordinator the same frame carries an explanation and ways out instead.
 */
#include "features/migration/presentation/legacy_direct_upgrade_page.h"

#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_toast_service.h"
#include "features/migration/presentation/legacy_migration_page_parts.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_feature_scaffold.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>


namespace inkvale {

namespace {

using Stage = LegacyDirectUpgradeStage;

// Names this page to `detachTask` for the coroutines started here. The string is built on the
// first call and then shared, so returning a reference is sound.
const QString &directUpgradeSource() {
    static const QString source = QStringLiteral("migration.direct-upgrade");
    return source;
}

// The address of this page, given to the login page as the place to return to.
const QString &directUpgradePath() {
    static const QString path = QStringLiteral("/migration/legacy/direct-upgrade");
    return path;
}

// Holds message keys rather than translated text, so each render looks the words up again and
// follows a language change. The views own nothing, so they must point at constants. `waiting`
// asks for a progress bar.
struct StageTexts {
    QLatin1StringView title;
    QLatin1StringView text;
    bool waiting;
};

// Has no `default`, which lets a compiler warn when a new stage has no case. `failed` leaves the
// switch and takes the return at the end, as would any value outside the enumeration.
StageTexts stageTexts(Stage stage) {
    switch (stage) {
    case Stage::idle:
        return {MessageKeys::migrationDirectUpgradeStarting, MessageKeys::migrationDirectUpgradeStartingDescription, true};
    case Stage::backingUpAndImportingLocal:
        return {MessageKeys::migrationDirectUpgradeLocalTitle, MessageKeys::migrationDirectUpgradeLocalDescription, true};
    case Stage::upgradingAccount:
        return {MessageKeys::migrationDirectUpgradeAccountTitle, MessageKeys::migrationDirectUpgradeAccountDescription, true};
    // Not a waiting stage: nothing moves on until the author presses one of the card's buttons, so
    // a progress bar would mislead.
    case Stage::settingUpLogin:
        return {MessageKeys::migrationDirectUpgradeLoginSetupTitle, MessageKeys::migrationDirectUpgradeLoginSetupDescription, false};
    case Stage::upgradingCloud:
        return {MessageKeys::migrationDirectUpgradeCloudTitle, MessageKeys::migrationDirectUpgradeCloudDescription, true};
    case Stage::accountActionRequired:
        return {MessageKeys::migrationDirectUpgradeAccountActionTitle, MessageKeys::migrationDirectUpgradeAccountActionDescription,
                false};
    case Stage::completed:
        return {MessageKeys::migrationDirectUpgradeCompletedTitle, MessageKeys::migrationDirectUpgradeCompletedDescription, false};
    case Stage::failed:
        break;
    }
    return {MessageKeys::migrationDirectUpgradeFailedTitle, MessageKeys::migrationDirectUpgradeFailedDescription, false};
}

} // namespace

// The state is copied from the coordinator before the retranslate callback is registered, so a
// render from that callback already has the current stage to draw. A null `toasts` is replaced
// here, which lets later code use `_toasts` without a check.
LegacyDirectUpgradePage::LegacyDirectUpgradePage(std::shared_ptr<LegacyDirectUpgradeCoordinator> coordinator,
                                                 QString otherWaysRoute, std::shared_ptr<AppToastService> toasts,
                                                 QWidget *parent)
    : QWidget(parent), _coordinator(std::move(coordinator)), _otherWaysRoute(std::move(otherWaysRoute)),
      _toasts(toasts ? std::move(toasts) : std::make_shared<AppToastService>()) {
    setObjectName(QStringLiteral("legacy-direct-upgrade-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(720, this);
    layout->addWidget(_scaffold);
    // The upgrade is left only through its own controls, each of which leads home.
    delete _scaffold->findChild<QToolButton *>(QStringLiteral("shared-feature-back"));
    // The close button sits in the app bar, outside the card, so it survives each redraw and also
    // offers a way out in stages whose card has no buttons.
    QToolButton *exit = _scaffold->addAction(QStringLiteral("legacy-direct-upgrade-appbar-exit"), QStringLiteral("close"),
                                             [this] { detachTask(this, exitWithoutAccount(), directUpgradeSource()); });
    if (_coordinator) {
        _state = _coordinator->state();
        connect(_coordinator.get(), &LegacyDirectUpgradeCoordinator::changed, this, [this] {
            // The order matters to listeners: by the time `stateShown` is emitted, `shown()` and
            // the card both reflect the new state. The page is the context object of the
            // connection, so a coordinator that outlives it no longer calls in here.
            _state = _coordinator->state();
            _render();
            emit stateShown();
        });
    }
    // Text that depends on the language is set in this callback, not in the constructor body, so a
    // language switch refreshes the title, the exit label and the card together.
    connectRetranslate(this, [this, exit] {
        _scaffold->setTitle(appText(MessageKeys::migrationDirectUpgradeTitle));
        SharedFeatureScaffold::setActionLabel(exit, appText(MessageKeys::migrationDirectUpgradeExitTooltip));
        _render();
    });
}

// Qt sends a show event each time the page becomes visible again, for example after being hidden,
// so `_started` limits the automatic run to the first one.
void LegacyDirectUpgradePage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (_started) return;
    // Set before the timer fires, so a second show event arriving in between can't queue another
    // run.
    _started = true;
    // Once the first frame is on screen.
    QTimer::singleShot(0, this, [this] { detachTask(this, run(), directUpgradeSource()); });
}

// Returns nothing to the caller about the outcome: progress and failure reach the page through the
// `changed` signal. The local shared pointer keeps the coordinator alive while the coroutine is
// suspended, even if the page lets go of its own.
UiTask<> LegacyDirectUpgradePage::run() {
    if (!_coordinator) co_return;
    const std::shared_ptr<LegacyDirectUpgradeCoordinator> coordinator = _coordinator;
    auto running = coordinator->run();
    co_await std::move(running);
}

// Serves the app bar's close button and the card's skip and exit buttons. The route changes only
// after the coordinator has answered or thrown a standard exception, which is swallowed so that it
// can't hold the author here. Without a coordinator it goes straight home.
UiTask<> LegacyDirectUpgradePage::exitWithoutAccount() {
    if (_coordinator) {
        const std::shared_ptr<LegacyDirectUpgradeCoordinator> coordinator = _coordinator;
        try {
            auto skipping = coordinator->skipAccountUpgrade();
            co_await std::move(skipping);
        } catch (const std::exception &) {
            // Leaving never waits on the record of it.
        }
    }
    _goHome();
}

UiTask<> LegacyDirectUpgradePage::continueAfterLoginSetup() {
    if (!_coordinator) co_return;
    const std::shared_ptr<LegacyDirectUpgradeCoordinator> coordinator = _coordinator;
    auto continuing = coordinator->continueAfterLoginSetup();
    co_await std::move(continuing);
    // Asks the coordinator directly instead of the page's copy. If the stage is still
    // `settingUpLogin`, the card may look unchanged, so the notice is what tells the author that
    // the check ran. Any other stage gets no notice.
    if (coordinator->state().stage == Stage::settingUpLogin) {
        _toasts->showInfo(appText(MessageKeys::migrationDirectUpgradeLoginSetupStillMissing));
    }
}

// Does nothing without a router. The result of the security page is ignored: however it was
// closed, the coordinator looks for itself, exactly as the re-check button makes it do.
UiTask<> LegacyDirectUpgradePage::setUpLogin() {
    AppRouter *router = AppRouter::of(this);
    if (!router) co_return;
    auto security = AppRouteResult::pushNamed(router, QStringLiteral("user-security"));
    co_await std::move(security);
    auto continuing = continueAfterLoginSetup();
    co_await std::move(continuing);
}

void LegacyDirectUpgradePage::_goHome() {
    if (AppRouter *router = AppRouter::of(this)) router->go(QStringLiteral("/home"));
}

// Builds a fresh column each time instead of updating widgets, so don't keep pointers to anything
// inside the cards across a render. The protection notice stays on top whichever card follows.
void LegacyDirectUpgradePage::_render() {
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(legacyMigrationCard(appText(MessageKeys::migrationDirectUpgradeProtectionTitle),
                                          {legacyMigrationLabel(appText(MessageKeys::migrationDirectUpgradeProtectionDescription))},
                                          QStringLiteral("legacy-direct-upgrade-protection")));
    // Chosen by the coordinator, not by the stage: without one, `_state` is only a default value
    // and says nothing about an upgrade.
    layout->addWidget(_coordinator ? _stageCard() : _unavailableCard());
    legacyMigrationShow(_scaffold, column);
}

// Uses the same object name as the stage card, so a lookup finds whichever of the two is shown.
// With an empty `_otherWaysRoute` the button to the other migrations is left out and only the way
// home remains.
QWidget *LegacyDirectUpgradePage::_unavailableCard() {
    QList<QWidget *> children{legacyMigrationLabel(appText(MessageKeys::migrationDirectUpgradeUnavailableDescription))};
    if (!_otherWaysRoute.isEmpty()) {
        QPushButton *open = legacyMigrationButton(appText(MessageKeys::migrationDirectUpgradeUnavailableAction),
                                                  QStringLiteral("legacy-direct-upgrade-other-ways"), "filled");
        connect(open, &QPushButton::clicked, this, [this] {
            if (AppRouter *router = AppRouter::of(this)) router->replaceNamed(_otherWaysRoute);
        });
        children << open;
    }
    QPushButton *home = legacyMigrationButton(appText(MessageKeys::migrationDirectUpgradeContinue),
                                              QStringLiteral("legacy-direct-upgrade-done"), "text");
    connect(home, &QPushButton::clicked, this, [this] { _goHome(); });
    children << home;
    return legacyMigrationCard(appText(MessageKeys::migrationDirectUpgradeUnavailableTitle), children,
                               QStringLiteral("legacy-direct-upgrade-stage"));
}

// Adds the stage's text first, then a progress bar if it waits, then the error code and buttons
// that the switch picks.
QWidget *LegacyDirectUpgradePage::_stageCard() {
    const auto button = [this](QLatin1StringView key, const char *name, const char *style, auto action) {
        QPushButton *control = legacyMigrationButton(appText(key), QString::fromLatin1(name), style);
        connect(control, &QPushButton::clicked, this, action);
        return control;
    };
    const auto exitAction = [this] { detachTask(this, exitWithoutAccount(), directUpgradeSource()); };
    const StageTexts texts = stageTexts(_state.stage);
    QList<QWidget *> children;
    if (_state.stage == Stage::completed) {
        // Without a local flow the count is 0. With `readyWorkCount` 3 and `cloudImportedCount` 2,
        // the text receives works = 3 and cloud = 2.
        const qint64 works = _state.localFlow ? _state.localFlow->readyWorkCount : 0;
        QLabel *text = legacyMigrationLabel(appText(texts.text, {{QStringLiteral("works"), QString::number(works)},
                                                                 {QStringLiteral("cloud"), QString::number(_state.cloudImportedCount)}}));
        text->setObjectName(QStringLiteral("legacy-direct-upgrade-completed-text"));
        children << text;
    } else {
        children << legacyMigrationLabel(appText(texts.text));
    }
    if (texts.waiting) children << legacyMigrationProgress(QStringLiteral("legacy-direct-upgrade-progress"));
    // Dereferences `errorCode` unchecked, so a caller must test it first, as both uses below do.
    // The label can be selected with the mouse so the code can be copied.
    const auto codeLine = [this] {
        QLabel *code = legacyMigrationLabel(appText(MessageKeys::migrationLegacyErrorCode, {{QStringLiteral("code"), *_state.errorCode}}),
                                            "bodySmall");
        code->setObjectName(QStringLiteral("legacy-direct-upgrade-error-code"));
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return code;
    };
    switch (_state.stage) {
    case Stage::failed:
        if (_state.errorCode) {
            children << codeLine();
            // Calls `run()` directly, because `_started` stays true after the first show and
            // `showEvent` won't start the upgrade again.
            children << button(MessageKeys::migrationDirectUpgradeRetry, "legacy-direct-upgrade-retry", "filled",
                               [this] { detachTask(this, run(), directUpgradeSource()); });
            children << button(MessageKeys::migrationDirectUpgradeContinue, "legacy-direct-upgrade-exit", "text", exitAction);
        }
        break;
    case Stage::accountActionRequired:
        children << button(MessageKeys::migrationDirectUpgradeAccountAction, "legacy-direct-upgrade-account", "filled", [this] {
            if (AppRouter *router = AppRouter::of(this)) {
                // Encoding turns the slashes into %2F, so the whole path stays one query value:
                // `from=%2Fmigration%2Flegacy%2Fdirect-upgrade`.
                router->push(QStringLiteral("/login?from=") + QString::fromLatin1(QUrl::toPercentEncoding(directUpgradePath())));
            }
        });
        // The two ways out differ: the skip button tells the coordinator before leaving, while the
        // plain continue button only navigates and leaves the account step unrecorded.
        if (_state.canSkipAccount) {
            children << legacyMigrationLabel(appText(MessageKeys::migrationDirectUpgradeAccountSkipHint), "bodySmall");
            children << button(MessageKeys::migrationDirectUpgradeAccountSkip, "legacy-direct-upgrade-skip-account", "text", exitAction);
        } else {
            children << button(MessageKeys::migrationDirectUpgradeContinue, "legacy-direct-upgrade-continue", "text",
                               [this] { _goHome(); });
        }
        break;
    case Stage::settingUpLogin:
        // The first button opens the security page and then checks, the second only checks, for a
        // login that was set up some other way, and the third gives the step up.
        children << button(MessageKeys::migrationDirectUpgradeLoginSetupAction, "legacy-direct-upgrade-login-setup", "filled",
                           [this] { detachTask(this, setUpLogin(), directUpgradeSource()); });
        children << button(MessageKeys::migrationDirectUpgradeLoginSetupRecheck, "legacy-direct-upgrade-login-recheck", "text",
                           [this] { detachTask(this, continueAfterLoginSetup(), directUpgradeSource()); });
        children << button(MessageKeys::migrationDirectUpgradeLoginSkip, "legacy-direct-upgrade-login-skip", "text", exitAction);
        break;
    case Stage::completed:
        // A cloud step that was given up says why, so the upgrade never reads as a full success.
        if (_state.errorCode) children << codeLine();
        children << button(MessageKeys::migrationDirectUpgradeContinue, "legacy-direct-upgrade-done", "filled", [this] { _goHome(); });
        break;
    // The waiting stages add no buttons; their card changes when the coordinator publishes its
    // next state.
    default:
        break;
    }
    return legacyMigrationCard(appText(texts.title), children, QStringLiteral("legacy-direct-upgrade-stage"));
}

} // namespace inkvale
