/*
 * Turns sign-in methods, session restore and sign-out into server calls and session states.
 * Password, phone, registration and desktop browser sign-ins get an answer with two tokens and
 * share _consumeAuthPayload, which stores the refresh token and loads the user with the access
 * token. Page sign-ins read their tokens from the callback URL in _webViewSignIn instead. The
 * token store is the state these paths share, so session writes first ask the attempt whether it
 * is still the current one. When a session cannot be restored, _anonymousState supplies a guest.
 */
#include "features/user/data/inkvale_user_auth_repository.h"

#include "app/shell/app_url_launcher.h"
#include "features/social_core/domain/social_json_readers.h"
#include "features/user/data/native_sign_in_availability.h"
#include "features/social_core/data/user_token_store.h"
#include "features/user/domain/server_user_identity.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "shared/domain/text_rules.h"

#include <QUrlQuery>
#include <QUuid>

namespace inkvale {

namespace {
// Turns an absent text into a StateError with the caller's message, so the code after it can rely
// on having a value.
QString authRequiredText(const Json &answer, const char *key, const QString &missingMessage) {
    const auto text = socialjson::readText(answer, key);
    if (!text) throw StateError(missingMessage);
    return *text;
}
} // namespace

// The HTTP client is built from the members, not from the parameters, which are already moved from
// by then. Members are initialised in declaration order, so _config and _options have to be
// declared before _http.
InkvaleUserAuthRepository::InkvaleUserAuthRepository(std::shared_ptr<UserAuthFeatureConfig> config,
                                                     std::shared_ptr<UserTokenStore> tokenStore,
                                                     std::shared_ptr<AppUrlLauncher> browser,
                                                     InkvaleUserAuthRepositoryOptions options)
    : _config(std::move(config)),
      _tokenStore(std::move(tokenStore)),
      _browser(std::move(browser)),
      _options(std::move(options)),
      _http(_config, _options.clock, _options.requestTimeoutMs) {
    // A generator given in the options is kept; the default makes a random UUID of 36 characters
    // without braces.
    if (!_options.uuid) _options.uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
}

InkvaleUserAuthRepository::~InkvaleUserAuthRepository() = default;

UserAuthError InkvaleUserAuthRepository::qqUnavailableError() {
    return UserAuthError(QStringLiteral("当前环境暂不支持 QQ 登录：需要 iOS/Android 平台、已安装 QQ 客户端，且已完成 QQ "
                                        "互联应用配置。QQ 登录没有网页态兜底，无法退回浏览器授权流程。"),
                         std::nullopt, std::nullopt, QStringLiteral("authErrorQqUnavailable"));
}

// The token in the state is the access token. The refresh token is never put there and is kept in
// the token store alone.
UserSessionState InkvaleUserAuthRepository::_authenticatedState(const Json &user, const QString &token) const {
    return UserSessionState{UserSessionStatus::authenticated,
                            userIdentityFromServerUser(user, _config->signedInDisplayNameFallback), token};
}

// Asks the server who owns the access token, so the identity comes from this answer and not from
// the sign-in answer. An answer without a "user" object is an error, as no identity could be built
// from it.
QCoro::Task<UserSessionState> InkvaleUserAuthRepository::_loadCurrentUser(QString token) {
    const Json answer = co_await _http.getJson(ApiPath(QStringLiteral("/user/me")), token);
    const auto user = answer.find("user");
    if (user == answer.end() || !user->is_object()) throw StateError(QStringLiteral("Expected map payload."));
    co_return _authenticatedState(*user, token);
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::_consumeAuthPayload(Json answer, UserSessionAttempt attempt) {
    // Both tokens are read before anything is written, so an answer that lacks one of them leaves
    // the stored token as it was.
    const QString refreshToken =
        authRequiredText(answer, "refreshToken", QStringLiteral("Missing refresh token in auth response."));
    const QString jwt = authRequiredText(answer, "jwt", QStringLiteral("Missing access token in auth response."));
    // Checked right before the write: a late answer must not put its account under a newer
    // session, nor bring back one the author signed out of.
    attempt.requireCurrent();
    // Stored before the user is loaded: if that request fails, the sign-in fails too, but the
    // token remains for a later restoreSession.
    co_await _tokenStore->writeRefreshToken(refreshToken);
    co_return co_await _loadCurrentUser(jwt);
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::_anonymousState() {
    // The guest id is created once and then reused, so later calls return the same guest. A blank
    // stored id counts as missing and is replaced. No server call is made, and the refresh token
    // is not touched.
    std::optional<QString> id = co_await _tokenStore->readAnonymousId();
    if (!id || TextRules::isBlank(*id)) {
        id = _options.uuid();
        co_await _tokenStore->writeAnonymousId(*id);
    }
    UserIdentity guest;
    guest.kind = UserIdentityKind::anonymous;
    guest.id = *id;
    guest.displayName = _config->anonymousDisplayName;
    co_return UserSessionState{UserSessionStatus::anonymous, guest, std::nullopt};
}

UserPhoneBindCodeResult InkvaleUserAuthRepository::_codeResult(const Json &answer) const {
    UserPhoneBindCodeResult result;
    result.message = socialjson::readText(answer, "message");
    // A production server never sends the code; if one does, it is not passed on, or phone
    // verification would prove nothing.
    if (_config->environment == UserBackendEnvironment::remoteDev)
        result.debugCode = socialjson::readText(answer, "debugCode");
    return result;
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::signInWithPassword(QString email, QString password,
                                                                            UserSessionAttempt attempt) {
    // The email is trimmed, but the password goes out exactly as typed, because a space may belong
    // to it.
    const Json body = {{"email", json::toStd(TextRules::trim(email))}, {"password", json::toStd(password)}};
    const Json answer = co_await _http.postJson(ApiPath(QStringLiteral("/auth/login")), body);
    co_return co_await _consumeAuthPayload(answer, std::move(attempt));
}

QCoro::Task<UserPhoneBindCodeResult> InkvaleUserAuthRepository::sendPhoneLoginCode(QString phone) {
    const Json body = {{"phone", json::toStd(TextRules::trim(phone))}, {"purpose", "login"}};
    const Json answer = co_await _http.postJson(ApiPath(QStringLiteral("/auth/phone/send-code")), body);
    co_return _codeResult(answer);
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::signInWithPhone(QString phone, QString code,
                                                                         UserSessionAttempt attempt) {
    // Spaces around a pasted number or code are removed, so " 123456 " is sent as "123456".
    const Json body = {{"phone", json::toStd(TextRules::trim(phone))}, {"code", json::toStd(TextRules::trim(code))}};
    const Json answer = co_await _http.postJson(ApiPath(QStringLiteral("/auth/phone/login")), body);
    co_return co_await _consumeAuthPayload(answer, std::move(attempt));
}

QCoro::Task<UserRegisterOutcome> InkvaleUserAuthRepository::registerWithPasswordOutcome(UserRegistration registration,
                                                                                       UserSessionAttempt attempt) {
    const QString email = TextRules::trim(registration.email);
    Json body = {{"email", json::toStd(email)}, {"password", json::toStd(registration.password)}};
    // Optional fields are left out of the body when blank instead of being sent empty. An invite
    // code is trimmed and upper-cased, so " ab12 " goes out as "AB12".
    const QString inviteCode = TextRules::trim(registration.inviteCode.value_or(QString())).toUpper();
    if (!inviteCode.isEmpty()) body["inviteCode"] = json::toStd(inviteCode);
    const QString nickname = TextRules::trim(registration.nickname.value_or(QString()));
    if (!nickname.isEmpty()) body["nickname"] = json::toStd(nickname);
    // The context is sent only when it is an object with at least one entry; null, arrays and an
    // empty object are dropped.
    if (registration.inviteContext && registration.inviteContext->is_object() && !registration.inviteContext->empty()) {
        body["inviteContext"] = *registration.inviteContext;
    }
    const Json answer = co_await _http.postJson(ApiPath(QStringLiteral("/auth/register")), body);
    const auto pending = answer.find("registrationPending");
    // Only a real boolean true counts. For false, the text "true" or a missing field, the answer
    // must carry both tokens, or _consumeAuthPayload throws.
    if (pending != answer.end() && pending->is_boolean() && pending->get<bool>()) {
        // Leaves before the tokens are read: no session starts and the store stays unchanged until
        // the address is verified. The trimmed email is returned, the same one the server
        // received.
        co_return UserRegisterPendingVerification{email};
    }
    UserSessionState state = co_await _consumeAuthPayload(answer, std::move(attempt));
    co_return UserRegisterCompleted{std::move(state)};
}

QCoro::Task<UserSessionState>
InkvaleUserAuthRepository::signInWithDesktopSocial(QString provider,
                                                   std::shared_ptr<DesktopSignInCancellation> cancellation,
                                                   UserSessionAttempt attempt) {
    // Read once, so the start page and the host check on the QQ redirect below work from the same
    // base URL.
    const QString baseUrl = _config->requireApiBaseUrl();
    DesktopSocialSignInOptions options;
    // The lambda holds its own share of the launcher and does not reach back into this repository.
    options.openBrowser = [browser = _browser](QString url) { return browser->launchExternal(std::move(url)); };
    options.clock = _options.clock;
    options.waitLimitMs = _options.browserWaitMs;
    options.cancellation = std::move(cancellation);
    const DesktopSocialCode code =
        co_await launchDesktopSocialCode(QUrl(baseUrl), provider, options);
    if (code.provider != provider) {
        throw UserAuthError(QStringLiteral("授权来源不一致"), std::nullopt, std::nullopt,
                            QStringLiteral("authErrorSignInProviderMismatch"));
    }

    // The browser code is not a session yet; each provider has its own exchange that turns it into
    // the two tokens. Google's code is sent as a "ticket", WeChat's goes with the web client mode,
    // and QQ's needs the redirect URI beside it.
    Json answer;
    if (provider == QLatin1String("google")) {
        const Json body = {{"ticket", json::toStd(code.code)}};
        answer = co_await _http.postJson(ApiPath(QStringLiteral("/auth/desktop/google/exchange")), body);
    } else if (provider == QLatin1String("wechat")) {
        const Json body = {{"code", json::toStd(code.code)}, {"clientMode", "web"}};
        answer = co_await _http.postJson(ApiPath(QStringLiteral("/auth/wechat/login")), body);
    } else if (provider == QLatin1String("qq")) {
        // The redirect URI arrives through the browser: only the back end's own https callback
        // may be passed on.
        const QUrl redirect(code.redirectUri.value_or(QString()), QUrl::StrictMode);
        // An absent redirect gives an empty URL, which is not valid, so QQ fails here without a
        // request to the server. The path is compared at its end because the back end may sit
        // under a prefix: "/api/auth/qq/callback" passes, but the same path with "?a=1" does not.
        const bool valid = redirect.isValid() && redirect.scheme() == QLatin1String("https") &&
                           redirect.path().endsWith(QLatin1String("/auth/qq/callback")) && redirect.userInfo().isEmpty() &&
                           !redirect.hasQuery() && !redirect.hasFragment() && !redirect.host().isEmpty() &&
                           redirect.host() == QUrl(baseUrl).host();
        if (!valid) {
            throw UserAuthError(QStringLiteral("QQ 授权回调配置无效"), std::nullopt, std::nullopt,
                                QStringLiteral("authErrorQqCallbackInvalid"));
        }
        const Json body = {{"code", json::toStd(code.code)},
                           {"redirectUri", json::toStd(redirect.toString(QUrl::FullyEncoded))}};
        answer = co_await _http.postJson(ApiPath(QStringLiteral("/auth/qq/login")), body);
    } else {
        throw AppException(QStringLiteral("invalid_argument"),
                           QStringLiteral("Unsupported desktop sign-in provider: ") + provider);
    }
    // The attempt is judged only now, after the wait in the browser, during which another sign-in
    // may have taken over.
    co_return co_await _consumeAuthPayload(answer, std::move(attempt));
}

// Shared by the Google and WeChat pages, which differ only in start query and messages. The
// callback URL already holds the access token as "token", so no exchange request is needed.
QCoro::Task<UserSessionState> InkvaleUserAuthRepository::_webViewSignIn(ApiPath start, UserAuthPageOpener openPage,
                                                                        QString cancelledMessage, QString failedMessage,
                                                                        UserSessionAttempt attempt) {
    const QUrl startUrl = start.resolve(_config->requireApiBaseUrl());
    const std::optional<QString> callback = co_await openPage(startUrl);
    // No callback or a blank one means that the page was closed, and the cancelled message is
    // used. A callback that is no valid URL or has no token gets the failed message below.
    if (!callback || TextRules::isBlank(*callback)) throw StateError(cancelledMessage);
    const QUrl url(TextRules::trim(*callback), QUrl::StrictMode);
    const QString token = url.isValid()
                              ? TextRules::trim(QUrlQuery(url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded))
                              : QString();
    if (token.isEmpty()) throw StateError(failedMessage);
    // The user is loaded before the refresh token is stored, the reverse of _consumeAuthPayload:
    // an access token the server refuses leaves the stored token untouched.
    UserSessionState state = co_await _loadCurrentUser(token);
    // The refresh token is optional here; without one the sign-in still succeeds and nothing is
    // written.
    if (const auto refreshToken = refreshTokenFromCallbackUri(url)) {
        attempt.requireCurrent();
        co_await _tokenStore->writeRefreshToken(*refreshToken);
    }
    co_return state;
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::signInWithGoogle(UserAuthPageOpener openPage,
                                                                          UserSessionAttempt attempt) {
    co_return co_await _webViewSignIn(ApiPath(QStringLiteral("/auth/google/login"))
                                          .query(QStringLiteral("role"), QStringLiteral("client"))
                                          .query(QStringLiteral("clientMode"), QStringLiteral("app")),
                                      std::move(openPage), QStringLiteral("用户取消了 Google 登录。"),
                                      QStringLiteral("Google 登录失败：未获取到有效的登录凭证。"), std::move(attempt));
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::signInWithWechat(UserAuthPageOpener openPage,
                                                                          UserSessionAttempt attempt) {
    // The native WeChat kit is never available here: the page is the only way.
    co_return co_await _webViewSignIn(ApiPath(QStringLiteral("/auth/wechat/login"))
                                          .query(QStringLiteral("clientMode"), QStringLiteral("web"))
                                          .query(QStringLiteral("role"), QStringLiteral("client"))
                                          .query(QStringLiteral("intent"), QStringLiteral("login")),
                                      std::move(openPage), QStringLiteral("用户取消了微信登录。"),
                                      QStringLiteral("微信登录失败：未获取到有效的登录凭证。"), std::move(attempt));
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::signInWithQQ() {
    throw qqUnavailableError();
    // Never reached, but it makes this function a coroutine, so the error is delivered through the
    // awaited task and not thrown out of the call itself.
    co_return UserSessionState{};
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::signInWithHuawei() {
    // This co_await already makes the function a coroutine, so no co_return is needed after the
    // throw.
    co_await HuaweiHmsAvailability::check();
    // The Huawei kit is not used on this platform, whatever the check says.
    throw UserAuthError(
        QStringLiteral("当前环境暂不支持华为登录：需要 Android 平台、设备已安装华为移动服务（HMS Core），且已完成 "
                       "AppGallery Connect 应用配置。华为登录没有网页态兜底，无法退回浏览器授权流程。"),
        std::nullopt, std::nullopt, QStringLiteral("authErrorHuaweiUnavailable"));
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::signInWithApple() {
    // Both ways fail, with different message keys: a setting that is off or unset reports Apple
    // sign-in as unsupported, one that is on reports it as unavailable.
    if (!_config->appleSignInEnabled.value_or(false)) {
        throw UserAuthError(QStringLiteral("当前版本暂不支持 Apple 登录。"), std::nullopt, std::nullopt,
                            QStringLiteral("authErrorAppleUnsupported"));
    }
    throw UserAuthError(QStringLiteral("Apple 登录失败：Sign in with Apple is not available on this platform."),
                        std::nullopt, std::nullopt, QStringLiteral("authErrorAppleUnavailable"));
    co_return UserSessionState{};
}

QCoro::Task<UserSessionState> InkvaleUserAuthRepository::signInAnonymously() { co_return co_await _anonymousState(); }

// Trades the stored refresh token for a new pair and loads the user. Failures of the refresh
// request, of its answer or of the user request are swallowed and end in a guest state, so a start
// without a network still gives a usable session.
QCoro::Task<UserSessionState> InkvaleUserAuthRepository::restoreSession(UserSessionAttempt attempt) {
    const std::optional<QString> stored = co_await _tokenStore->readRefreshToken();
    if (!stored || TextRules::isBlank(*stored)) co_return co_await _anonymousState();

    std::optional<Json> answer;
    // The handlers only take notes, because C++ does not allow co_await inside a catch block;
    // clearing the token and building the guest state have to wait until after it.
    bool rejected = false;
    try {
        const Json body = {{"refreshToken", json::toStd(*stored)}};
        answer = co_await _http.postJson(ApiPath(QStringLiteral("/auth/refresh")), body);
    } catch (const UserAuthError &error) {
        // Only a token the server rejects may be deleted. Other errors leave this false and the
        // stored token in place, so the next start tries it again.
        rejected = error.isTokenRejected();
    } catch (...) {
        // Offline, or the server could not answer: the token may still be good next time.
    }
    if (!answer) {
        // The token of a session that has since been replaced is not this restore's to delete.
        if (rejected && attempt.isCurrent()) co_await _tokenStore->clearRefreshToken();
        co_return co_await _anonymousState();
    }

    // Stays empty when a step below throws, which again moves the awaited fallback out of the
    // catch block.
    std::optional<UserSessionState> restored;
    try {
        const QString refreshToken =
            authRequiredText(*answer, "refreshToken", QStringLiteral("Missing refresh token in refresh response."));
        const QString jwt = authRequiredText(*answer, "jwt", QStringLiteral("Missing access token in refresh response."));
        // A replaced attempt stops here and ends as a guest, without overwriting the newer
        // session's token.
        attempt.requireCurrent();
        // Written before the user is loaded. If "/user/me" then fails, this start gives a guest,
        // but the next one can refresh with the new token.
        co_await _tokenStore->writeRefreshToken(refreshToken);
        restored = co_await _loadCurrentUser(jwt);
    } catch (...) {
        // The new refresh token, once stored, stays for the next start.
    }
    if (restored) co_return *restored;
    co_return co_await _anonymousState();
}

QCoro::Task<> InkvaleUserAuthRepository::signOut() {
    std::optional<QString> token;
    try {
        // Read before it is cleared, because the logout request below still has to name it.
        token = co_await _tokenStore->readRefreshToken();
        // Cleared before the server is asked, so a failed or slow logout request cannot leave the
        // token behind. The anonymous id is kept, and the guest that follows is the same as
        // before.
        co_await _tokenStore->clearRefreshToken();
        // Without a stored token there is no server session to name, and no request is sent.
        if (token && !TextRules::isBlank(*token)) {
            const Json body = {{"refreshToken", json::toStd(*token)}};
            co_await _http.postJson(ApiPath(QStringLiteral("/auth/logout")), body);
        }
    } catch (...) {
        // Signing out ends the session here whatever the server says.
    }
}

} // namespace inkvale
