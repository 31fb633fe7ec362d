#include "app/shell/app_deep_link_resolver.h"

#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

struct LinkCase {
    const char *link;
    std::optional<QString> expected;
};

QString token(int length) { return QString(length, QLatin1Char('a')); }

TEST(AppDeepLinkResolverTest, ResolvesLinksAndRefusesHostileOnes) {
    const AppDeepLinkResolver resolver(QStringLiteral("inkvale.app"));
    const QString t30 = token(30), t64 = token(64), t29 = token(29), t65 = token(65);
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        // Hand-off tokens of the scheme: 30 to 64 characters of [A-Za-z0-9_-].
        {QStringLiteral("inkvale://writing/handoff/") + t29, std::nullopt},
        {QStringLiteral("inkvale://writing/handoff/") + t30, QStringLiteral("/writing-handoff/") + t30},
        {QStringLiteral("inkvale://writing/handoff/") + t64, QStringLiteral("/writing-handoff/") + t64},
        {QStringLiteral("inkvale://writing/handoff/") + t65, std::nullopt},
        {QStringLiteral("inkvale://writing/handoff/") + token(31) + QStringLiteral("."), std::nullopt},
        {QStringLiteral("https://inkvale.app/writing/handoff/") + t30, QStringLiteral("/writing-handoff/") + t30},
        // Registration keeps only its four keys, trimmed, blank ones dropped.
        {QStringLiteral("inkvale://register?invite=ABC&utm=x&from=%20"), QStringLiteral("/user/register?invite=ABC")},
        {QStringLiteral("inkvale://register?from=/home&communityName=Night%20Owls"),
         QStringLiteral("/user/register?communityName=Night+Owls&from=%2Fhome")},
        // A return address must be an in-app path.
        {QStringLiteral("inkvale://register?from=https://evil.example/x"), QStringLiteral("/user/register")},
        {QStringLiteral("inkvale://register?from=//evil.example"), QStringLiteral("/user/register")},
        {QStringLiteral("inkvale://invite"), QStringLiteral("/invite")},
        {QStringLiteral("inkvale://invite/share?x=1"), QStringLiteral("/invite/share?x=1")},
        {QStringLiteral("inkvale://community"), std::nullopt},
        {QStringLiteral("inkvale://community/42/members"), QStringLiteral("/community/42/members")},
        {QStringLiteral("inkvale://work/s-9"), QStringLiteral("/work/s-9")},
        // An academy's cooperation page, shared by its invite code.
        {QStringLiteral("inkvale://alliance/QDSY2345"), QStringLiteral("/alliance/QDSY2345")},
        {QStringLiteral("https://inkvale.app/alliance/QDSY2345"), QStringLiteral("/alliance/QDSY2345")},
        {QStringLiteral("https://inkvale.app/alliance/ab%20c"), QStringLiteral("/alliance/ab%20c")},
        {QStringLiteral("inkvale://alliance/a%2Fb"), std::nullopt},
        {QStringLiteral("inkvale://community/c-night/cooperation"), QStringLiteral("/community/c-night/cooperation")},
        {QStringLiteral("inkvale://settings"), std::nullopt},
        // Website links.
        {QStringLiteral("https://www.inkvale.app/?path=/work/77&invite=%20K1%20"), QStringLiteral("/work/77?invite=K1")},
        {QStringLiteral("https://inkvale.app/?path=/settings"), std::nullopt},
        {QStringLiteral("https://inkvale.app/?path=//evil.example/work/1"), std::nullopt},
        {QStringLiteral("https://inkvale.app/community/a%20b"), QStringLiteral("/community/a%20b")},
        {QStringLiteral("https://inkvale.app/community/a/b"), std::nullopt},
        {QStringLiteral("https://inkvale.app/community/a/b?invite=Z9"), QStringLiteral("/invite/entry?invite=Z9")},
        {QStringLiteral("https://inkvale.app/invite/entry?invite=Q%20R"), QStringLiteral("/invite/entry?invite=Q+R")},
        {QStringLiteral("https://inkvale.app/community-forum-article/5?communityId=2"),
         QStringLiteral("/community-forum-article/5?communityId=2")},
        // Hostile shapes: normalised paths, encoded separators, queries and parent steps.
        {QStringLiteral("https://inkvale.app/?path=/community/../settings"), std::nullopt},
        {QStringLiteral("https://inkvale.app/?path=/work/1%3Ftab%3Dx"), std::nullopt},
        {QStringLiteral("inkvale://community/x%3Ftab%3Dmembers"), std::nullopt},
        {QStringLiteral("inkvale://work/..%2F..%2Fsettings"), std::nullopt},
        {QStringLiteral("inkvale://work/%2E%2E"), std::nullopt},
        {QStringLiteral("inkvale://community/a%23frag"), std::nullopt},
        // The router decodes a location's segments once more, and a page may decode its
        // parameter again: a separator, query, fragment or parent step under one or more layers
        // of encoding refuses the link, in both forms; an encoded space is still an id. First the
        // website "path" parameter (the query is decoded once, the router decodes again).
        {QStringLiteral("https://inkvale.app/?path=/work/%252E%252E%252Fadmin"), std::nullopt},
        {QStringLiteral("https://inkvale.app/?path=/community/a%252Fb"), std::nullopt},
        {QStringLiteral("https://inkvale.app/?path=/community/x%253Ftab%253Dmembers"), std::nullopt},
        {QStringLiteral("https://inkvale.app/?path=/community/x%2523y"), std::nullopt},
        {QStringLiteral("https://inkvale.app/?path=/work/%252E.%252Fadmin"), std::nullopt},
        {QStringLiteral("https://inkvale.app/?path=/work/%25252E%25252E"), std::nullopt},
        {QStringLiteral("https://inkvale.app/?path=/work/a%25255Cb"), std::nullopt},
        {QStringLiteral("https://inkvale.app/?path=/community/a%2520b"), QStringLiteral("/community/a%20b")},
        // Website path segments.
        {QStringLiteral("https://inkvale.app/community/a%252Fb"), std::nullopt},
        {QStringLiteral("https://inkvale.app/work/%252e%2E"), std::nullopt},
        // Scheme links.
        {QStringLiteral("inkvale://community/a%252Fb"), std::nullopt},
        {QStringLiteral("inkvale://community/x%253Ftab=members"), std::nullopt},
        {QStringLiteral("inkvale://work/%252E%252E%252Fadmin"), std::nullopt},
        {QStringLiteral("inkvale://work/%25252F"), std::nullopt},
        {QStringLiteral("inkvale://invite/%252E%252E"), std::nullopt},
        {QStringLiteral("inkvale://community/a%2520b"), QStringLiteral("/community/a%2520b")},
        // A return address is a location too.
        {QStringLiteral("inkvale://register?from=/community/a%252Fb&invite=K"), QStringLiteral("/user/register?invite=K")},
        // Any other host carrying one of our paths.
        {QStringLiteral("https://other.example/work/3"), QStringLiteral("/work/3")},
    };
    for (const auto &[link, expected] : cases) {
        EXPECT_EQ(resolver.resolve(QUrl(link)), expected) << link.toStdString();
    }
}

// A refused link is logged by its scheme and host only: the rest may hold a hand-off token or
// an invitation code.
TEST(AppDeepLinkResolverTest, ARefusedLinkIsLoggedWithoutItsParameters) {
    const AppDeepLinkResolver resolver(QStringLiteral("inkvale.app"));
    ConsoleCapture console;
    EXPECT_EQ(resolver.resolve(QUrl(QStringLiteral("inkvale://work/%252E%252E?invite=SECRET"))), std::nullopt);
    ASSERT_FALSE(console.lines().isEmpty());
    EXPECT_TRUE(console.lines().last().startsWith(QStringLiteral("[deep_link] refused a link of inkvale://work")));
    EXPECT_FALSE(console.lines().last().contains(QStringLiteral("SECRET")));
}

TEST(AppDeepLinkResolverTest, ReturnLocations) {
    EXPECT_TRUE(AppDeepLinkResolver::isInAppReturnLocation(QStringLiteral("/home?x=1")));
    for (const char *bad : {"", "home", "//evil.example", "https://evil.example", "/\\evil"}) {
        EXPECT_FALSE(AppDeepLinkResolver::isInAppReturnLocation(QString::fromLatin1(bad))) << bad;
    }
}

} // namespace
