/*
 * Checks cards, avatars and small panels by building the real widgets, sizing them, and reading
 * back geometry, texts, clicks and accessible names. Count formatting, grid geometry, avatar
 * source classification and metric card sizes are first tested as plain functions through tables
 * of inputs. The widget tests then confirm that such values reach the widgets, for example the 200
 * pixel margin of a 1600 wide grid. Avatar pictures arrive some time after construction, so those
 * tests wait before they look at the result. The last test lays many of the widgets on one page
 * and takes a screenshot.
 */
#include "shared_kit_test_support.h"
#include "loopback_http_server.h"

#include "app/theme_service.h"
#include "shared/presentation/community_header_background_renderer.h"
#include "shared/presentation/word_count_format.h"
#include "shared/presentation/local_file_avatar.h"
#include "shared/presentation/shared_alliance_card_list.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_person_cards.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/user_avatar.h"
#include "test_support.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QGridLayout>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The cover fields keep their defaults here; a test that needs a custom cover sets them
// afterwards.
AllianceCardData allianceCard(const QString &id, const QString &name, qint64 members, qint64 works, bool isPublic = true) {
    AllianceCardData card;
    card.id = id;
    card.name = name;
    card.description = QStringLiteral("每周一次共读，交换草稿，互相批注。");
    card.memberCount = members;
    card.workCount = works;
    card.isPublic = isPublic;
    return card;
}

// The unit is chosen from the raw count and only then is the number rounded to one decimal, with a
// trailing ".0" dropped. So 999999 in English is 999.999 thousands and reads "1000k", not "1m",
// while 1000000 is the first to read "1m". Chinese changes unit at 10000: 9999 stays in plain
// digits and 12345 becomes "1.2万".
TEST(SharedAllianceCardsTest, CountsReadShortInEachLanguage) {
    const struct {
        qint64 count;
        const char *zh;
        const char *en;
    } cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1000", "1k"},
        {9999, "9999", "10k"},
        {10000, "1万", "10k"},
        {12345, "1.2万", "12.3k"},
        {999999, "100万", "1000k"},
        {1000000, "100万", "1m"},
        {1000001, "100万", "1m"},
        {1500000, "150万", "1.5m"},
        {123456789, "12345.7万", "123.5m"},
    };
    for (const auto &item : cases) {
        EXPECT_EQ(formatAllianceCount(item.count, QStringLiteral("zh")), QString::fromUtf8(item.zh)) << item.count;
        EXPECT_EQ(formatAllianceCount(item.count, QStringLiteral("en")), QString::fromUtf8(item.en)) << item.count;
    }
    // Without a language argument the function follows the interface language, so one has to be
    // set for this call.
    test::LocaleScope english(QStringLiteral("en"));
    EXPECT_EQ(formatAllianceCount(12345), QStringLiteral("12.3k"));
}

TEST(SharedAllianceCardsTest, GridGeometryAtTheWidthsThatMatter) {
    // The column count changes at exactly 900 and 600, so each limit is tested with the width just
    // below it: 899 gives three columns and 599 gives two. Above 1200 the layout stops growing,
    // and an unknown width is treated as 1200.
    const struct {
        std::optional<double> width;
        int columns;
        double laidOut;
    } cases[] = {{1000, 4, 1000}, {900, 4, 900}, {899, 3, 899}, {600, 3, 600}, {599, 2, 599}, {1600, 4, 1200},
                 {std::nullopt, 4, 1200}};
    for (const auto &item : cases) {
        const auto geometry = SharedAllianceGridGeometry::compute(item.width);
        EXPECT_EQ(geometry.columns, item.columns) << item.width.value_or(-1);
        EXPECT_DOUBLE_EQ(geometry.width, item.laidOut);
    }
    // Four cells of 289.5 take 1158 of the 1200, which leaves 42 for the three gaps between them,
    // 14 each. The cell is 114 taller than its cover.
    const auto wide = SharedAllianceGridGeometry::compute(1200);
    EXPECT_DOUBLE_EQ(wide.cellWidth, 289.5);
    EXPECT_DOUBLE_EQ(wide.coverHeight, 172.1875);
    EXPECT_DOUBLE_EQ(wide.cellHeight, 286.1875);
    // 1600 wide is laid out 1200 wide, centred.
    EXPECT_DOUBLE_EQ(SharedAllianceGridGeometry::compute(1600).cellRect(0).left(), 200);
    // With four columns, index 5 is the second cell of the second row, so its top is one cell
    // height plus the row gap of 16.
    EXPECT_DOUBLE_EQ(SharedAllianceGridGeometry::compute(1600).cellRect(5).top(), 286.1875 + 16);
}

TEST(SharedAllianceCardsTest, ListsPagersAndEmptyLists) {
    test::LocaleScope locale(QStringLiteral("zh"));
    for (const AllianceCardMode mode : {AllianceCardMode::grid, AllianceCardMode::list, AllianceCardMode::swiper}) {
        SharedAllianceCardList empty({}, mode, {}, QStringLiteral("暂无书院"));
        // The height depends on the width, so it is asked for at the same width the widget is then
        // given.
        empty.resize(500, empty.heightForWidth(500));
        empty.show();
        EXPECT_TRUE(empty.cards().isEmpty());
        ASSERT_TRUE(empty.findChild<SharedText *>(QStringLiteral("sharedAllianceEmptyText")));
        // The message is the only child, so no pager or grid parts are left beside it in any of
        // the three modes.
        EXPECT_EQ(empty.children().size(), 1);
    }
    // Each tap records the card id followed by its index, so "b1" proves that the callback got the
    // right card and the right position together. The list is declared before the widget whose
    // callback refers to it, and so outlives it.
    QStringList taps;
    const QList<AllianceCardData> items = {allianceCard("a", "青石", 12345, 3), allianceCard("b", "墨池", 5, 1000, false)};
    SharedAllianceCardList list(items, AllianceCardMode::list,
                                [&taps](const AllianceCardData &card, qsizetype index) { taps << card.id + QString::number(index); },
                                QString());
    list.resize(420, list.heightForWidth(420));
    list.show();
    QWidget *tile = list.cards().at(1);
    EXPECT_EQ(tile->findChild<SharedText *>(QStringLiteral("allianceMemberCount"))->text(), QStringLiteral("5 成员"));
    EXPECT_EQ(list.cards().at(0)->findChild<SharedText *>(QStringLiteral("allianceMemberCount"))->text(),
              QStringLiteral("1.2万 成员"));
    // Cards in list mode are stacked with a gap of 12.
    EXPECT_EQ(tile->y(), list.cards().at(0)->height() + 12);
    // The click lands near the lower left of the tile, away from its middle, to show that the card
    // answers outside its centre too.
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(40, tile->height() - 10));
    EXPECT_EQ(taps, QStringList({QStringLiteral("b1")}));
    // A screen reader finds the card by the academy's name and presses it as a click does.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(tile);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("墨池"));
    ASSERT_TRUE(face->actionInterface());
    // The second "b1" must come from this action alone; the mouse click above already accounts for
    // the first.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, QStringList({QStringLiteral("b1"), QStringLiteral("b1")}));
    // The second card was built with isPublic false. List mode adds the word for academy after the
    // visibility, while the grid card checked further down shows the visibility alone.
    EXPECT_EQ(tile->findChild<SharedText *>(QStringLiteral("allianceVisibilityLabel"))->text(), QStringLiteral("私密 · 书院"));

    // The pager shows plain digits, without units.
    SharedAllianceCardList pager(items, AllianceCardMode::swiper, {}, QString());
    pager.resize(500, 180);
    pager.show();
    EXPECT_EQ(pager.cards().at(0)->findChild<SharedText *>(QStringLiteral("allianceMemberCount"))->text(),
              QStringLiteral("12345"));
    // Cards are 408 wide with a gap of 12, so the second starts at 420. In a pager 500 wide that
    // leaves 80 pixels of it in view beside the first. The cards take the full height of 180.
    EXPECT_EQ(pager.cards().at(1)->geometry(), QRect(420, 0, 408, 180));

    SharedAllianceCardList grid(items, AllianceCardMode::grid, {}, QString());
    grid.resize(1600, grid.heightForWidth(1600));
    grid.show();
    // The same centring as in the geometry test: (1600 - 1200) / 2 = 200.
    EXPECT_EQ(grid.cards().at(0)->geometry().left(), 200);
    EXPECT_EQ(grid.cards().at(0)->accessibleName(), QStringLiteral("青石"));
    EXPECT_EQ(grid.cards().at(0)->findChild<SharedText *>(QStringLiteral("allianceVisibilityLabel"))->text(),
              QStringLiteral("公开"));
}

TEST(UserAvatarTest, SourcesAreClassifiedAndLocalPathsStayInsideTheAppFolders) {
    test::TempDataRoot root;
    const QString inside = root.file(QStringLiteral("avatars/me.png"));
    // The first ".." only cancels "avatars"; the second one climbs out of the data root. The text
    // still begins with the root's path, so a bare prefix comparison would accept it.
    const QString escape = root.file(QStringLiteral("avatars/../../etc/passwd"));
    // Surrounding spaces are ignored, and the case of the scheme and of the suffix does not
    // matter. The vector flag looks at the end of the whole value, so "a.svg?x=1" is not a vector.
    // Nothing in this test writes the file behind the accepted local path, so classification does
    // not depend on it existing.
    const struct {
        std::optional<QString> value;
        UserAvatarSourceKind kind;
        bool vector;
    } cases[] = {
        {std::nullopt, UserAvatarSourceKind::none, false},
        {QStringLiteral("   "), UserAvatarSourceKind::none, false},
        {QStringLiteral(" https://cdn.example/a.png "), UserAvatarSourceKind::network, false},
        {QStringLiteral("HTTPS://cdn.example/a.SVG"), UserAvatarSourceKind::network, true},
        // Plain http is fetched only from a local stand-in server a test allows.
        {QStringLiteral("http://cdn.example/a.png"), UserAvatarSourceKind::refusedLocal, false},
        {QStringLiteral("http://127.0.0.1:8080/a.png"), UserAvatarSourceKind::refusedLocal, false},
        {QStringLiteral("https://cdn.example/a.svg?x=1"), UserAvatarSourceKind::network, false},
        {QStringLiteral("ftp://x"), UserAvatarSourceKind::refusedLocal, false},
        {QStringLiteral("avatar.png"), UserAvatarSourceKind::refusedLocal, false},
        {QStringLiteral("/home/u/.ssh/id_rsa"), UserAvatarSourceKind::refusedLocal, false},
        {QStringLiteral("file:///etc/passwd"), UserAvatarSourceKind::refusedLocal, false},
        {escape, UserAvatarSourceKind::refusedLocal, false},
        {inside, UserAvatarSourceKind::localFile, false},
        {root.file(QStringLiteral("avatars/me.Svg")), UserAvatarSourceKind::localFile, true},
    };
    for (const auto &item : cases) {
        const UserAvatarSource source = classifyUserAvatarSource(item.value);
        EXPECT_EQ(source.kind, item.kind) << item.value.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(source.isVector, item.vector) << item.value.value_or(QStringLiteral("<none>")).toStdString();
    }
    // A link out of the application folder is followed before the check.
    test::writeFile(root.file(QStringLiteral("outside/secret.png")), test::solidPng(Qt::red));
    // The link's target needs a directory of its own, apart from the data root. A target under the
    // root would be allowed, and the refusal below would not be tested.
    QTemporaryDir other;
    const QString target = other.filePath(QStringLiteral("secret.png"));
    test::writeFile(target, test::solidPng(Qt::red));
    const QString link = root.file(QStringLiteral("avatars/link.png"));
    // QFile::link does not create missing folders, so the link's parent must exist first.
    QDir().mkpath(root.file(QStringLiteral("avatars")));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(classifyUserAvatarSource(link).kind, UserAvatarSourceKind::refusedLocal);
}

TEST(UserAvatarTest, LocalFilesDrawOrFallBack) {
    test::TempDataRoot root;
    const QString png = root.file(QStringLiteral("avatars/me.png"));
    // The source is twice as wide as it is high, so the square picture expected below shows that
    // the avatar fits it to the circle's box and does not keep the file's shape.
    test::writeFile(png, test::solidPng(Qt::green, 20, 10));
    const QString svg = root.file(QStringLiteral("avatars/me.svg"));
    test::writeFile(svg, R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="#0000ff"/></svg>)");
    const QString broken = root.file(QStringLiteral("avatars/broken.png"));
    test::writeFile(broken, "not a picture");

    // The builder returns no widget at all for a missing file, which lets the caller fall back at
    // once.
    EXPECT_EQ(buildLocalFileAvatar(root.file(QStringLiteral("avatars/missing.png")), nullptr, false, 40), nullptr);

    UserCircleAvatar raster(QStringLiteral("林"), png, 20);
    auto *image = qobject_cast<SharedAvatarImage *>(raster.picture());
    ASSERT_TRUE(image);
    // The picture is not there straight after construction; reading it without this wait could
    // find it empty.
    ASSERT_TRUE(test::waitUntil([&] { return image->hasPicture(); }));
    // A radius of 20 gives a box of 40 by 40, and (20, 20) is its middle, clear of the rounded
    // edge.
    EXPECT_EQ(image->picture().size(), QSize(40, 40));
    EXPECT_EQ(image->picture().pixelColor(20, 20), QColor(Qt::green));
    // The avatar itself is never shown, so isVisible() would be false in any case. isVisibleTo()
    // asks whether the placeholder would appear if the avatar did.
    EXPECT_FALSE(raster.placeholder()->isVisibleTo(&raster));

    UserCircleAvatar vector(QStringLiteral("林"), svg, 20);
    auto *drawing = qobject_cast<SharedAvatarImage *>(vector.picture());
    ASSERT_TRUE(drawing);
    ASSERT_TRUE(test::waitUntil([&] { return drawing->hasPicture(); }));
    EXPECT_EQ(drawing->picture().pixelColor(20, 20), QColor(Qt::blue));

    UserCircleAvatar undecodable(QStringLiteral("林"), broken, 20);
    auto *failed = qobject_cast<SharedAvatarImage *>(undecodable.picture());
    ASSERT_TRUE(failed);
    // Before loading ends hasPicture() is false for a good file too, so the test must wait for
    // settled, which is emitted on failure as well. The connection is made after the avatar is
    // built, so the signal has to come later than the constructor.
    bool settledOnce = false;
    QObject::connect(failed, &SharedAvatarImage::settled, [&settledOnce] { settledOnce = true; });
    ASSERT_TRUE(test::waitUntil([&] { return settledOnce; }));
    EXPECT_FALSE(failed->hasPicture());
    EXPECT_TRUE(undecodable.placeholder()->isVisibleTo(&undecodable));

    // A missing file shows the fallback circle alone, not an empty box.
    UserCircleAvatar missing(QStringLiteral("林"), root.file(QStringLiteral("avatars/gone.png")), 20);
    EXPECT_EQ(missing.picture(), nullptr);
    // The placeholder sits directly in the avatar and fills the whole box, twice the radius on
    // each side, with no picture widget around it.
    EXPECT_EQ(missing.placeholder()->parentWidget(), &missing);
    EXPECT_EQ(missing.placeholder()->geometry(), QRect(0, 0, 40, 40));
}

TEST(UserAvatarTest, FallbackCircleLetters) {
    // The letter is the first character as a reader sees it, not the first code unit: the emoji is
    // several code points held together by a joiner, and "e" keeps its combining accent. Trimming
    // happens before the choice, so "   " becomes empty and gives "?". Without trimming, " 林"
    // gives the space itself.
    const struct {
        const char *name;
        bool trim;
        const char *letter;
    } cases[] = {{"  林清  ", true, "林"}, {"   ", true, "?"}, {"", true, "?"}, {"👩‍💻 dev", true, "👩‍💻"},
                 {"e\u0301mile", true, "e\u0301"}, {" 林", false, " "}, {"", false, "?"}};
    for (const auto &item : cases) {
        UserAvatarCircle circle(QString::fromUtf8(item.name), 20, {}, item.trim);
        EXPECT_EQ(circle.letter(), QString::fromUtf8(item.letter)) << item.name;
    }
}

TEST(SharedSmallCardsTest, MetricCardFlagCombinations) {
    // The two flags govern different values. Compact sets the radius to 11 and the gap to 2; dense
    // sets the vertical padding to 2 and the minimum height to 36. Where both have a say dense
    // wins, so the last row has 2 and 36 instead of compact's 4 and 42.
    const struct {
        SharedMetricCardOptions options;
        double radius;
        int vertical;
        int minimum;
        int gap;
    } cases[] = {
        {{}, 14, 8, 52, 3},
        {{.compact = true}, 11, 4, 42, 2},
        {{.dense = true}, 14, 2, 36, 3},
        {{.compact = true, .dense = true}, 11, 2, 36, 2},
    };
    for (const auto &item : cases) {
        const auto geometry = SharedMetricCard::geometryFor(item.options);
        EXPECT_EQ(geometry.radius, item.radius);
        EXPECT_EQ(geometry.verticalPadding, item.vertical);
        EXPECT_EQ(geometry.minimumHeight, item.minimum);
        EXPECT_EQ(geometry.gap, item.gap);
        EXPECT_EQ(geometry.horizontalPadding, 8);
    }
    int taps = 0;
    SharedMetricCard card(QStringLiteral("community-overview-works"), QStringLiteral("作品"), QStringLiteral("1.2万"),
                          [&taps] { ++taps; }, {.elevated = true, .valueFirst = true});
    card.resize(120, 60);
    card.show();
    EXPECT_EQ(card.objectName(), QStringLiteral("community-overview-works"));
    // This order comes from valueFirst.
    EXPECT_LT(card.valueText()->y(), card.labelText()->y());
    QTest::mouseClick(&card, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    SharedMetricCard quiet(QStringLiteral("stats-reading-metric-card"), QStringLiteral("阅读"), QStringLiteral("3"));
    // No callback was passed, and that alone makes the card not tappable. It still keeps the
    // minimum height of 52 that the default options give.
    EXPECT_FALSE(quiet.isTappable());
    EXPECT_GE(quiet.minimumHeight(), 52);
}

TEST(SharedSmallCardsTest, SectionCardKeepsItsChildWithAnEmptyTitle) {
    auto *child = new QLabel(QStringLiteral("内容"));
    SharedSectionCard card(QString(), child);
    card.resize(300, card.sizeHint().height());
    card.show();
    EXPECT_TRUE(child->isVisible());
    EXPECT_GT(child->y(), card.titleText()->y());
    // The empty title still takes up a line, so the child starts lower than the title instead of
    // moving up into its place.
    EXPECT_GT(card.titleText()->height(), 0);
}

TEST(SharedSmallCardsTest, ScreenshotOfAcademiesPeopleAndNumbers) {
    test::TempDataRoot root;
    test::LocaleScope locale(QStringLiteral("zh"));
    QList<AllianceCardData> academies = {allianceCard("a", "青石书院", 12345, 321), allianceCard("b", "墨池", 88, 12, false),
                                         allianceCard("c", "Lantern Club", 1500000, 2000), allianceCard("d", "夜航", 3, 0)};
    // The first academy keeps its default cover, and the other three take one preset each of the
    // gradient, image and color kinds, so the page shows four ways of drawing a cover.
    academies[1].coverSource = QStringLiteral("custom");
    academies[1].coverId = QStringLiteral("preset:gradient:gradient5");
    academies[2].coverSource = QStringLiteral("custom");
    academies[2].coverId = QStringLiteral("preset:image:3");
    academies[3].coverSource = QStringLiteral("custom");
    academies[3].coverId = QStringLiteral("preset:color:tint2");
    // The page lives on the stack and the widgets below are made with new. Adding them to its
    // layouts makes the page their parent, so they are deleted with it.
    QWidget page;
    page.setObjectName(QStringLiteral("academyPage"));
    // The selector names the page's object name, which keeps the background from spreading to the
    // child widgets. Both names must stay equal for the rule to apply.
    page.setStyleSheet(QStringLiteral("#academyPage { background: %1; }")
                           .arg(ThemeService::instance()->tokens().pageBackground.name()));
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    column->addWidget(new SharedAllianceCardList(academies, AllianceCardMode::grid, {}, QString()));
    column->addWidget(new SharedAllianceCardList(academies.mid(0, 1), AllianceCardMode::list, {}, QString()));
    column->addWidget(new SharedAllianceCardList(academies, AllianceCardMode::swiper, {}, QString()));
    auto *people = new QHBoxLayout;
    people->addWidget(new SharedUserGridCell(QStringLiteral("林清"), std::nullopt, QStringLiteral("12 篇作品"), 26, {}));
    people->addWidget(new SharedUserGridCell(QStringLiteral("Ada"), std::nullopt, QString(), 26, {}));
    people->addWidget(new SharedMetricCard(QStringLiteral("m1"), QStringLiteral("书院"), QStringLiteral("12"), {},
                                           {.elevated = true, .valueFirst = true}));
    people->addWidget(new SharedMetricCard(QStringLiteral("m2"), QStringLiteral("阅读时长"), QStringLiteral("3.5 小时"), {}, {}));
    column->addLayout(people);
    column->addWidget(new SharedAuthorProfileCard(QStringLiteral("林清"), std::nullopt, QStringLiteral("邀请于 2024-05-01"),
                                                  QStringLiteral("已生效"),
                                                  sharedLineIcon(QStringLiteral("checkCircle"), Qt::black, 15), [] {}));
    column->addWidget(new SharedUserTile(QStringLiteral("查看全部评论"), sharedLineIcon(QStringLiteral("forum"), Qt::black, 18), 18,
                                         new QLabel(QStringLiteral(">")), [] {}));
    column->addWidget(new SharedSectionCard(QStringLiteral("简介"), new QLabel(QStringLiteral("一座山城里的三代人。"))));
    column->addStretch(1);
    page.resize(760, 1400);
    page.show();
    // The condition is never true, so this simply keeps waiting until the limit of 150 runs out,
    // giving the page time to settle before the screenshot. The false result is expected and
    // ignored.
    test::waitUntil([] { return false; }, 150);
    EXPECT_FALSE(test::screenshot(page, QStringLiteral("academy-cards")).isNull());
}

} // namespace
