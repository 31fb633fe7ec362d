/*
 * Checks the small parts around a community page: invite code clean-up, error wording, the header
 * background with its picker, and the store works listed for one community. The first tests are
 * tables of input and expected output, run inside a locale scope where the words depend on the
 * language. The renderer tests grab a real widget and compare pixels, either at once or by polling
 * while a picture loads. The last group goes through the repository to a fake back end and then
 * reads the recorded requests. Theme and image policy are reached through shared objects, so a
 * change made in one test outlives it unless it is put back.
 */
#include "features/community/domain/community_invite_code.h"
#include "features/community/presentation/community_failure_text.h"
#include "shared/presentation/community_header_background_renderer.h"
#include "features/community/presentation/community_header_background_sheet.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/online_store/domain/online_store_work_item.h"
#include "features/social_core/domain/social_api_exception.h"

#include "community_fixture.h"
#include "shared_kit_test_support.h"

#include "app/app_appearance.h"
#include "app/app_background.h"
#include "app/platform/app_paths.h"
#include "app/theme_service.h"
#include "shared/data/network_image_loader.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include <QTemporaryDir>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Three sources are tried in turn: a non-empty query parameter, then the first run of eight
// characters from the code alphabet, then the whole text. Whichever wins is trimmed and
// upper-cased, and blank input gives an empty code.
TEST(CommunityInviteCodeTest, NormalisesWhatIsTypedOrPasted) {
    struct Case {
        QString raw;
        QString code;
    };
    // The row with `code=abc` shows the order: the answer is ABC although ZZZZ2345 further on has
    // the full length, so a parameter is taken without a length check and `code` goes before
    // `inviteCode`.
    const QList<Case> cases = {
        {QString(), QString()},
        {QStringLiteral("   "), QString()},
        {QStringLiteral("  qdsy2345 "), QStringLiteral("QDSY2345")},
        {QStringLiteral("https://x.example/invite?code=abc&inviteCode=ZZZZ2345"), QStringLiteral("ABC")},
        {QStringLiteral("https://x.example/community/c?inviteCode= ngHt2345 "), QStringLiteral("NGHT2345")},
        // A present but empty "code" does not fall back to "inviteCode": the pattern decides.
        {QStringLiteral("https://x/?code=&inviteCode=ABCDEFGH"), QStringLiteral("ABCDEFGH")},
        {QStringLiteral("Join us with code sfsy2345 tonight"), QStringLiteral("SFSY2345")},
        // I and O are not in the alphabet: no run of eight, so the whole text upper-cased.
        {QStringLiteral("io10io10"), QStringLiteral("IO10IO10")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        EXPECT_EQ(normalizeCommunityInviteCodeInput(c.raw), c.code);
    }
    // A megabyte of text: the first code in it, else the text itself upper-cased.
    const QString noise(1 << 20, QLatin1Char('x'));
    // The letter x belongs to the alphabet, so the first eight of the run already count as a code.
    // The search stops there and never gets to QDSY2345 after the space.
    EXPECT_EQ(normalizeCommunityInviteCodeInput(noise + QStringLiteral(" QDSY2345")), QStringLiteral("XXXXXXXX"));
    const QString plain(1 << 20, QLatin1Char('1'));
    // The digit 1 is outside the alphabet too, so there is no run of eight to find. All 1,048,576
    // characters come back: the fallback neither shortens the text nor gives up on its size.
    EXPECT_EQ(normalizeCommunityInviteCodeInput(plain), plain);
}

// A readable server message is shown unchanged in both languages, while the client's own errors
// are translated. A message that is blank, repeats the error code or is a bare "HTTP 502" does not
// count as readable, and the status then picks the sentence: 403 speaks of missing rights, 500 and
// 502 of a general failure.
TEST(CommunityFailureTextTest, ServerWordsAsSentAndTheClientsOwnInTheScreensLanguage) {
    struct Case {
        SocialApiException error;
        const char *english;
        const char *chinese;
    };
    // The last constructor argument is the wait in seconds. With 30 or 1 the sentence is built
    // from the number, with a singular for 1, and replaces even a readable message such as "慢一点".
    // Without a wait the 429 is treated like other errors, so "Slow down" is shown as sent. The
    // sign-in row also shows that the Chinese sentence names the action and the English one leaves
    // it out.
    const QList<Case> cases = {
        {SocialApiException(QStringLiteral("邀请码无效"), QStringLiteral("invite_code_invalid"), 403), "邀请码无效", "邀请码无效"},
        {SocialApiException(QStringLiteral("Academy is closed"), QStringLiteral("gone"), 410), "Academy is closed",
         "Academy is closed"},
        {SocialApiException::authenticationRequired(QStringLiteral("加入书院")), "Sign in required", "加入书院需要先登录。"},
        {SocialApiException::networkTimeout(), "The request timed out. Check your connection and try again.",
         "请求超时，请检查网络后重试。"},
        {SocialApiException::networkUnavailable(), "No connection to the server. Check your network and try again.",
         "网络不可用，请检查连接后重试。"},
        // An answer with only its code or status never shows them: a refused right says so.
        {SocialApiException(QStringLiteral("  "), QStringLiteral("forbidden"), 403), "Your account may not do this here.",
         "你的账号在这里没有这项权限。"},
        {SocialApiException(QStringLiteral("forbidden"), QStringLiteral("forbidden"), 403), "Your account may not do this here.",
         "你的账号在这里没有这项权限。"},
        {SocialApiException(QStringLiteral("internal"), QStringLiteral("internal"), 500), "Something went wrong. Please retry.",
         "出了点问题，请重试。"},
        {SocialApiException(QStringLiteral("HTTP 502"), std::nullopt, 502), "Something went wrong. Please retry.",
         "出了点问题，请重试。"},
        // A refusal for the rate names its wait, over whatever the server wrote.
        {SocialApiException(QStringLiteral("rate_limited"), QStringLiteral("rate_limited"), 429, 30),
         "Too many requests. Try again in 30 seconds.", "操作过于频繁，请 30 秒后重试。"},
        {SocialApiException(QStringLiteral("慢一点"), QStringLiteral("rate_limited"), 429, 1),
         "Too many requests. Try again in 1 second.", "操作过于频繁，请 1 秒后重试。"},
        {SocialApiException(QStringLiteral("Slow down"), QStringLiteral("rate_limited"), 429), "Slow down", "Slow down"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.english);
        {
            // The inner braces end the English scope before the Chinese one starts, so the two
            // never overlap and the second check cannot read a leftover language.
            const LocaleScope english{QStringLiteral("en")};
            EXPECT_EQ(communityFailureText(c.error), QString::fromUtf8(c.english));
        }
        const LocaleScope chinese{QStringLiteral("zh")};
        EXPECT_EQ(communityFailureText(c.error), QString::fromUtf8(c.chinese));
    }
}

// Covers both directions: a picker result becomes a look, and a look becomes the token that marks
// the current choice in the picker.
TEST(CommunityHeaderBackgroundSheetTest, PickerResultsAndTheMarkedToken) {
    using Kind = CommunityHeaderBackgroundKind;
    struct ResultCase {
        std::optional<CoverPickerResult> result;
        std::optional<CommunityHeaderBackground> look;
    };
    // Builds a result that carries a preset token and nothing else, so the token rows below test
    // the parsing alone.
    const auto preset = [](const char *token) {
        CoverPickerResult result;
        result.presetToken = QString::fromUtf8(token);
        return std::optional<CoverPickerResult>(result);
    };
    CoverPickerResult reset;
    reset.reset = true;
    CoverPickerResult online;
    // The leading space is deliberate: the address is expected back exactly as given. The preset
    // set beside it must lose, because a filled-in address outranks a token.
    online.imageUrl = QStringLiteral(" https://img.example/a.jpg");
    online.presetToken = QStringLiteral("color:tint1");
    CoverPickerResult blankUrl;
    // An address of spaces counts as absent, so here the gradient token decides. Without that rule
    // the look would be an online image with nothing to load.
    blankUrl.imageUrl = QStringLiteral("  ");
    blankUrl.presetToken = QStringLiteral("gradient:gradient2");
    // An empty result means the picker gave no choice and yields no look, whereas a reset yields
    // the default look; callers have to keep the two apart. Tokens split at the first colon, so
    // "image:a:b" has the value "a:b". An empty kind, an empty value, an unknown kind or a missing
    // colon yields no look at all.
    const QList<ResultCase> results = {
        {std::nullopt, std::nullopt},
        {reset, CommunityHeaderBackground::defaultLook()},
        {online, CommunityHeaderBackground{Kind::onlineImage, QStringLiteral(" https://img.example/a.jpg")}},
        {blankUrl, CommunityHeaderBackground{Kind::gradient, QStringLiteral("gradient2")}},
        {preset("color:tint3"), CommunityHeaderBackground{Kind::color, QStringLiteral("tint3")}},
        {preset("image:4"), CommunityHeaderBackground{Kind::builtInImage, QStringLiteral("4")}},
        {preset("image:a:b"), CommunityHeaderBackground{Kind::builtInImage, QStringLiteral("a:b")}},
        {preset(":tint3"), std::nullopt},
        {preset("color:"), std::nullopt},
        {preset("colour:tint3"), std::nullopt},
        {preset("tint3"), std::nullopt},
        {preset(""), std::nullopt},
    };
    for (qsizetype index = 0; index < results.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(communityHeaderBackgroundFromResult(results.at(index).result), results.at(index).look);
    }

    // Colours, gradients and built-in images are offered as presets and therefore have a token.
    // The default look, online pictures and local pictures have none, so nothing is marked in the
    // picker for them.
    const QList<std::pair<CommunityHeaderBackground, std::optional<QString>>> tokens = {
        {{Kind::color, QStringLiteral("tint2")}, QStringLiteral("color:tint2")},
        {{Kind::gradient, QStringLiteral("gradient7")}, QStringLiteral("gradient:gradient7")},
        {{Kind::builtInImage, QStringLiteral("6")}, QStringLiteral("image:6")},
        {CommunityHeaderBackground::defaultLook(), std::nullopt},
        {{Kind::onlineImage, QStringLiteral("https://img.example/a.jpg")}, std::nullopt},
        {{Kind::localImage, QStringLiteral("/tmp/a.png")}, std::nullopt},
    };
    for (const auto &[look, token] : tokens) EXPECT_EQ(communityHeaderBackgroundToken(look), token);
}

TEST(CommunityHeaderBackgroundSheetTest, ThePickerGetsThreeGroupsInOrderAndTheReset) {
    const LocaleScope english{QStringLiteral("en")};
    bool uploaded = false;
    // The captured reference lives in the lambda object and not in the coroutine's own frame, so
    // the callable must outlive the task it returns. The copy in `config` does, since the test
    // blocks on the task before `config` goes out of scope.
    const CoverUploadCallback upload = [&uploaded](QByteArray, QString, QString) -> QCoro::Task<std::optional<QString>> {
        uploaded = true;
        co_return QStringLiteral("https://img.example/up.jpg");
    };
    const CoverPickerConfig config =
        communityHeaderBackgroundPickerConfig({CommunityHeaderBackgroundKind::gradient, QStringLiteral("gradient3")}, upload);
    EXPECT_EQ(config.title, appText(MessageKeys::communityHeaderBackgroundTitle));
    EXPECT_EQ(config.description, appText(MessageKeys::communityHeaderBackgroundDescription));
    EXPECT_EQ(config.presetsHint, appText(MessageKeys::communityHeaderBackgroundPresetsHint));
    // The look passed in, gradient plus "gradient3", must come back as the joined token, or the
    // picker would open without marking the current choice.
    EXPECT_EQ(config.selectedPresetToken, QStringLiteral("gradient:gradient3"));
    EXPECT_TRUE(config.allowReset);
    EXPECT_EQ(config.resetLabel, appText(MessageKeys::communityHeaderBackgroundRemove));
    // An assertion that ends the test is needed here, because the lines below index groups 0 to 2
    // directly.
    ASSERT_EQ(config.presetGroups.size(), 3);
    QStringList titles;
    QList<QStringList> groupTokens;
    for (const CoverPickerPresetGroup &group : config.presetGroups) {
        titles << group.title;
        QStringList groupList;
        // An item without a token is recorded as an empty string, so it still counts towards the
        // group size and shows up in the comparison.
        for (const CoverPickerPresetItem &item : group.items) groupList << item.token.value_or(QString());
        groupTokens << groupList;
    }
    EXPECT_EQ(titles, (QStringList{appText(MessageKeys::communityHeaderBackgroundColors),
                                   appText(MessageKeys::communityHeaderBackgroundGradients),
                                   appText(MessageKeys::communityHeaderBackgroundImages)}));
    EXPECT_EQ(config.presetGroups.at(0).layout, CoverPresetLayout::swatches);
    EXPECT_EQ(config.presetGroups.at(2).layout, CoverPresetLayout::grid);
    EXPECT_EQ(groupTokens.at(0).size(), 9);
    EXPECT_EQ(groupTokens.at(0).first(), QStringLiteral("color:tint1"));
    EXPECT_EQ(groupTokens.at(0).last(), QStringLiteral("color:tint9"));
    EXPECT_EQ(groupTokens.at(1).size(), 7);
    EXPECT_EQ(groupTokens.at(1).last(), QStringLiteral("gradient:gradient7"));
    EXPECT_EQ(groupTokens.at(2), (QStringList{"image:1", "image:2", "image:3", "image:4", "image:5", "image:6"}));
    // The caller's upload is what the picker calls for a photo from the computer.
    ASSERT_TRUE(config.onUpload);
    EXPECT_EQ(blockingWait(config.onUpload(QByteArray("x"), QStringLiteral("a.png"), QStringLiteral("image/png"))),
              QStringLiteral("https://img.example/up.jpg"));
    EXPECT_TRUE(uploaded);
}

// Uses the size of the grabbed image and not the widget's, so the point stays in the middle even
// if the grab is scaled. For 120 x 60 it is pixel (60, 30).
QColor centre(const QImage &image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

// The renderer at 120 x 60 once it shows that colour in its middle (pictures load on their own).
bool draws(const CommunityHeaderBackground &look, const QColor &colour, const std::optional<QString> &imageUrl = std::nullopt) {
    // The trailing `false` turns the initials off, so no lettering can cover the middle pixel that
    // is compared.
    CommunityHeaderBackgroundRenderer renderer(look, std::nullopt, imageUrl, false);
    renderer.resize(120, 60);
    renderer.show();
    // Each try grabs the widget afresh, since a picture may arrive between two tries. The colour
    // must match exactly, and after five seconds the answer is false.
    return waitUntil([&] { return centre(renderer.grab().toImage()) == colour; }, 5000);
}

// Grabs once without waiting, which suits looks that are complete on their first paint. The tests
// use it for colours, gradients and bundled pictures; local and online pictures go through draws()
// instead.
QImage rendered(const CommunityHeaderBackground &look) {
    CommunityHeaderBackgroundRenderer renderer(look);
    renderer.resize(120, 60);
    renderer.show();
    return renderer.grab().toImage().convertToFormat(QImage::Format_RGB32);
}


TEST(CommunityHeaderBackgroundRendererTest, DrawsEachKindAndTheDarkFillOnFailure) {
    using Kind = CommunityHeaderBackgroundKind;
    const QColor dark = CommunityHeaderBackgroundRenderer::darkFill();
    // Local pictures are drawn only from the application's own folder.
    const TempDataRoot root;
    const QDir folder(AppPaths::applicationSupportDirectory());
    QDir().mkpath(folder.path());
    const QString picture = folder.filePath(QStringLiteral("red.png"));
    // The same red picture is written inside and outside the application's folder, so the
    // different outcomes below can only come from the location and not from the file.
    writeFile(picture, pngBytes(QSize(40, 40), Qt::red));
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("red.png"));
    writeFile(outside, pngBytes(QSize(40, 40), Qt::red));

    // Light: the tint's light colour, the fallbacks for unknown ids, local pictures.
    EXPECT_EQ(centre(rendered({Kind::color, QStringLiteral("tint1")})), QColor(0xE8, 0xE0, 0xFF));
    EXPECT_EQ(centre(rendered({Kind::color, QStringLiteral("tint99")})), dark);
    const QImage unknownGradient = rendered({Kind::gradient, QStringLiteral("nope")});
    // An unknown gradient id still draws a gradient and not the flat fill. Blue is about 85 in the
    // top row and about 42 in the bottom one; a deviation of up to 5 is accepted for interpolation
    // and rounding.
    EXPECT_LT(std::abs(unknownGradient.pixelColor(60, 0).blue() - 0x55), 6);
    EXPECT_LT(std::abs(unknownGradient.pixelColor(60, 59).blue() - 0x2A), 6);
    EXPECT_TRUE(draws({Kind::localImage, picture}, Qt::red));
    // An online look whose value is a path into the application's folder is drawn like a local
    // picture.
    EXPECT_TRUE(draws({Kind::onlineImage, picture}, Qt::red));
    EXPECT_TRUE(draws({Kind::localImage, folder.filePath(QStringLiteral("gone.png"))}, dark));
    EXPECT_TRUE(draws({Kind::localImage, outside}, dark));

    // Bundled pictures only from the pictures folder: other bundled files and ".." give the fill.
    EXPECT_NE(centre(rendered({Kind::builtInImage, QStringLiteral("2")})), dark);
    // A built-in value may be a short number, as above, or the full path of a bundled picture.
    EXPECT_NE(centre(rendered({Kind::builtInImage, QStringLiteral("assets/images/built_in_cover_images/m_cover_image_3.webp")})),
              dark);
    for (const char *value : {"assets/l10n/en.json", "assets/images/../l10n/zh.json", "assets/images/../../etc/passwd",
                              "assets/images/built_in_cover_images/missing.webp", "7"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(centre(rendered({Kind::builtInImage, QString::fromLatin1(value)})), dark);
    }

    // The default look: initials on the ground, the first two user-perceived characters.
    CommunityHeaderBackgroundRenderer chinese(CommunityHeaderBackground::defaultLook(), QStringLiteral("青灯书院"), std::nullopt, true);
    EXPECT_EQ(chinese.initials(), QStringLiteral("青灯"));
    CommunityHeaderBackgroundRenderer single(CommunityHeaderBackground::defaultLook(), QStringLiteral("e\u0301"), std::nullopt, true);
    // The letter and its combining accent are two code units but one visible character. Cutting by
    // code units would treat them as two initials, and a name this short must give one.
    EXPECT_EQ(single.initials(), QStringLiteral("e\u0301"));
}

TEST(CommunityHeaderBackgroundRendererTest, ATintFollowsTheThemeAndNetworkPicturesComeFromTheLoader) {
    using Kind = CommunityHeaderBackgroundKind;
    LoopbackHttpServer server;
    const QByteArray blue = pngBytes(QSize(30, 30), Qt::blue);
    server.route(QStringLiteral("/blue.png"), [blue](const QHttpServerRequest &) {
        return LoopbackHttpServer::Reply::text(200, blue, "image/png");
    });
    const QString url = server.base() + QStringLiteral("/blue.png");
    // The loader is shared, so its policy is kept here and restored on the last line. Plain HTTP
    // to the loopback address has to be allowed for the test server's pictures to load.
    const NetworkImagePolicy before = NetworkImageLoader::shared().policy();
    NetworkImagePolicy loopback = before;
    loopback.allowLoopbackHttp = true;
    NetworkImageLoader::shared().setPolicy(loopback);
    const auto apply = [](const char *preset) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(preset), .background = AppBackgroundSpec::noBackground()}));
    };
    // Dark first, light second: the tint is sampled under the dark theme, and everything after the
    // second call is drawn in the light one.
    apply("night_voyage");
    const QColor darkTint = centre(rendered({Kind::color, QStringLiteral("tint1")}));
    apply("warm_paper");
    // #502FD6 at 30 %: far darker than the light tint drawn in the light theme.
    EXPECT_LT(darkTint.lightness(), 120);
    EXPECT_EQ(centre(rendered({Kind::color, QStringLiteral("tint1")})), QColor(0xE8, 0xE0, 0xFF));
    EXPECT_TRUE(draws({Kind::onlineImage, url}, Qt::blue));
    EXPECT_TRUE(draws({Kind::onlineImage, server.base() + QStringLiteral("/missing.png")}, CommunityHeaderBackgroundRenderer::darkFill()));
    // The default look with a network cover and no initials: the picture under the shade.
    CommunityHeaderBackgroundRenderer cover(CommunityHeaderBackground::defaultLook(), QStringLiteral("夜航"), url, false);
    cover.resize(120, 60);
    cover.show();
    // The shade darkens the picture, so an exact blue cannot be expected. The middle must keep
    // more than 120 of the original 255 in blue and stay nearly free of red and green.
    EXPECT_TRUE(waitUntil([&] {
        const QColor middle = centre(cover.grab().toImage());
        return middle.blue() > 120 && middle.red() < 40 && middle.green() < 40;
    }, 5000));
    // The checks above are of the kind that lets the test go on after a failure, so this line is
    // still reached. One that returned early would leave loopback HTTP allowed for later tests.
    NetworkImageLoader::shared().setPolicy(before);
}

// Fields come from three levels: the item itself, the nested `work` and the `viewer`. The item's
// own title wins over the nested one, `isRecommended` becomes `isDailyPick`, and `isFavorited`
// becomes `isCollected`.
TEST(OnlineStoreWorkItemTest, ReadsTheServerFormLeniently) {
    const Json item = Json::parse(R"({"id":" si-1 ","title":"灯下","summary":"s","communityId":"c-1","status":"listed",
        "serialStatus":"completed","rating":4.5,"readerCount":"12","viewCount":7,"isRecommended":true,"isPinned":true,
        "work":{"id":"w-1","kind":"mediumShort","title":"ignored","authorId":"u-1","authorName":"林夕","coverUrl":"https://c/x.jpg"},
        "viewer":{"isFavorited":true,"isAuthorFollowed":false}})");
    const OnlineStoreWorkItem work = OnlineStoreWorkItem::fromJson(item);
    // The id is trimmed and fills both `id` and `storeItemId`; the id of the nested work stays
    // separate in `workId`.
    EXPECT_EQ(work.id, QStringLiteral("si-1"));
    EXPECT_EQ(work.storeItemId, QStringLiteral("si-1"));
    EXPECT_EQ(work.workId, QStringLiteral("w-1"));
    EXPECT_EQ(work.title, QStringLiteral("灯下"));
    EXPECT_EQ(work.authorName, QStringLiteral("林夕"));
    EXPECT_EQ(work.genre, OnlineStoreGenre::mediumShort);
    EXPECT_EQ(work.coverUrl, QStringLiteral("https://c/x.jpg"));
    EXPECT_EQ(work.serialStatus, QStringLiteral("completed"));
    EXPECT_DOUBLE_EQ(work.rating, 4.5);
    // The count arrived as the text "12" and is still read as a number.
    EXPECT_EQ(work.readerCount, 12);
    EXPECT_TRUE(work.isDailyPick);
    EXPECT_TRUE(work.isPinned);
    EXPECT_TRUE(work.isCollected);

    // Input of the wrong shape must not throw: an array, a bare string and nested values of the
    // wrong type all give the same defaults as an empty object. The number 7 as a title is
    // replaced, not turned into text.
    for (const char *odd : {R"({})", R"([])", R"("x")", R"({"work":[1],"viewer":"v","title":7})"}) {
        SCOPED_TRACE(odd);
        const OnlineStoreWorkItem fallback = OnlineStoreWorkItem::fromJson(Json::parse(odd));
        EXPECT_EQ(fallback.title, QStringLiteral("Untitled work"));
        EXPECT_EQ(fallback.authorName, QStringLiteral("Community author"));
        EXPECT_EQ(fallback.serialStatus, QStringLiteral("ongoing"));
        EXPECT_EQ(fallback.rating, 0);
        EXPECT_FALSE(fallback.coverUrl);
    }
}

class OnlineStoreCommunityWorksTest : public CommunityFixture {
protected:
    // The base class and `store` are ready before this body runs, so the seeding is finished
    // before a test sends its first request.
    OnlineStoreCommunityWorksTest() {
        seedCommunity();
        backEnd.store().seedDemo(backEnd.accounts(), QDateTime::currentMSecsSinceEpoch());
    }
    InkvaleOnlineStoreRepository store{client};
};

TEST_F(OnlineStoreCommunityWorksTest, AsksForTheListedOrTheFeaturedWorksOfOneAcademy) {
    // The spaces around the id must not reach the query. Parameters are compared as an ordered
    // list, so a changed order fails as well as a changed value.
    const auto works = run(store.listCommunityWorks(QStringLiteral(" c-qingdeng "), 24));
    using Query = QList<std::pair<QString, QString>>;
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/social/store")).queryItems,
              (Query{{"appId", "plumet"}, {"communityId", "c-qingdeng"}, {"status", "listed"}, {"sort", "latest"},
                     {"take", "24"}, {"skip", "0"}}));
    EXPECT_EQ(works.items.size(), 7);
    EXPECT_EQ(works.total, 7);
    // The third argument asks for featured works: it adds `recommended=true` and switches the sort
    // from `latest` to `recommended`, while the `listed` status stays.
    const auto featured = run(store.listCommunityWorks(QStringLiteral("c-qingdeng"), 24, true));
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), QStringLiteral("/social/store")).queryItems,
              (Query{{"appId", "plumet"}, {"communityId", "c-qingdeng"}, {"status", "listed"}, {"recommended", "true"},
                     {"sort", "recommended"}, {"take", "24"}, {"skip", "0"}}));
    ASSERT_EQ(featured.items.size(), 2);
    EXPECT_TRUE(featured.items.first().isPinned);
    for (const OnlineStoreWorkItem &work : featured.items) EXPECT_TRUE(work.isDailyPick);

    // A blank academy asks nothing.
    const qsizetype before = backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/store")).size();
    const auto none = run(store.listCommunityWorks(QStringLiteral("  "), 24));
    EXPECT_TRUE(none.items.isEmpty());
    EXPECT_EQ(none.total, 0);
    EXPECT_EQ(none.page, 1);
    // Comparing the number of requests proves that the empty page was made locally and is not an
    // empty answer from the server.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/store")).size(), before);

    // An answer without a list is a malformed one.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store"), {LoopbackHttpServer::Reply::json(200, Json{{"total", 1}})});
    EXPECT_THROW(run(store.listCommunityWorks(QStringLiteral("c-night"), 24)), std::exception);
}

} // namespace
