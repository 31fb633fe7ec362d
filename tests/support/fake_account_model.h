#pragma once

#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace inkvale::test {

// One account of the fake back end. Empty texts are sent as JSON null.
struct FakeUser {
    QString id;
    QString email;
    // Empty: the account has no password (it came from a social sign-in).
    QString password;
    QString phone;
    QString nickname;
    QString shortId;
    QString inkvaleNumericId;
    QString avatarUrl;
    QString bio;
    QString coverUrl;
    bool cashWalletEligible = false;
    bool emailVerified = true;
    // Social sign-ins bound to the account: "wechat", "google", "qq".
    QStringList socialProviders;
    // The legacy account linked to this one.
    std::optional<qint64> legacyUserId;
    // The legacy user card's eight editable members.
    Json legacyCard = Json::object();
    // The account's rights across the community, as "/social/actor-context" tells them.
    bool isGlobalAdmin = false;
    bool isElder = false;
    bool hasGlobalCommunityAccess = false;

    // The server's user object ("/user/me").
    Json toJson() const;
};

// An account of the legacy product that may be linked or upgraded from.
struct FakeLegacyAccount {
    qint64 legacyUserId = 0;
    QString email;
    QString password;
    // The QQ uid and access token a native QQ authorisation would give.
    QString qqUid;
    QString qqAccessToken;
    // A WeChat authorisation code that proves this account.
    QString wechatCode;
    // The uid a Sign in with Apple gives; Apple sends no access token.
    QString appleUid;
};

// What the desktop sign-in start page puts into its redirect to the loopback callback; each
// value given replaces the honest one, so tests can tamper with the callback.
struct FakeDesktopCallbackTamper {
    std::optional<QString> host;
    std::optional<QString> path;
    std::optional<QString> nonce;
    std::optional<QString> provider;
    std::optional<QString> code;
    // QQ gets an honest redirect URI on the back end's own host unless this replaces it.
    std::optional<QString> redirectUri;
    // Appended to the query as is ("code=again").
    QString extraQuery;
};

// The back end's accounts and everything it has issued. Tests read and change it directly.
class FakeAccountModel {
public:
    struct Tokens {
        QString jwt;
        QString refreshToken;
    };

    QList<FakeUser> users;
    QList<FakeLegacyAccount> legacyAccounts;
    // The avatar catalogue: the "data" of "/term" and, by category id, of "/avatar".
    Json avatarCategories = Json::array();
    QHash<qint64, Json> avatarItems;
    QStringList enabledBindMethods = {QStringLiteral("email"), QStringLiteral("phone"), QStringLiteral("wechat")};

    // Registration asks for an e-mail code before the account can be used.
    bool registrationPending = false;
    // Code answers include "debugCode", as a development server's do.
    bool sendDebugCodes = true;
    // Every access token issued so far is refused with 401.
    bool accessTokensExpired = false;
    FakeDesktopCallbackTamper desktopCallback;
    // "POST /upload/file" answers 507, as when the account's storage is full.
    bool uploadStorageFull = false;
    // Uploaded files by object key, served back under "/upload/files/<key>".
    QHash<QString, QByteArray> uploadedFiles;

    // Issued and still valid, each to a user id.
    QHash<QString, QString> accessTokens;
    QHash<QString, QString> refreshTokens;
    // "<purpose>:<phone>" to the code sent.
    QHash<QString, QString> phoneCodes;
    // E-mail to the verification code sent.
    QHash<QString, QString> emailCodes;
    // Desktop sign-in codes: code to (provider, user id).
    QHash<QString, std::pair<QString, QString>> desktopCodes;

    // An account with e-mail and password, a phone and a WeChat binding, a second writer
    // (reader@example.org / inkvale-demo, "沈砚", u-1002), platform staff (staff@example.org /
    // inkvale-demo, "审核员", u-1003, a global admin), a linked-free legacy account, and an
    // avatar catalogue whose cartoon category is titled "Carton".
    void seedDemo();
    // The platform staff account (staff@example.org / inkvale-demo, "审核员", u-1003, a global
    // admin), added once.
    FakeUser &ensureStaff();
    // Adds the category "画廊" / "Gallery" (id 9) of 120 small pictures, every fifth an SVG,
    // which the fake serves under "/avatars/files/<name>".
    void seedAvatarGallery();

    FakeUser &addUser(FakeUser user);
    FakeUser *userById(const QString &id);
    FakeUser *userByEmail(const QString &email);
    FakeUser *userByPhone(const QString &phone);
    // The account of that provider's social sign-in, made on first use.
    FakeUser &socialUser(const QString &provider);
    void removeUser(const QString &id);

    Tokens issueTokens(const QString &userId);
    // {"jwt", "refreshToken"} of fresh tokens.
    Json tokenAnswer(const QString &userId);
    // The user of a valid, unexpired access token.
    FakeUser *userForAccessToken(const QString &jwt);
    // A new one-time code for the desktop sign-in of that provider.
    QString issueDesktopCode(const QString &provider);
    QString issuePhoneCode(const QString &purpose, const QString &phone);

    // The bindings snapshot of an account.
    Json bindingsJson(const FakeUser &user) const;

private:
    QString _secret(const QString &prefix);
    int _issued = 0;
};

} // namespace inkvale::test
