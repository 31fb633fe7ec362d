/*
 * Turns a failed account call into an error that carries two codes and a text for the user. The
 * client code given to the base class comes from the HTTP status when there is one, while the
 * server's own code is kept beside it as received. That kept code, trimmed at each lookup, later
 * helps decide whether a token was rejected and which localized copy is shown.
 */
#include "features/social_core/domain/user_auth_error.h"

#include "features/social_core/domain/server_error_codes.h"
#include "l10n/app_localizations.h"
#include "shared/domain/text_rules.h"

#include <QHash>
#include <QSet>

namespace inkvale {

namespace {
QString userAuthClientCode(const std::optional<QString> &code, std::optional<int> statusCode) {
    // The status outranks the server's code: status 401 with "wrong_password" takes the client
    // code for 401, and "wrong_password" stays readable through code().
    if (statusCode) return ServerErrorCodes::forStatus(*statusCode);
    if (code && !TextRules::isBlank(*code)) return TextRules::trim(*code);
    return QStringLiteral("auth_error");
}

// A key without a text (or no catalogue at all) reads as the key itself.
QString userAuthCatalogueText(const QString &key) {
    const auto l10n = AppLocalizations::of();
    return l10n ? l10n->_translate(key) : key;
}
} // namespace

// The base class is initialized first, so userAuthClientCode reads the code before it is moved
// into _serverCode.
UserAuthError::UserAuthError(QString message, std::optional<QString> code, std::optional<int> statusCode,
                             std::optional<QString> messageKey, std::optional<int> retryAfter)
    : AppException(userAuthClientCode(code, statusCode), std::move(message), statusCode, retryAfter),
      _serverCode(std::move(code)),
      _messageKey(std::move(messageKey)) {}

bool UserAuthError::isTokenRejected() const {
    const auto status = statusCode();
    if (status == 401 || status == 403) return true;
    if (!_serverCode) return false;
    static const QSet<QString> rejected = {
        QStringLiteral("invalid_refresh_token"), QStringLiteral("refresh_token_invalid"),
        QStringLiteral("refresh_token_expired"), QStringLiteral("token_invalid"), QStringLiteral("unauthorized")};
    // The match is case-sensitive: " token_invalid " counts as rejected, "Token_Invalid" does not.
    return rejected.contains(TextRules::trim(*_serverCode));
}

QString UserAuthError::toString() const {
    if (_messageKey) {
        const QString key = TextRules::trim(*_messageKey);
        // A blank key is treated like no key, so the lookup goes on to the server code.
        if (!key.isEmpty()) return userAuthCatalogueText(key);
    }
    if (const auto copy = localizedUserAuthErrorCopy(_serverCode)) return *copy;
    return message();
}

std::optional<QString> localizedUserAuthErrorCopyKey(const std::optional<QString> &code) {
    if (!code) return std::nullopt;
    static const QHash<QString, QString> keys = {
        {QStringLiteral("no_password"), QStringLiteral("authErrorPasswordChangeUnsupported")},
        {QStringLiteral("wrong_password"), QStringLiteral("authErrorCurrentPasswordIncorrect")},
        {QStringLiteral("unauthorized"), QStringLiteral("authErrorUnauthorized")},
        {QStringLiteral("token_invalid"), QStringLiteral("authErrorUnauthorized")},
        {QStringLiteral("qq_verification_failed"), QStringLiteral("authErrorQqVerificationFailed")},
        {QStringLiteral("wechat_verification_failed"), QStringLiteral("authErrorWechatVerificationFailed")},
    };
    const auto it = keys.constFind(TextRules::trim(*code));
    // Nothing here lets toString fall back to the message the error was built with.
    if (it == keys.constEnd()) return std::nullopt;
    return *it;
}

std::optional<QString> localizedUserAuthErrorCopy(const std::optional<QString> &code) {
    const auto key = localizedUserAuthErrorCopyKey(code);
    if (!key) return std::nullopt;
    return userAuthCatalogueText(*key);
}

} // namespace inkvale
