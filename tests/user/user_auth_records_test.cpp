#include "app/platform/app_tasks.h"
#include "features/social_core/data/api_path.h"
#include "features/user/domain/default_avatar_picker.h"
#include "features/user/domain/server_user_identity.h"
#include "features/user/domain/user_auth_bindings.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

TEST(ServerUserIdentityTest, DisplayNameAndMembers) {
    const QString fallback = QStringLiteral("signed-in user");
    const struct {
        Json user;
        QString name;
    } cases[] = {
        {{{"nickname", " 林夕 "}, {"shortId", "abcdefgh"}}, QStringLiteral("林夕")},
        {{{"nickname", nullptr}, {"shortId", "abcdefgh"}}, QStringLiteral("文友_abcdef")},
        {{{"nickname", "  "}, {"shortId", "abc"}}, QStringLiteral("文友_abc")},
        {{{"email", " name@example.org"}}, QStringLiteral("name")},
        {{{"email", "name.example.org"}}, fallback},
        {{{"email", "@example.org"}}, fallback},
        {Json::object(), fallback},
    };
    for (const auto &c : cases) EXPECT_EQ(serverUserDisplayName(c.user, fallback), c.name) << c.user.dump();

    const UserIdentity identity = userIdentityFromServerUser({{"id", "u-9"},
                                                              {"phone", " 139 "},
                                                              {"avatarUrl", ""},
                                                              {"inkvaleNumericId", 1009},
                                                              {"bio", "hi"},
                                                              {"cashWalletEligible", "true"}},
                                                             fallback);
    EXPECT_EQ(identity.kind, UserIdentityKind::authenticated);
    EXPECT_EQ(identity.id, QStringLiteral("u-9"));
    EXPECT_EQ(identity.phone, QStringLiteral("139"));
    EXPECT_EQ(identity.avatarUrl, std::nullopt);
    EXPECT_EQ(identity.inkvaleNumericId, QStringLiteral("1009"));
    EXPECT_FALSE(identity.cashWalletEligible);
    EXPECT_TRUE(userIdentityFromServerUser({{"cashWalletEligible", true}}, fallback).cashWalletEligible);
    EXPECT_EQ(userIdentityFromServerUser(Json::object(), fallback).id, QString());
}

TEST(UserAuthBindingsTest, SnapshotReaderKeepsWhatItCanRead) {
    const Json answer = Json::parse(R"({
        "bindings": [
            {"provider": " email ", "bound": true, "value": "a@b.c", "verifiedAt": "2024-03-01T08:30:00Z", "verification": "verified"},
            {"provider": "phone", "bound": "1", "verification": "pending"},
            {"provider": "wechat", "bound": 1, "verifiedAt": "yesterday", "verification": "odd"},
            {"provider": "qq", "bound": " TRUE "},
            {"bound": true},
            "not an object",
            {"provider": "google", "bound": 0, "verification": "unverified"}
        ],
        "enabledBindMethods": ["email", " phone ", "", 7]
    })");
    const UserAuthBindingsSnapshot snapshot = UserAuthBindingsSnapshot::fromJson(answer);
    ASSERT_EQ(snapshot.bindings.size(), 5);
    const UserAuthBindingSummary &email = snapshot.bindings.at(0);
    EXPECT_EQ(email.provider, QStringLiteral("email"));
    EXPECT_TRUE(email.bound);
    EXPECT_EQ(email.verifiedAt, QDateTime(QDate(2024, 3, 1), QTime(8, 30), Qt::UTC));
    EXPECT_EQ(email.verification, BindingVerification::verified);
    EXPECT_FALSE(snapshot.bindings.at(1).bound);
    EXPECT_EQ(snapshot.bindings.at(1).verification, BindingVerification::pending);
    EXPECT_TRUE(snapshot.bindings.at(2).bound);
    EXPECT_EQ(snapshot.bindings.at(2).verifiedAt, std::nullopt);
    EXPECT_EQ(snapshot.bindings.at(2).verification, BindingVerification::unknown);
    EXPECT_TRUE(snapshot.bindings.at(3).bound);
    EXPECT_EQ(snapshot.bindings.at(4).verification, BindingVerification::unverified);
    EXPECT_EQ(snapshot.enabledBindMethods, QStringList({"email", "phone", "7"}));
    EXPECT_EQ(UserAuthBindingsSnapshot::fromJson({{"bindings", "none"}}), UserAuthBindingsSnapshot{});
}

TEST(OnlineAvatarTest, PicturesResolveAgainstTheBaseUrl) {
    const QString base = QStringLiteral("https://api.example.org/api/inkvale");
    const OnlineAvatarPage page = OnlineAvatarPage::fromJson(Json::parse(R"({"data": [
        {"id": 1, "picture": "https://cdn.example.org/a.png", "tid": "7"},
        {"id": "2", "picture": " /u/b.png "},
        {"id": 3.9, "picture": "u/c.png"},
        {"id": 4},
        {"picture": "x.png"}
    ]})"),
                                                             base);
    ASSERT_EQ(page.items.size(), 3);
    EXPECT_EQ(page.items.at(0), (OnlineAvatarItem{1, QStringLiteral("https://cdn.example.org/a.png"), 7}));
    EXPECT_EQ(page.items.at(1).imageUrl, base + QStringLiteral("/u/b.png"));
    EXPECT_EQ(page.items.at(2), (OnlineAvatarItem{3, base + QStringLiteral("/u/c.png"), std::nullopt}));
    EXPECT_EQ(page.total, 3);
    EXPECT_EQ(OnlineAvatarPage::fromJson({{"data", Json::array()}, {"total", "12"}}, base).total, 12);
    EXPECT_EQ(
        OnlineAvatarCategory::listFromJson({{"data", {{{"id", 1}, {"titleEn", "Male"}}, {{"id", 2}, {"name", "女"}}}}}),
        QList<OnlineAvatarCategory>({{2, QStringLiteral("女"), std::nullopt}}));
}

TEST(ApiPathTest, DynamicSegmentsAreEncodedOneByOne) {
    const ApiPath path = ApiPath(QStringLiteral("/auth/bind"))
                             .segment(QStringLiteral("../a b"))
                             .query(QStringLiteral("q"), QStringLiteral("a&b=c+d"));
    EXPECT_EQ(path.toString(), QStringLiteral("/auth/bind/..%2Fa%20b?q=a%26b%3Dc%2Bd"));
    EXPECT_EQ(path.resolve(QStringLiteral("https://api.example.org:8443/api/inkvale")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://api.example.org:8443/api/inkvale/auth/bind/..%2Fa%20b?q=a%26b%3Dc%2Bd"));
    EXPECT_EQ(ApiPath(QStringLiteral("/user/me")).resolve(QStringLiteral("http://127.0.0.1:9/api")).toString(),
              QStringLiteral("http://127.0.0.1:9/api/user/me"));
}

QList<OnlineAvatarCategory> pickerCatalogue(const QString &cartoonTitle) {
    return {{1, QStringLiteral("男"), QStringLiteral("Male")},
            {2, QStringLiteral("无英文")},
            {3, QStringLiteral("女"), QStringLiteral(" Female ")},
            {4, QStringLiteral("卡通"), cartoonTitle},
            {5, QStringLiteral("空"), QStringLiteral("Empty")}};
}

TEST(DefaultAvatarPickerTest, PicksFromTheCategoryOfItsTitle) {
    const QHash<qint64, QList<OnlineAvatarItem>> items = {
        {1, {{11, QStringLiteral("https://cdn/m.png"), 1}}},
        {3, {{31, QStringLiteral(" https://cdn/f.png "), 3}, {32, QStringLiteral("  "), 3}}},
        {4, {{41, QStringLiteral("https://cdn/c.png"), 4}}},
        {5, {{51, QStringLiteral(" "), 5}}},
    };
    QList<qint64> loaded;
    const auto loadItems = [&](qint64 id) -> QCoro::Task<QList<OnlineAvatarItem>> {
        loaded << id;
        co_return items.value(id);
    };
    const auto catalogue = [](QString cartoonTitle) {
        return [cartoonTitle]() -> QCoro::Task<QList<OnlineAvatarCategory>> { co_return pickerCatalogue(cartoonTitle); };
    };
    QRandomGenerator random(7);

    EXPECT_EQ(blockingWait(pickDefaultAvatarUrlPaged(catalogue(QStringLiteral("Carton")), loadItems, &random)),
              QStringLiteral("https://cdn/c.png"));
    EXPECT_EQ(blockingWait(pickDefaultAvatarUrlPaged(catalogue(QStringLiteral("Cartoon")), loadItems, &random)),
              QStringLiteral("https://cdn/c.png"));
    EXPECT_EQ(blockingWait(pickDefaultAvatarUrlPaged(catalogue(QStringLiteral("cartoon")), loadItems, &random)),
              std::nullopt);
    EXPECT_EQ(blockingWait(pickCharacterAvatarUrlPaged(QStringLiteral(" F "), catalogue(QStringLiteral("Carton")), loadItems,
                                                       &random)),
              QStringLiteral("https://cdn/f.png"));
    EXPECT_EQ(blockingWait(pickCharacterAvatarUrlPaged(QStringLiteral("MALE"), catalogue(QStringLiteral("Carton")),
                                                       loadItems, &random)),
              QStringLiteral("https://cdn/m.png"));
    EXPECT_EQ(blockingWait(pickAvatarUrlForCategoryPaged(QStringLiteral("Empty"), catalogue(QStringLiteral("Carton")),
                                                         loadItems, &random)),
              std::nullopt);
    EXPECT_EQ(loaded, QList<qint64>({4, 4, 3, 1, 5}));

    const struct {
        std::optional<QString> gender;
        QString title;
    } genders[] = {{QStringLiteral(" F "), "Female"},
                   {QStringLiteral("m"), "Male"},
                   {QStringLiteral("Female"), "Female"},
                   {QStringLiteral("woman"), "Cartoon"},
                   {std::nullopt, "Cartoon"}};
    for (const auto &g : genders) EXPECT_EQ(characterAvatarCategoryTitleEn(g.gender), g.title);
    EXPECT_EQ(avatarCategoryIdForTitleEn(pickerCatalogue(QStringLiteral("Carton")), QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(normalizeAvatarCategoryTitleEn(QStringLiteral("  ")), std::nullopt);

    // The item is chosen at random among those with a picture.
    QSet<QString> seen;
    const auto twoPictures = [](qint64) -> QCoro::Task<QList<OnlineAvatarItem>> {
        co_return QList<OnlineAvatarItem>{{1, QStringLiteral("https://cdn/1.png"), 4},
                                          {2, QStringLiteral("https://cdn/2.png"), 4}};
    };
    for (int i = 0; i < 40; ++i) {
        seen << *blockingWait(pickDefaultAvatarUrlPaged(catalogue(QStringLiteral("Carton")), twoPictures, &random));
    }
    EXPECT_EQ(seen.size(), 2);
}

} // namespace
