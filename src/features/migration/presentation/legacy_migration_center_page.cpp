#include "features/migration/presentation/legacy_migration_center_page.h"

#include "app/navigation/app_router.h"
#include "features/migration/application/legacy_migration_platform_factories.h"
#include "features/migration/data/legacy_migration_status_repository.h"
#include "features/migration/presentation/legacy_migration_page_parts.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_feature_scaffold.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace inkvale {

namespace {

const QString &centerSource() {
    static const QString source = QStringLiteral("migration.center");
    return source;
}

} // namespace

LegacyMigrationCenterPage::LegacyMigrationCenterPage(LegacyMigrationCenterPageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("legacy-migration-center-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(720, this);
    layout->addWidget(_scaffold);
    if (_inputs.sessionController) {
        connect(_inputs.sessionController.get(), &UserSessionController::stateChanged, this, [this] {
            // Every session change reads again; the cards follow the session at once.
            _render();
            detachTask(this, loadStatus(), centerSource());
        });
    }
    connectRetranslate(this, [this] {
        _scaffold->setTitle(appText(MessageKeys::migrationCenterTitle));
        _render();
    });
    detachTask(this, loadStatus(), centerSource());
}

bool LegacyMigrationCenterPage::_signedIn() const {
    return _inputs.sessionController && _inputs.sessionController->state().isAuthenticated();
}

LegacyMigrationCenterPage::SessionKey LegacyMigrationCenterPage::_sessionKey() const {
    if (!_inputs.sessionController) return {};
    const UserSessionState state = _inputs.sessionController->state();
    return {_inputs.sessionController->sessionGeneration(), state.identity ? state.identity->id : QString()};
}

UiTask<> LegacyMigrationCenterPage::loadStatus() {
    if (!_signedIn() || !_inputs.statusRepository || _loadingStatus) co_return;
    const SessionKey key = _sessionKey();
    _loadingStatus = true;
    _statusErrorCode.reset();
    _render();
    bool readAgain = false;
    try {
        const LegacyMigrationLinkStatus status = co_await _inputs.statusRepository->readLinkStatus();
        // An answer for the account signed in before is dropped, and the current one is read.
        if (_sessionKey() == key) {
            _status = status;
        } else {
            readAgain = true;
        }
    } catch (const LegacyMigrationStatusRepositoryException &failure) {
        if (_sessionKey() == key) {
            _statusErrorCode = failure.code();
        } else {
            readAgain = true;
        }
    } catch (...) {
        _loadingStatus = false;
        _render();
        emit statusSettled();
        throw;
    }
    _loadingStatus = false;
    if (readAgain && _signedIn()) {
        detachTask(this, loadStatus(), centerSource());
        co_return;
    }
    _render();
    emit statusSettled();
}

UiTask<> LegacyMigrationCenterPage::scanDesktopCandidates() {
    if (!_inputs.discoverDesktopCandidates || _scanningDesktop) co_return;
    _scanningDesktop = true;
    _desktopScanError.reset();
    _render();
    try {
        const QList<LegacyDesktopDiscoveryResult> results = co_await _inputs.discoverDesktopCandidates();
        _desktopResults = results;
    } catch (...) {
        _desktopScanError = appText(MessageKeys::migrationCenterDesktopScanFailed);
    }
    _scanningDesktop = false;
    _render();
    emit desktopScanSettled();
}

void LegacyMigrationCenterPage::_push(const QString &routeName) {
    if (AppRouter *router = AppRouter::of(this)) router->pushNamed(routeName);
}

QWidget *LegacyMigrationCenterPage::_desktopCard() {
    QList<QWidget *> children;
    children << legacyMigrationLabel(appText(MessageKeys::migrationCenterDesktopDescription));
    QPushButton *scan = legacyMigrationButton(_scanningDesktop ? appText(MessageKeys::migrationCenterDesktopScanning)
                                                               : appText(MessageKeys::migrationCenterDesktopScan),
                                              QStringLiteral("legacy-desktop-scan"), "outlined", QStringLiteral("folder"));
    scan->setEnabled(!_scanningDesktop);
    connect(scan, &QPushButton::clicked, this, [this] { detachTask(this, scanDesktopCandidates(), centerSource()); });
    children << scan;
    if (_desktopScanError) children << legacyMigrationLabel(*_desktopScanError, "bodySmall");
    if (_desktopResults) {
        if (_desktopResults->isEmpty()) {
            children << legacyMigrationLabel(appText(MessageKeys::migrationCenterDesktopNoCandidate));
        }
        for (const LegacyDesktopDiscoveryResult &result : *_desktopResults) {
            const QString found = result.signalLabels.isEmpty() ? appText(MessageKeys::migrationCenterDesktopUnverified)
                                                                : result.signalLabels.join(QStringLiteral(", "));
            QLabel *line = legacyMigrationLabel(result.path + QLatin1Char('\n') + found, "bodySmall");
            line->setObjectName(QStringLiteral("legacy-desktop-result"));
            children << line;
        }
    }
    return legacyMigrationCard(appText(MessageKeys::migrationCenterDesktopTitle), children,
                               QStringLiteral("legacy-center-desktop-card"));
}

QList<QWidget *> LegacyMigrationCenterPage::_accountSection() {
    const LegacyMigrationEligibility eligibility =
        resolveLegacyMigrationEligibility({_signedIn(), _status && _status->linked, _inputs.supportsLocalSnapshot});
    const auto actionCard = [this](const QString &title, const QString &text, const QString &action, const QString &name,
                                   const QString &icon, std::function<void()> onClick, bool enabled = true) {
        QPushButton *button = legacyMigrationButton(action, name, "filled", icon);
        button->setEnabled(enabled);
        connect(button, &QPushButton::clicked, this, std::move(onClick));
        return legacyMigrationCard(title, {legacyMigrationLabel(text), button}, name + QStringLiteral("-card"));
    };
    if (_loadingStatus) {
        return {legacyMigrationCard(appText(MessageKeys::migrationCenterAccountTitle),
                                    {legacyMigrationProgress(QStringLiteral("legacy-center-status-progress"))},
                                    QStringLiteral("legacy-center-account-card"))};
    }
    if (_statusErrorCode) {
        return {legacyMigrationCard(appText(MessageKeys::migrationCenterAccountTitle),
                                    {legacyMigrationLabel(appText(MessageKeys::migrationCenterStatusUnavailable,
                                                                  {{QStringLiteral("code"), *_statusErrorCode}}))},
                                    QStringLiteral("legacy-center-account-card"))};
    }
    if (eligibility.showLinkedRecovery) {
        QWidget *linked = legacyMigrationCard(
            appText(MessageKeys::migrationCenterLinkedTitle, {{QStringLiteral("id"), _status->legacyUserId.value_or(QString())}}),
            {legacyMigrationLabel(appText(MessageKeys::migrationCenterLinkedDescription))},
            QStringLiteral("legacy-center-linked-card"));
        return {linked, actionCard(appText(MessageKeys::migrationCenterCloudTitle), appText(MessageKeys::migrationCenterCloudDescription),
                                   appText(MessageKeys::migrationCenterCloudAction), QStringLiteral("legacy-center-cloud-backups"),
                                   QStringLiteral("download"),
                                   [this] { _push(QStringLiteral("legacy-cloud-backup-recovery")); },
                                   _inputs.supportsCloudBackupRecovery)};
    }
    if (eligibility.showSignInCard) {
        return {actionCard(appText(MessageKeys::migrationCenterLegacySignInTitle),
                           appText(MessageKeys::migrationCenterLegacySignInDescription),
                           appText(MessageKeys::migrationCenterLegacySignInAction), QStringLiteral("legacy-center-sign-in"),
                           QStringLiteral("login"), [this] {
                               if (AppRouter *router = AppRouter::of(this)) {
                                   router->push(QStringLiteral("/login?from=") +
                                                QString::fromLatin1(QUrl::toPercentEncoding(
                                                    QStringLiteral("/settings/migration/legacy-center"))));
                               }
                           })};
    }
    return {actionCard(appText(MessageKeys::migrationCenterBindTitle), appText(MessageKeys::migrationCenterBindDescription),
                       appText(MessageKeys::migrationCenterBindAction), QStringLiteral("legacy-center-bind"),
                       QStringLiteral("link"), [this] { _push(QStringLiteral("user-security")); })};
}

void LegacyMigrationCenterPage::_render() {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const auto actionCard = [this, column](const QString &title, const QString &text, const QString &action, const QString &name,
                                           const QString &icon, const QString &route) {
        QPushButton *button = legacyMigrationButton(action, name, "filled", icon);
        connect(button, &QPushButton::clicked, this, [this, route] { _push(route); });
        column->addWidget(legacyMigrationCard(title, {legacyMigrationLabel(text), button}, name + QStringLiteral("-card")));
    };
    column->addWidget(legacyMigrationCard(appText(MessageKeys::migrationCenterProtectionTitle),
                                          {legacyMigrationLabel(appText(MessageKeys::migrationCenterProtectionDescription))},
                                          QStringLiteral("legacy-center-protection-card")));
    if (_inputs.supportsLocalSnapshot) {
        actionCard(appText(MessageKeys::migrationCenterLocalTitle), appText(MessageKeys::migrationCenterLocalDescription),
                   appText(MessageKeys::migrationCenterLocalAction), QStringLiteral("legacy-center-local"), QStringLiteral("phone"),
                   QStringLiteral("legacy-migration"));
    }
    if (_inputs.discoverDesktopCandidates) column->addWidget(_desktopCard());
    if (_inputs.supportsArchiveFile) {
        actionCard(appText(MessageKeys::migrationCenterArchiveTitle), appText(MessageKeys::migrationCenterArchiveDescription),
                   appText(MessageKeys::migrationCenterArchiveAction), QStringLiteral("legacy-center-archive"),
                   QStringLiteral("archive"), QStringLiteral("legacy-archive-file-migration"));
    }
    if (_inputs.supportsCloudFile) {
        actionCard(appText(MessageKeys::migrationCloudFileTitle), appText(MessageKeys::migrationCloudFileDescription),
                   appText(MessageKeys::migrationCloudFileSelect), QStringLiteral("legacy-center-cloud-file"),
                   QStringLiteral("folder"), QStringLiteral("legacy-cloud-file-migration"));
    }
    for (QWidget *card : _accountSection()) column->addWidget(card);
    column->addStretch(1);
    legacyMigrationShow(_scaffold, content);
}

} // namespace inkvale
