/*
 * Checks which of three states an avatar view ends in for a given address: picture, placeholder or
 * nothing. The fixture swaps the view's local file reader for one that counts its calls, which
 * tells an address refused up front from a file that was read and failed to decode. That reader,
 * the picture cache and the network policy are shared state, so SetUp puts them in a known
 * condition and TearDown resets them. Pictures load asynchronously; tests wait for isSettled
 * before judging the outcome, except where they check the state straight after construction.
 */
#include "app/theme_service.h"
#include "features/story/data/character_avatar_binary.h"
#include "features/story/presentation/story_character_avatar.h"
#include "loopback_http_server.h"
#include "shared/data/network_image_loader.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace inkvale;

namespace {

// The rectangle fills the whole picture, so its centre is red at whatever size the view scales it
// to.
const QByteArray redSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\" "
                          "height=\"4\" fill=\"#ff0000\"/></svg>";

// The address goes in untouched, blanks included, so any trimming is left to the view.
StoryCharacterProfile characterWith(const QString &avatarUri, const QString &name = QStringLiteral("林风")) {
    StoryCharacterProfile profile;
    profile.characterName = name;
    profile.roleTier = StoryCharacterRoleTier::lead;
    profile.avatarUri = avatarUri;
    return profile;
}

// Leaves a margin around pure red for shifts from scaling; a blue or fully transparent pixel still
// fails on its red value.
bool isRed(const QColor &color) { return color.red() > 200 && color.green() < 60 && color.blue() < 60; }

class StoryCharacterAvatarTest : public ::testing::Test {
protected:
    // The folder must exist before a test writes pictures into it. A picture left in the cache by
    // an earlier test would be shown without a read and upset the counts.
    void SetUp() override {
        QDir().mkpath(characterAvatarDirectory());
        StoryCharacterAvatarCache::shared().clear();
        NetworkImageLoader::shared().setPolicy(NetworkImagePolicy{});
        // The lambda holds its own copy of the shared pointer, so the counter lives as long as the
        // reader. It counts before opening, so a call whose open fails is still a read and yields
        // an empty optional.
        _previous = StoryCharacterAvatar::setLocalReader([reads = reads](const QString &path) {
            ++*reads;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) return std::optional<QByteArray>();
            return std::optional<QByteArray>(file.readAll());
        });
    }
    void TearDown() override {
        // Hands back the reader that setLocalReader returned in SetUp, so the counting one does
        // not stay installed for later tests.
        StoryCharacterAvatar::setLocalReader(_previous);
        NetworkImageLoader::shared().setPolicy(NetworkImagePolicy{});
        StoryCharacterAvatarCache::shared().clear();
    }

    // Builds the view and waits until its picture part settles.
    std::unique_ptr<StoryCharacterAvatar> settled(const StoryCharacterProfile &profile, int side = 48,
                                                  const QString &badge = {}) {
        // The wait is a non-fatal expectation: after a timeout the view is still returned, and the
        // caller then compares an unfinished state.
        auto view = std::make_unique<StoryCharacterAvatar>(profile, side, badge, 12);
        EXPECT_TRUE(test::waitUntil([&view] { return view->isSettled(); }));
        return view;
    }
    // grab renders the widget even when it is not on screen. Widget coordinates index the image
    // directly, which holds at a device pixel ratio of 1.
    QColor centre(StoryCharacterAvatar &view) {
        return view.grab().toImage().pixelColor(view.squareRect().center());
    }
    QString inFolder(const QString &name) { return characterAvatarDirectory() + QLatin1Char('/') + name; }

    test::TempDataRoot root;
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);

private:
    StoryCharacterAvatarReader _previous;
};

} // namespace

// Only files the avatar folder holds are read; anything else shows the placeholder without a
// read, and nothing but a good picture is remembered.
TEST_F(StoryCharacterAvatarTest, ReadsOnlyAvatarFolderFilesAndRemembersGoodPictures) {
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath(QStringLiteral("secret.png"));
    test::writeFile(outsideFile, test::solidPng(Qt::red, 16, 16));
    // The link itself lies in the avatar folder and its target outside, so a check of the link's
    // own path would accept it. The target is a good picture, so a placeholder here means refusal
    // and not a failed decode.
    ASSERT_TRUE(QFile::link(outsideFile, inFolder(QStringLiteral("link.png"))));
    test::writeFile(inFolder(QStringLiteral("garbage.png")), "not a picture at all");
    // The text still begins with the avatar folder's path, so a plain prefix comparison would let
    // it through. The picture is really written at the cleaned location, two levels up, so the
    // refusal cannot come from a missing file.
    const QString dotted = characterAvatarDirectory() + QStringLiteral("/../../avatars_peer.png");
    test::writeFile(QDir::cleanPath(dotted), test::solidPng(Qt::red, 16, 16));

    // Zero reads means the address was turned down before the reader was called, which includes a
    // file that does not exist. The garbage file is the one case that gets as far as the reader
    // and fails at decoding.
    const struct {
        const char *label;
        QString uri;
        int readsPerBuild;
    } placeholders[] = {
        {"blank", QStringLiteral("   "), 0},
        {"outside the folder", outsideFile, 0},
        {"symlink leading out", inFolder(QStringLiteral("link.png")), 0},
        {"dot-dot out of the folder", dotted, 0},
        {"relative path", QStringLiteral("avatars/a.png"), 0},
        {"opfs", QStringLiteral("opfs://avatars/a.png"), 0},
        {"missing file", inFolder(QStringLiteral("missing.png")), 0},
        {"undecodable bytes", inFolder(QStringLiteral("garbage.png")), 1},
    };
    for (const auto &c : placeholders) {
        reads->store(0);
        // For the garbage file the count must be 1 after the first build and 2 after the second; a
        // remembered failure would leave it at 1. The other cases stay at 0 both times.
        for (int build = 1; build <= 2; ++build) {
            auto view = settled(characterWith(c.uri));
            EXPECT_EQ(view->shown(), StoryCharacterAvatar::Shown::placeholder) << c.label;
            // A failure is never remembered: the next build tries again.
            EXPECT_EQ(reads->load(), c.readsPerBuild * build) << c.label;
        }
    }

    reads->store(0);
    const QString good = inFolder(QStringLiteral("avatar_1.png"));
    test::writeFile(good, test::solidPng(Qt::red, 64, 64));
    // The address is padded here and bare in the second view below. Both must lead to the same
    // cache entry, so the blanks have to be gone before the lookup.
    auto first = settled(characterWith(QStringLiteral("  ") + good + QStringLiteral(" ")));
    EXPECT_EQ(first->shown(), StoryCharacterAvatar::Shown::picture);
    EXPECT_TRUE(isRed(centre(*first)));
    EXPECT_EQ(reads->load(), 1);
    // The file changing on disk does not matter: the second list draws at once, reading nothing.
    test::writeFile(good, test::solidPng(Qt::blue, 64, 64));
    // Built directly instead of through settled(), whose wait would hide a picture that arrives
    // late. Red although the file is now blue proves that the pixels come from the cache.
    StoryCharacterAvatar second(characterWith(good), 48, {}, 12);
    EXPECT_TRUE(second.isSettled());
    EXPECT_EQ(second.shown(), StoryCharacterAvatar::Shown::picture);
    EXPECT_TRUE(isRed(centre(second)));
    EXPECT_EQ(reads->load(), 1);

    // A missing file that appears later is shown by the next build.
    const QString late = inFolder(QStringLiteral("late.png"));
    EXPECT_EQ(settled(characterWith(late))->shown(), StoryCharacterAvatar::Shown::placeholder);
    test::writeFile(late, test::solidPng(Qt::red, 8, 8));
    EXPECT_EQ(settled(characterWith(late))->shown(), StoryCharacterAvatar::Shown::picture);
}

// The file is one byte over the limit and holds no picture data, so the placeholder alone would
// prove little. The read count of 0 shows that the size was checked first.
TEST_F(StoryCharacterAvatarTest, RefusesOversizedLocalFilesBeforeReading) {
    const QString big = inFolder(QStringLiteral("big.png"));
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(characterAvatarMaxLocalBytes + 1));
    file.close();
    EXPECT_EQ(settled(characterWith(big))->shown(), StoryCharacterAvatar::Shown::placeholder);
    EXPECT_EQ(reads->load(), 0);
}

// The cache keeps decoded pictures within its byte budget, dropping the oldest first.
TEST_F(StoryCharacterAvatarTest, PictureCacheStaysWithinItsBudget) {
    StoryCharacterAvatarCache &cache = StoryCharacterAvatarCache::shared();
    // At four bytes per pixel one picture takes 4 MiB, so twenty come to 80 MiB. The test relies
    // on the budget lying below that, otherwise p0 would have no reason to go.
    QImage picture(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    for (int i = 0; i < 20; ++i) cache.insert(QStringLiteral("p%1").arg(i), picture);
    EXPECT_LE(cache.totalBytes(), StoryCharacterAvatarCache::budgetBytes);
    EXPECT_FALSE(cache.find(QStringLiteral("p0")));
    EXPECT_TRUE(cache.find(QStringLiteral("p19")));
}

// Network pictures come only through the loader, which refuses plain http to anything but a
// local back end; a refused address sends no request and reads no file.
TEST_F(StoryCharacterAvatarTest, NetworkPicturesOnlyThroughTheLoader) {
    test::LoopbackHttpServer server;
    server.route(QStringLiteral("/A.SVG"),
                 [](const QHttpServerRequest &) { return test::LoopbackHttpServer::Reply::text(200, redSvg, "image/svg+xml"); });
    server.route(QStringLiteral("/b.png"), [](const QHttpServerRequest &) {
        return test::LoopbackHttpServer::Reply::text(200, test::solidPng(Qt::red, 32, 32), "image/png");
    });
    // Scheme and extension are in capitals to check that both are recognised whatever their case,
    // while the path must reach the server as written to match its route.
    const QString svg = QStringLiteral("HTTP://127.0.0.1:%1/A.SVG").arg(server.port());
    const QString png = server.base() + QStringLiteral("/b.png");

    EXPECT_TRUE(StoryCharacterAvatar::isNetworkAddress(QStringLiteral("HTTPS://cdn.example.org/A.SVG")));
    EXPECT_TRUE(StoryCharacterAvatar::isVectorAddress(QStringLiteral("HTTPS://cdn.example.org/A.SVG")));
    EXPECT_FALSE(StoryCharacterAvatar::isNetworkAddress(QStringLiteral("/home/a.svg")));

    // Default policy: https only.
    EXPECT_EQ(settled(characterWith(png))->shown(), StoryCharacterAvatar::Shown::placeholder);
    // An empty request list shows that the refusal came before any connection, not from a failed
    // reply.
    EXPECT_EQ(server.requests().size(), 0);

    // The same png address is used again below and must now load, so the earlier refusal may not
    // have been remembered.
    NetworkImagePolicy loopback;
    loopback.allowLoopbackHttp = true;
    NetworkImageLoader::shared().setPolicy(loopback);
    // A vector picture shows the placeholder while it loads; a raster one shows nothing.
    StoryCharacterAvatar vector(characterWith(svg), 48, {}, 12);
    StoryCharacterAvatar raster(characterWith(png), 48, {}, 12);
    // Nothing has waited since the two views were built, so these two checks see the loading
    // state.
    EXPECT_EQ(vector.shown(), StoryCharacterAvatar::Shown::placeholder);
    EXPECT_EQ(raster.shown(), StoryCharacterAvatar::Shown::nothing);
    ASSERT_TRUE(test::waitUntil([&] { return vector.isSettled() && raster.isSettled(); }));
    EXPECT_EQ(vector.shown(), StoryCharacterAvatar::Shown::picture);
    EXPECT_TRUE(isRed(centre(vector)));
    EXPECT_EQ(raster.shown(), StoryCharacterAvatar::Shown::picture);
    EXPECT_EQ(reads->load(), 0);

    server.route(QStringLiteral("/broken.png"),
                 [](const QHttpServerRequest &) { return test::LoopbackHttpServer::Reply::text(200, "garbage", "image/png"); });
    // Status and content type are both fine here; the bytes alone fail to decode, and the view
    // must end on the placeholder instead of staying at nothing.
    EXPECT_EQ(settled(characterWith(server.base() + QStringLiteral("/broken.png")))->shown(),
              StoryCharacterAvatar::Shown::placeholder);
}

TEST_F(StoryCharacterAvatarTest, BadgeIsDrawnVerbatimBeyondTheSquare) {
    // Applied before the expected colour is read, so the result does not depend on a theme set by
    // an earlier test.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    const QColor fill = ThemeService::instance()->theme().scheme.primary;
    StoryCharacterAvatar badged(characterWith({}), 44, QStringLiteral("99+"), 14);
    ASSERT_TRUE(badged.hasBadge());
    // The badge sticks out 4 pixels at the top and right: 44 + 4 = 48 each way, which moves the
    // square down to y = 4 and leaves it at x = 0.
    EXPECT_EQ(badged.size(), QSize(48, 48));
    EXPECT_EQ(badged.squareRect(), QRect(0, 4, 44, 44));
    const QRect pill = badged.badgeRect();
    EXPECT_GE(pill.width(), 18);
    EXPECT_GE(pill.height(), 16);
    // QRect::right() is left + width - 1, hence the + 1 to get the outer edge.
    EXPECT_EQ(pill.right() + 1, 48);
    EXPECT_EQ(pill.top(), 0);
    // Samples near the top edge, away from the text in the middle. With a pill 16 high the centre
    // row is 7, so the sample is taken in row 2, 8 pixels in from the left.
    EXPECT_EQ(badged.grab().toImage().pixelColor(pill.left() + pill.height() / 2, pill.center().y() - 5), fill);
    EXPECT_EQ(badged.accessibleName(), QStringLiteral("林风 99+"));

    // A badge of blanks counts as none: the view shrinks back to the bare square, and the
    // accessible name gets no trailing part.
    StoryCharacterAvatar blank(characterWith({}), 44, QStringLiteral("   "), 14);
    EXPECT_FALSE(blank.hasBadge());
    EXPECT_EQ(blank.size(), QSize(44, 44));
    EXPECT_EQ(blank.accessibleName(), QStringLiteral("林风"));

    // A one-digit count still gets the smallest pill.
    StoryCharacterAvatar one(characterWith({}), 44, QStringLiteral("1"), 14);
    EXPECT_EQ(one.badgeRect().width(), 18);
}

TEST_F(StoryCharacterAvatarTest, PlaceholderShowsTheGlyphInTheTierColour) {
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    const QColor tier = StoryCharacterVisuals::tierColor(ThemeService::instance()->theme().scheme,
                                                         StoryCharacterRoleTier::lead);
    // A name of blanks has no first character to show, so the view falls back to a question mark.
    StoryCharacterAvatar view(characterWith({}, QStringLiteral("   ")), 64, {}, 16);
    EXPECT_EQ(view.accessibleName(), QStringLiteral("?"));
    const QImage image = view.grab().toImage();
    bool glyphInTier = false;
    for (int y = 0; y < image.height() && !glyphInTier; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Looks for an exact match, since the inside of a stroke carries the pure colour while
            // smoothed edges are blended. The break leaves just the inner loop; the flag in the
            // outer condition ends the search.
            if (image.pixelColor(x, y) == tier) {
                glyphInTier = true;
                break;
            }
        }
    }
    EXPECT_TRUE(glyphInTier);
}
