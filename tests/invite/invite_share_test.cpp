/*
 * Checks invite sharing from the plain link up to the page on screen. An invite code and an
 * optional entity path become a link, the link becomes a QR matrix on a poster, and the tests read
 * the link back through the resolver and the matrix back from the poster's pixels. The card tests
 * drive that poster with a scripted share sheet or save dialog, and the page tests mount the share
 * pages in a router over the fake back end. Pages load asynchronously, so a test opens a location,
 * waits for a condition and only then inspects widgets. The theme and the locale are shared by the
 * whole process, so the fixtures put the theme back and hold the locale in scoped objects.
 */
#include "app/app_appearance.h"
#include "app/app_background.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_paths.h"
#include "app/shell/app_deep_link_resolver.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_share_service.h"
#include "app/theme_service.h"
#include "features/invite/domain/invite_share_links.h"
#include "features/invite/presentation/invite_qr_card.h"
#include "features/invite/presentation/invite_share_page.h"
#include "accessible_controls.h"
#include "invite_test_support.h"
#include "l10n/app_localizations.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/qr_code_matrix.h"
#include "shared_kit_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Reply = LoopbackHttpServer::Reply;

// Takes the host from the resolver, so expected links follow the host that the resolver itself
// accepts. There is no trailing slash: the paths appended to it bring their own.
QString site() { return QStringLiteral("https://") + AppDeepLinkResolver::defaultWebsiteHost(); }

// A code of nothing but spaces counts as no code, so the link then has no query at all rather than
// an empty invite value.
TEST(InviteShareLinksTest, InviteLinksCarryTheTrimmedCodeAndResolveBack) {
    const AppDeepLinkResolver resolver;
    EXPECT_EQ(buildInviteShareLink(QString()), site() + QStringLiteral("/invite/entry"));
    EXPECT_EQ(buildInviteShareLink(QStringLiteral("   ")), site() + QStringLiteral("/invite/entry"));
    const QString link = buildInviteShareLink(QStringLiteral(" K7QM42 "));
    EXPECT_EQ(link, site() + QStringLiteral("/invite/entry?invite=K7QM42"));
    // Resolving drops scheme and host and leaves the in-app location, query included. This is the
    // round trip a shared link has to survive.
    EXPECT_EQ(resolver.resolve(QUrl(link)), QStringLiteral("/invite/entry?invite=K7QM42"));
    // A code with characters a query must encode comes back as it went.
    const QString odd = buildInviteShareLink(QStringLiteral("A&B=C D"));
    // Left unencoded, the & would end the value after "A". FullyDecoded is asked for because the
    // default form may leave some characters percent-encoded.
    EXPECT_EQ(QUrlQuery(QUrl(odd)).queryItemValue(QStringLiteral("invite"), QUrl::FullyDecoded), QStringLiteral("A&B=C D"));
}

// Runs a table of accepted paths through the builder and the resolver, then a list of refused
// ones, then one path too long for a QR code.
TEST(InviteShareLinksTest, EntityLinksKeepTheirPathAndQueryAndResolveBack) {
    const AppDeepLinkResolver resolver;
    // code and path are the builder's inputs, link is the expected text after the site, and
    // location is what the resolver must give back for that link.
    struct Case {
        const char *code;
        const char *path;
        const char *link;
        const char *location;
    };
    // The rows pin one rule each: a missing leading slash is added, the code is trimmed, it joins
    // an existing query at the end, an empty code leaves an invite already in the path alone, a
    // new code replaces the old one in place (OLD becomes NEW, still ahead of x=1), and a "."
    // segment is dropped.
    const QList<Case> cases = {
        {"", "community-author/u-1", "/community-author/u-1", "/community-author/u-1"},
        {" K7 ", "/work/w9", "/work/w9?invite=K7", "/work/w9?invite=K7"},
        {"K7", "/community-forum-article/a1?communityId=c1&forumId=f2",
         "/community-forum-article/a1?communityId=c1&forumId=f2&invite=K7",
         "/community-forum-article/a1?communityId=c1&forumId=f2&invite=K7"},
        {"", "/work/w1?invite=OLD", "/work/w1?invite=OLD", "/work/w1?invite=OLD"},
        {"NEW", "/work/w1?invite=OLD&x=1", "/work/w1?invite=NEW&x=1", "/work/w1?invite=NEW&x=1"},
        {"K7", "/community/c-night", "/community/c-night?invite=K7", "/community/c-night?invite=K7"},
        {"", "/work/./w1", "/work/w1", "/work/w1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QString link = buildEntityShareLink(QLatin1String(c.code), QLatin1String(c.path));
        EXPECT_EQ(link, site() + QLatin1String(c.link));
        EXPECT_EQ(resolver.resolve(QUrl(link)), QLatin1String(c.location));
    }
    // These must throw rather than be repaired: a route that is not an entity, a fragment, a
    // foreign host with or without a scheme, ".." plain or percent-encoded, another scheme, wrong
    // letter case, backslashes, a missing id, and encoded slashes or backslashes inside the id.
    // "/work/../settings" matters most for the order of checks, since it starts like an allowed
    // path but would normalise to a refused one.
    for (const char *refused : {"/settings", "/work/w1#top", "https://x.example/work/1", "//x.example/community/7",
                                "/work/../settings", "/work/%2e%2E/x", "/community/..", "javascript:alert(1)", "/Work/w1",
                                "\\\\x.example/work/1", "/work", "/work/w%2F..%2Fx", "/work/a%5Cb"}) {
        SCOPED_TRACE(refused);
        try {
            buildEntityShareLink(QStringLiteral("K7"), QLatin1String(refused));
            // Reached only when the builder returned instead of throwing. An exception of another
            // type is not caught here, so it fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.name(), QStringLiteral("path"));
            EXPECT_EQ(error.message(), QStringLiteral("Unsupported shared entity path"));
            // The error carries the path as the caller passed it, not a normalised form.
            EXPECT_EQ(error.invalidValue(), QLatin1String(refused));
        }
    }
    // A path far longer than a QR code holds is still a link; the poster says it has no code.
    const QString longPath = QStringLiteral("/work/") + QString(5000, QLatin1Char('a'));
    EXPECT_TRUE(buildEntityShareLink(QString(), longPath).endsWith(QString(5000, QLatin1Char('a'))));
    // 5000 letters are beyond the 2953 bytes that the largest QR code can hold, so encode gives an
    // empty optional. The link builder itself sets no such limit.
    EXPECT_FALSE(QrCodeMatrix::encode(buildEntityShareLink(QString(), longPath)));
    EXPECT_TRUE(QrCodeMatrix::encode(buildInviteShareLink(QStringLiteral("K7QM42"))));
}

// Pins the hash as well as the index, because a changed hash would give existing codes another
// poster.
TEST(InviteShareLinksTest, ThePosterThemeFollowsTheCode) {
    // The remainders modulo 3 agree with the indexes expected below: "A" leaves 1, "C" leaves 2
    // and "ABC" leaves 0.
    EXPECT_EQ(inviteSharePosterThemeHash(QStringLiteral("A")), 1141634764u);
    EXPECT_EQ(inviteSharePosterThemeHash(QStringLiteral("C")), 1175190002u);
    EXPECT_EQ(inviteSharePosterThemeHash(QStringLiteral("ABC")), 1552166763u);
    struct Case {
        const char *code;
        int index;
        const char *id;
    };
    // Blank codes fall back to index 0, and " abc " lands where "abc" does because the code is
    // trimmed before it is hashed.
    for (const Case &c : QList<Case>{{"", 0, "ink-morning"}, {"   ", 0, "ink-morning"}, {"abc", 0, "ink-morning"},
                                     {" abc ", 0, "ink-morning"}, {"ABC", 0, "ink-morning"}, {"A", 1, "indigo-night"},
                                     {"C", 2, "paper-mountains"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(resolveInviteSharePosterThemeIndex(QLatin1String(c.code)), c.index);
        EXPECT_EQ(resolveInviteSharePosterTheme(QLatin1String(c.code)).id, QLatin1String(c.id));
    }
    // The code picks the theme and the poster type picks which of the theme's two pictures is
    // used. "C" has index 2, so a community poster takes the community picture of paper-mountains;
    // with the code cleared, a friend poster takes the friend picture of index 0.
    InviteSharePosterContent content;
    content.inviteCode = QStringLiteral("C");
    content.posterType = InviteSharePosterType::community;
    EXPECT_EQ(InviteSharePoster(content).backgroundAsset(), QStringLiteral("assets/images/invite_posters/community_paper_mountains.webp"));
    content.inviteCode.clear();
    content.posterType = InviteSharePosterType::friendPoster;
    EXPECT_EQ(InviteSharePoster(content).backgroundAsset(), QStringLiteral("assets/images/invite_posters/friend_ink_morning.webp"));
    for (const InviteSharePosterTheme &theme : inviteSharePosterThemes()) {
        // QImage is null both when the resource is missing from the binary and when its format
        // cannot be decoded, so this also catches a build without the needed image plugin.
        EXPECT_FALSE(QImage(QStringLiteral(":/") + theme.friendAsset).isNull()) << theme.friendAsset.toStdString();
        EXPECT_FALSE(QImage(QStringLiteral(":/") + theme.communityAsset).isNull()) << theme.communityAsset.toStdString();
    }
}

// Reads the modules back from a picture of the plate and compares them with the link's matrix.
bool posterCarries(const QImage &image, const QRectF &plate, double ratio, const QString &link) {
    // Encodes the same link again and compares module by module, so no QR reader is needed. A link
    // too long to encode counts as not carried.
    const std::optional<QrCodeMatrix> matrix = QrCodeMatrix::encode(link);
    if (!matrix) return false;
    // The plate is in logical units while the image is in pixels, hence the ratio. The 8-unit
    // inset keeps whatever is drawn at the plate's edge out of the search.
    const QRectF inner = plate.adjusted(8, 8, -8, -8);
    const QRect area = QRectF(inner.topLeft() * ratio, inner.size() * ratio).toAlignedRect();
    // Starts as an inverted box, so the first dark pixel sets all four sides. If no dark pixel is
    // found the width stays below one module and the check further down fails.
    int left = area.right(), top = area.bottom(), right = area.left(), bottom = area.top();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The module colour has grey value 0x1A, which is 26, well under 80. The finder
            // patterns of a QR code reach its left, right and top edges, so the dark box spans the
            // full width of the matrix.
            if (qGray(image.pixel(x, y)) < 80) {
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    const int n = matrix->size();
    // A box 250 pixels wide with 25 modules gives 10 pixels each. A fractional result means the
    // code was scaled unevenly, or that something else dark lies inside the plate, and sampling
    // would then be meaningless.
    const double module = double(right - left + 1) / n;
    if (module < 1 || std::abs(module - std::round(module)) > 1e-9) {
        ADD_FAILURE() << "modules " << n << " box " << left << "," << top << " " << right << "," << bottom << " area "
                      << area.left() << "," << area.top() << " " << area.width();
        return false;
    }
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            // Samples the middle of each module: with left at 100 and modules of 10 pixels, column
            // 0 is read at x = 105.
            const QRgb pixel = image.pixel(int(left + (column + 0.5) * module), int(top + (row + 0.5) * module));
            // Dark modules are exactly 0xFF1A1A1A: never smoothed.
            if (matrix->dark(column, row) != (pixel == QColor(0xFF1A1A1A).rgb())) {
                ADD_FAILURE() << "module " << column << "," << row << " " << std::hex << pixel;
                return false;
            }
        }
    }
    return true;
}

// Holds one card in a shown host widget, in English and with a temporary data root. The host owns
// the card, so the raw card pointer is good only until the next show() or the end of the test.
class InviteQrCardTest : public ::testing::Test {
protected:
    // ThemeService is a singleton that outlives the test, so a theme left behind would leak into
    // the next one.
    void TearDown() override { ThemeService::instance()->apply(AppAppearanceState::defaults()); }

    // Replaces any earlier host, which deletes its card and poster. Pointers taken before a second
    // call must be fetched again.
    InviteQrCard *show(InviteQrCardInputs inputs, int width = 420) {
        host = std::make_unique<QWidget>();
        host->resize(width, 760);
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        card = new InviteQrCard(std::move(inputs));
        layout->addWidget(card);
        layout->addStretch(1);
        host->show();
        // The condition is never true, so this simply runs the full 30 ms and lets layout and
        // painting settle. The false it returns is ignored on purpose.
        waitUntil([] { return false; }, 30);
        return card;
    }
    // Returns the text of each snack bar label still in the host, older ones included. That is why
    // callers ask whether a text is contained and not whether it is the only one.
    QStringList snackBars() const {
        QStringList texts;
        for (QLabel *label : host->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts;
    }
    // A complete set of inputs that each test then alters. The copy callbacks do nothing but are
    // not empty, because an empty one means "no action" and disables its button.
    static InviteQrCardInputs inputs() {
        InviteQrCardInputs inputs;
        inputs.poster.link = buildInviteShareLink(QStringLiteral("K7QM42"));
        inputs.poster.inviteCode = QStringLiteral("K7QM42");
        inputs.poster.appTitle = QStringLiteral("Inkvale");
        inputs.poster.posterTitle = QStringLiteral("Inkvale");
        inputs.poster.posterSubtitle = QStringLiteral("Smart novel and e-book writing tool");
        inputs.poster.inviterLabel = QStringLiteral("Invited by 林夕");
        inputs.poster.codeLabel = QStringLiteral("Invite code · ");
        inputs.failureMessage = QStringLiteral("Failed to generate QR code. Please try again.");
        inputs.primaryLabel = QStringLiteral("Share QR code");
        inputs.onCopyCode = [] {};
        inputs.onCopyLink = [] {};
        return inputs;
    }

    // The locale and the data root are declared before the host, so they are destroyed after it
    // and the widgets never outlive them.
    LocaleScope english{QStringLiteral("en")};
    TempDataRoot root;
    std::unique_ptr<QWidget> host;
    InviteQrCard *card = nullptr;
};

// A share sheet that takes files and holds the share until the test lets it end.
class HeldFileShare final : public AppShareService {
public:
    // Permissions and sizes are read when the share begins, because the file and its folder are
    // gone once it has ended.
    QCoro::Task<ShareResult> share(SharePayload payload) override {
        payloads << payload;
        for (const QString &path : payload.filePaths) {
            const QFileInfo file(path);
            seenPermissions << file.permissions();
            folderPermissions << QFileInfo(file.absolutePath()).permissions();
            sizes << file.size();
        }
        while (!released) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // Reached only after the test sets released. Until then the caller stays suspended, which
        // is how a test can look at the card in the middle of a share.
        co_return ShareResult::success;
    }
    QList<SharePayload> payloads;
    QList<QFileDevice::Permissions> seenPermissions;
    QList<QFileDevice::Permissions> folderPermissions;
    QList<qint64> sizes;
    bool released = false;
};

// Only the save dialog is scripted; the other pickers answer as if cancelled. An empty answer, the
// initial state, plays a cancelled save dialog.
class ScriptedSavePicker final : public AppFilePicker {
public:
    QCoro::Task<std::optional<FilePickResult>> pickSingleFile() override { co_return std::nullopt; }
    QCoro::Task<std::optional<FilePickResult>> pickFiles(FilePickType, bool, QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<FilePickResult>> pickFilePath(QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickDirectoryPath() override { co_return std::nullopt; }
    bool supportsDirectoryPicker() const override { return false; }
    QCoro::Task<std::optional<QString>> pickSavePath(QString suggested, QStringList) override {
        // Recorded before answering, so the list's size tells how many times the dialog was asked
        // for, cancelled ones included.
        suggestions << suggested;
        const std::optional<QString> result = answer;
        co_return result;
    }
    std::optional<QString> answer;
    QStringList suggestions;
};

TEST_F(InviteQrCardTest, ThePosterIsFourByFiveAndCapturesAtThreeTimesWithTheLinkReadable) {
    // A 420-wide host yields a 360-wide poster, while a 300-wide host gives the poster its whole
    // width.
    for (const int width : {360, 300}) {
        SCOPED_TRACE(width);
        show(inputs(), width == 360 ? 420 : width);
        InviteSharePoster *poster = card->poster();
        ASSERT_EQ(poster->width(), width);
        // 360 gives a height of 450 and 300 gives 375.
        EXPECT_EQ(poster->height(), width * 5 / 4);
        const QRectF plate = InviteSharePoster::plateRect(poster->size(), poster->content());
        EXPECT_DOUBLE_EQ(plate.width(), width * 0.37);
        const std::optional<QByteArray> png = card->_capturePng();
        ASSERT_TRUE(png);
        const QImage image = QImage::fromData(*png, "PNG");
        // Three times the poster in both directions: 360 by 450 becomes 1080 by 1350, and 300 by
        // 375 becomes 900 by 1125.
        EXPECT_EQ(image.size(), QSize(width * 3, width * 15 / 4));
        EXPECT_TRUE(posterCarries(image, plate, 3.0, card->poster()->content().link));
        // Also read at single scale, where the modules are smallest and rounding to whole pixels
        // is most likely to go wrong.
        EXPECT_TRUE(posterCarries(poster->render(1.0), plate, 1.0, card->poster()->content().link));
    }
    EXPECT_EQ(card->poster()->accessibleName(), QStringLiteral("Inkvale, ") + buildInviteShareLink(QStringLiteral("K7QM42")));
    screenshot(*host, QStringLiteral("invite-qr-card-300"));
}

TEST_F(InviteQrCardTest, SharingAFileUsesAPrivateFolderThatGoesAfterAndIgnoresASecondPress) {
    auto share = std::make_shared<HeldFileShare>();
    InviteQrCardInputs in = inputs();
    in.shareService = share;
    in.shareSubject = QStringLiteral("Come and write with me");
    show(in);
    auto *primary = card->findChild<QPushButton *>(QStringLiteral("invite-qr-primary"));
    EXPECT_EQ(primary->text(), QStringLiteral("Share QR code"));
    primary->click();
    // The payload arrives only after the picture has been captured and written, so the test has to
    // wait for it. From here the held share keeps the card busy.
    ASSERT_TRUE(waitUntil([&] { return share->payloads.size() == 1; }));
    EXPECT_TRUE(card->isSharing());
    for (const char *name : {"invite-qr-primary", "invite-qr-copy-code", "invite-qr-copy-link"}) {
        EXPECT_FALSE(card->findChild<QWidget *>(QLatin1String(name))->isEnabled()) << name;
    }
    // Clicking a disabled button does nothing in Qt, so the click alone would not test the card's
    // own check. Calling _shareImage directly goes past the button and must be ignored too.
    primary->click();
    detachTask(card, card->_shareImage(), QStringLiteral("test"));
    const SharePayload payload = share->payloads.first();
    ASSERT_EQ(payload.filePaths.size(), 1);
    const QString path = payload.filePaths.first();
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("invite_qr_")));
    EXPECT_EQ(payload.type, SharePayloadType::file);
    EXPECT_EQ(payload.subject, QStringLiteral("Come and write with me"));
    // Masks out the bits that would let the group or other accounts read the file, or others write
    // it. The folder is checked in the same way on the next line.
    EXPECT_EQ(share->seenPermissions.first() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    EXPECT_EQ(share->folderPermissions.first() & (QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup), 0);
    EXPECT_TRUE(path.startsWith(AppPaths::temporaryDirectory() + QLatin1Char('/'))) << "never the shared system folder";
    // The picture must already be on disk when the share service is called, not still being
    // written.
    EXPECT_GT(share->sizes.first(), 1000);
    EXPECT_TRUE(QFile::exists(path));

    // Ends the held share. The card clears its sharing state only after that, so waiting for it
    // also waits for the file and folder to be removed.
    share->released = true;
    ASSERT_TRUE(waitUntil([&] { return !card->isSharing(); }));
    // Still one payload: the extra press and the direct call were dropped, not queued until the
    // first share ended.
    EXPECT_EQ(share->payloads.size(), 1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QDir(QFileInfo(path).absolutePath()).exists());
    EXPECT_TRUE(primary->isEnabled());
}

TEST_F(InviteQrCardTest, WithoutAFileShareThePosterIsSavedWhereTheAuthorPicks) {
    auto picker = std::make_shared<ScriptedSavePicker>();
    InviteQrCardInputs in = inputs();
    // With this service the card offers saving instead, so the button shows the save text and not
    // the primaryLabel given in the inputs.
    in.shareService = std::make_shared<SystemShareService>();
    in.filePicker = picker;
    in.onCopyCode = {};
    show(in);
    const AppLocalizations t(LocalizationRuntime::current());
    auto *primary = card->findChild<QPushButton *>(QStringLiteral("invite-qr-primary"));
    EXPECT_EQ(primary->text(), t.invitePosterSaveAction());
    auto *copyCode = card->findChild<QToolButton *>(QStringLiteral("invite-qr-copy-code"));
    EXPECT_FALSE(copyCode->isEnabled()) << "no action";
    EXPECT_TRUE(copyCode->isHidden()) << "an unnamed button without an action is not offered";

    // Cancelled: nothing.
    primary->click();
    // Waiting for the dialog count as well as for the idle state proves that the press got as far
    // as the dialog.
    ASSERT_TRUE(waitUntil([&] { return !card->isSharing() && picker->suggestions.size() == 1; }));
    EXPECT_TRUE(QFileInfo(picker->suggestions.first()).fileName().startsWith(QStringLiteral("invite_qr_")));
    // Cancelling is not a failure, so neither the saved text nor the failure text may appear.
    EXPECT_TRUE(snackBars().isEmpty());

    // Saved.
    picker->answer = root.file(QStringLiteral("poster.png"));
    primary->click();
    ASSERT_TRUE(waitUntil([&] { return !card->isSharing() && picker->suggestions.size() == 2; }));
    // The saved file is the three-times capture of the 360 by 450 poster.
    EXPECT_EQ(QImage(*picker->answer).size(), QSize(1080, 1350));
    EXPECT_TRUE(snackBars().contains(t.invitePosterSaved()));

    // A folder that cannot be written (a file stands in its place): the failure text.
    QFile blocker(root.file(QStringLiteral("blocker")));
    // With a plain file named "blocker", the path "blocker/poster.png" can be neither opened nor
    // made by creating the folder, whatever rights the test runs with.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    picker->answer = root.file(QStringLiteral("blocker/poster.png"));
    primary->click();
    ASSERT_TRUE(waitUntil([&] { return !card->isSharing() && picker->suggestions.size() == 3; }));
    EXPECT_TRUE(snackBars().contains(QStringLiteral("Failed to generate QR code. Please try again.")));
    EXPECT_TRUE(primary->isEnabled());

    // No poster to capture.
    for (QLabel *label : host->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) delete label;
    // A poster without an area has nothing to render, so capturing yields no value instead of an
    // empty picture.
    card->poster()->setFixedSize(0, 0);
    EXPECT_EQ(card->_capturePng(), std::nullopt);
    primary->click();
    ASSERT_TRUE(waitUntil([&] { return !card->isSharing(); }));
    // Still three: the capture failed before the save dialog was asked for.
    EXPECT_EQ(picker->suggestions.size(), 3);
    // The earlier failure label was deleted above, so this text can only come from the last press.
    EXPECT_TRUE(snackBars().contains(QStringLiteral("Failed to generate QR code. Please try again.")));
}

// The share page over the fake back end in a real router.
class InviteSharePageTest : public InviteRouterFixture {
protected:
    void SetUp() override {
        InviteFixture::SetUp();
        // Each entry gives the invite code, the community id, its name and its member ids. The
        // extra false in the next entry turns sharing off for that community.
        backEnd.invites().communities.append(
            {QStringLiteral("NIGHT88"), QStringLiteral("c-night"), QStringLiteral("夜航书院"), {QStringLiteral("u-me")}});
        backEnd.invites().communities.append(
            {QStringLiteral("SHUT11"), QStringLiteral("c-shut"), QStringLiteral("Closed"), {QStringLiteral("u-me")}, false});
    }
    // Setting the token makes the session emit changed, so a page that is already open loads its
    // data without being opened again.
    void signIn() { session->signIn(tokenFor(QStringLiteral("u-me"))); }

    // Builds a new router and host at the given location, destroying the previous ones. Pages,
    // posters and router references from an earlier call must not be used afterwards.
    AppRouter &open(const QString &location) {
        AppRouterConfig config;
        config.initialLocation = location;
        // The route builders capture these shared pointers by value, so they keep what they need
        // alive and do not depend on the fixture.
        const auto repo = repository();
        const auto inviteSession = session;
        const auto board = clipboard;
        const auto inputsFor = [repo, inviteSession, board](const AppRouterState &state) {
            InviteSharePageInputs inputs;
            inputs.repository = repo;
            inputs.session = inviteSession;
            inputs.clipboard = board;
            inputs.shareService = std::make_shared<SystemShareService>();
            // Keeps a parameter that is absent apart from one that is present but empty; only the
            // former becomes nullopt.
            const auto query = [&](const char *key) -> std::optional<QString> {
                if (!state.queryParameters.contains(QLatin1String(key))) return std::nullopt;
                return state.queryParameters.value(QLatin1String(key));
            };
            inputs.communityId = query("communityId");
            inputs.communityName = query("communityName");
            inputs.communityInviteCode = query("communityInviteCode");
            return inputs;
        };
        config.rootRoutes << AppRouterRoute{QStringLiteral("invite-share"), QStringLiteral("/invite/share"), false,
                                            [inputsFor](QWidget *, const AppRouterState &state) {
                                                return new AppRoutePage(state, new InviteSharePage(inputsFor(state)));
                                            }};
        config.rootRoutes << AppRouterRoute{
            QStringLiteral("entity-share"), QStringLiteral("/share/entity"), false, [inputsFor](QWidget *, const AppRouterState &state) {
                InviteSharePageInputs inputs = inputsFor(state);
                // An entity share does not take a code from the route. Its code comes from the
                // account or from the community in communityId.
                inputs.communityInviteCode.reset();
                return new AppRoutePage(state, new EntitySharePage(state.queryParameters.value(QStringLiteral("title")),
                                                                   state.queryParameters.value(QStringLiteral("path")),
                                                                   std::nullopt, inputs));
            }};
        return hostRouter(std::move(config), {{QStringLiteral("user-login"), QStringLiteral("/login")}}, QSize(900, 1000));
    }
    // Null before the first open(). It also finds the page behind /share/entity, which the entity
    // tests rely on.
    InviteSharePage *page() const { return _host ? _host->findChild<InviteSharePage *>() : nullptr; }
    // The poster shown now (an old one lingers, hidden and without a parent, until deleted).
    InviteSharePoster *poster() const {
        return _host ? _host->findChild<InviteSharePoster *>() : nullptr;
    }
    // True once the account's invite data has arrived and nothing is loading. A guest page makes
    // no such request, so tests of guests wait for the poster instead.
    bool loaded() const { return page() && page()->inviteMe() && !page()->isLoading(); }
    QStringList snackBars() const {
        QStringList texts;
        for (QLabel *label : _host->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts;
    }
    // Gives null when no child has both the name and the type, so a test can use it to check that
    // something is absent.
    template <typename T = QWidget> T *find(const QString &name) const { return _host->findChild<T *>(name); }

    std::shared_ptr<ScriptedInviteSession> session = std::make_shared<ScriptedInviteSession>();
    std::shared_ptr<ScriptedClipboard> clipboard = std::make_shared<ScriptedClipboard>();
    LocaleScope english{QStringLiteral("en")};
};

TEST_F(InviteSharePageTest, APersonalCodeSharesItsLinkAndADisabledOneShowsNoPoster) {
    signIn();
    open(QStringLiteral("/invite/share"));
    ASSERT_TRUE(waitUntil([this] { return loaded() && poster(); }));
    // A reference into the poster on screen, valid until the next open() replaces the page.
    const InviteSharePosterContent &content = poster()->content();
    EXPECT_EQ(content.link, site() + QStringLiteral("/invite/entry?invite=MEME22"));
    EXPECT_EQ(content.inviteCode, QStringLiteral("MEME22"));
    EXPECT_EQ(content.posterTitle, QStringLiteral("Inkvale"));
    EXPECT_EQ(content.inviterLabel, QStringLiteral("Inviter code: MEME22"));
    EXPECT_EQ(content.codeLabel, QStringLiteral("Invite code · "));
    EXPECT_EQ(content.posterType, InviteSharePosterType::friendPoster);

    find<QToolButton>(QStringLiteral("invite-qr-copy-code"))->click();
    // Copying is asynchronous, and the snack bar shows that it finished. Reading the clipboard
    // straight after the click could be too early.
    ASSERT_TRUE(waitUntil([this] { return snackBars().contains(QStringLiteral("Invitation code copied")); }));
    EXPECT_EQ(clipboard->text, QStringLiteral("MEME22"));
    find<QToolButton>(QStringLiteral("invite-qr-copy-link"))->click();
    ASSERT_TRUE(waitUntil([this] { return snackBars().contains(QStringLiteral("Download link copied")); }));
    EXPECT_EQ(clipboard->text, content.link);

    backEnd.invites().disabledCodes << QStringLiteral("MEME22");
    open(QStringLiteral("/invite/share"));
    // Waits for loading alone, since no poster is expected; the missing poster is then a result
    // and not just a page that is not ready.
    ASSERT_TRUE(waitUntil([this] { return loaded(); }));
    EXPECT_FALSE(poster());
    EXPECT_FALSE(find(QStringLiteral("invite-share-qr-section")));

    // A code from the route takes the place of the account's.
    backEnd.invites().disabledCodes.clear();
    // %20 decodes to a space, so the page receives " ROUTE7 " and must trim it for both the link
    // and the poster.
    open(QStringLiteral("/invite/share?communityInviteCode=%20ROUTE7%20"));
    ASSERT_TRUE(waitUntil([this] { return loaded() && poster(); }));
    EXPECT_EQ(poster()->content().link, site() + QStringLiteral("/invite/entry?invite=ROUTE7"));
    EXPECT_EQ(poster()->content().inviteCode, QStringLiteral("ROUTE7"));
}

TEST_F(InviteSharePageTest, CommunityModeShowsThePosterOnlyOnceTheShareCodeCame) {
    signIn();
    // Holding the answer has to be set up before the page opens, or the request could be answered
    // at once.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/community/c-night/share-code"), true);
    open(QStringLiteral("/invite/share?communityId=c-night&communityName=Night"));
    // One held request and a loaded account together show that only the share code is outstanding,
    // so that alone must be what keeps the poster away.
    ASSERT_TRUE(waitUntil([this] { return backEnd.server().heldCount() == 1 && loaded(); }));
    EXPECT_FALSE(poster());
    EXPECT_TRUE(find(QStringLiteral("invite-share-code-spinner")));
    // Stops holding new requests first and then lets the waiting one go, so later opens are not
    // held up.
    backEnd.server().setHeld(FakeBackEnd::basePath + QStringLiteral("/community/c-night/share-code"), false);
    backEnd.server().releaseAll();
    ASSERT_TRUE(waitUntil([this] { return poster() != nullptr; }));
    EXPECT_EQ(poster()->content().link, site() + QStringLiteral("/community/c-night?invite=NIGHT88"));
    EXPECT_EQ(poster()->content().posterType, InviteSharePosterType::community);
    // The title uses the community name sent by the back end, not the "Night" given in the route.
    EXPECT_EQ(poster()->content().posterTitle, QStringLiteral("Join “夜航书院”"));
    EXPECT_EQ(poster()->backgroundAsset(), resolveInviteSharePosterTheme(QStringLiteral("NIGHT88")).communityAsset);

    open(QStringLiteral("/invite/share?communityId=c-shut"));
    ASSERT_TRUE(waitUntil([this] { return page()->shareCodeError().has_value(); }));
    EXPECT_EQ(page()->shareCodeError(), QStringLiteral("Sharing is disabled for this community."));
    EXPECT_FALSE(poster());

    // A server error without a meaning of its own is shown as the general loading error, unlike
    // the refusals before and after it, which have their own texts.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-night/share-code"), {Reply::json(500, {{"error", "down"}})});
    open(QStringLiteral("/invite/share?communityId=c-night"));
    ASSERT_TRUE(waitUntil([this] { return page()->shareCodeError().has_value(); }));
    EXPECT_EQ(page()->shareCodeError(), AppLocalizations(LocalizationRuntime::current()).inviteLoadError());

    // Overrides the fixture's English until the end of this test, so it has to come after the
    // English checks.
    LocaleScope chinese(QStringLiteral("zh"));
    // An empty member list makes the signed-in user an outsider, which has its own message.
    backEnd.invites().communities.append({QStringLiteral("ELSE55"), QStringLiteral("c-elsewhere"), QStringLiteral("别处"), {}});
    open(QStringLiteral("/invite/share?communityId=c-elsewhere"));
    ASSERT_TRUE(waitUntil([this] { return page()->shareCodeError().has_value(); }));
    EXPECT_EQ(page()->shareCodeError(), QStringLiteral("你还不是该书院成员，加入后才能生成专属邀请码。"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("invite-share-code-error"))->text(), *page()->shareCodeError());
}

TEST_F(InviteSharePageTest, AnEntityShareLinksToTheEntityAndAnUnsupportedPathSaysSo) {
    signIn();
    open(QStringLiteral("/share/entity?title=Lin&path=%2Fcommunity-author%2Fu-me&communityId=c-night"));
    ASSERT_TRUE(waitUntil([this] { return poster() != nullptr; }));
    // The entity path is kept while the code is the community's NIGHT88, not the account's MEME22.
    EXPECT_EQ(poster()->content().link, site() + QStringLiteral("/community-author/u-me?invite=NIGHT88"));
    EXPECT_EQ(poster()->content().posterTitle, QStringLiteral("Lin"));
    // The object name joins the path and the community id, so pages sharing different targets have
    // different names.
    EXPECT_EQ(page()->objectName(), QStringLiteral("unified-share-/community-author/u-me-c-night"));

    // The path decodes to "/work/../settings", which the link builder refuses. The page has to
    // turn that into its unsupported notice.
    open(QStringLiteral("/share/entity?title=x&path=%2Fwork%2F..%2Fsettings"));
    ASSERT_TRUE(waitUntil([this] { return loaded(); }));
    EXPECT_TRUE(page()->isUnsupported());
    EXPECT_FALSE(poster());
    EXPECT_EQ(find<QLabel>(QStringLiteral("invite-share-unsupported"))->text(),
              AppLocalizations(LocalizationRuntime::current()).inviteShareUnsupported());
    // Signing out changes the page already open. Its path is still unsupported, so there is no
    // link to copy and the button stays disabled.
    session->signOut();
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("invite-share-guest-card")) != nullptr; }));
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("invite-share-site-copy"))->isEnabled());
}

TEST_F(InviteSharePageTest, AGuestGetsTheSiteLinkWithoutACodeAndASignInLoads) {
    open(QStringLiteral("/invite/share?communityInviteCode=ROUTE7"));
    ASSERT_TRUE(waitUntil([this] { return poster() != nullptr; }));
    // For a guest the poster leaves the route's code out, although the code is still used by the
    // copy-link button below.
    EXPECT_EQ(poster()->content().link, site() + QStringLiteral("/invite/entry"));
    EXPECT_TRUE(poster()->content().inviteCode.isEmpty());
    EXPECT_FALSE(poster()->content().inviterLabel);
    EXPECT_TRUE(find<QToolButton>(QStringLiteral("invite-qr-copy-code"))->isHidden());
    // The copy-link button copies the effective link, with the route's code.
    find<QToolButton>(QStringLiteral("invite-qr-copy-link"))->click();
    // The clipboard starts without a value, so having one is enough to show that the first copy
    // arrived. The second copy has to be awaited by its text.
    ASSERT_TRUE(waitUntil([this] { return clipboard->text.has_value(); }));
    EXPECT_EQ(clipboard->text, site() + QStringLiteral("/invite/entry?invite=ROUTE7"));
    // The site tile's copy copies the site link.
    find<QToolButton>(QStringLiteral("invite-share-site-copy"))->click();
    ASSERT_TRUE(waitUntil([this] { return clipboard->text == site() + QStringLiteral("/invite/entry"); }));
    EXPECT_TRUE(snackBars().contains(appText(QStringLiteral("copied"))));
    EXPECT_EQ(find<QToolButton>(QStringLiteral("invite-share-site-copy"))->accessibleName(), appText(QStringLiteral("copy")));
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/invite/me")).size(), 0);

    find<QPushButton>(QStringLiteral("invite-share-sign-in"))->click();
    EXPECT_EQ(_router->currentLocation(), QStringLiteral("/login?from=%2Finvite"));
    // Returns to the same share page, so the sign-in that follows tests its reaction to the
    // session and not a fresh open.
    _router->pop();
    signIn();
    ASSERT_TRUE(waitUntil([this] { return loaded(); }));
    // Exactly one request: none was sent for the guest, and the sign-in must not load twice.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/invite/me")).size(), 1);
    // The guest card may be either removed or merely hidden, and both are accepted.
    EXPECT_FALSE(find(QStringLiteral("invite-share-guest-card")) && find(QStringLiteral("invite-share-guest-card"))->isVisibleTo(_host.get()));
}

} // namespace

namespace {

// The share page as an author sees it, warm paper and night voyage, English and Chinese (saved
// as pictures when INKVALE_SCREENSHOT_DIR is set): the poster keeps its own colours.
TEST_F(InviteSharePageTest, ThePageFollowsTheThemeAndThePosterKeepsItsColoursAndNamesItsControls) {
    // Both maps are keyed by preset and language, such as "warm_paper-en", and are compared once
    // all the passes are done.
    QHash<QString, QRgb> posterPixels;
    QHash<QString, QRgb> grounds;
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        LocaleScope scope(language);
        for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
            ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = preset}));
            const QString suffix = preset + QLatin1Char('-') + language;
            // Needed in each pass, because the pass before it ended signed out to take the guest
            // picture.
            signIn();
            open(QStringLiteral("/invite/share"));
            ASSERT_TRUE(waitUntil([this] { return poster() != nullptr; }));
            waitUntil([] { return false; }, 30);
            const QImage shot = screenshot(*_host, QStringLiteral("invite-share-") + suffix);
            EXPECT_EQ(unreachableControls(_host.get()), QStringList()) << suffix.toStdString();
            // Takes a point half-way across the poster and 12 units below its top edge. The point
            // is mapped to the host and then scaled by the device pixel ratio, because the
            // screenshot is measured in device pixels.
            const QPoint inPoster = poster()->mapTo(_host.get(), QPoint(poster()->width() / 2, 12));
            posterPixels.insert(suffix, shot.pixel(inPoster * shot.devicePixelRatio()));
            // The lower left corner, 10 pixels in, shows the page's own ground and not the poster.
            grounds.insert(suffix, shot.pixel(10, shot.height() - 10));

            // A title of 400 wide characters puts the layout under strain. Each takes three UTF-8
            // bytes, so the encoded title is 3600 characters long.
            open(QStringLiteral("/share/entity?title=") + QString::fromLatin1(QUrl::toPercentEncoding(QString(400, QChar(0x957F)))) + QStringLiteral("&path=%2Fwork%2Fw1"));
            ASSERT_TRUE(waitUntil([this] { return poster() != nullptr; }));
            waitUntil([] { return false; }, 30);
            screenshot(*_host, QStringLiteral("invite-share-entity-") + suffix);
            EXPECT_EQ(unreachableControls(_host.get()), QStringList()) << suffix.toStdString();

            open(QStringLiteral("/invite/share?communityId=c-shut"));
            ASSERT_TRUE(waitUntil([this] { return page()->shareCodeError().has_value(); }));
            waitUntil([] { return false; }, 30);
            screenshot(*_host, QStringLiteral("invite-share-community-refused-") + suffix);
            EXPECT_EQ(unreachableControls(_host.get()), QStringList()) << suffix.toStdString();

            session->signOut();
            open(QStringLiteral("/invite/share"));
            ASSERT_TRUE(waitUntil([this] { return poster() != nullptr; }));
            waitUntil([] { return false; }, 30);
            screenshot(*_host, QStringLiteral("invite-share-guest-") + suffix);
        }
    }
    // The poster pixel must be the same under both themes, while the ground must differ. Without
    // the second check, a theme that never took effect would pass the first.
    EXPECT_EQ(posterPixels.value(QStringLiteral("warm_paper-en")), posterPixels.value(QStringLiteral("night_voyage-en")));
    EXPECT_NE(grounds.value(QStringLiteral("warm_paper-en")), grounds.value(QStringLiteral("night_voyage-en")));
}

} // namespace
