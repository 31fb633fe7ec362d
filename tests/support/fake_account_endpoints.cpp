/*
 * Registers the handlers that answer account requests from the in-memory account model: sessions,
 * phone codes, profile and bindings, avatars, legacy accounts, uploads and desktop sign-in.
 * Handlers share state only through that model, where one stores a code or token and another looks
 * it up later. Routes for a signed-in user call authenticate() first and answer unauthorized()
 * when it yields no user. Sign-in routes end in tokenAnswer(), which issues a new token pair. The
 * model is read at request time, so a test may change it after the handlers are installed.
 */
#include "fake_back_end.h"

#include <QColor>
#include <QUrl>
#include <QUrlQuery>

namespace inkvale::test {

namespace {

using Reply = FakeBackEnd::Reply;

// A missing field reads as an empty string, so callers can't tell it from a blank one. Passwords
// are read with request.text() instead, because trimming would change them.
QString fakeField(const FakeRequest &request, const char *key) { return request.text(key).value_or(QString()).trimmed(); }

// Applies the "nickname", "avatarUrl", "bio" and "coverUrl" members that are present; null clears.
void fakeApplyProfile(FakeUser &user, const Json &body) {
    // Pairing each JSON key with a pointer to its member lets one loop serve all the fields; a new
    // profile field needs only a new row.
    const std::pair<const char *, QString FakeUser::*> members[] = {{"nickname", &FakeUser::nickname},
                                                                    {"avatarUrl", &FakeUser::avatarUrl},
                                                                    {"bio", &FakeUser::bio},
                                                                    {"coverUrl", &FakeUser::coverUrl}};
    for (const auto &[key, member] : members) {
        // An absent key leaves the field as it was, which is what makes this a partial update.
        const auto it = body.find(key);
        if (it == body.end()) continue;
        // Not only null clears the field: a value of another type, such as a number, does so too.
        user.*member = it->is_string() ? json::toQString(it->get<std::string>()) : QString();
    }
}

// The legacy account a link or upgrade body proves, by e-mail and password, QQ, or WeChat code.
const FakeLegacyAccount *fakeLegacyProof(FakeAccountModel &accounts, const FakeRequest &request) {
    // The provider decides which fields count as proof; without one, the request is taken as
    // e-mail and password.
    const QString provider = fakeField(request, "provider");
    for (const FakeLegacyAccount &legacy : accounts.legacyAccounts) {
        if (provider.isEmpty()) {
            // The e-mail ignores case, while the password must match exactly, spaces included.
            if (legacy.email.compare(fakeField(request, "email"), Qt::CaseInsensitive) == 0 &&
                legacy.password == request.text("password").value_or(QString())) {
                return &legacy;
            }
        } else if (provider == QLatin1String("weixin")) {
            // The empty check matters because a missing "code" also reads as empty and would
            // otherwise match an account that has no WeChat code.
            if (!legacy.wechatCode.isEmpty() && legacy.wechatCode == fakeField(request, "code")) return &legacy;
        } else if (provider == QLatin1String("apple")) {
            // Apple proof is the uid alone, and a request that also carries an access token does
            // not match.
            if (!legacy.appleUid.isEmpty() && legacy.appleUid == fakeField(request, "uid") &&
                fakeField(request, "accessToken").isEmpty()) {
                return &legacy;
            }
        } else if (!legacy.qqUid.isEmpty() && legacy.qqUid == fakeField(request, "uid") &&
                   legacy.qqAccessToken == fakeField(request, "accessToken")) {
            // Any provider name not handled above ends up here, not just "qq", and needs both the
            // uid and the token to match.
            return &legacy;
        }
    }
    return nullptr;
}

// Builds the card from the stored values, with null for each one not set, so the answer has the
// same keys for every user.
Json fakeLegacyCard(const FakeUser &user) {
    Json card = Json::object();
    for (const char *key : {"age", "occupation", "location", "writingPreference", "organization"}) {
        card[key] = user.legacyCard.value(key, Json(nullptr));
    }
    // The id comes from the legacy link and not from the stored card, and it goes out as text: 42
    // becomes "42".
    card["yanchuanId"] = user.legacyUserId ? Json(std::to_string(*user.legacyUserId)) : Json(nullptr);
    for (const char *key : {"imageUrl", "genreLabel", "styleLabel"}) card[key] = user.legacyCard.value(key, Json(nullptr));
    return card;
}

// The lambdas capture a reference to the model itself, not to this function's local name, so they
// stay valid after it returns for as long as the model lives.
void installSessionEndpoints(FakeBackEnd &backEnd) {
    FakeAccountModel &accounts = backEnd.accounts();
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/auth/login"), [&accounts](FakeRequest &request) {
        FakeUser *user = accounts.userByEmail(fakeField(request, "email"));
        // Users created by phone or social sign-in have no password. The empty check keeps them
        // from signing in here with a blank one.
        if (!user || user->password.isEmpty() || user->password != request.text("password").value_or(QString())) {
            return FakeBackEnd::error(401, QStringLiteral("invalid_credentials"),
                                      QStringLiteral("Invalid email or password."));
        }
        // Checked after the password, so only a caller with the right password learns that the
        // address is still unverified.
        if (!user->emailVerified) return FakeBackEnd::error(403, QStringLiteral("email_not_verified"));
        return FakeBackEnd::json(accounts.tokenAnswer(user->id));
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/auth/refresh"), [&accounts](FakeRequest &request) {
        const QString token = request.text("refreshToken").value_or(QString());
        // A refresh token works once: the answer carries its successor.
        const QString userId = accounts.refreshTokens.take(token);
        // The token is already taken out of the map at this point, so a refresh that fails here
        // has used it up as well. The user lookup covers a token whose user is gone.
        if (token.isEmpty() || userId.isEmpty() || !accounts.userById(userId)) {
            return FakeBackEnd::error(401, QStringLiteral("invalid_refresh_token"));
        }
        return FakeBackEnd::json(accounts.tokenAnswer(userId));
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/auth/logout"), [&accounts](FakeRequest &request) {
        // Removing an unknown or missing token does nothing, so logout answers ok in that case
        // too.
        accounts.refreshTokens.remove(request.text("refreshToken").value_or(QString()));
        return FakeBackEnd::json({{"ok", true}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/user/me"), [&backEnd](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        return user ? FakeBackEnd::json({{"user", user->toJson()}}) : FakeBackEnd::unauthorized();
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/auth/register"), [&accounts](FakeRequest &request) {
        const QString email = fakeField(request, "email");
        // The lookup ignores case, so an address that differs only in capitals counts as taken.
        if (accounts.userByEmail(email)) return FakeBackEnd::error(409, QStringLiteral("user.email_exists"));
        FakeUser user;
        user.email = email;
        user.password = request.text("password").value_or(QString());
        user.nickname = fakeField(request, "nickname");
        // With registrationPending set, the user is stored unverified and login answers 403 until
        // verify-code succeeds; otherwise the account is usable at once.
        user.emailVerified = !accounts.registrationPending;
        // The id is copied out, so nothing below depends on a reference into the user list.
        const QString id = accounts.addUser(user).id;
        if (accounts.registrationPending) {
            // No tokens are issued on this path. The client gets them from verify-code, by sending
            // this fixed code, which resend-verify stores as well.
            accounts.emailCodes.insert(email, QStringLiteral("246810"));
            return FakeBackEnd::json({{"registrationPending", true}, {"email", json::toStd(email)}});
        }
        return FakeBackEnd::json(accounts.tokenAnswer(id));
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/auth/verify-code"), [&accounts](FakeRequest &request) {
        const QString email = fakeField(request, "email");
        FakeUser *user = accounts.userByEmail(email);
        if (!user || accounts.emailCodes.value(email) != fakeField(request, "code")) {
            return FakeBackEnd::error(400, QStringLiteral("invalid_code"));
        }
        // Dropping the code makes it work once. The answer carries tokens, so the client needs no
        // separate login after verifying.
        accounts.emailCodes.remove(email);
        user->emailVerified = true;
        return FakeBackEnd::json(accounts.tokenAnswer(user->id));
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/auth/resend-verify"), [&accounts](FakeRequest &request) {
        const QString email = fakeField(request, "email");
        // A code is stored only for a known address, but the answer is ok either way.
        if (accounts.userByEmail(email)) accounts.emailCodes.insert(email, QStringLiteral("246810"));
        return FakeBackEnd::json({{"ok", true}});
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/auth/check-email"), [&accounts](FakeRequest &request) {
        return FakeBackEnd::json({{"exists", accounts.userByEmail(fakeField(request, "email")) != nullptr}});
    });
    // Gives the same answer for each address and changes nothing in the model.
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/auth/forgot-password"), [](FakeRequest &) {
        return FakeBackEnd::json({{"message", "If the address is registered, a reset e-mail is on its way."}});
    });
}

void installPhoneEndpoints(FakeBackEnd &backEnd) {
    FakeAccountModel &accounts = backEnd.accounts();
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/auth/phone/send-code"), [&accounts](FakeRequest &request) {
        const QString phone = fakeField(request, "phone");
        if (phone.isEmpty()) return FakeBackEnd::error(400, QStringLiteral("phone_required"));
        // The purpose sent by the client becomes part of the key the code is stored under. Purpose
        // "login" with 13800000001 gives "login:13800000001", which is the key phone login looks
        // up, so a code issued for "bind" does not work there.
        const QString code = accounts.issuePhoneCode(fakeField(request, "purpose"), phone);
        Json answer = {{"message", "验证码已发送"}};
        // Without this flag the answer does not reveal the code, and a test has to read it from
        // phoneCodes.
        if (accounts.sendDebugCodes) answer["debugCode"] = json::toStd(code);
        return FakeBackEnd::json(answer);
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/auth/phone/login"), [&accounts](FakeRequest &request) {
        const QString phone = fakeField(request, "phone");
        const QString key = QStringLiteral("login:") + phone;
        // The contains() check is needed because value() gives an empty string for an unknown key,
        // which would equal a missing "code" field.
        if (!accounts.phoneCodes.contains(key) || accounts.phoneCodes.value(key) != fakeField(request, "code")) {
            return FakeBackEnd::error(400, QStringLiteral("invalid_code"));
        }
        // The code is used up only on success, so a mistyped one can be tried again.
        accounts.phoneCodes.remove(key);
        FakeUser *user = accounts.userByPhone(phone);
        // An unknown number signs up on the spot, with nothing but the phone set. The pointer into
        // the user list stays good because issuing tokens adds no user.
        if (!user) {
            FakeUser fresh;
            fresh.phone = phone;
            user = &accounts.addUser(fresh);
        }
        return FakeBackEnd::json(accounts.tokenAnswer(user->id));
    });
}

void installAccountEndpoints(FakeBackEnd &backEnd) {
    FakeAccountModel &accounts = backEnd.accounts();
    backEnd.handle(QStringLiteral("PATCH"), QStringLiteral("/user/profile"), [&backEnd](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        // A request without a JSON body changes nothing and still gets the current profile back.
        if (request.json) fakeApplyProfile(*user, *request.json);
        return FakeBackEnd::json({{"user", user->toJson()}});
    });
    backEnd.handle(QStringLiteral("DELETE"), QStringLiteral("/user/account"), [&backEnd, &accounts](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        // This frees the record that user points to, so the pointer must not be used afterwards.
        // The user's tokens go as well, which ends all of the user's sessions.
        accounts.removeUser(user->id);
        return FakeBackEnd::json({{"ok", true}});
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/auth/change-password"), [&backEnd](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        // Tells a phone or social user apart from a wrong entry before any comparison takes place.
        if (user->password.isEmpty()) return FakeBackEnd::error(400, QStringLiteral("no_password"));
        // The request value is optional here, and an absent one equals no string, so leaving out
        // the field counts as a wrong password.
        if (user->password != request.text("currentPassword"))
            return FakeBackEnd::error(400, QStringLiteral("wrong_password"));
        user->password = request.text("newPassword").value_or(QString());
        return FakeBackEnd::json({{"ok", true}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/auth/bindings"), [&backEnd, &accounts](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        return user ? FakeBackEnd::json(accounts.bindingsJson(*user)) : FakeBackEnd::unauthorized();
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/auth/bind/email"), [&backEnd](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        user->email = fakeField(request, "email");
        user->password = request.text("password").value_or(QString());
        // The new address is bound at once but starts unverified, even if the old one was
        // verified. Bindings then show it as "pending", and password login answers 403 until it is
        // confirmed.
        user->emailVerified = false;
        return FakeBackEnd::json({{"ok", true}});
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/auth/bind/phone"), [&backEnd, &accounts](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        const QString phone = fakeField(request, "phone");
        const QString key = QStringLiteral("bind:") + phone;
        // contains() must come before take(), which would give an empty string for an unknown key.
        // Unlike phone login, a wrong attempt uses up the code here, and a new one has to be
        // requested.
        if (!accounts.phoneCodes.contains(key) || accounts.phoneCodes.take(key) != fakeField(request, "code")) {
            return FakeBackEnd::error(400, QStringLiteral("invalid_code"));
        }
        user->phone = phone;
        return FakeBackEnd::json({{"ok", true}});
    });
    backEnd.handle(QStringLiteral("DELETE"), QStringLiteral("/auth/bind/{provider}"),
                   [&backEnd, &accounts](FakeRequest &request) {
                       FakeUser *user = backEnd.authenticate(request);
                       if (!user) return FakeBackEnd::unauthorized();
                       const QString provider = request.params.value(QStringLiteral("provider"));
                       // This comes first, so a provider that is not enabled gets this error
                       // whether or not the user has it bound.
                       if (!accounts.enabledBindMethods.contains(provider)) {
                           return FakeBackEnd::error(400, QStringLiteral("bind_method_disabled"));
                       }
                       // E-mail and phone count as one each, and so does every social provider.
                       // The demo writer has e-mail, phone and WeChat, which makes 3: two can be
                       // removed, and the third attempt fails because the count is down to 1.
                       const int methods =
                           int(!user->email.isEmpty()) + int(!user->phone.isEmpty()) + int(user->socialProviders.size());
                       // The count is tested before the named binding is looked up, so a user with
                       // a single method gets this error even for a provider that was never bound.
                       if (methods <= 1) return FakeBackEnd::error(400, QStringLiteral("cannot_unbind_last_method"));
                       if (provider == QLatin1String("email")) {
                           user->email.clear();
                       } else if (provider == QLatin1String("phone")) {
                           user->phone.clear();
                       } else if (!user->socialProviders.removeOne(provider)) {
                           // removeOne() has already removed the provider when it succeeds. Only
                           // social providers can get this 404; clearing an e-mail or phone that
                           // is not set simply succeeds.
                           return FakeBackEnd::error(404, QStringLiteral("binding_not_found"));
                       }
                       return FakeBackEnd::json(accounts.bindingsJson(*user));
                   });
}

void installAvatarEndpoints(FakeBackEnd &backEnd) {
    FakeAccountModel &accounts = backEnd.accounts();
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/term"), [&accounts](FakeRequest &) {
        return FakeBackEnd::json({{"data", accounts.avatarCategories}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/avatar"), [&accounts](FakeRequest &request) {
        // A missing or non-numeric "tid" parses as 0. An unknown category gives an empty list, not
        // an error.
        const Json items =
            accounts.avatarItems.value(request.queryValues(QStringLiteral("tid")).value(0).toLongLong(), Json::array());
        const qsizetype start = request.queryValues(QStringLiteral("start")).value(0).toLongLong();
        // The default of 50 applies only when "limit" is absent; a value that is not a number
        // parses as 0 and gives an empty page.
        const qsizetype limit = request.queryValues(QStringLiteral("limit")).value(0, QStringLiteral("50")).toLongLong();
        Json page = Json::array();
        // The bound on items.size() cuts the last page short: with 120 items, start 100 and limit
        // 50, it returns indexes 100 to 119, which is 20 items.
        for (qsizetype i = start; i < qsizetype(items.size()) && i < start + limit; ++i) page.push_back(items.at(size_t(i)));
        // The total is the size of the whole category and not of the page, so a client can tell
        // when to stop asking.
        return FakeBackEnd::json({{"data", page}, {"total", items.size()}});
    });
    // The gallery's pictures: a small PNG whose colour follows the name, or an SVG.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/avatars/files/{name}"), [](FakeRequest &request) {
        const QString name = request.params.value(QStringLiteral("name"));
        if (name.endsWith(QLatin1String(".svg"))) {
            return FakeBackEnd::Reply::text(200,
                                            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                                            "<circle cx=\"8\" cy=\"8\" r=\"7\" fill=\"#6a8caf\"/></svg>",
                                            "image/svg+xml");
        }
        // The remainder keeps the hue within 0 to 359, the range fromHsv() accepts, and the same
        // name gives the same colour on each request.
        const QColor colour = QColor::fromHsv(int(qHash(name) % 360), 120, 200);
        return FakeBackEnd::Reply::text(200, solidPng(colour, 32, 32), "image/png");
    });
}

void installLegacyEndpoints(FakeBackEnd &backEnd) {
    FakeAccountModel &accounts = backEnd.accounts();
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/migration/dav-odure/link"),
                   [&backEnd, &accounts](FakeRequest &request) {
                       FakeUser *user = backEnd.authenticate(request);
                       if (!user) return FakeBackEnd::unauthorized();
                       // Linking needs both a signed-in user and proof of the legacy account, and
                       // the two failures have different error codes.
                       const FakeLegacyAccount *legacy = fakeLegacyProof(accounts, request);
                       if (!legacy) return FakeBackEnd::error(401, QStringLiteral("legacy_verification_failed"));
                       user->legacyUserId = legacy->legacyUserId;
                       return FakeBackEnd::json({{"linked", true}, {"legacyUserId", legacy->legacyUserId}});
                   });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/migration/dav-odure/upgrade"),
                   [&accounts](FakeRequest &request) {
                       // No sign-in is needed, because the legacy proof itself acts as the
                       // credentials.
                       const FakeLegacyAccount *legacy = fakeLegacyProof(accounts, request);
                       if (!legacy) return FakeBackEnd::error(401, QStringLiteral("legacy_verification_failed"));
                       FakeUser *user = nullptr;
                       for (FakeUser &candidate : accounts.users) {
                           // A user without a link holds no value here, which equals no id, so
                           // unlinked users are passed over.
                           if (candidate.legacyUserId == legacy->legacyUserId) user = &candidate;
                       }
                       if (!user) {
                           // The first upgrade creates a user with the legacy e-mail and password.
                           // The stored legacy id lets a repeated upgrade find that user instead
                           // of adding another.
                           FakeUser fresh;
                           fresh.email = legacy->email;
                           fresh.password = legacy->password;
                           fresh.legacyUserId = legacy->legacyUserId;
                           user = &accounts.addUser(fresh);
                       }
                       Json answer = accounts.tokenAnswer(user->id);
                       // Extends the usual token answer, so a client can read the tokens just as
                       // it does after a login.
                       answer["migration"] = {{"legacyUserId", legacy->legacyUserId}};
                       return FakeBackEnd::json(answer);
                   });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/migration/dav-odure/user-card"),
                   [&backEnd](FakeRequest &request) {
                       FakeUser *user = backEnd.authenticate(request);
                       if (!user) return FakeBackEnd::unauthorized();
                       if (!user->legacyUserId) return FakeBackEnd::error(404, QStringLiteral("legacy_account_not_linked"));
                       return FakeBackEnd::json({{"card", fakeLegacyCard(*user)}});
                   });
    backEnd.handle(QStringLiteral("PATCH"), QStringLiteral("/migration/dav-odure/user-card"),
                   [&backEnd](FakeRequest &request) {
                       FakeUser *user = backEnd.authenticate(request);
                       if (!user) return FakeBackEnd::unauthorized();
                       if (!user->legacyUserId) return FakeBackEnd::error(404, QStringLiteral("legacy_account_not_linked"));
                       // Iterating over keys only makes sense for an object; another body is
                       // ignored and the unchanged card is returned.
                       if (request.json && request.json->is_object()) {
                           for (const auto &[key, value] : request.json->items()) {
                               // The id belongs to the link and can't be edited through the card.
                               // Other keys are stored as sent, but fakeLegacyCard() returns only
                               // those it knows, so an unknown key does not show up in the answer.
                               if (key != "yanchuanId") user->legacyCard[key] = value;
                           }
                       }
                       return FakeBackEnd::json({{"card", fakeLegacyCard(*user)}});
                   });
}

// Uploads of the signed-in user: the raw body is kept under a fresh key and served back.
void installUploadEndpoints(FakeBackEnd &backEnd) {
    FakeAccountModel &accounts = backEnd.accounts();
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/upload/file"), [&backEnd, &accounts](FakeRequest &request) {
        if (!backEnd.authenticate(request)) return FakeBackEnd::unauthorized();
        // Lets a test produce a full storage; the upload is refused before anything is stored.
        if (accounts.uploadStorageFull) return FakeBackEnd::error(507, QStringLiteral("upload_storage_quota_exceeded"));
        const QString scene = request.queryValues(QStringLiteral("scene")).value(0);
        const QString name = request.queryValues(QStringLiteral("fileName")).value(0);
        // The running number keeps uploads of the same name apart. With two files stored, scene
        // "cover" and name "a.png" give "cover-3-a.png".
        const QString key = QStringLiteral("%1-%2-%3").arg(scene).arg(accounts.uploadedFiles.size() + 1).arg(name);
        accounts.uploadedFiles.insert(key, request.body);
        // The address leads to the download handler below, which finds the body by this same key.
        const QString url = backEnd.baseUrl() + QStringLiteral("/upload/files/") + key;
        return FakeBackEnd::json({{"item",
                                   {{"url", json::toStd(url)},
                                    {"objectKey", json::toStd(key)},
                                    {"provider", "local"},
                                    {"size", request.body.size()},
                                    {"mimeType", "image/png"}}}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/upload/files/{key}"), [&accounts](FakeRequest &request) {
        const QString key = request.params.value(QStringLiteral("key"));
        // contains() tells an unknown key from an empty upload, which is a valid file and is
        // served with 200.
        if (!accounts.uploadedFiles.contains(key)) return FakeBackEnd::error(404, QStringLiteral("not_found"));
        return Reply::text(200, accounts.uploadedFiles.value(key), "image/png");
    });
}

// The browser half of the desktop sign-in: the start page sends the browser to the loopback
// callback with a fresh code, and the exchanges turn a code into tokens once.
void installDesktopSignInEndpoints(FakeBackEnd &backEnd) {
    FakeAccountModel &accounts = backEnd.accounts();
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/auth/desktop/{provider}/start"),
                   [&backEnd, &accounts](FakeRequest &request) {
                       const QString provider = request.params.value(QStringLiteral("provider"));
                       // Each member that is set replaces the honest value in the callback, so a
                       // test can falsify one part and keep the others intact.
                       const FakeDesktopCallbackTamper &tamper = accounts.desktopCallback;
                       QUrlQuery query;
                       query.addQueryItem(QStringLiteral("nonce"),
                                          tamper.nonce.value_or(request.queryValues(QStringLiteral("nonce")).value(0)));
                       query.addQueryItem(QStringLiteral("provider"), tamper.provider.value_or(provider));
                       // The argument of value_or() is evaluated in any case, so a real code is
                       // issued and stored even when the callback carries a replaced one.
                       query.addQueryItem(QStringLiteral("code"), tamper.code.value_or(accounts.issueDesktopCode(provider)));
                       // Only QQ gets a redirect address by default; the QQ login below refuses a
                       // request without one.
                       const QString honestRedirect = provider == QLatin1String("qq")
                                                          ? QStringLiteral("https://127.0.0.1:%1%2/auth/qq/callback")
                                                                .arg(backEnd.port())
                                                                .arg(FakeBackEnd::basePath)
                                                          : QString();
                       const QString redirectUri = tamper.redirectUri.value_or(honestRedirect);
                       // An empty replacement leaves the parameter out altogether, which lets a
                       // test drop it for QQ.
                       if (!redirectUri.isEmpty()) query.addQueryItem(QStringLiteral("redirectUri"), redirectUri);
                       QString encodedQuery = query.query(QUrl::FullyEncoded);
                       // Added after encoding, so the extra text goes out exactly as given and may
                       // even repeat a parameter already present.
                       if (!tamper.extraQuery.isEmpty()) encodedQuery += QLatin1Char('&') + tamper.extraQuery;
                       // The three-argument arg() fills all the markers in one pass, so percent
                       // escapes in the encoded query, such as "%2F", are not mistaken for
                       // markers.
                       const QString location =
                           QStringLiteral("http://%1%2?%3")
                               .arg(tamper.host.value_or(QStringLiteral("127.0.0.1:") +
                                                         request.queryValues(QStringLiteral("port")).value(0)),
                                    tamper.path.value_or(QStringLiteral("/callback")), encodedQuery);
                       Reply reply = Reply::text(302, "Redirecting to the application.");
                       reply.headers.append({QByteArrayLiteral("Location"), location.toUtf8()});
                       return reply;
                   });
    // take() uses up the code even when the provider turns out to be wrong. An unknown code yields
    // an empty provider, which matches none of the names passed in below.
    const auto exchange = [&accounts](const QString &provider, const QString &code) {
        const auto issued = accounts.desktopCodes.take(code);
        if (issued.first != provider) return FakeBackEnd::error(400, QStringLiteral("invalid_code"));
        return FakeBackEnd::json(accounts.tokenAnswer(issued.second));
    };
    // The lambda copies exchange because that is a local of this function and is gone by the time
    // a request arrives. Google sends its code in "ticket" instead of "code".
    backEnd.handle(
        QStringLiteral("POST"), QStringLiteral("/auth/desktop/google/exchange"),
        [exchange](FakeRequest &request) { return exchange(QStringLiteral("google"), fakeField(request, "ticket")); });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/auth/wechat/login"), [exchange](FakeRequest &request) {
        // Checked before the exchange, so a request refused here leaves the code unused and can be
        // repeated.
        if (fakeField(request, "clientMode") != QLatin1String("web"))
            return FakeBackEnd::error(400, QStringLiteral("client_mode_unsupported"));
        return exchange(QStringLiteral("wechat"), fakeField(request, "code"));
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/auth/qq/login"), [exchange](FakeRequest &request) {
        // Only the presence of the address is checked; its value is not compared with the one sent
        // to the callback.
        if (fakeField(request, "redirectUri").isEmpty())
            return FakeBackEnd::error(400, QStringLiteral("redirect_uri_required"));
        return exchange(QStringLiteral("qq"), fakeField(request, "code"));
    });
}

} // namespace

// The entry point for all the routes above. None of the installers reads state that another one
// sets up, so each group stands on its own.
void installFakeAccountEndpoints(FakeBackEnd &backEnd) {
    installSessionEndpoints(backEnd);
    installPhoneEndpoints(backEnd);
    installAccountEndpoints(backEnd);
    installAvatarEndpoints(backEnd);
    installLegacyEndpoints(backEnd);
    installUploadEndpoints(backEnd);
    installDesktopSignInEndpoints(backEnd);
}

} // namespace inkvale::test
