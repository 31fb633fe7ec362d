#include "features/migration/application/legacy_dav_odure_auto_upgrade_coordinator.h"

#include "app/platform/app_clock.h"
#include "app/platform/app_tasks.h"
#include "features/migration/data/legacy_migration_gateway.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "shared/domain/secret_text.h"

#include <qcoro/qcorosignal.h>

#include <optional>
#include <utility>

namespace inkvale {

void LegacyUpgradeAnswerGate::open(bool answer) {
    if (_open) return;
    _open = true;
    _answer = answer;
    emit opened(answer);
}

QCoro::Task<bool> LegacyUpgradeAnswerGate::wait(std::shared_ptr<LegacyUpgradeAnswerGate> gate) {
    if (gate->isOpen()) co_return gate->answer();
    const bool answer = co_await qCoro(gate.get(), &LegacyUpgradeAnswerGate::opened);
    co_return answer;
}

struct LegacyDavOdureAutoUpgradeCoordinator::Core {
    std::shared_ptr<LegacyMigrationGateway> gateway;
    std::shared_ptr<InkvaleUserSessionController> session;
    std::shared_ptr<AppClock> clock;
    bool started = false;
    bool attempted = false;
    bool hasIdentityEvidence = false;
    bool disposed = false;
    // The one attempt of this app run, shared by whoever asks.
    std::shared_ptr<LegacyUpgradeAnswerGate> attempt;
    // Only from a successful password upgrade to the link that follows it.
    std::optional<SecretText> keptEmail;
    std::optional<SecretText> keptPassword;
    QMetaObject::Connection sessionListener;

    bool isGuest() const { return session->isAnonymousGuest(); }
    bool signedIn() const { return session->isAuthenticated(); }
    void clearKept() {
        keptEmail.reset();
        keptPassword.reset();
    }
};

namespace {

const QString &autoUpgradeSource() {
    static const QString source = QStringLiteral("migration.auto-upgrade");
    return source;
}

// The identity the old app holds; nothing also when it cannot be read.
QCoro::Task<std::optional<LegacyDavOdureIdentityEvidence>> readEvidence(std::shared_ptr<LegacyMigrationGateway> gateway,
                                                                        bool *failed) {
    try {
        auto read = gateway->captureDavOdureIdentityEvidence();
        std::optional<LegacyDavOdureIdentityEvidence> evidence = co_await std::move(read);
        co_return evidence;
    } catch (...) {
        // The gateway's failures never carry the evidence itself.
        *failed = true;
        co_return std::nullopt;
    }
}

} // namespace

LegacyDavOdureAutoUpgradeCoordinator::LegacyDavOdureAutoUpgradeCoordinator(std::shared_ptr<LegacyMigrationGateway> gateway,
                                                                           std::shared_ptr<InkvaleUserSessionController> session,
                                                                           std::shared_ptr<AppClock> clock, QObject *parent)
    : QObject(parent), _core(std::make_shared<Core>()) {
    _core->gateway = std::move(gateway);
    _core->session = std::move(session);
    _core->clock = clock ? std::move(clock) : AppClock::system();
}

LegacyDavOdureAutoUpgradeCoordinator::~LegacyDavOdureAutoUpgradeCoordinator() { dispose(); }

void LegacyDavOdureAutoUpgradeCoordinator::start() {
    if (_core->started || _core->disposed) return;
    _core->started = true;
    _core->sessionListener = connect(_core->session.get(), &UserSessionController::stateChanged, this,
                                     &LegacyDavOdureAutoUpgradeCoordinator::_onSessionChanged);
    _onSessionChanged();
}

bool LegacyDavOdureAutoUpgradeCoordinator::hasIdentityEvidence() const { return _core->hasIdentityEvidence; }

bool LegacyDavOdureAutoUpgradeCoordinator::attempted() const { return _core->attempted; }

void LegacyDavOdureAutoUpgradeCoordinator::dispose() {
    _core->disposed = true;
    disconnect(_core->sessionListener);
    _core->clearKept();
}

void LegacyDavOdureAutoUpgradeCoordinator::_onSessionChanged() {
    const std::shared_ptr<Core> core = _core;
    if (!core->started || core->attempted || core->disposed) return;
    // Someone who signed out on purpose stays a guest.
    if (core->isGuest() && !core->session->explicitlySignedOut()) _beginAttempt(core);
}

void LegacyDavOdureAutoUpgradeCoordinator::_beginAttempt(const std::shared_ptr<Core> &core) {
    core->attempted = true;
    core->attempt = std::make_shared<LegacyUpgradeAnswerGate>();
    detachTask(_attempt(core, core->attempt), autoUpgradeSource());
}

QCoro::Task<> LegacyDavOdureAutoUpgradeCoordinator::_attempt(std::shared_ptr<Core> core,
                                                             std::shared_ptr<LegacyUpgradeAnswerGate> gate) {
    bool answer = false;
    try {
        auto upgrade = _upgradeOnce(core);
        answer = co_await std::move(upgrade);
    } catch (...) {
        answer = false;
    }
    gate->open(answer);
}

QCoro::Task<bool> LegacyDavOdureAutoUpgradeCoordinator::upgradeAfterLocalMigration() {
    const std::shared_ptr<Core> core = _core;
    auto settle = _waitForSessionSettlement(core);
    if (!co_await std::move(settle)) {
        // Still restoring: without an answer the identity only decides whether the user is asked.
        auto looking = _lookAtEvidence(core);
        co_await std::move(looking);
        co_return false;
    }
    if (core->attempted) {
        if (const std::shared_ptr<LegacyUpgradeAnswerGate> attempt = core->attempt) {
            auto kept = LegacyUpgradeAnswerGate::wait(attempt);
            if (co_await std::move(kept)) co_return true;
        }
        co_return core->signedIn();
    }
    if (core->isGuest()) {
        if (core->session->explicitlySignedOut()) {
            // Looked at, never presented: whether the user may skip depends on it.
            auto looking = _lookAtEvidence(core);
            co_await std::move(looking);
            co_return false;
        }
        _beginAttempt(core);
        auto attempt = LegacyUpgradeAnswerGate::wait(core->attempt);
        co_return co_await std::move(attempt);
    }
    co_return core->signedIn();
}

QCoro::Task<> LegacyDavOdureAutoUpgradeCoordinator::_lookAtEvidence(std::shared_ptr<Core> core) {
    bool failed = false;
    auto read = readEvidence(core->gateway, &failed);
    const std::optional<LegacyDavOdureIdentityEvidence> evidence = co_await std::move(read);
    if (!failed) core->hasIdentityEvidence = evidence.has_value();
}

QCoro::Task<bool> LegacyDavOdureAutoUpgradeCoordinator::_waitForSessionSettlement(std::shared_ptr<Core> core) {
    const auto settled = [core] { return core->isGuest() || core->signedIn(); };
    if (settled()) co_return true;
    // A session still restoring: wait for its outcome, for a bounded time.
    const auto gate = std::make_shared<LegacyUpgradeAnswerGate>();
    LegacyUpgradeAnswerGate *raw = gate.get();
    const QMetaObject::Connection listener =
        QObject::connect(core->session.get(), &UserSessionController::stateChanged, raw, [settled, raw] {
            if (settled()) raw->open(true);
        });
    std::unique_ptr<AppTimerHandle> timer = core->clock->schedule(settlementWaitMs, [raw] { raw->open(false); });
    auto waiting = LegacyUpgradeAnswerGate::wait(gate);
    const bool answer = co_await std::move(waiting);
    QObject::disconnect(listener);
    timer.reset();
    co_return answer;
}

QCoro::Task<bool> LegacyDavOdureAutoUpgradeCoordinator::_upgradeOnce(std::shared_ptr<Core> core) {
    bool failed = false;
    auto read = readEvidence(core->gateway, &failed);
    std::optional<LegacyDavOdureIdentityEvidence> evidence = co_await std::move(read);
    if (failed) co_return false;
    if (!evidence) {
        core->hasIdentityEvidence = false;
        co_return false;
    }
    core->hasIdentityEvidence = true;
    try {
        if (const auto *password = std::get_if<LegacyDavOdurePasswordIdentityEvidence>(&*evidence)) {
            auto upgrade = core->session->tryUpgradeFromLegacyDavOdure(password->email().reveal(), password->password().reveal());
            const bool upgraded = co_await std::move(upgrade);
            if (upgraded && !core->disposed) {
                core->keptEmail = password->email();
                core->keptPassword = password->password();
                evidence.reset();
                auto link = _linkKeptOrRead(core);
                co_await std::move(link);
            }
            co_return upgraded;
        }
        if (const auto *social = std::get_if<LegacyDavOdureSocialIdentityEvidence>(&*evidence)) {
            auto upgrade = core->session->tryUpgradeFromLegacyDavOdureSocial(social->provider(), social->uid().reveal(),
                                                                              social->accessToken().reveal());
            co_return co_await std::move(upgrade);
        }
        const auto &apple = std::get<LegacyDavOdureAppleIdentityEvidence>(*evidence);
        auto upgrade = core->session->tryUpgradeFromLegacyDavOdureSocial(QStringLiteral("apple"), apple.uid().reveal(), QString());
        co_return co_await std::move(upgrade);
    } catch (...) {
        core->clearKept();
        co_return false;
    }
}

QCoro::Task<bool> LegacyDavOdureAutoUpgradeCoordinator::linkPasswordIdentityAfterUpgrade() {
    auto link = _linkKeptOrRead(_core);
    co_return co_await std::move(link);
}

QCoro::Task<bool> LegacyDavOdureAutoUpgradeCoordinator::_linkKeptOrRead(std::shared_ptr<Core> core) {
    std::optional<SecretText> email = std::exchange(core->keptEmail, std::nullopt);
    std::optional<SecretText> password = std::exchange(core->keptPassword, std::nullopt);
    if (email && password) {
        core->clearKept();
        auto link = _linkPasswordIdentity(core, std::move(*email), std::move(*password));
        co_return co_await std::move(link);
    }
    bool failed = false;
    auto read = readEvidence(core->gateway, &failed);
    const std::optional<LegacyDavOdureIdentityEvidence> evidence = co_await std::move(read);
    const auto *passwordEvidence = evidence ? std::get_if<LegacyDavOdurePasswordIdentityEvidence>(&*evidence) : nullptr;
    if (!passwordEvidence) co_return false;
    auto link = _linkPasswordIdentity(core, passwordEvidence->email(), passwordEvidence->password());
    co_return co_await std::move(link);
}

QCoro::Task<bool> LegacyDavOdureAutoUpgradeCoordinator::_linkPasswordIdentity(std::shared_ptr<Core> core, SecretText email,
                                                                              SecretText password) {
    if (!core->signedIn()) co_return false;
    try {
        auto link = core->session->linkLegacyDavOdure(email.reveal(), password.reveal());
        co_return co_await std::move(link);
    } catch (...) {
        co_return false;
    }
}

} // namespace inkvale
