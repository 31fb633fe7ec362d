#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppPreferences;
class AppSettingsNotifier;
class StoryWorkspaceRepository;

// Gives the author's own local works the name of the signed-in account.
//
// The stored account name remembers which account it belongs to. Works are renamed only when
// that is the account now signed in, or no account (a guest's works): switching straight from
// one account to another must not hand the first account's works to the second.
class AppLocalAuthorSync {
public:
    // The account id the stored account display name belongs to; empty for none.
    static constexpr QLatin1StringView ownerKey{"settings.profile.account_display_name_owner"};

    AppLocalAuthorSync(std::shared_ptr<AppSettingsNotifier> settings, std::shared_ptr<StoryWorkspaceRepository> works,
                       std::shared_ptr<AppPreferences> preferences);

    // Stores `name` (empty when signed out) as the account display name of `accountId`, then
    // renames the works whose author is one of `formerNames`, when allowed (see the class).
    // A failed renaming is logged and otherwise ignored. Returns the number of works renamed.
    QCoro::Task<qint64> apply(QString name, QString accountId, QStringList formerNames);

private:
    std::shared_ptr<AppSettingsNotifier> _settings;
    std::shared_ptr<StoryWorkspaceRepository> _works;
    std::shared_ptr<AppPreferences> _preferences;
};

} // namespace inkvale
