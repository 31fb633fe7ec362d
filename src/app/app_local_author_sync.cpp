/*
 * Stores the account name and its owner first, then decides from the previous owner whether local
 * works may be renamed. Failures in storing the owner or in renaming are logged and do not reach
 * the caller.
 */
#include "app/app_local_author_sync.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_preferences.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/data/story_workspace_repository.h"


namespace inkvale {

AppLocalAuthorSync::AppLocalAuthorSync(std::shared_ptr<AppSettingsNotifier> settings,
                                       std::shared_ptr<StoryWorkspaceRepository> works,
                                       std::shared_ptr<AppPreferences> preferences)
    : _settings(std::move(settings)), _works(std::move(works)), _preferences(std::move(preferences)) {}

QCoro::Task<qint64> AppLocalAuthorSync::apply(QString name, QString accountId, QStringList formerNames) {
    // Read before the owner is overwritten below, since the check further down compares the former
    // account with the new one.
    const QString previousOwner = _preferences ? _preferences->getString(ownerKey).value_or(QString()) : QString();
    co_await _settings->updateAccountDisplayName(name);
    if (_preferences) {
        // Signing out clears the owner, so whichever account signs in next is treated as following
        // a guest and may rename.
        _preferences->setValue(ownerKey, name.isEmpty() ? QString() : accountId);
        try {
            _preferences->sync();
        } catch (const std::exception &error) {
            AppDiagnostics::log(QStringLiteral("Author name: the account of the name could not be stored: ") +
                                QString::fromUtf8(error.what()));
        }
    }
    if (name.isEmpty() || !_works) co_return 0;
    // With "a1" stored and "a2" signing in directly, the name is stored but no work is renamed.
    if (!previousOwner.isEmpty() && previousOwner != accountId) {
        AppDiagnostics::log(QStringLiteral("Author name: another account signed in; local works keep their authors"));
        co_return 0;
    }
    qint64 renamed = 0;
    try {
        renamed = co_await _works->syncLocalWorkAuthors(name, formerNames);
    } catch (const std::exception &error) {
        AppDiagnostics::log(QStringLiteral("Author name: renaming local works failed: ") + QString::fromUtf8(error.what()));
        co_return 0;
    }
    AppDiagnostics::log(QStringLiteral("Author name: %1 local works renamed").arg(renamed));
    co_return renamed;
}

} // namespace inkvale
