/*
 * Drives the avatar picker and the avatar crop sheet through their widgets, and checks the crop
 * area and resize functions directly. A sheet is opened on a visible window as a detached task;
 * the test waits for loading or decoding, acts on the content, and it or the tear-down waits for
 * the answer. The answer has two layers: the outer optional fills once the sheet has closed, and
 * the inner one is empty if nothing was chosen. The picker talks to a fake back end, while the
 * crop sheet needs only picture bytes.
 */
#include "shared_kit_test_support.h"
#include "../user/session_fixture.h"
#include "app/shell/app_sheet.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/presentation/story_character_avatar_sheets.h"
#include "shared/data/network_image_loader.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

AppSheetFrame *openFrameIn(QWidget &window) {
    for (auto *frame : window.findChildren<AppSheetFrame *>()) {
        if (frame->isVisible() && !frame->isFinished()) return frame;
    }
    return nullptr;
}

class AvatarPickerSheetTest : public test::SessionFixture {
protected:
    // The sheets' texts are checked in Chinese.
    test::LocaleScope chinese{QStringLiteral("zh")};

    void SetUp() override {
        SessionFixture::SetUp();
        backEnd.accounts().seedAvatarGallery();
        NetworkImagePolicy policy;
        policy.allowLoopbackHttp = true;
        // The loader is shared by the whole process, so the policy outlives the test unless
        // TearDown puts the default one back.
        NetworkImageLoader::shared().setPolicy(policy);
        window.resize(1100, 860);
        window.show();
    }
    void TearDown() override {
        // A sheet still open is rejected and its task awaited before the base class is torn down,
        // so the task cannot run on into a session that is gone. A null result means there is no
        // task to wait for.
        if (AppSheetFrame *frame = openFrameIn(window)) frame->reject();
        if (result) {
            EXPECT_TRUE(test::waitUntil([this] { return result->has_value(); }));
        }
        NetworkImageLoader::shared().setPolicy(NetworkImagePolicy{});
        SessionFixture::TearDown();
    }

    StoryCharacterAvatarPickerContent *open(std::optional<QString> gender, std::optional<QString> current = {}) {
        // The task ends only when the sheet closes, so waiting for it here would block the test.
        // Its answer lands in result later.
        result = test::startDetached(StoryCharacterAvatarPickerSheet::show(avatars, &window, current, gender));
        // The sheet just closed may still be waiting for deletion: take the open one's content.
        AppSheetFrame *frame = openFrameIn(window);
        auto *content = frame ? frame->findChild<StoryCharacterAvatarPickerContent *>() : nullptr;
        EXPECT_TRUE(content);
        return content;
    }
    // Pages are fetched by category id, so the categories come first and both loads must be over.
    static bool settledPage(StoryCharacterAvatarPickerContent *content) {
        return !content->isLoadingCategories() && !content->isLoadingPage();
    }
    // Gives null when there is no such button, which is how a test sees that the last page has
    // come. It is looked up anew after each load, not kept.
    QPushButton *loadMore(StoryCharacterAvatarPickerContent *content) {
        return content->findChild<QPushButton *>(QStringLiteral("story-avatar-picker-more"));
    }
    // Counts only requests for category 9, so the page of the category the sheet opens on is left
    // out. A request without a start counts as start 0, since an empty text converts to 0.
    int pageRequests(int start) {
        int count = 0;
        for (const test::FakeRequest &request : backEnd.requests(QStringLiteral("GET"), QStringLiteral("/avatar"))) {
            if (request.queryValues(QStringLiteral("tid")).value(0) == QLatin1String("9") &&
                request.queryValues(QStringLiteral("start")).value(0).toInt() == start) {
                ++count;
            }
        }
        return count;
    }
    // Turns category id 9 into its place in the list, which is what selectTab takes.
    int galleryTab(StoryCharacterAvatarPickerContent *content) {
        for (int i = 0; i < content->categories().size(); ++i) {
            if (content->categories()[i].id == 9) return i;
        }
        return -1;
    }
    // A label the rebuild adds is shown from the event loop: wait for it.
    QString message(StoryCharacterAvatarPickerContent *content) {
        const auto shown = [content] {
            auto *label = content->findChild<QLabel *>(QStringLiteral("story-avatar-picker-message"));
            return label && label->isVisibleTo(content) ? label->text() : QString();
        };
        // The outcome of the wait is ignored on purpose: after two seconds without a text the
        // empty string goes back, and the caller's comparison reports it.
        test::waitUntil([&] { return !shown().isEmpty(); }, 2000);
        return shown();
    }

    std::shared_ptr<InkvaleUploadRepository> uploads = [this] {
        InkvaleUploadRepositoryOptions options;
        options.clock = clock;
        return std::make_shared<InkvaleUploadRepository>(config, session, options);
    }();
    // Must stay below uploads: members are built in the order they are declared, and this
    // initializer uses that one.
    std::shared_ptr<CharacterAvatarRepository> avatars = [this] {
        CharacterAvatarRepositoryOptions options;
        options.clock = clock;
        // Hands out new preferences held in memory, so nothing remembered by one test reaches
        // another.
        options.openPreferences = [] { return std::make_shared<MemoryAppPreferences>(); };
        options.allowLoopbackHttp = true;
        return std::make_shared<CharacterAvatarRepository>(forwarding, uploads, options);
    }();
    QWidget window;
    // The outer optional is empty while the sheet is open; the inner one holds the picked address,
    // or nothing after a dismissal. The pointer is null before the first sheet and after a test
    // has reset it.
    std::shared_ptr<std::optional<std::optional<QString>>> result;
};

} // namespace

TEST_F(AvatarPickerSheetTest, OpensOnTheCategoryOfTheGender) {
    const struct {
        const char *label;
        std::optional<QString> gender;
        bool withoutGenderCategories;
        qint64 expected;
    } cases[] = {
        {"capital F", QStringLiteral("F"), false, 6},
        {"no gender: the cartoon category, spelt Carton", std::nullopt, false, 7},
        {"no such category: the first", QStringLiteral("m"), true, 8},
    };
    // A copy, taken before the loop changes the fake's list, so every case starts from the seeded
    // categories.
    const Json seeded = backEnd.accounts().avatarCategories;
    for (const auto &c : cases) {
        // Without the gender categories, the cartoon one comes second, so "first" is not it.
        backEnd.accounts().avatarCategories =
            c.withoutGenderCategories ? Json::array({seeded.at(3), seeded.at(2)}) : seeded;
        auto *content = open(c.gender);
        ASSERT_TRUE(test::waitUntil([&] { return settledPage(content); })) << c.label;
        EXPECT_EQ(content->selectedCategoryId(), c.expected) << c.label;
        auto *tabs = content->findChild<QTabBar *>();
        ASSERT_TRUE(tabs) << c.label;
        // The highlighted tab has to agree with the selected category. Going through the category
        // list keeps the check valid for both list orders.
        EXPECT_EQ(content->categories().at(tabs->currentIndex()).id, c.expected) << c.label;
        openFrameIn(window)->reject();
        ASSERT_TRUE(test::waitUntil([this] { return result->has_value(); }));
        EXPECT_FALSE(result->value()) << c.label;
        result.reset();
    }
}

// 120 pictures come in pages of 50, 50 and 20; a second quick press sends no second request.
TEST_F(AvatarPickerSheetTest, LoadsPagesUntilTheTotalWithOneRequestAtATime) {
    auto *content = open(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return settledPage(content); }));
    content->selectTab(galleryTab(content));
    // Settled alone could still describe the tab shown before, so the item count is awaited as
    // well.
    ASSERT_TRUE(test::waitUntil([&] { return settledPage(content) && content->items().size() == 50; }));
    EXPECT_EQ(content->total(), 120);
    ASSERT_TRUE(loadMore(content));

    // The button is fetched once, so both clicks reach the same one with no turn of the event loop
    // between them.
    QPushButton *more = loadMore(content);
    more->click();
    more->click();
    ASSERT_TRUE(test::waitUntil([&] { return settledPage(content) && content->items().size() == 100; }));
    EXPECT_EQ(pageRequests(50), 1);
    loadMore(content)->click();
    ASSERT_TRUE(test::waitUntil([&] { return settledPage(content) && content->items().size() == 120; }));
    // With 120 of 120 loaded nothing is left to fetch, so the button is gone.
    EXPECT_FALSE(loadMore(content));
    EXPECT_EQ(content->cells().size(), 120);

    // The cells load their pictures from the fake, PNG and SVG alike.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto cells = content->cells();
        return std::all_of(cells.begin(), cells.end(), [](auto *cell) { return cell->isSettled(); });
    }));
    for (auto *cell : content->cells()) EXPECT_TRUE(cell->showsPicture()) << cell->item().imageUrl.toStdString();
    // A screenshot is saved only when the variable names a folder; no check depends on it.
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        window.grab().save(folder + QStringLiteral("/avatar-picker-gallery.png"));
    }

    // Read before the click, because the click closes the sheet and its content may not outlive
    // it.
    const QString address = content->items().at(4).imageUrl;
    content->findChild<StoryCharacterAvatarPickerCell *>(QStringLiteral("story-avatar-picker-item-4"))->click();
    ASSERT_TRUE(test::waitUntil([this] { return result->has_value(); }));
    EXPECT_EQ(result->value(), address);
}

// A page that arrives for a category no longer selected is dropped, and the selected
// category loads once that request has ended.
TEST_F(AvatarPickerSheetTest, APageOfTheOldTabNeverShowsUnderTheNewOne) {
    // Held before the sheet opens, so the first page request gets stuck while the categories,
    // which come from another path, still arrive.
    backEnd.server().setHeld(test::FakeBackEnd::basePath + QStringLiteral("/avatar"), true);
    auto *content = open(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    content->selectTab(galleryTab(content));
    EXPECT_TRUE(content->items().isEmpty());
    // The hold is lifted before the old request is released. In the other order the request for
    // the new category could be held in its turn.
    backEnd.server().setHeld(test::FakeBackEnd::basePath + QStringLiteral("/avatar"), false);
    backEnd.server().release(0);
    ASSERT_TRUE(test::waitUntil([&] { return settledPage(content) && content->items().size() == 50; }));
    EXPECT_EQ(content->selectedCategoryId(), 9);
    for (const OnlineAvatarItem &item : content->items()) EXPECT_EQ(item.categoryId, 9);
}

TEST_F(AvatarPickerSheetTest, FailuresShowTheirTextsAndKeepWhatWasLoaded) {
    // The script holds one failure, so only the next request for categories gets it and the second
    // sheet in this test loads them normally.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/term"), {test::FakeBackEnd::error(500, QStringLiteral("down"))});
    auto *failed = open(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return !failed->isLoadingCategories(); }));
    EXPECT_TRUE(failed->categoriesFailed());
    EXPECT_EQ(message(failed), QStringLiteral("当前没有可用的在线头像"));
    EXPECT_FALSE(failed->findChild<QTabBar *>());
    openFrameIn(window)->reject();
    ASSERT_TRUE(test::waitUntil([this] { return result->has_value(); }));

    backEnd.script(QStringLiteral("GET"), QStringLiteral("/avatar"), {test::FakeBackEnd::error(500, QStringLiteral("down"))});
    auto *content = open(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return settledPage(content); }));
    EXPECT_TRUE(content->pageFailed());
    EXPECT_EQ(message(content), QStringLiteral("暂时没有取到新头像，请稍后重试"));

    // Another tab starts a load of its own, so the failure of one page does not lock the sheet.
    content->selectTab(galleryTab(content));
    ASSERT_TRUE(test::waitUntil([&] { return settledPage(content) && content->items().size() == 50; }));
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/avatar"), {test::FakeBackEnd::error(500, QStringLiteral("down"))});
    loadMore(content)->click();
    ASSERT_TRUE(test::waitUntil([&] { return settledPage(content); }));
    EXPECT_TRUE(content->pageFailed());
    // A failed further page leaves the first 50 items and their cells in place, and the button
    // stays so that the page can be asked for again.
    EXPECT_EQ(content->items().size(), 50);
    EXPECT_EQ(content->cells().size(), 50);
    EXPECT_TRUE(loadMore(content));
}

// Only the address itself marks a cell, character for character.
TEST_F(AvatarPickerSheetTest, MarksTheCurrentAvatarByItsExactAddress) {
    const QString gallery = backEnd.baseUrl() + QStringLiteral("/avatars/files/g3.png");
    for (const QString &current : {gallery, gallery.toUpper(), gallery + QLatin1Char(' ')}) {
        auto *content = open(std::nullopt, current);
        ASSERT_TRUE(test::waitUntil([&] { return settledPage(content); }));
        // The address belongs to the gallery category, so its first page must be loaded before a
        // cell can be marked.
        content->selectTab(galleryTab(content));
        ASSERT_TRUE(test::waitUntil([&] { return settledPage(content) && content->items().size() == 50; }));
        QStringList marked;
        for (auto *cell : content->cells()) {
            if (cell->isSelectedAvatar()) marked << cell->item().imageUrl;
        }
        // The list is compared whole, so the exact address has to mark one cell and no other.
        EXPECT_EQ(marked, current == gallery ? QStringList{gallery} : QStringList{}) << current.toStdString();
        openFrameIn(window)->reject();
        ASSERT_TRUE(test::waitUntil([this] { return result->has_value(); }));
        result.reset();
    }
}

namespace {

QByteArray pngOf(int width, int height, QColor colour = Qt::darkCyan) { return test::solidPng(colour, width, height); }

// The bitwise CRC-32 that PNG chunks carry: it starts from all ones, takes the lowest bit first
// and is inverted at the end. Empty input gives 0.
quint32 crc32Of(const QByteArray &bytes) {
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // char may be signed. Without the cast a byte such as 0x89 would widen with ones in its
        // upper bits and spoil the sum.
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the constant
        // is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG signature and a header claiming a picture of that size, with no pixels after it.
QByteArray pngHeaderOnly(quint32 width, quint32 height) {
    // The checksum covers a chunk's type and data but not its length, so these two are put
    // together first and the length goes straight into the file.
    QByteArray chunk("IHDR");
    for (const quint32 value : {width, height}) {
        // PNG stores numbers with the highest byte first: 20000 is 0x4e20 and goes out as 00 00 4e
        // 20.
        for (int shift = 24; shift >= 0; shift -= 8) chunk.append(char((value >> shift) & 0xff));
    }
    // The length is given because the zero bytes would otherwise end the text early.
    chunk.append("\x08\x06\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The length counts the data only, without the type: two sizes of four bytes and the five
    // bytes after them make 13, or 0x0d.
    png.append("\x00\x00\x00\x0d", 4);
    png.append(chunk);
    const quint32 crc = crc32Of(chunk);
    for (int shift = 24; shift >= 0; shift -= 8) png.append(char((crc >> shift) & 0xff));
    return png;
}

class AvatarCropSheetTest : public ::testing::Test {
protected:
    // The sheets' texts are checked in Chinese.
    test::LocaleScope chinese{QStringLiteral("zh")};

    void SetUp() override {
        window.resize(1100, 860);
        window.show();
    }
    void TearDown() override {
        if (AppSheetFrame *frame = openFrameIn(window)) frame->reject();
        if (result) {
            EXPECT_TRUE(test::waitUntil([this] { return result->has_value(); }));
        }
    }
    // Comes back once decoding has ended, whether or not it gave a picture: bytes that cannot be
    // decoded also reach isDecoded, with a null image in the view.
    StoryCharacterAvatarCropContent *open(const QByteArray &bytes, double ratio = 1.0, QSize output = {200, 200}) {
        result = test::startDetached(StoryCharacterAvatarCropSheet::show(&window, bytes, ratio, output));
        auto *content = window.findChild<StoryCharacterAvatarCropContent *>();
        EXPECT_TRUE(content);
        if (content) {
            EXPECT_TRUE(test::waitUntil([content] { return content->isDecoded(); }));
        }
        return content;
    }
    QPushButton *button(StoryCharacterAvatarCropContent *content, const char *name) {
        return content->findChild<QPushButton *>(QLatin1String(name));
    }
    // Gives an empty string when the bar is missing or hidden, so an old message that has gone
    // from view is not taken for a new one.
    QString snackBar() {
        auto *label = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return label && label->isVisible() ? label->text() : QString();
    }

    QWidget window;
    std::shared_ptr<std::optional<std::optional<QByteArray>>> result;
};

} // namespace

TEST(AvatarCropLayoutTest, CropAreaFollowsTheRatioAndTheRoom) {
    // The numbers follow one pattern. The height is the room less 96, so 380 gives 284, but at
    // least 200 and at most 320, or 420 for a portrait. A square or wide ratio takes the full
    // width, while a portrait's width follows from its height: 420 times 2/3 is 280.
    const struct {
        double ratio;
        QSizeF available;
        QSizeF expected;
    } cases[] = {
        {1.0, {448, 500}, {448, 320}},
        {2.0 / 3.0, {600, 700}, {280, 420}},
        {1.0, {448, 290}, {448, 200}},
        {2.0 / 3.0, {600, 250}, {200.0 * 2 / 3, 200}},
        {1.5, {448, 380}, {448, 284}},
    };
    for (const auto &c : cases) {
        const QSizeF area = StoryCharacterAvatarCropSheet::cropAreaSize(c.ratio, c.available);
        EXPECT_NEAR(area.width(), c.expected.width(), 0.01) << c.ratio << " " << c.available.height();
        EXPECT_NEAR(area.height(), c.expected.height(), 0.01) << c.ratio << " " << c.available.height();
    }
}

TEST(AvatarCropResizeTest, ResizesToTheOutputAndRefusesWhatIsNoPicture) {
    QImage pattern(200, 200, QImage::Format_ARGB32);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) pattern.setPixelColor(x, y, (x + y) % 2 ? Qt::black : Qt::white);
    }
    QByteArray patternPng;
    QBuffer buffer(&patternPng);
    buffer.open(QIODevice::WriteOnly);
    pattern.save(&buffer, "PNG");
    // Already the output size: the pixels come back as they were (a resize would blur them).
    const std::optional<QByteArray> same = StoryCharacterAvatarCropSheet::resizeAvatarToPng(patternPng, 200, 200);
    ASSERT_TRUE(same);
    // QImage equality also compares the pixel format, and the PNG reader may choose another one,
    // so the result is converted first.
    EXPECT_EQ(QImage::fromData(*same, "PNG").convertToFormat(QImage::Format_ARGB32), pattern);

    const std::optional<QByteArray> smaller = StoryCharacterAvatarCropSheet::resizeAvatarToPng(pngOf(640, 640), 200, 200);
    ASSERT_TRUE(smaller);
    EXPECT_EQ(QImage::fromData(*smaller, "PNG").size(), QSize(200, 200));
    // The two numbers are height, then width: 1200 and 800 give a picture 800 wide and 1200 high.
    // The square calls cannot show this order.
    const std::optional<QByteArray> portrait = StoryCharacterAvatarCropSheet::resizeAvatarToPng(pngOf(300, 300), 1200, 800);
    ASSERT_TRUE(portrait);
    EXPECT_EQ(QImage::fromData(*portrait, "PNG").size(), QSize(800, 1200));

    // A one-colour palette picture keeps its colour when scaled.
    QImage flat(480, 480, QImage::Format_Mono);
    // The pixels of this format are indexes into the colour table, and fill(0) selects its first
    // entry. The scaled picture must carry that colour, not the bare index.
    flat.setColorTable({qRgb(200, 120, 60), qRgb(0, 0, 0)});
    flat.fill(0);
    QByteArray flatPng;
    QBuffer flatBuffer(&flatPng);
    flatBuffer.open(QIODevice::WriteOnly);
    flat.save(&flatBuffer, "PNG");
    const std::optional<QByteArray> flatSmaller = StoryCharacterAvatarCropSheet::resizeAvatarToPng(flatPng, 200, 200);
    ASSERT_TRUE(flatSmaller);
    const QImage flatOut = QImage::fromData(*flatSmaller, "PNG");
    // Two opposite corners and a point inside, since scaling could tint the edges while the middle
    // stays right.
    for (const QPoint point : {QPoint(0, 0), QPoint(57, 133), QPoint(199, 199)})
        EXPECT_EQ(flatOut.pixel(point), qRgb(200, 120, 60)) << point.x() << "," << point.y();

    EXPECT_FALSE(StoryCharacterAvatarCropSheet::resizeAvatarToPng("not a picture", 200, 200));
    // The header claims 400 million pixels, about 1.6 GB at four bytes each, in a file of 33
    // bytes. The answer has to be an empty optional, as for bytes that are no picture.
    EXPECT_FALSE(StoryCharacterAvatarCropSheet::resizeAvatarToPng(pngHeaderOnly(20000, 20000), 200, 200));
}

TEST_F(AvatarCropSheetTest, ConfirmGivesAPngOfTheOutputSize) {
    auto *content = open(pngOf(640, 480));
    ASSERT_TRUE(content);
    // The frame starts as the largest centred square and stays inside the picture when moved.
    EXPECT_EQ(content->view()->frameInImage(), QRectF(80, 0, 480, 480));
    content->view()->setFocus();
    // The frame can go no further right than 640 - 480 = 160. The 200 presses run well past that,
    // so it has to stop at the edge and keep its size.
    for (int i = 0; i < 200; ++i) QTest::keyClick(content->view(), Qt::Key_Right);
    EXPECT_EQ(content->view()->frameInImage(), QRectF(160, 0, 480, 480));
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        window.grab().save(folder + QStringLiteral("/avatar-crop.png"));
    }
    button(content, "story-avatar-crop-done")->click();
    // Checked straight after the click, before events are handled: both buttons are off for as
    // long as the conversion runs, so neither can be pressed twice.
    EXPECT_FALSE(button(content, "story-avatar-crop-done")->isEnabled());
    EXPECT_FALSE(button(content, "story-avatar-crop-cancel")->isEnabled());
    ASSERT_TRUE(test::waitUntil([this] { return result->has_value(); }));
    ASSERT_TRUE(result->value());
    EXPECT_EQ(QImage::fromData(*result->value(), "PNG").size(), QSize(200, 200));
}

// A picked file that is not a picture, or one too large to decode, fails the crop: the sheet
// stays open, says so and lets the author try again.
TEST_F(AvatarCropSheetTest, UndecodablePicturesFailTheCropAndReenableTheButtons) {
    for (const QByteArray &bytes : {QByteArray("garbage bytes"), pngHeaderOnly(20000, 20000)}) {
        auto *content = open(bytes);
        ASSERT_TRUE(content);
        // Failing to decode leaves the view empty but does not close the sheet or block the done
        // button; the failure is reported when the crop is confirmed.
        EXPECT_TRUE(content->view()->image().isNull());
        button(content, "story-avatar-crop-done")->click();
        ASSERT_TRUE(test::waitUntil([&] { return !content->isCropping(); }));
        EXPECT_EQ(snackBar(), QStringLiteral("裁剪失败，请重试"));
        EXPECT_TRUE(button(content, "story-avatar-crop-done")->isEnabled());
        EXPECT_TRUE(button(content, "story-avatar-crop-cancel")->isEnabled());
        // The outer optional is still empty, so the sheet has not ended with a failed or missing
        // picture as its answer.
        EXPECT_FALSE(result->has_value());
        button(content, "story-avatar-crop-cancel")->click();
        ASSERT_TRUE(test::waitUntil([this] { return result->has_value(); }));
        EXPECT_FALSE(result->value());
        result.reset();
    }
}

TEST_F(AvatarCropSheetTest, DismissalDuringTheConversionGivesNothingAndClosesOnce) {
    auto *content = open(pngOf(2400, 2400));
    ASSERT_TRUE(content);
    AppSheetFrame *frame = openFrameIn(window);
    int finishes = 0;
    // Counts how often the frame finishes. The frame is also the context of the connection, which
    // therefore ends with it.
    QObject::connect(frame, &AppSheetFrame::finished, frame, [&finishes] { ++finishes; });
    button(content, "story-avatar-crop-done")->click();
    // No event is handled between the click and this call, so the end of the conversion cannot be
    // taken in first. The large picture gives the conversion real work to do.
    frame->reject();
    ASSERT_TRUE(test::waitUntil([this] { return result->has_value(); }));
    EXPECT_FALSE(result->value());
    // Let the conversion end; it must not close anything again.
    QTest::qWait(1500);
    // The one finish is the rejection; a second would mean that the late conversion had closed the
    // sheet again.
    EXPECT_EQ(finishes, 1);
}
