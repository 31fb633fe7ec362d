#include "features/migration/domain/legacy_identity_evidence.h"

#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {
// The trimmed text; a blank one is refused by name only, its value being a credential.
SecretText legacyEvidenceText(const QString &text, const char *name) {
    const QString trimmed = TextRules::trim(text);
    if (trimmed.isEmpty()) throw ArgumentError(QLatin1String(name), QString(), QStringLiteral("Must not be blank"));
    return SecretText(trimmed);
}
} // namespace

LegacyDavOdurePasswordIdentityEvidence::LegacyDavOdurePasswordIdentityEvidence(const QString &email, const QString &password)
    : _email(legacyEvidenceText(email, "email")), _password(legacyEvidenceText(password, "password")) {}

LegacyDavOdureSocialIdentityEvidence::LegacyDavOdureSocialIdentityEvidence(const QString &provider, const QString &uid,
                                                                           const QString &accessToken)
    : _provider(TextRules::trim(provider)), _uid(legacyEvidenceText(uid, "uid")),
      _accessToken(legacyEvidenceText(accessToken, "accessToken")) {
    if (_provider != QLatin1String("qq") && _provider != QLatin1String("weixin")) {
        throw ArgumentError(QStringLiteral("provider"), _provider, QStringLiteral("Must be qq or weixin"));
    }
}

LegacyDavOdureAppleIdentityEvidence::LegacyDavOdureAppleIdentityEvidence(const QString &uid)
    : _uid(legacyEvidenceText(uid, "uid")) {}

} // namespace inkvale
