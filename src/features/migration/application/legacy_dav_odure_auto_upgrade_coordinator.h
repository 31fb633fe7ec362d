#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppClock;
class InkvaleUserSessionController;
class LegacyMigrationGateway;
class SecretText;

// Opens once with an answer; whoever waits on it hears the same answer.
class LegacyUpgradeAnswerGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void open(bool answer);
    bool isOpen() const { return _open; }
    bool answer() const { return _answer; }
    // The answer, now or once the gate opens.
    static QCoro::Task<bool> wait(std::shared_ptr<LegacyUpgradeAnswerGate> gate);

signals:
    void opened(bool answer);

private:
    bool _open = false;
    bool _answer = false;
};

// Turns the anonymous guest into an account from the old app's stored sign-in identity, at
// most once per app run, and then links the old e-mail and password to it so they sign in.
// The identity is read through the phone's gateway; the back end is reached through the
// session controller. It never fails its callers: every failure answers false.
class LegacyDavOdureAutoUpgradeCoordinator : public QObject {
    Q_OBJECT
public:
    // How long a session still restoring may take before the upgrade gives up.
    static constexpr qint64 settlementWaitMs = 8'000;

    LegacyDavOdureAutoUpgradeCoordinator(std::shared_ptr<LegacyMigrationGateway> gateway,
                                         std::shared_ptr<InkvaleUserSessionController> session,
                                         std::shared_ptr<AppClock> clock = nullptr, QObject *parent = nullptr);
    ~LegacyDavOdureAutoUpgradeCoordinator() override;

    // Upgrades the guest on its own from now on, whenever the session becomes one (unless the
    // user signed out on purpose). A second call does nothing.
    void start();
    // Whether the session ends signed in as an account. A user who signed out on purpose, or a
    // session still restoring after the wait, is never signed in: the identity is only looked at.
    QCoro::Task<bool> upgradeAfterLocalMigration();
    // Whether the old e-mail and password were linked to the signed-in account.
    QCoro::Task<bool> linkPasswordIdentityAfterUpgrade();
    // The last read of the old app found a sign-in identity.
    bool hasIdentityEvidence() const;
    bool attempted() const;
    // Stops listening; answers still on their way reach nobody.
    void dispose();

private:
    struct Core;
    void _onSessionChanged();
    static void _beginAttempt(const std::shared_ptr<Core> &core);
    static QCoro::Task<> _attempt(std::shared_ptr<Core> core, std::shared_ptr<LegacyUpgradeAnswerGate> gate);
    static QCoro::Task<bool> _upgradeOnce(std::shared_ptr<Core> core);
    static QCoro::Task<bool> _waitForSessionSettlement(std::shared_ptr<Core> core);
    // Reads whether the old app holds an identity without presenting it.
    static QCoro::Task<> _lookAtEvidence(std::shared_ptr<Core> core);
    static QCoro::Task<bool> _linkPasswordIdentity(std::shared_ptr<Core> core, SecretText email, SecretText password);
    static QCoro::Task<bool> _linkKeptOrRead(std::shared_ptr<Core> core);

    std::shared_ptr<Core> _core;
};

} // namespace inkvale
