/*
 * Holds the users, tokens, codes, avatars and legacy accounts that the fake account endpoints work
 * on. Tokens map to a user id and not to a user, so a lookup goes through userById() and fails
 * once the user is removed. Users live in one list: pointers and references to them hold only
 * until a user is added or removed. Seeding fills the same containers that requests later change,
 * and seedDemo() has to run before seedAvatarGallery().
 */
#include "fake_account_model.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace inkvale::test {

namespace {
// Turns an unset text into null, so that clients see null and not an empty string.
Json fakeText(const QString &text) { return text.isEmpty() ? Json(nullptr) : json::string(text); }
} // namespace

// The password, the verification state and the admin flag are left out of the answer.
Json FakeUser::toJson() const {
    return {{"id", json::toStd(id)},
            {"nickname", fakeText(nickname)},
            {"shortId", fakeText(shortId)},
            {"email", fakeText(email)},
            {"phone", fakeText(phone)},
            {"avatarUrl", fakeText(avatarUrl)},
            {"inkvaleNumericId", fakeText(inkvaleNumericId)},
            {"bio", fakeText(bio)},
            {"coverUrl", fakeText(coverUrl)},
            {"cashWalletEligible", cashWalletEligible}};
}

// Meant to run once: addUser() does not look for duplicates, so a second run would add the writer
// and the reader again.
void FakeAccountModel::seedDemo() {
    FakeUser writer;
    writer.id = QStringLiteral("u-1001");
    writer.email = QStringLiteral("writer@example.org");
    writer.password = QStringLiteral("inkvale-demo");
    writer.phone = QStringLiteral("13800000001");
    writer.nickname = QStringLiteral("林夕");
    writer.shortId = QStringLiteral("k7q2m9x4");
    writer.inkvaleNumericId = QStringLiteral("1001");
    writer.bio = QStringLiteral("写长篇的人。");
    writer.socialProviders = {QStringLiteral("wechat")};
    addUser(writer);

    // A second writer to exchange messages with.
    FakeUser reader;
    reader.id = QStringLiteral("u-1002");
    reader.email = QStringLiteral("reader@example.org");
    reader.password = QStringLiteral("inkvale-demo");
    reader.nickname = QStringLiteral("沈砚");
    reader.shortId = QStringLiteral("p3w8n5c1");
    reader.inkvaleNumericId = QStringLiteral("1002");
    addUser(reader);
    ensureStaff();

    // One account that can be proved in each supported way: e-mail and password, QQ uid with
    // token, WeChat code, or Apple uid.
    legacyAccounts.append(FakeLegacyAccount{42, QStringLiteral("old@example.org"), QStringLiteral("legacy-pass"),
                                            QStringLiteral("qq-uid-42"), QStringLiteral("qq-token-42"),
                                            QStringLiteral("wx-code-42"), QStringLiteral("apple-uid-42")});

    avatarCategories = Json::array({
        {{"id", 5}, {"title", "男生"}, {"titleEn", "Male"}},
        {{"id", 6}, {"title", "女生"}, {"titleEn", "Female"}},
        // The catalogue's own spelling of its cartoon category.
        {{"id", "7"}, {"name", "卡通"}, {"titleEn", "Carton"}},
        {{"id", 8}, {"title", "风景"}},
    });
    // Keyed by the number the avatar handler parses from "tid". Across the categories "picture"
    // takes different forms: a full address, a path with or without a leading slash, and a blank.
    avatarItems.insert(5, Json::array({{{"id", 51}, {"picture", "https://cdn.example.org/avatars/m1.png"}, {"tid", 5}}}));
    avatarItems.insert(6, Json::array({{{"id", 61}, {"picture", "/uploads/avatars/f1.png"}, {"tid", 6}}}));
    avatarItems.insert(7, Json::array({
                              {{"id", 71}, {"picture", "uploads/avatars/c1.png"}, {"tid", 7}},
                              {{"id", 72}, {"picture", "https://cdn.example.org/avatars/c2.png"}, {"tid", 7}},
                          }));
    avatarItems.insert(8, Json::array({{{"id", 81}, {"picture", "  "}, {"tid", 8}}}));
}

// Adds to the categories, so it must follow seedDemo(), which assigns that list anew and would
// drop this entry.
void FakeAccountModel::seedAvatarGallery() {
    avatarCategories.push_back({{"id", 9}, {"title", "画廊"}, {"titleEn", "Gallery"}});
    Json items = Json::array();
    for (int i = 1; i <= 120; ++i) {
        // Every fifth name is an SVG, which makes 24 of the 120. The handler for
        // "/avatars/files/{name}" picks the picture type by this ending.
        const std::string name = "g" + std::to_string(i) + (i % 5 == 0 ? ".svg" : ".png");
        items.push_back({{"id", 900 + i}, {"picture", "/avatars/files/" + name}, {"tid", 9}});
    }
    avatarItems.insert(9, items);
}

FakeUser &FakeAccountModel::ensureStaff() {
    // Makes repeated calls harmless: seedDemo() already adds this user, and later calls get the
    // same one back.
    if (FakeUser *staff = userByEmail(QStringLiteral("staff@example.org"))) return *staff;
    FakeUser staff;
    staff.id = QStringLiteral("u-1003");
    staff.email = QStringLiteral("staff@example.org");
    staff.password = QStringLiteral("inkvale-demo");
    staff.nickname = QStringLiteral("审核员");
    staff.shortId = QStringLiteral("s9t4f2a7");
    staff.inkvaleNumericId = QStringLiteral("1003");
    staff.isGlobalAdmin = true;
    return addUser(staff);
}

FakeUser &FakeAccountModel::addUser(FakeUser user) {
    // The number uses the list size before the append, so with the three demo users present the
    // next one becomes "u-2003".
    if (user.id.isEmpty()) user.id = QStringLiteral("u-%1").arg(2000 + users.size());
    users.append(std::move(user));
    return users.last();
}

FakeUser *FakeAccountModel::userById(const QString &id) {
    for (FakeUser &user : users) {
        if (user.id == id) return &user;
    }
    return nullptr;
}

FakeUser *FakeAccountModel::userByEmail(const QString &email) {
    for (FakeUser &user : users) {
        // Users who signed up by phone have an empty e-mail. Without the empty check, a blank
        // search would return the first of them.
        if (!email.isEmpty() && user.email.compare(email, Qt::CaseInsensitive) == 0) return &user;
    }
    return nullptr;
}

FakeUser *FakeAccountModel::userByPhone(const QString &phone) {
    for (FakeUser &user : users) {
        // The same guard as for e-mail, since many users have no phone.
        if (!phone.isEmpty() && user.phone == phone) return &user;
    }
    return nullptr;
}

FakeUser &FakeAccountModel::socialUser(const QString &provider) {
    for (FakeUser &user : users) {
        // Only a user whose single social provider is this one matches. With the demo data,
        // "wechat" therefore gives the writer, while "google" creates "u-google" with the short id
        // "gox7k2q9".
        if (user.socialProviders == QStringList{provider}) return user;
    }
    FakeUser user;
    user.id = QStringLiteral("u-%1").arg(provider);
    user.shortId = QStringLiteral("%1x7k2q9").arg(provider.left(2));
    user.socialProviders = {provider};
    return addUser(user);
}

void FakeAccountModel::removeUser(const QString &id) {
    users.removeIf([&](const FakeUser &user) { return user.id == id; });
    // Social users get a fixed id such as "u-google". If their tokens stayed behind, an old one
    // would open the account created under that id next time.
    for (auto *tokens : {&accessTokens, &refreshTokens}) tokens->removeIf([&](auto it) { return it.value() == id; });
}

QString FakeAccountModel::_secret(const QString &prefix) {
    // The counter makes each secret unique even if the random part were to repeat; that part is 16
    // hex digits, padded with zeros.
    return QStringLiteral("%1-%2-%3")
        .arg(prefix)
        .arg(++_issued)
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

FakeAccountModel::Tokens FakeAccountModel::issueTokens(const QString &userId) {
    Tokens tokens{_secret(QStringLiteral("jwt")), _secret(QStringLiteral("rt"))};
    accessTokens.insert(tokens.jwt, userId);
    refreshTokens.insert(tokens.refreshToken, userId);
    return tokens;
}

// Each call issues a new pair and leaves the user's earlier tokens in place, so several sessions
// can exist side by side.
Json FakeAccountModel::tokenAnswer(const QString &userId) {
    const Tokens tokens = issueTokens(userId);
    return {{"jwt", json::toStd(tokens.jwt)}, {"refreshToken", json::toStd(tokens.refreshToken)}};
}

FakeUser *FakeAccountModel::userForAccessToken(const QString &jwt) {
    // Refuses all access tokens without deleting them. Refresh tokens are not affected, so a test
    // can drive a client through a refresh.
    if (accessTokensExpired) return nullptr;
    const auto it = accessTokens.constFind(jwt);
    return it == accessTokens.constEnd() ? nullptr : userById(*it);
}

QString FakeAccountModel::issueDesktopCode(const QString &provider) {
    const QString code = _secret(QStringLiteral("code"));
    // The provider is stored with the user id so that the exchange can refuse a code issued for
    // another provider. socialUser() may add a user, which can invalidate pointers into the list.
    desktopCodes.insert(code, {provider, socialUser(provider).id});
    return code;
}

QString FakeAccountModel::issuePhoneCode(const QString &purpose, const QString &phone) {
    // bounded() gives 0 to 999999, and the padding keeps six digits: 42 becomes "000042".
    const QString code = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
    // A new code replaces an earlier one for the same purpose and phone, so only the latest works.
    phoneCodes.insert(purpose + QLatin1Char(':') + phone, code);
    return code;
}

Json FakeAccountModel::bindingsJson(const FakeUser &user) const {
    Json bindings = Json::array();
    // A fixed time, so the answer does not change from run to run.
    const std::string verifiedAt = QDateTime(QDate(2024, 3, 1), QTime(8, 30), Qt::UTC).toString(Qt::ISODate).toStdString();
    // E-mail has three states: none is "unverified", an unconfirmed address is "pending", and a
    // confirmed one is "verified". The entry is present even when nothing is bound.
    bindings.push_back({{"provider", "email"},
                        {"bound", !user.email.isEmpty()},
                        {"value", fakeText(user.email)},
                        {"verifiedAt", user.emailVerified && !user.email.isEmpty() ? Json(verifiedAt) : Json(nullptr)},
                        {"verification", user.email.isEmpty() ? "unverified"
                                         : user.emailVerified ? "verified"
                                                              : "pending"}});
    // There is no "pending" here, because binding a phone already requires its code.
    bindings.push_back({{"provider", "phone"},
                        {"bound", !user.phone.isEmpty()},
                        {"value", fakeText(user.phone)},
                        {"verification", user.phone.isEmpty() ? "unverified" : "verified"}});
    // Social providers appear only when bound, unlike e-mail and phone, so a client must treat a
    // missing entry as not bound.
    for (const QString &provider : user.socialProviders) {
        bindings.push_back({{"provider", json::toStd(provider)}, {"bound", true}, {"verification", "verified"}});
    }
    Json methods = Json::array();
    for (const QString &method : enabledBindMethods) methods.push_back(json::toStd(method));
    return {{"bindings", bindings}, {"enabledBindMethods", methods}};
}

} // namespace inkvale::test
