#pragma once

#include "shared/domain/secret_text.h"

#include <QString>

#include <variant>

namespace inkvale {

// Live credentials of the user's legacy account, read from the old app for the account
// upgrade. Held in memory only: every string is a SecretText (no text or debug form, wiped when
// destroyed), trimmed and not blank; a blank one is refused without naming its value.

// An account that signed in with e-mail and password.
class LegacyDavOdurePasswordIdentityEvidence {
public:
    LegacyDavOdurePasswordIdentityEvidence(const QString &email, const QString &password);
    const SecretText &email() const { return _email; }
    const SecretText &password() const { return _password; }

private:
    SecretText _email;
    SecretText _password;
};

// An account that signed in through a social provider ("qq" or "weixin").
class LegacyDavOdureSocialIdentityEvidence {
public:
    LegacyDavOdureSocialIdentityEvidence(const QString &provider, const QString &uid, const QString &accessToken);
    const QString &provider() const { return _provider; }
    const SecretText &uid() const { return _uid; }
    const SecretText &accessToken() const { return _accessToken; }

private:
    QString _provider;
    SecretText _uid;
    SecretText _accessToken;
};

// An account that signed in with Apple.
class LegacyDavOdureAppleIdentityEvidence {
public:
    explicit LegacyDavOdureAppleIdentityEvidence(const QString &uid);
    const SecretText &uid() const { return _uid; }

private:
    SecretText _uid;
};

using LegacyDavOdureIdentityEvidence = std::variant<LegacyDavOdurePasswordIdentityEvidence,
                                                    LegacyDavOdureSocialIdentityEvidence, LegacyDavOdureAppleIdentityEvidence>;

} // namespace inkvale
