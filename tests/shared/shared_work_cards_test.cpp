/*
 * Covers the work cards from pure geometry up to whole lists, single covers and the managed tile.
 * Most tests fill WorkCardData through workCard(), pick a mode and look in a SharedWorkCardList or
 * another list config, size the list with heightForWidth() and then inspect the cards it built,
 * finding inner texts by object name through workText(). Cover tests put a loopback server behind
 * the image loader and count its requests, so they see what was fetched as well as what is shown.
 * The language, the theme service, the loader's policy and the cover builder are shared state, so
 * tests that depend on them set them up first.
 */
#include "loopback_http_server.h"
#include "shared_kit_test_support.h"

#include "app/theme_service.h"
#include "features/cover/presentation/library_work_cover.h"
#include "shared/data/network_image_loader.h"
#include "shared/presentation/shared_card_list_layout.h"
#include "shared/presentation/shared_default_work_cover.h"
#include "shared/presentation/shared_managed_work_tile.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_work_card_list.h"
#include "test_support.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Fields not passed here keep their defaults, which the caption and tag tests rely on. A missing
// author or academy is nullopt, which differs from an empty string; both forms are used below.
WorkCardData workCard(const QString &id, const QString &title, std::optional<QString> author = std::nullopt,
                      std::optional<QString> academy = std::nullopt) {
    WorkCardData card;
    card.id = id;
    card.title = title;
    card.authorName = std::move(author);
    card.communityName = std::move(academy);
    return card;
}

// Returns null when the card has no text of that name; some tests check for exactly that, so
// others must not dereference the result unless the text is expected.
SharedText *workText(QWidget *card, const char *name) { return card->findChild<SharedText *>(QString::fromLatin1(name)); }

TEST(SharedWorkCardsTest, GridGeometryFollowsTheWidthColumnsAndCaption) {
    // Columns are 14 apart and a cover is 4/3 as high as it is wide. For 344 and two columns: (344
    // - 14) / 2 = 165 wide, a cover of 220, then 44 for a compact caption or 80 for a titled one,
    // which gives 264 or 300. For 600 and four columns: (600 - 3 * 14) / 4 = 139.5.
    const struct {
        double width;
        bool community;
        int columns;
        WorkCardGridCaption caption;
        int expectColumns;
        double cell;
        double cover;
        double cellHeight;
    } cases[] = {
        {344, false, 2, WorkCardGridCaption::compact, 2, 165, 220, 264},
        {344, false, 2, WorkCardGridCaption::titled, 2, 165, 220, 300},
        // The community look always has three columns.
        {344, true, 2, WorkCardGridCaption::compact, 3, 105.333333, 140.444444, 184.444444},
        {600, false, 4, WorkCardGridCaption::titled, 4, 139.5, 186, 266},
    };
    for (const auto &item : cases) {
        const auto geometry = SharedWorkGridGeometry::compute(item.width, 1000, item.community, item.columns, item.caption);
        EXPECT_EQ(geometry.columns, item.expectColumns) << item.width;
        // The tolerance is needed because the thirds in the table are written out to six decimals.
        EXPECT_NEAR(geometry.cellWidth, item.cell, 1e-4) << item.width;
        EXPECT_NEAR(geometry.coverHeight, item.cover, 1e-4) << item.width;
        EXPECT_NEAR(geometry.cellHeight, item.cellHeight, 1e-4) << item.width;
    }
    // Without a finite width the screen width less 32 is used.
    const auto unbounded = SharedWorkGridGeometry::compute(std::nullopt, 376, false, 2, WorkCardGridCaption::compact);
    EXPECT_DOUBLE_EQ(unbounded.width, 344);
    EXPECT_DOUBLE_EQ(unbounded.cellWidth, 165);
    // With a width given, the second argument, here 0, has no influence on the result.
    const auto grid = SharedWorkGridGeometry::compute(344, 0, false, 2, WorkCardGridCaption::compact);
    // Index 3 is the second column of the second row: x = 165 + 14 = 179 and y = 264 + 16 = 280.
    EXPECT_EQ(grid.cellRect(3), QRectF(179, 280, 165, 264));
    // Three cards in two columns take two rows, and the gap of 16 is counted between rows, not
    // after the last one.
    EXPECT_DOUBLE_EQ(grid.heightFor(3), 264 * 2 + 16);

    // The cover is 210 * 4 / 3 = 280 high and the compact caption adds 44, giving 324. The end
    // padding is half of the width a page leaves free: (500 - 210) / 2 = 145.
    const auto library = SharedWorkSwiperGeometry::compute(500, false, WorkCardGridCaption::compact);
    EXPECT_DOUBLE_EQ(library.pageWidth, 210);
    EXPECT_DOUBLE_EQ(library.coverHeight, 280);
    EXPECT_DOUBLE_EQ(library.pagerHeight, 324);
    EXPECT_DOUBLE_EQ(library.endPadding, 145);
    EXPECT_DOUBLE_EQ(SharedWorkSwiperGeometry::compute(500, true, WorkCardGridCaption::titled).pagerHeight, 146);
}

TEST(SharedWorkCardsTest, GridCardsSitInTheirCells) {
    test::LocaleScope locale(QStringLiteral("zh"));
    SharedWorkCardListConfig config;
    config.mode = WorkCardMode::grid;
    config.onTap = [](const WorkCardData &, qsizetype) {};
    config.keyBuilder = [](const WorkCardData &card) { return QStringLiteral("work-card-") + card.id; };
    SharedWorkCardList list({workCard("1", "甲"), workCard("2", "乙"), workCard("3", "丙")}, config);
    // The list is given the height it computes for this width, so the cells are not squeezed or
    // stretched by the test itself.
    list.resize(344, list.heightForWidth(344));
    list.show();
    EXPECT_EQ(list.heightForWidth(344), 544);
    ASSERT_EQ(list.cards().size(), 3);
    // Index 1 is the second column of the first row. The third card opens a new row at 264 + 16 =
    // 280, and 280 + 264 is the 544 checked above.
    EXPECT_EQ(list.cards().at(1)->geometry(), QRect(179, 0, 165, 264));
    EXPECT_EQ(list.cards().at(2)->geometry(), QRect(0, 280, 165, 264));
    EXPECT_EQ(list.cards().at(2)->objectName(), QStringLiteral("work-card-3"));
    // The cast relies on grid mode, in which the list builds its cards as SharedWorkGridCard.
    auto *card = static_cast<SharedWorkGridCard *>(list.cards().first());
    EXPECT_EQ(card->coverBox()->height(), 220);
}

// A long grid is built a few rows per event-loop turn: it takes its whole height at once, and
// once complete every card is in its cell, in order, named and tappable with its own index.
TEST(SharedWorkCardsTest, ALongGridFillsInBetweenEventLoopTurns) {
    SharedWorkCardListConfig config;
    config.mode = WorkCardMode::grid;
    // Collects the index passed with each tap, so a wrong index and a doubled tap would both show
    // up in the final comparison.
    QList<qsizetype> tapped;
    config.onTap = [&tapped](const WorkCardData &, qsizetype index) { tapped.append(index); };
    config.keyBuilder = [](const WorkCardData &card) { return QStringLiteral("work-card-") + card.id; };
    QList<WorkCardData> items;
    for (int i = 0; i < 40; ++i) items.append(workCard(QString::number(i), QStringLiteral("第%1部").arg(i)));
    SharedWorkCardList list(items, config);
    // The constructor returns with only a part of the forty cards built, so code that needs a
    // given card has to wait for isComplete() first.
    EXPECT_FALSE(list.isComplete());
    EXPECT_LT(list.cards().size(), 40);
    // Twenty rows of 264 with 16 between them, before the later cards exist.
    EXPECT_EQ(list.heightForWidth(344), 20 * 264 + 19 * 16);
    list.resize(344, list.heightForWidth(344));
    list.show();
    // Waiting lets the event loop turn, and that is what builds the remaining rows; without it the
    // list would stay short.
    ASSERT_TRUE(test::waitUntil([&] { return list.isComplete(); }));
    ASSERT_EQ(list.cards().size(), 40);
    // The geometry is read after the resize, so its cells belong to the width the cards were
    // placed for.
    const SharedWorkGridGeometry geometry = list.gridGeometry();
    for (int i = 0; i < 40; ++i) {
        QWidget *card = list.cards().at(i);
        EXPECT_EQ(card->objectName(), QStringLiteral("work-card-%1").arg(i)) << i;
        // cellRect() yields fractional coordinates while a widget sits on whole pixels, so the
        // expected box comes from sharedCardGridBox().
        EXPECT_EQ(card->geometry(), sharedCardGridBox(geometry.cellRect(i))) << i;
        EXPECT_TRUE(card->isVisible()) << i;
    }
    // Card 37 stands near the end of the list, in the second column of row 18 counted from 0. Its
    // tap must carry 37, not an index counted within a batch of rows.
    QTest::mouseClick(list.cards().at(37), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(tapped, QList<qsizetype>{37});

    // A list that goes before it is complete leaves nothing behind to run.
    auto gone = std::make_unique<SharedWorkCardList>(items, config);
    // The list is destroyed right after construction, while rows are still due. The next line then
    // gives anything left in the queue its chance to run against the dead object.
    gone.reset();
    QCoreApplication::processEvents();
}

TEST(SharedWorkCardsTest, EmptyListsShowOnlyTheEmptyTextInEveryMode) {
    for (const WorkCardMode mode : {WorkCardMode::grid, WorkCardMode::list, WorkCardMode::swiper}) {
        // An empty text is tried as well: the text widget must still exist and simply hold
        // nothing.
        for (const QString &text : {QStringLiteral("还没有作品"), QString()}) {
            SharedWorkCardListConfig config;
            config.mode = mode;
            config.emptyText = text;
            SharedWorkCardList list({}, config);
            list.resize(400, list.heightForWidth(400));
            list.show();
            EXPECT_TRUE(list.cards().isEmpty());
            auto *empty = list.findChild<SharedText *>(QStringLiteral("sharedWorkEmptyText"));
            ASSERT_TRUE(empty);
            EXPECT_EQ(empty->text(), text);
            // A margin of 24 on each side leaves 400 - 48 = 352 for the width, and the height
            // shrinks by the same 48.
            EXPECT_EQ(empty->geometry(), QRect(24, 24, 352, list.height() - 48));
            // children() counts direct child objects of any kind, so this also rules out a
            // leftover layout, timer or pager next to the text.
            EXPECT_EQ(list.children().size(), 1);
        }
    }
}

TEST(SharedWorkCardsTest, CaptionsFollowTheLookAndTheBuilders) {
    test::LocaleScope locale(QStringLiteral("zh"));
    // The four works cover the combinations: author and academy, author with an empty academy,
    // neither, and a blank author with an academy.
    const QList<WorkCardData> items = {workCard("a", "山海", QStringLiteral("林"), QStringLiteral("青石书院")),
                                       workCard("b", "无名", QStringLiteral("林"), QString()),
                                       workCard("c", "空白"), workCard("d", "院作", QStringLiteral("  "), QStringLiteral("墨池"))};
    SharedWorkCardListConfig compact;
    compact.mode = WorkCardMode::grid;
    compact.communityStyle = true;
    SharedWorkCardList community(items, compact);
    // The main line joins author and academy with a dot between spaces and drops an empty part. A
    // blank author is not trimmed here, so its two spaces plus the one before the dot make three.
    const QStringList mains = {QStringLiteral("林 · 青石书院"), QStringLiteral("林"), QString(), QStringLiteral("   · 墨池")};
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(workText(community.cards().at(i), "sharedWorkCaptionMain")->text(), mains.at(i)) << i;
        // A store work has no chapter count: "0章".
        EXPECT_EQ(workText(community.cards().at(i), "sharedWorkCaptionMeta")->text(), QStringLiteral("0章"));
    }

    SharedWorkCardListConfig titled = compact;
    titled.gridCaption = WorkCardGridCaption::titled;
    SharedWorkCardList withTitles(items, titled);
    // A titled caption has room for one name below the title. The author comes first, a blank
    // author gives way to the academy, and with neither there is no subtitle widget at all.
    EXPECT_EQ(workText(withTitles.cards().at(0), "sharedWorkCaptionSubtitle")->text(), QStringLiteral("林"));
    EXPECT_EQ(workText(withTitles.cards().at(2), "sharedWorkCaptionSubtitle"), nullptr);
    EXPECT_EQ(workText(withTitles.cards().at(3), "sharedWorkCaptionSubtitle")->text(), QStringLiteral("墨池"));
    EXPECT_EQ(workText(withTitles.cards().at(0), "sharedWorkCaptionMeta"), nullptr);

    SharedWorkCardListConfig library;
    library.mode = WorkCardMode::grid;
    // Without the community look the main line is the work's title, and the meta line is whatever
    // this builder returns for the card.
    library.metaTextBuilder = [](const WorkCardData &card) { return std::optional<QString>(card.id + QStringLiteral(" 阅")); };
    SharedWorkCardList own(items, library);
    EXPECT_EQ(workText(own.cards().at(0), "sharedWorkCaptionMain")->text(), QStringLiteral("山海"));
    EXPECT_EQ(workText(own.cards().at(0), "sharedWorkCaptionMeta")->text(), QStringLiteral("a 阅"));
}

TEST(SharedWorkCardsTest, ListTilesShowAuthorLinesButtonsAndTags) {
    test::LocaleScope locale(QStringLiteral("zh"));
    // The padded author of the first work tests trimming; the second work has a blank author and
    // an empty academy.
    QList<WorkCardData> items = {workCard("a", "山海", QStringLiteral(" 林 "), QStringLiteral("书院")),
                                 workCard("b", "无名", QStringLiteral(" "), QString())};
    // The two works have opposite flags, so both states of both buttons can be checked in one
    // list.
    items[0].isCollected = true;
    items[1].isAuthorFollowed = true;
    // Callbacks write into one log, which makes their order and any unwanted extra call visible.
    QStringList calls;
    SharedWorkCardListConfig config;
    config.mode = WorkCardMode::list;
    config.communityStyle = true;
    config.onTap = [&calls](const WorkCardData &card, qsizetype index) { calls << QStringLiteral("tap %1 %2").arg(card.id).arg(index); };
    config.onToggleCollect = [&calls](const WorkCardData &card, qsizetype) { calls << QStringLiteral("collect ") + card.id; };
    config.onToggleFollow = [&calls](const WorkCardData &card, qsizetype) { calls << QStringLiteral("follow ") + card.id; };
    config.trailingTextBuilder = [](const WorkCardData &) { return std::optional<QString>(QStringLiteral(" 12 阅 ")); };
    SharedWorkCardList list(items, config);
    list.resize(420, list.heightForWidth(420));
    list.show();
    auto *first = static_cast<SharedWorkListTile *>(list.cards().at(0));
    auto *second = static_cast<SharedWorkListTile *>(list.cards().at(1));
    EXPECT_EQ(first->objectName(), QStringLiteral("shared-work-list-a"));
    // Unlike the grid caption above, the list tile trims the author before joining it to the
    // academy.
    EXPECT_EQ(first->authorLine()->text(), QStringLiteral("林 · 书院"));
    // A blank author and academy leave an empty line, and the trailing text still shows.
    EXPECT_EQ(second->authorLine()->text(), QString());
    EXPECT_EQ(second->trailingText()->text(), QStringLiteral("12 阅"));
    // A tooltip names what a click will do, not the present state: the collected work offers to
    // cancel collecting, the other one to collect.
    EXPECT_EQ(first->collectButton()->toolTip(), QStringLiteral("取消收藏"));
    EXPECT_EQ(second->collectButton()->toolTip(), QStringLiteral("收藏"));
    EXPECT_EQ(first->followButton()->toolTip(), QStringLiteral("关注作者"));
    EXPECT_EQ(second->followButton()->toolTip(), QStringLiteral("取消关注"));
    EXPECT_EQ(first->coverBox()->size(), QSize(48, 68));
    // The button lies on a tappable tile. The log must hold the collect entry without a tap for
    // work b, so the click may not pass through to the tile.
    QTest::mouseClick(second->collectButton(), Qt::LeftButton);
    // The point must miss the buttons of the first tile, or the log would get a collect or follow
    // entry in place of the tap.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(calls, QStringList({QStringLiteral("collect b"), QStringLiteral("tap a 0")}));
    // Tiles are stacked with 12 pixels between them, whatever height the first one takes.
    EXPECT_EQ(list.cards().at(1)->y(), list.cards().at(0)->height() + 12);

    // Without the callbacks there are no buttons; the library look shows the chapter tag.
    SharedWorkCardListConfig plain;
    plain.mode = WorkCardMode::list;
    // Set before the list is built, since the tag looked up below belongs to a work that has
    // chapters.
    items[0].chapterCount = 7;
    SharedWorkCardList own(items, plain);
    auto *tile = static_cast<SharedWorkListTile *>(own.cards().at(0));
    EXPECT_EQ(tile->collectButton(), nullptr);
    EXPECT_EQ(tile->followButton(), nullptr);
    // The cover size depends on the look: 56 by 74 here against 48 by 68 in the community list.
    EXPECT_EQ(tile->coverBox()->size(), QSize(56, 74));
    EXPECT_TRUE(tile->findChild<QLabel *>(QStringLiteral("sharedWorkChevron")));
    EXPECT_TRUE(tile->findChild<QWidget *>(QStringLiteral("sharedWorkChapterTag")));
}

// The strongest colour an icon is drawn in (its stroke), ignoring the transparent field.
QColor workIconInk(const QPixmap &pixmap) {
    const QImage image = pixmap.toImage();
    // Starting from alpha 0 means a fully transparent pixel can never win. Soft edge pixels have
    // less alpha than the solid stroke and lose to it.
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > best.alpha()) best = pixel;
        }
    }
    // The result is made opaque, so only the colour counts. An icon with nothing drawn in it comes
    // back as black.
    best.setAlpha(255);
    return best;
}

// After a theme switch the heart, follow and chevron icons are drawn in the new theme's colours.
TEST(SharedWorkCardsTest, IconsFollowAThemeSwitch) {
    test::LocaleScope locale(QStringLiteral("zh"));
    ThemeService *service = ThemeService::instance();
    // The lists are built under the default theme and kept through both switches, so the new
    // colours have to reach tiles that already exist.
    service->apply(AppAppearanceState::defaults());
    QList<WorkCardData> items = {workCard("a", "山海", QStringLiteral("林"))};
    items[0].isCollected = true;
    SharedWorkCardListConfig community;
    community.mode = WorkCardMode::list;
    community.communityStyle = true;
    community.onToggleCollect = [](const WorkCardData &, qsizetype) {};
    community.onToggleFollow = [](const WorkCardData &, qsizetype) {};
    SharedWorkCardList withButtons(items, community);
    SharedWorkCardListConfig library;
    library.mode = WorkCardMode::list;
    SharedWorkCardList withChevron(items, library);
    auto *tile = static_cast<SharedWorkListTile *>(withButtons.cards().at(0));
    auto *chevron = withChevron.findChild<QLabel *>(QStringLiteral("sharedWorkChevron"));
    ASSERT_TRUE(chevron);
    // Icons are fetched from the widgets again on each call; pixmaps kept from before a switch
    // would still show the old colours.
    const auto inks = [&] {
        return std::vector<QColor>{workIconInk(tile->collectButton()->icon().pixmap(20, 20)),
                                   workIconInk(tile->followButton()->icon().pixmap(20, 20)),
                                   workIconInk(chevron->pixmap())};
    };
    for (const char *presetId : {"warm_paper", "night_voyage"}) {
        SCOPED_TRACE(presetId);
        service->apply(AppAppearanceState::defaults().copyWith({.presetId = QString::fromLatin1(presetId)}));
        const AppColorScheme &scheme = service->theme().scheme;
        // The order matches that of inks(): heart, follow, chevron. The work is collected, so its
        // heart takes the primary colour, while the unfollowed author's icon and the chevron take
        // the quieter one.
        const std::vector<QColor> expected = {scheme.primary, scheme.onSurfaceVariant, scheme.onSurfaceVariant};
        const std::vector<QColor> drawn = inks();
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(drawn[i].rgb(), expected[i].rgb()) << i << " " << drawn[i].name().toStdString();
        }
    }
    // The service is one shared instance, so without this a later test in the same process would
    // start in the last preset tried.
    service->apply(AppAppearanceState::defaults());
}

// Emoji in a title are drawn from the colour emoji font, not as boxes in the text colour.
TEST(SharedWorkCardsTest, EmojiInATitleShowInColour) {
    SharedWorkCardListConfig config;
    // List mode is used because its tile carries the title as a text widget that can be found by
    // name and grabbed alone.
    config.mode = WorkCardMode::list;
    SharedWorkCardList list({workCard("a", QStringLiteral("🌊🍎🌲"))}, config);
    list.resize(420, list.heightForWidth(420));
    list.show();
    SharedText *title = workText(list.cards().at(0), "sharedWorkTitle");
    ASSERT_TRUE(title);
    const QImage image = title->grab().toImage();
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Grey has no saturation, so glyph boxes in a nearly neutral text colour do not count;
            // the lower bound on value drops very dark pixels.
            if (pixel.hsvSaturation() > 120 && pixel.value() > 80) ++coloured;
        }
    }
    // Asking for more than 30 such pixels keeps a few tinted edge pixels from passing as an emoji.
    EXPECT_GT(coloured, 30);
}

TEST(SharedWorkCardsTest, TheTextCoverStacksTheFirstFiveCharacters) {
    // The title is trimmed and its eight characters cut to five; the author's outer spaces go as
    // well.
    SharedCoverTextFallback eight(QStringLiteral(" 一二三四五六七八 "), QStringLiteral("  作者  "));
    EXPECT_EQ(eight.letters(), QStringList({"一", "二", "三", "四", "五"}));
    EXPECT_EQ(eight.author(), QStringLiteral("作者"));
    // Letters are whole visible characters: the joined family is one, and an e with a combining
    // accent is one, although both are made of several code points.
    SharedCoverTextFallback emoji(QStringLiteral("👨‍👩‍👧e\u0301ab"), std::nullopt);
    EXPECT_EQ(emoji.letters().first(), QStringLiteral("👨‍👩‍👧"));
    EXPECT_EQ(emoji.letters().at(1), QStringLiteral("e\u0301"));
    SharedCoverTextFallback empty(QString(), std::nullopt);
    EXPECT_TRUE(empty.letters().isEmpty());
}

TEST(SharedWorkCardsTest, TheTextCoverKeepsItsLettersClearOfTheAuthorLine) {
    const SharedCoverTextFallback withAuthor(QStringLiteral("山海长歌"), QStringLiteral("林清"));
    // Without an author line the letters may use the whole height, which is why this cover is
    // centred in the full size below.
    const SharedCoverTextFallback anonymous(QStringLiteral("山海长歌"), std::nullopt);
    // The small covers of the list tiles, and a grid cover where the letters keep their size.
    for (const QSizeF size : {QSizeF(48, 68), QSizeF(56, 74), QSizeF(165, 220)}) {
        // Four letters at full size take 90 pixels, more than the 68 or 74 of the small covers, so
        // there the stack has to shrink to end above the author line.
        const QRectF stack = withAuthor.stackRect(size);
        // The tiny allowance is for floating-point rounding when the two edges meet exactly.
        EXPECT_LE(stack.bottom(), withAuthor.authorTop(size) + 1e-9) << size.width();
        EXPECT_GT(stack.height(), 0) << size.width();
        EXPECT_NEAR(stack.center().x(), size.width() / 2, 1e-9) << size.width();
        const QRectF free = anonymous.stackRect(size);
        EXPECT_NEAR(free.center().y(), size.height() / 2, 1e-9) << size.width();
        EXPECT_LE(free.height(), size.height()) << size.width();
    }
    const QRectF large = withAuthor.stackRect(QSizeF(165, 220));
    // Four letters of 18 at a line factor of 1.25 make 90. On a cover 220 high that leaves enough
    // room to stay centred at 110 in spite of the author line.
    EXPECT_DOUBLE_EQ(large.height(), 4 * 18 * 1.25);
    EXPECT_DOUBLE_EQ(large.center().y(), 110);
}

TEST(SharedWorkCardsTest, PagerTilesKeepTheirTextGapsInTheTallerPage) {
    test::TempDataRoot root;
    WorkCardData card = workCard(QStringLiteral("1"), QStringLiteral("山海长歌"), QStringLiteral("林清"), QStringLiteral("青石书院"));
    card.summary = QStringLiteral("一座山城里的三代人。");
    SharedWorkCardListConfig swiper;
    swiper.mode = WorkCardMode::swiper;
    swiper.communityStyle = true;
    SharedWorkCardList list({card}, swiper);
    list.resize(400, 200);
    list.show();
    ASSERT_EQ(list.cards().size(), 1);
    QWidget *tile = list.cards().first();
    // The tile gets its page height only once the pager has been laid out, so gaps measured
    // earlier would be those of a smaller tile.
    ASSERT_TRUE(test::waitUntil([&] { return tile->height() > 100; }));
    SharedText *title = workText(tile, "sharedWorkTitle");
    SharedText *summary = workText(tile, "sharedWorkSummary");
    SharedText *author = workText(tile, "sharedWorkAuthorLine");
    ASSERT_TRUE(title && summary && author);
    // bottom() is the last row inside a rectangle, hence the extra 1. A title at 20 with height 20
    // ends at row 39, and a summary at 43 then gives 43 - 39 - 1 = 3.
    EXPECT_EQ(summary->y() - title->geometry().bottom() - 1, 3);
    EXPECT_EQ(author->y() - summary->geometry().bottom() - 1, 8);
    const int above = title->y();
    const int below = tile->height() - author->geometry().bottom() - 1;
    // The spare height of the page goes above and below the text block in equal parts; an odd
    // number of pixels leaves a difference of 1.
    EXPECT_LE(std::abs(above - below), 1);
}

TEST(SharedWorkCardsTest, ACoverThatCannotLoadFallsBackToTheTextAfterTheSecondAttempt) {
    test::TempDataRoot root;
    test::LoopbackHttpServer server;
    // The loader fetches plain http from the loopback server for this test only.
    NetworkImagePolicy loopback;
    loopback.allowLoopbackHttp = true;
    NetworkImageLoader::shared().setPolicy(loopback);
    // A shared pointer made with a deleter calls it even for a null pointer. The default policy
    // therefore comes back when the test ends, also when a failed assertion returns early.
    const std::shared_ptr<void> restore(nullptr, [](void *) { NetworkImageLoader::shared().setPolicy(NetworkImagePolicy()); });
    server.route(QStringLiteral("/cover.png"),
                 [](const QHttpServerRequest &) { return test::LoopbackHttpServer::Reply{404, "no", "text/plain"}; });
    server.route(QStringLiteral("/good.png"), [](const QHttpServerRequest &) {
        return test::LoopbackHttpServer::Reply{200, test::solidPng(Qt::blue), "image/png"};
    });
    SharedDefaultWorkCover broken(server.base() + QStringLiteral("/cover.png"), QStringLiteral("山海经"), QStringLiteral("佚名"));
    broken.resize(90, 120);
    broken.show();
    ASSERT_TRUE(test::waitUntil([&] { return broken.textFallback() != nullptr; }));
    // The picture is requested once and tried once more after the failure; only then does the text
    // cover take its place.
    EXPECT_EQ(server.count(QStringLiteral("/cover.png")), 2);
    EXPECT_FALSE(broken.showsPicture());

    // The spaces around the address must be trimmed away before the request, or the route would
    // not match.
    SharedDefaultWorkCover good(QStringLiteral("  ") + server.base() + QStringLiteral("/good.png "), QStringLiteral("山海经"),
                                std::nullopt);
    good.resize(90, 120);
    good.show();
    ASSERT_TRUE(test::waitUntil([&] { return good.showsPicture(); }));
    EXPECT_EQ(good.textFallback(), nullptr);
    EXPECT_EQ(server.count(QStringLiteral("/good.png")), 1);

    SharedDefaultWorkCover none(std::nullopt, QStringLiteral("无封面"), std::nullopt);
    // With no address there is nothing to wait for: the text cover exists as soon as the
    // constructor returns.
    EXPECT_TRUE(none.textFallback());
    // Addresses the loader does not fetch are never read as files.
    const int before = server.requests().size();
    for (const QString &address : {QStringLiteral("httpfoo"), QStringLiteral("file:///etc/hostname"), root.file(QStringLiteral("x.png"))}) {
        // A real picture is written at the plain path, so reading it from disk would succeed and
        // show up as a picture instead of the text cover.
        test::writeFile(root.file(QStringLiteral("x.png")), test::solidPng(Qt::red));
        SharedDefaultWorkCover local(address, QStringLiteral("山海经"), std::nullopt);
        EXPECT_TRUE(local.textFallback()) << address.toStdString();
        EXPECT_FALSE(local.showsPicture());
    }
    EXPECT_EQ(server.requests().size(), before);
}

// A cover address is server data: it is fetched only over https (or from a local stand-in
// server a test allows) and never read from disk, not even inside the application's own
// folders. Anything else shows the text cover (and the genre cover for a library tile)
// without a single read.
TEST(SharedWorkCardsTest, ServerCoverAddressesFollowTheAvatarRule) {
    test::TempDataRoot root;
    test::LoopbackHttpServer server;
    // The route would answer with a valid picture. A count of 0 at the end therefore means the
    // address was never requested, not that loading failed.
    server.route(QStringLiteral("/c.png"), [](const QHttpServerRequest &) {
        return test::LoopbackHttpServer::Reply{200, test::solidPng(Qt::blue), "image/png"};
    });
    // A second temporary folder stands apart from the data root, so one picture lies outside the
    // application's folders and one inside.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("secret.png"));
    test::writeFile(outside, test::solidPng(Qt::red));
    const QString inside = root.file(QStringLiteral("covers/own.png"));
    test::writeFile(inside, test::solidPng(Qt::green));
    // Each address leads to an existing picture or comes close to one, by plain path, file scheme,
    // a scheme that merely begins with http, or plain http. Loopback is not allowed in this test,
    // so the last is refused too.
    const struct {
        QString address;
        bool picture;
    } cases[] = {
        {outside, false},
        {QStringLiteral("file://") + outside, false},
        {QStringLiteral("httpx:") + outside, false},
        {server.base() + QStringLiteral("/c.png"), false},
        {inside, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        SharedDefaultWorkCover cover(c.address, QStringLiteral("山海经"), std::nullopt);
        cover.resize(90, 120);
        cover.show();
        // Waits until the cover has settled on either form, so the comparison below does not catch
        // it in between.
        ASSERT_TRUE(test::waitUntil([&] { return cover.showsPicture() || cover.textFallback(); }));
        EXPECT_EQ(cover.showsPicture(), c.picture);
        // The library tile gets the same address. A null image() means it made no picture for it
        // and stays with its genre cover.
        LibraryWorkCover tile(PlumetGenre::longNovel, std::nullopt, QString(), c.address);
        EXPECT_EQ(tile.image() != nullptr, c.picture);
    }
    EXPECT_EQ(server.count(QStringLiteral("/c.png")), 0);
}

TEST(SharedWorkCardsTest, ManagedTileLeavesOutBlankLinesAndHasItsChevronOnlyWithATap) {
    test::LocaleScope locale(QStringLiteral("zh"));
    SharedManagedWorkTileConfig config;
    config.title = QStringLiteral("长河");
    config.genre = PlumetGenre::article;
    config.authorName = QStringLiteral("  ");
    config.summary = QStringLiteral(" ");
    config.tags = {QStringLiteral("每日精选"), QStringLiteral("已上架")};
    // A widget can have only one parent, so each tile in this test is given a footer of its own.
    config.footer = new QLabel(QStringLiteral("footer"));
    // The tile's own cover comes from the registered builder, with the genre and address.
    QList<std::pair<PlumetGenre, std::optional<QString>>> built;
    // The builder is registered for the class, not for one tile, so it serves the tiles built from
    // here on until it is replaced.
    SharedManagedWorkTile::setCoverBuilder([&built](PlumetGenre genre, const std::optional<QString> &coverUrl) -> QWidget * {
        built.append({genre, coverUrl});
        return new LibraryWorkCover(genre, std::nullopt, QString(), coverUrl);
    });
    SharedManagedWorkTile plain(config);
    ASSERT_EQ(built.size(), 1);
    // One tile asks for one cover, and a config without an address passes nullopt on to the
    // builder.
    EXPECT_EQ(built.first(), std::make_pair(PlumetGenre::article, std::optional<QString>()));
    EXPECT_EQ(plain.findChild<QWidget *>(QStringLiteral("sharedManagedWorkAuthor")), nullptr);
    EXPECT_EQ(plain.findChild<QWidget *>(QStringLiteral("sharedManagedWorkSummary")), nullptr);
    EXPECT_EQ(plain.findChild<QWidget *>(QStringLiteral("sharedManagedWorkChevron")), nullptr);
    EXPECT_EQ(plain.chips().size(), 2);
    EXPECT_EQ(plain.coverBox()->size(), QSize(78, 104));
    auto *cover = plain.findChild<LibraryWorkCover *>();
    ASSERT_TRUE(cover);
    // Without an address no picture is created, and the fallback draws the genre that was handed
    // through the builder.
    EXPECT_EQ(cover->image(), nullptr);
    EXPECT_EQ(cover->fallback()->genre(), PlumetGenre::article);

    bool tapped = false;
    config.onTap = [&tapped] { tapped = true; };
    config.authorName = QStringLiteral("林");
    config.coverUrl = QStringLiteral("https://covers.example/1.png");
    config.footer = new QLabel(QStringLiteral("footer"));
    SharedManagedWorkTile tappable(config);
    EXPECT_TRUE(tappable.findChild<QWidget *>(QStringLiteral("sharedManagedWorkChevron")));
    EXPECT_TRUE(tappable.findChild<QWidget *>(QStringLiteral("sharedManagedWorkAuthor")));
    // For an https address the picture object exists right after construction, before anything
    // could have arrived.
    EXPECT_TRUE(tappable.findChild<LibraryWorkCover *>()->image());
    EXPECT_EQ(built.last().second, config.coverUrl);

    // A screen's own cover view is used as given; without a builder the box stays empty.
    config.coverView = new QLabel(QStringLiteral("own"));
    config.footer = new QLabel(QStringLiteral("footer"));
    SharedManagedWorkTile given(config);
    // Still 2 calls, from the first two tiles: a given cover view takes the place of the
    // builder's.
    EXPECT_EQ(built.size(), 2);
    EXPECT_EQ(given.coverBox()->findChildren<QWidget *>().size(), 1);
    // This also removes the lambda that refers to the local list `built`, which must not be called
    // once the test is over.
    SharedManagedWorkTile::setCoverBuilder({});
    // The former view already sits in the previous tile, so it has to be taken out of the config
    // before the next one is built.
    config.coverView = nullptr;
    config.footer = new QLabel(QStringLiteral("footer"));
    SharedManagedWorkTile bare(config);
    EXPECT_TRUE(bare.coverBox()->findChildren<QWidget *>().isEmpty());
    // The tile needs a size that contains the click point, since it is never shown or laid out by
    // a parent.
    tappable.resize(420, 220);
    QTest::mouseClick(&tappable, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_TRUE(tapped);
}

TEST(SharedWorkCardsTest, ScreenshotOfTheThreeModes) {
    test::TempDataRoot root;
    test::LocaleScope locale(QStringLiteral("zh"));
    QList<WorkCardData> items;
    const QStringList titles = {QStringLiteral("山海长歌"), QStringLiteral("夜航船"), QStringLiteral("青石巷里的春天"),
                                QStringLiteral("Moonlit Harbour")};
    for (int i = 0; i < titles.size(); ++i) {
        WorkCardData card = workCard(QString::number(i), titles.at(i), QStringLiteral("林清"), QStringLiteral("青石书院"));
        card.summary = QStringLiteral("一座山城里的三代人，和一条从未干涸的河。");
        card.chapterCount = 12 + i;
        items.append(card);
    }
    QWidget page;
    page.setObjectName(QStringLiteral("workCardsPage"));
    // The selector names the page itself, so the background is not inherited by the cards inside
    // it.
    page.setStyleSheet(QStringLiteral("#workCardsPage { background: %1; }")
                           .arg(ThemeService::instance()->tokens().pageBackground.name()));
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    SharedWorkCardListConfig list;
    list.mode = WorkCardMode::list;
    list.communityStyle = true;
    list.onToggleCollect = [](const WorkCardData &, qsizetype) {};
    list.onToggleFollow = [](const WorkCardData &, qsizetype) {};
    list.trailingTextBuilder = [](const WorkCardData &) { return std::optional<QString>(QStringLiteral("1.2万 阅")); };
    column->addWidget(new SharedWorkCardList(items.mid(0, 2), list));
    SharedWorkCardListConfig grid;
    grid.mode = WorkCardMode::grid;
    // Four columns put the four works in one row, which keeps the page within its height.
    grid.gridCrossAxisCount = 4;
    grid.gridCaption = WorkCardGridCaption::titled;
    grid.metaTextBuilder = [](const WorkCardData &card) { return std::optional<QString>(QString::number(card.chapterCount) + QStringLiteral(" 章")); };
    column->addWidget(new SharedWorkCardList(items, grid));
    SharedWorkCardListConfig swiper;
    swiper.mode = WorkCardMode::swiper;
    swiper.communityStyle = true;
    column->addWidget(new SharedWorkCardList(items, swiper));
    // The stretch takes the height left over, so the three lists are not pulled apart.
    column->addStretch(1);
    page.resize(560, 1120);
    page.show();
    // The condition never holds, so this simply runs the event loop until the limit, giving the
    // lists time to finish building before the picture is taken.
    test::waitUntil([] { return false; }, 100);
    const QImage shot = test::screenshot(page, QStringLiteral("work-cards"));
    // The check asks only that a picture was made; how the three modes look is for a person to
    // judge from the saved file.
    EXPECT_FALSE(shot.isNull());
}

} // namespace
