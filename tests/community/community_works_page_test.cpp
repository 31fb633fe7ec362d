/*
 * Opens the works page by its address in a booted shell and checks what it asks the fake back end
 * for and what it shows. A test scripts the store's answer, or leaves the seeded one, then calls
 * openWorks, which pushes the location and waits for the load to end. After that it reads the
 * page's list, the widgets found by object name, or the router's location. Filters and the view
 * switch work on the works already loaded, so those checks read the result right after a click.
 * Scripts, outages and the image loader's policy must be set before the page opens.
 */
#include "features/community/presentation/community_works_page.h"
#include "l10n/message_keys.h"
#include "shared/data/network_image_loader.h"
#include "shared/presentation/shared_fill_picture.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_view_mode_icon.h"

#include "community_detail_fixture.h"

#include <QTest>
#include <QUrlQuery>

namespace inkvale::test {

namespace {

// One listed store work as the server sends it.
Json storeWork(const char *id, const char *title, const char *serial, Json cover = nullptr, double rating = 0,
               qint64 readers = 0) {
    Json item{{"id", id},
              {"title", title},
              {"communityId", "c-test"},
              {"status", "listed"},
              {"rating", rating},
              {"readerCount", readers},
              {"work", {{"id", std::string("w-") + id}, {"title", title}, {"authorName", "作者"}, {"coverUrl", std::move(cover)}}}};
    // A null serial leaves the key out altogether, so a test can send a work with no serial
    // status, which is not the same as an unknown one.
    if (serial) item["serialStatus"] = serial;
    return item;
}

Json worksPage(const QList<Json> &works) {
    // Starts as an explicit array so that no works gives an empty list and not a JSON null. The
    // total is the number of works passed in, which the footer texts rely on.
    Json items = Json::array();
    for (const Json &work : works) items.push_back(work);
    return Json{{"items", items}, {"total", works.size()}, {"page", 1}, {"pageSize", 60}};
}

// Keeps the page's order, so comparing with a list of ids checks the order as well as the choice.
QStringList idsOf(const QList<OnlineStoreWorkItem> &works) {
    QStringList ids;
    for (const OnlineStoreWorkItem &work : works) ids << work.id;
    return ids;
}

} // namespace

class CommunityWorksPageTest : public CommunityDetailFixture {
protected:
    CommunityWorksPage *works() const { return pageOf<CommunityWorksPage>(); }
    CommunityWorksPage &openWorks(const QString &location) {
        boot();
        navigator->router()->push(location);
        // The page may not exist yet on the first polls, hence the null check. An answer that
        // failed also ends the loading, so tests that expect an error open the page through here
        // too.
        EXPECT_TRUE(waitUntil([&] { return works() && !works()->isLoading(); }));
        return *works();
    }
    void answerWorks(const Json &answer) {
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/store"), {FakeBackEnd::json(answer)});
    }
    // An ASSERT in a helper leaves only the helper, so a missing chip is reported but the calling
    // test runs on.
    void chooseFilter(int index) {
        auto *chip = works()->content()->findChild<QToolButton *>(QStringLiteral("community-works-page-filter-%1").arg(index));
        ASSERT_TRUE(chip);
        chip->click();
    }
    QString footer() const {
        auto *label = works()->content()->findChild<QLabel *>(QStringLiteral("community-works-footer"));
        // A missing footer gives a text that no test expects, so the comparison fails readably
        // instead of crashing on a null label.
        return label ? label->text() : QStringLiteral("(no footer)");
    }
    // Grid cards and list rows have different name prefixes. Trying both lets a test use the same
    // call before and after the view switch; null means the work is in neither.
    QWidget *workOf(const QString &id) const {
        QWidget *content = works()->content();
        if (auto *card = content->findChild<QWidget *>(QStringLiteral("community-works-card-") + id)) return card;
        return content->findChild<QWidget *>(QStringLiteral("community-works-row-") + id);
    }
    QStringList texts(QWidget *within) const {
        QStringList found;
        for (SharedText *text : within->findChildren<SharedText *>()) found << text->text();
        return found;
    }
};

// The seeded academy: seven listed works (the signed-out view), three of them completed, two featured.
TEST_F(CommunityWorksPageTest, AsksForTheNewestSixtyListedWorksAndCountsWhatEachFilterShows) {
    CommunityWorksPage &page = openWorks(QStringLiteral("/community-works?cid=c-qingdeng"));
    ASSERT_FALSE(page.errorMessage());
    const FakeRequest request = backEnd.last(QStringLiteral("GET"), QStringLiteral("/social/store"));
    QUrlQuery query;
    query.setQueryItems(request.queryItems);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("communityId")), QStringLiteral("c-qingdeng"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("take")), QStringLiteral("60"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("status")), QStringLiteral("listed"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("sort")), QStringLiteral("latest"));
    // Featured works are not asked for separately: the filter for them picks from the list already
    // loaded, as the counts below show.
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("recommended")));
    ASSERT_EQ(page.items().size(), 7);
    struct Case {
        int filter;
        qsizetype shown;
        const char *footer;
    };
    // All filters work on the same seven works: 0 shows all, 1 the four not completed (7 - 3), 2
    // the three completed and 3 the two featured. The footer's second number stays 7 throughout.
    for (const Case &row : {Case{0, 7, "Showing 7 of 7 works"}, Case{1, 4, "Showing 4 of 7 works"},
                            Case{2, 3, "Showing 3 of 7 works"}, Case{3, 2, "Showing 2 of 7 works"}}) {
        SCOPED_TRACE(row.filter);
        chooseFilter(row.filter);
        EXPECT_EQ(page._visible().size(), row.shown);
        EXPECT_EQ(footer(), QString::fromUtf8(row.footer));
        EXPECT_TRUE(page.content()->findChild<QToolButton *>(QStringLiteral("community-works-page-filter-%1").arg(row.filter))->isChecked());
    }
}

// A missing or unknown serial status counts as ongoing; a filter that leaves nothing keeps the footer.
TEST_F(CommunityWorksPageTest, TheFiltersReadTheSerialStatusAndAnEmptyFilterKeepsTheFooter) {
    // Traced through the filters: s-1 has no status and s-2 an unknown one, so both count as
    // ongoing; s-3 is completed; none is featured, so filter 3 is left with nothing.
    answerWorks(worksPage({storeWork("s-1", "甲", nullptr), storeWork("s-2", "乙", "paused"), storeWork("s-3", "丙", "completed")}));
    CommunityWorksPage &page = openWorks(QStringLiteral("/community-works?cid=c-test"));
    chooseFilter(1);
    EXPECT_EQ(idsOf(page._visible()), (QStringList{"s-1", "s-2"}));
    chooseFilter(2);
    EXPECT_EQ(idsOf(page._visible()), QStringList{"s-3"});
    chooseFilter(3);
    EXPECT_TRUE(page._visible().isEmpty());
    auto *empty = page.content()->findChild<QLabel *>(QStringLiteral("community-works-page-empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), appText(MessageKeys::communityWorksEmpty));
    EXPECT_EQ(footer(), QStringLiteral("Showing 0 of 3 works"));
    // The grid badge and the list row say the same.
    chooseFilter(0);
    EXPECT_EQ(workOf(QStringLiteral("s-1"))->findChild<QLabel *>(QStringLiteral("community-works-status"))->text(),
              appText(MessageKeys::communityWorksOngoing));
    // After the click the works are list rows, where the status stands in one text with the author
    // instead of in a badge of its own.
    page.viewSwitch()->click();
    EXPECT_TRUE(texts(workOf(QStringLiteral("s-3"))).contains(QStringLiteral("作者 · ") + appText(MessageKeys::communityWorksCompleted)));
}

TEST_F(CommunityWorksPageTest, ABlankAcademyShowsTheEmptyTextWithoutARequest) {
    // The %20 decodes to a single space, so the id is present but blank. The page must treat it
    // like no academy: an empty list, no error and no request.
    CommunityWorksPage &page = openWorks(QStringLiteral("/community-works?cid=%20"));
    EXPECT_FALSE(page.errorMessage());
    EXPECT_TRUE(page.items().isEmpty());
    EXPECT_TRUE(page.content()->findChild<QLabel *>(QStringLiteral("community-works-page-empty")));
    EXPECT_EQ(footer(), QStringLiteral("Showing 0 of 0 works"));
    EXPECT_TRUE(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/social/store")).isEmpty());
}

TEST_F(CommunityWorksPageTest, AnAnswerWhoseItemsAreNoListShowsTheRetryText) {
    // The inner braces make an object with the key id, not a list holding one work, so the answer
    // is valid JSON of the wrong shape.
    answerWorks(Json{{"items", {{"id", "s-1"}}}, {"total", 1}});
    CommunityWorksPage &page = openWorks(QStringLiteral("/community-works?cid=c-test"));
    ASSERT_TRUE(page.errorMessage());
    EXPECT_EQ(*page.errorMessage(), appText(MessageKeys::communityRetryTitle));
    // With an error the page has no content at all, so no footer can claim a number of works.
    EXPECT_FALSE(page.content());
}

TEST_F(CommunityWorksPageTest, NoAnswerSaysTheConnectionFailedAndNoWorksAreClaimed) {
    backEnd.setOutage(FakeBackEnd::Reply::reset());
    CommunityWorksPage &page = openWorks(QStringLiteral("/community-works?cid=c-test"));
    ASSERT_TRUE(page.errorMessage());
    EXPECT_EQ(*page.errorMessage(), appText(MessageKeys::inviteNetworkUnavailable));
    EXPECT_FALSE(page.content());
    backEnd.setOutage(std::nullopt);
}

// Only a picture the network loader may fetch is drawn; every other address shows the letter.
TEST_F(CommunityWorksPageTest, OnlyAFetchableCoverIsDrawnAndTheRestShowTheFirstLetter) {
    LoopbackHttpServer pictures;
    const QByteArray blue = pngBytes(QSize(30, 40), Qt::blue);
    pictures.route(QStringLiteral("/blue.png"), [blue](const QHttpServerRequest &) {
        return LoopbackHttpServer::Reply::text(200, blue, "image/png");
    });
    const NetworkImagePolicy before = NetworkImageLoader::shared().policy();
    NetworkImagePolicy loopback = before;
    loopback.allowLoopbackHttp = true;
    NetworkImageLoader::shared().setPolicy(loopback);
    // The loader is shared by the whole process, so its policy must be put back for later tests.
    // The pointer owns nothing but its deleter, which runs when the test's scope ends, also when
    // an ASSERT returns early.
    const std::shared_ptr<void> restore(nullptr, [before](void *) { NetworkImageLoader::shared().setPolicy(before); });
    const std::string served = (pictures.base() + QStringLiteral("/blue.png")).toStdString();
    // One address the loopback policy allows, then four it must turn down: a file URL, a device
    // path, plain http to another host, and blanks. The third title starts with a family emoji
    // made of several code points, so its letter must be the whole visible character and not the
    // first code unit.
    answerWorks(worksPage({storeWork("s-1", "灯下长夜", "ongoing", served), storeWork("s-2", "海港", "ongoing", "file:///etc/passwd"),
                           storeWork("s-3", "👩‍👩‍👧家", "ongoing", "/dev/zero"),
                           storeWork("s-4", "北窗", "ongoing", "http://example.org/x.png"), storeWork("s-5", "雨巷", "ongoing", "  ")}));
    CommunityWorksPage &page = openWorks(QStringLiteral("/community-works?cid=c-test"));
    struct Case {
        const char *id;
        bool fetches;
        const char *letter;
    };
    for (const Case &row : {Case{"s-1", true, "灯"}, Case{"s-2", false, "海"}, Case{"s-3", false, "👩‍👩‍👧"},
                            Case{"s-4", false, "北"}, Case{"s-5", false, "雨"}}) {
        SCOPED_TRACE(row.id);
        auto *cover = workOf(QString::fromLatin1(row.id))->findChild<CommunityMiniCover *>();
        ASSERT_TRUE(cover);
        EXPECT_EQ(cover->fetches(), row.fetches);
        EXPECT_EQ(cover->letter(), QString::fromUtf8(row.letter));
    }
    auto *drawn = workOf(QStringLiteral("s-1"))->findChild<CommunityMiniCover *>();
    // Drawn once the loader scaled it to the box on a worker.
    ASSERT_TRUE(waitUntil([&] { return drawn->hasPicture() && drawn->picture()->isScaledFor(drawn->size()); }, 5000));
    // The scaled copy is looked up in device pixels, so the cover's size is multiplied by the
    // pixel ratio; on a scaled display the plain size would miss it.
    EXPECT_TRUE(NetworkImageLoader::shared().cachedScaled(drawn->picture()->image(),
                                                          (QSizeF(drawn->size()) * drawn->devicePixelRatioF()).toSize()));
    const QImage shot = drawn->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::blue));
    // Five works, one request: the picture server was asked once, for the one cover that may be
    // fetched.
    EXPECT_EQ(pictures.log().size(), 1);
    EXPECT_FALSE(workOf(QStringLiteral("s-2"))->findChild<CommunityMiniCover *>()->hasPicture());

    // With no title there is no first letter to take, so the cover falls back to a fixed
    // character.
    OnlineStoreWorkItem untitled;
    untitled.coverUrl = QStringLiteral("file:///etc/passwd");
    EXPECT_EQ(CommunityMiniCover(untitled).letter(), QStringLiteral("书"));
}

TEST_F(CommunityWorksPageTest, ATapOpensTheStorePageByStoreItemIdElseById) {
    CommunityWorksPage &page = openWorks(QStringLiteral("/community-works?cid=c-qingdeng&view=list"));
    EXPECT_FALSE(page.isGridView());
    // Copied before the click, because the page it is read from is left by the navigation.
    const QString first = page.items().first().storeItemId;
    QTest::mouseClick(workOf(first), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/work/") + first; }));
    navigator->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return works() != nullptr; }));
    // Has an id but no storeItemId, so the page must fall back to the id. _open is called directly
    // because no listed work here is of this kind.
    OnlineStoreWorkItem legacy;
    legacy.id = QStringLiteral("w-legacy");
    works()->_open(legacy);
    ASSERT_TRUE(waitUntil([&] { return location() == QStringLiteral("/work/w-legacy"); }));
}

TEST_F(CommunityWorksPageTest, CountsRatingsAndLongTitlesAreShownCompactly) {
    // Below ten thousand the number is shown as it is; from there it is divided by 10000 and given
    // one decimal, so 12345 becomes 1.2345 and then 1.2.
    for (const auto &[count, shown] : {std::pair{qint64(9999), "9999"}, std::pair{qint64(10000), "1.0万"}, std::pair{qint64(12345), "1.2万"}}) {
        EXPECT_EQ(CommunityWorksPage::compactCount(count), QString::fromUtf8(shown));
    }
    // A rating of 0 means none and is left out of the line. 4.25 lies exactly between two decimals
    // and must come out as 4.3, rounded up. The 5000-character title lives in a temporary string,
    // which lasts until this statement ends, after storeWork has copied it into the JSON.
    answerWorks(worksPage({storeWork("s-1", "无分", "ongoing", nullptr, 0, 12345), storeWork("s-2", "有分", "ongoing", nullptr, 4.25, 88),
                           storeWork("s-3", std::string(5000, 'x').c_str(), "ongoing")}));
    CommunityWorksPage &page = openWorks(QStringLiteral("/community-works?cid=c-test"));
    EXPECT_TRUE(texts(workOf(QStringLiteral("s-1"))).contains(QStringLiteral("1.2万 reads")));
    EXPECT_TRUE(texts(workOf(QStringLiteral("s-2"))).contains(QStringLiteral("4.3 · 88 reads")));
    // Lets the layout run first, since whether a title is cut depends on the width it was given.
    QCoreApplication::processEvents();
    SharedText *title = nullptr;
    // The title is found by its full length, which works because text() returns the whole string
    // even when only part of it is drawn.
    for (SharedText *text : workOf(QStringLiteral("s-3"))->findChildren<SharedText *>()) {
        if (text->text().size() == 5000) title = text;
    }
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->isCut());
    // The card keeps its height however long the title is, so one long title cannot stretch its
    // row.
    EXPECT_EQ(workOf(QStringLiteral("s-3"))->height(), 224);
    // The list never shows the rating.
    page.viewSwitch()->click();
    EXPECT_TRUE(texts(workOf(QStringLiteral("s-2"))).contains(QStringLiteral("88 reads")));
    EXPECT_FALSE(texts(workOf(QStringLiteral("s-2"))).contains(QStringLiteral("4.3 · 88 reads")));
}

// The switch has no tooltip; a screen reader still hears what it switches to.
TEST_F(CommunityWorksPageTest, TheViewSwitchIsNamedWithoutATooltip) {
    // Only the exact lower-case "list" selects the list; no value and "LIST" both give the grid.
    for (const char *view : {"", "&view=list", "&view=LIST"}) {
        SCOPED_TRACE(view);
        CommunityWorksPage &page = openWorks(QStringLiteral("/community-works?cid=c-qingdeng") + QLatin1String(view));
        const bool grid = QLatin1String(view) != QLatin1String("&view=list");
        EXPECT_EQ(page.isGridView(), grid);
        EXPECT_TRUE(page.viewSwitch()->toolTip().isEmpty());
        // The name tells where a press leads, not what is shown now: in the grid it is the list
        // view's text, and in the list the grid's.
        EXPECT_EQ(page.viewSwitch()->accessibleName(),
                  appText(grid ? MessageKeys::communityPeopleListView : MessageKeys::communityPeopleGridView));
        navigator->router()->pop();
    }
}

} // namespace inkvale::test
