/*
 * Drives two cooperation pages of an academy through the router: the console for its owner and
 * platform staff, and the public page reached by an invite code. The fixture seeds the fake back
 * end with demo records, and tests edit those records or script replies before a page loads, then
 * compare named widgets, logged requests and the current location. Reloading reads the edited
 * record again, so one test can take a page through several states. Tests that open a page more
 * than once close the old one first, and the close waits until the widget is really deleted.
 */
#include "community_detail_fixture.h"

#include "features/community/presentation/community_cooperation_console_page.h"
#include "features/community/presentation/community_public_cooperation_page.h"
#include "app/shell/app_sheet.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/data/network_image_loader.h"
#include "shared/presentation/shared_feature_page.h"

#include <QAbstractButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;
using Reply = FakeBackEnd::Reply;

namespace {

// A clipboard whose copy waits until the test lets it finish.
class HeldClipboard final : public AppClipboardService {
public:
    // Waits for a signal of the latch, and the text is stored only afterwards. Until then held
    // keeps its former value.
    QCoro::Task<> copyText(QString text) override {
        co_await qCoro(&latch, &QObject::objectNameChanged);
        held = text;
    }
    QCoro::Task<AppClipboardContent> readContent() override { co_return AppClipboardContent{held, std::nullopt}; }
    // Qt emits objectNameChanged only when the name really changes, so each release makes the name
    // one letter longer. A release with no copy waiting is lost.
    void release() { latch.setObjectName(latch.objectName() + QLatin1Char('x')); }
    QObject latch;
    std::optional<QString> held;
};

class CommunityCooperationPagesTest : public CommunityDetailFixture {
protected:
    void SetUp() override {
        // The base set-up runs first, because the seeding below works on its accounts and
        // communities.
        CommunityDetailFixture::SetUp();
        backEnd.cooperation().seedDemo(backEnd.accounts(), backEnd.community());
    }
    // Refers to the live record in the fake back end, so an edit shows at the next load.
    Json &qingdengItem() { return backEnd.cooperation().byCode(QStringLiteral("QDSY2345"))->item; }

    // Waits in two steps, first for the page to exist and then for its load to end, because
    // isLoading() needs a page to be called on.
    CommunityCooperationConsolePage &openConsole(const QString &id = QStringLiteral("c-qingdeng")) {
        boot();
        navigator->router()->push(QStringLiteral("/community/") + id + QStringLiteral("/cooperation"));
        EXPECT_TRUE(waitUntil([&] { return pageOf<CommunityCooperationConsolePage>() != nullptr; }));
        CommunityCooperationConsolePage *console = pageOf<CommunityCooperationConsolePage>();
        EXPECT_TRUE(waitUntil([&] { return !console->isLoading(); }));
        return *console;
    }
    CommunityPublicCooperationPage &openPublic(const QString &code = QStringLiteral("QDSY2345")) {
        boot();
        navigator->router()->push(QStringLiteral("/alliance/") + code);
        EXPECT_TRUE(waitUntil([&] { return pageOf<CommunityPublicCooperationPage>() != nullptr; }));
        CommunityPublicCooperationPage *shown = pageOf<CommunityPublicCooperationPage>();
        EXPECT_TRUE(waitUntil([&] { return !shown->isLoading(); }));
        return *shown;
    }
    // Pops the page and waits for its deletion, which the QPointer shows by turning null. The
    // deferred deletes are sent by hand, since processing events in Qt does not by itself deliver
    // them. Without this the old widget could linger beside the next page of the same type.
    template <typename Page>
    void closeCurrent() {
        const QPointer<Page> shown = pageOf<Page>();
        navigator->router()->pop();
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown.isNull();
        }));
    }
    static QString textOf(QWidget &page, const QString &name) {
        auto *label = page.findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    // The texts come in the order of the widget tree, which the callers rely on when they take the
    // first or last entries.
    static QStringList namedTexts(QWidget &page, const QString &name) {
        QStringList texts;
        for (QLabel *label : page.findChildren<QLabel *>(name)) texts << label->text();
        return texts;
    }
    qsizetype events(const QString &code = QStringLiteral("QDSY2345")) const {
        return backEnd.requests(QStringLiteral("POST"), QStringLiteral("/community/cooperation/") + code + QStringLiteral("/events")).size();
    }
    // The academy as its owner sees it, and a snapshot of a platform account outside it.
    void scriptStaff(const char *flag) {
        FakeCommunity &qingdeng = *backEnd.community().byId(QStringLiteral("c-qingdeng"));
        Json snapshot = backEnd.community().policyJson(qingdeng, QStringLiteral("u-1002"));
        // Only this flag is set by hand; the rest of the snapshot is what the fake server gives
        // for u-1002. The community itself is sent in the form that u-1001 sees.
        snapshot["actor"][flag] = true;
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng/policy-snapshot"), {Reply::json(200, snapshot)});
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng"),
                       {Reply::json(200, Json{{"item", backEnd.community().viewJson(qingdeng, QStringLiteral("u-1001"))}})});
    }
};

TEST_F(CommunityCooperationPagesTest, ConsoleOpensOnlyForTheOwnerAndPlatformStaff) {
    struct Row {
        const char *name;
        const char *account;
        const char *community;
        std::function<void()> arrange;
        bool denied;
    };
    // Access comes from the owner of record, an owner role among the members, or one of two
    // platform flags. Being a plain member is not enough.
    const QList<Row> rows = {
        {"owner by record", "u-1001", "c-qingdeng", [] {}, false},
        {"owner by role", "u-1002", "c-qingdeng",
         [this] {
             FakeCommunityMember second;
             second.userId = QStringLiteral("u-1002");
             second.role = QStringLiteral("owner");
             backEnd.community().byId(QStringLiteral("c-qingdeng"))->members << second;
         },
         false},
        {"global administrator", "u-1002", "c-qingdeng",
         [this] {
             backEnd.accounts().userById(QStringLiteral("u-1002"))->isGlobalAdmin = true;
             scriptStaff("isGlobalAdmin");
         },
         false},
        {"elder", "u-1002", "c-qingdeng",
         [this] {
             backEnd.accounts().userById(QStringLiteral("u-1002"))->isElder = true;
             scriptStaff("isElder");
         },
         false},
        {"plain member", "u-1001", "c-night", [] {}, true},
        {"signed out", nullptr, "c-qingdeng", [] {}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Arranged before sign-in, so that the session starts with the changed account.
        row.arrange();
        if (row.account) {
            signIn(QLatin1String(row.account));
        } else {
            session->signOut();
        }
        // Drops the requests made by signing in, so the count below covers the opening of the
        // page.
        backEnd.clearLog();
        CommunityCooperationConsolePage &console = openConsole(QLatin1String(row.community));
        EXPECT_EQ(console.isDenied(), row.denied);
        // Counts both kinds of cooperation request: the record fetched by code and the promotion
        // summary. An allowed account causes two, and a denied one must cause none.
        qsizetype cooperationRequests = 0;
        for (const FakeRequest &request : backEnd.requests()) {
            if (request.apiPath.startsWith(QStringLiteral("/community/cooperation/")) || request.apiPath.endsWith(QStringLiteral("/promotion-summary"))) {
                ++cooperationRequests;
            }
        }
        if (row.denied) {
            EXPECT_EQ(textOf(console, QStringLiteral("community-cooperation-console-denied")),
                      QStringLiteral("You do not have access to academy business data."));
            EXPECT_EQ(cooperationRequests, 0) << "no cooperation data is asked for";
            // The retry button exists on a denied page too, but stays hidden there.
            EXPECT_FALSE(console.findChild<QPushButton *>(QStringLiteral("community-cooperation-console-retry"))->isVisible());
        } else {
            EXPECT_FALSE(console.errorText().has_value()) << console.errorText().value_or(QString()).toStdString();
            EXPECT_TRUE(console.data().has_value());
            EXPECT_EQ(cooperationRequests, 2);
            EXPECT_EQ(textOf(console, QStringLiteral("community-cooperation-link")), QStringLiteral("https://inkvale.app/alliance/QDSY2345"));
        }
        closeCurrent<CommunityCooperationConsolePage>();
        // The rows share one back end, so what a row granted to u-1002 is taken back before the
        // next one. Otherwise a later row could pass through an earlier row's rights.
        FakeUser *second = backEnd.accounts().userById(QStringLiteral("u-1002"));
        second->isGlobalAdmin = false;
        second->isElder = false;
        QList<FakeCommunityMember> &members = backEnd.community().byId(QStringLiteral("c-qingdeng"))->members;
        // Both conditions are needed: another membership of u-1002 and the entry of the real owner
        // stay.
        members.removeIf([](const FakeCommunityMember &member) {
            return member.userId == QLatin1String("u-1002") && member.role == QLatin1String("owner");
        });
    }
}

TEST_F(CommunityCooperationPagesTest, ConsoleWithoutInviteCodeOrOnAFailureShowsTheErrorCardWithRetry) {
    signIn();
    // The ideographic space U+3000 counts as blank too, so this code is treated as missing and the
    // summary is not requested.
    backEnd.community().byId(QStringLiteral("c-qingdeng"))->record["inviteCode"] = " \u3000 ";
    CommunityCooperationConsolePage &console = openConsole();
    EXPECT_EQ(console.errorText(), QStringLiteral("This academy has no active invite code yet."));
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng/promotion-summary")).size(), 0);
    auto *retry = console.findChild<QPushButton *>(QStringLiteral("community-cooperation-console-retry"));
    ASSERT_TRUE(retry && retry->isVisible());
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));

    // A summary the server refuses: its message in the card; content only after a load succeeds.
    backEnd.community().byId(QStringLiteral("c-qingdeng"))->record["inviteCode"] = "QDSY2345";
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/community/c-qingdeng/promotion-summary"),
                   {FakeBackEnd::error(403, QStringLiteral("forbidden"), QStringLiteral("Managers only."))});
    retry->click();
    // This wait relies on the click marking the page as loading before it returns. Otherwise it
    // would pass at once and the checks would read the old state.
    ASSERT_TRUE(waitUntil([&] { return !console.isLoading(); }));
    EXPECT_EQ(console.errorText(), QStringLiteral("Managers only."));
    // An owner nickname of the wrong type fails the whole page, in words the author can read.
    qingdengItem()["owner"]["nickname"] = 5;
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return !console.isLoading(); }));
    EXPECT_EQ(console.errorText(), QStringLiteral("Unable to load."));
    // Mending the record is enough: the next retry reads it again and the error goes away.
    qingdengItem()["owner"]["nickname"] = "林夕";
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return !console.isLoading(); }));
    EXPECT_FALSE(console.errorText().has_value());
    EXPECT_TRUE(console.findChild<QWidget *>(QStringLiteral("community-cooperation-results"))->isVisible());
}

TEST_F(CommunityCooperationPagesTest, ConsoleShowsAmountsRatesMaterialsAndBenefitsAsTheRecordSays) {
    signIn();
    CommunityCooperationConsolePage &console = openConsole();
    QStringList tiles;
    // The accessible name holds both label and value, so one list checks the order, the labels and
    // the formatting of all eleven tiles. Amounts have two decimals, and a negative one puts the
    // sign after the currency mark, as in ¥-1.50.
    for (int index = 0; index < 11; ++index) {
        tiles << console.findChild<QWidget *>(QStringLiteral("community-cooperation-tile-%1").arg(index))->accessibleName();
    }
    EXPECT_EQ(tiles, (QStringList{"Views: 1280", "Invite clicks: 342", "Joins: 57", "New attributions: 41", "Paying users: 12",
                                  "Paid orders: 19", "GMV: ¥1234.50", "Pending: ¥88.00", "Settled: ¥215.00", "Refunded: ¥30.00",
                                  "Refund adjustments: ¥-1.50"}));
    EXPECT_EQ(textOf(console, QStringLiteral("community-cooperation-basis")),
              QStringLiteral("Joins, attribution, payments, and earnings come from server business records, not traffic-event inference."));
    EXPECT_EQ(textOf(console, QStringLiteral("community-cooperation-rates")),
              QStringLiteral("Academy pool: 30%; dean: 15%; each mentor: 3% (up to 3); eligible master: additional 7%."));
    EXPECT_EQ(textOf(console, QStringLiteral("community-cooperation-refund")),
              QStringLiteral("15-day refund hold; minimum withdrawal ¥100.00. Refund adjustments are offset against future earnings."));
    EXPECT_EQ(textOf(console, QStringLiteral("community-cooperation-copy-version")), QStringLiteral("Copy version: academy-cooperation-v1"));
    QStringList materials;
    // Rows are found by the start of their names, and 31 is the length of
    // "community-cooperation-material-", so mid(31) leaves the code. The copy buttons share that
    // start and are left out.
    for (QWidget *row : console.findChildren<QWidget *>()) {
        if (row->objectName().startsWith(QStringLiteral("community-cooperation-material-")) &&
            row->objectName() != QStringLiteral("community-cooperation-material-copy")) {
            materials << row->objectName().mid(31);
        }
    }
    EXPECT_EQ(materials, (QStringList{"alliance_intro", "author_recruit", "community_recruit", "social_post", "rights",
                                      "refund_settlement", "faq"}))
        << "the seven known codes in the record's order, poster_kit left out";
    EXPECT_EQ(namedTexts(console, QStringLiteral("community-cooperation-benefit")).size(), 4) << "early_access has no text here";

    // Another record: a pool of 0.25 × 0.5, a copy version of another family, no known material.
    Json &cooperation = qingdengItem()["cooperation"];
    // Without a copy version the page shows no percentages, even though the record still holds a
    // share rate. The refund text does not depend on it and stays. The only material left is
    // poster_kit, which has no row here, so no copy button remains.
    cooperation["copyVersion"] = "";
    cooperation["materialCodes"] = Json{"poster_kit"};
    cooperation["settlementPolicy"]["communityShareRate"] = 0.25;
    // The load is started directly, since a page without an error offers no retry to press.
    detachTask(&console, console._load());
    ASSERT_TRUE(waitUntil([&] { return !console.isLoading(); }));
    EXPECT_EQ(textOf(console, QStringLiteral("community-cooperation-rates")),
              QStringLiteral("Revenue shares are subject to the current published academy policy."));
    EXPECT_NE(textOf(console, QStringLiteral("community-cooperation-refund")), QStringLiteral("<none>"));
    EXPECT_EQ(textOf(console, QStringLiteral("community-cooperation-copy-version")), QStringLiteral("Copy version: —"));
    EXPECT_TRUE(console.findChildren<QToolButton *>(QStringLiteral("community-cooperation-material-copy")).isEmpty());
    // A version of the same family as v1 brings the percentages back. They follow the pool rate of
    // 0.25: the dean gets 0.25 × 0.5 = 12.5% and each mentor 0.25 × 0.1 = 2.5%. The 7% for the
    // master is the same as with a pool of 30%.
    cooperation["copyVersion"] = "academy-cooperation-v2";
    detachTask(&console, console._load());
    ASSERT_TRUE(waitUntil([&] { return !console.isLoading(); }));
    EXPECT_EQ(textOf(console, QStringLiteral("community-cooperation-rates")),
              QStringLiteral("Academy pool: 25%; dean: 12.5%; each mentor: 2.5% (up to 3); eligible master: additional 7%."));
}

TEST_F(CommunityCooperationPagesTest, ConsoleCopiesAfterTheCopyCompletesPreviewsAndOpensTheInvitePage) {
    auto held = std::make_shared<HeldClipboard>();
    signIn();
    // Booted here, so the account stand-in registers the held clipboard.
    QList<std::shared_ptr<AppModule>> modules{std::make_shared<CommunityDetailAccountStandIn>(config(), session, held),
                                              std::make_shared<CommunityAppModule>()};
    AppRegistry registry(modules, QStringLiteral("community"));
    registry.allowEmptyShellBranches = true;
    runtime = blockingWait(registry.bootstrap());
    // Built after bootstrap, because it takes its services from the runtime.
    navigator = std::make_unique<DesktopMobileUtilityNavigator>(registry, runtime->servicesPointer(), QStringLiteral("/home"));
    navigator->resize(QSize(420, 760));
    navigator->show();
    // This helper calls boot() as well, and the test needs that call to keep the navigator made
    // above. A new one would not use the held clipboard.
    CommunityCooperationConsolePage &console = openConsole();

    console.findChild<QPushButton *>(QStringLiteral("community-cooperation-copy-link"))->click();
    // Gives the click a chance to show its message too early, which the next check would catch.
    QCoreApplication::processEvents();
    EXPECT_TRUE(snacks().isEmpty()) << "nothing said while the copy runs";
    held->release();
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("Link copied")); }));
    EXPECT_EQ(held->held, QStringLiteral("https://inkvale.app/alliance/QDSY2345"));

    auto *intro = console.findChild<QWidget *>(QStringLiteral("community-cooperation-material-alliance_intro"));
    // Every material row names its copy button alike, so the search starts from the intro row.
    auto *copy = intro->findChild<QToolButton *>(QStringLiteral("community-cooperation-material-copy"));
    EXPECT_EQ(copy->accessibleName(), QStringLiteral("Copy “30-second intro”"));
    copy->click();
    // Works only because the click has already brought the copy to its wait; an earlier release
    // would have no effect.
    held->release();
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("Text copied")); }));
    EXPECT_TRUE(held->held->startsWith(QStringLiteral("青灯书院 is for writers")));

    // The preview names the owner, else "—".
    qingdengItem()["owner"] = Json{{"id", "u-1001"}, {"nickname", " "}, {"shortId", nullptr}};
    detachTask(&console, console._load());
    ASSERT_TRUE(waitUntil([&] { return !console.isLoading(); }));
    console.findChild<QPushButton *>(QStringLiteral("community-cooperation-preview"))->click();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QLabel>(QStringLiteral("community-cooperation-preview-owner")) != nullptr; }));
    EXPECT_EQ(anywhere<QLabel>(QStringLiteral("community-cooperation-preview-owner"))->text(), QStringLiteral("Owner: —"));
    EXPECT_EQ(anywhere<QLabel>(QStringLiteral("community-cooperation-preview-counts"))->text(), QStringLiteral("128 members · 56 posts"));
    // The sheet is closed before the next button on the page behind it is pressed.
    AppSheetFrame::topmostIn(navigator.get())->reject();

    console.findChild<QPushButton *>(QStringLiteral("community-cooperation-open-invite"))->click();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/invite/share")); }));
    // The academy name is percent-encoded as UTF-8. Each of its four characters takes three bytes,
    // so 青 becomes %E9%9D%92.
    EXPECT_EQ(location(), QStringLiteral("/invite/share?communityId=c-qingdeng&communityName=%E9%9D%92%E7%81%AF%E4%B9%A6%E9%99%A2"));
}

TEST_F(CommunityCooperationPagesTest, PublicPageCountsOnePageViewPerPageInstance) {
    CommunityPublicCooperationPage &first = openPublic();
    ASSERT_TRUE(first.data().has_value());
    // Loading the same page again must not add a view, so after one opening and two reloads the
    // server has still logged one event.
    for (int reload = 0; reload < 2; ++reload) {
        detachTask(&first, first._load());
        ASSERT_TRUE(waitUntil([&] { return !first.isLoading(); }));
    }
    ASSERT_TRUE(waitUntil([&] { return events() == 1; }));
    closeCurrent<CommunityPublicCooperationPage>();
    // A new page instance counts again, although the code is the same. Closing the first one
    // before this makes sure that it really is a new one.
    openPublic();
    ASSERT_TRUE(waitUntil([&] { return events() == 2; }));
    // The server's own counter must agree with the requests in the log.
    EXPECT_EQ(backEnd.cooperation().byCode(QStringLiteral("QDSY2345"))->pageViews, 2);
    // Nobody is signed in here, and the event goes out without a bearer token.
    EXPECT_FALSE(backEnd.last(QStringLiteral("POST"), QStringLiteral("/community/cooperation/QDSY2345/events")).bearer().has_value());
}

TEST_F(CommunityCooperationPagesTest, PublicJoinCountsTheClickAndOpensTheAcademyWithTheRecordsCode) {
    // The code was changed on the server since the link went out.
    qingdengItem()["invite"]["code"] = "QDSY9999";
    // One error for the page view and one for the click, so that neither event succeeds.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/community/cooperation/QDSY2345/events"),
                   {FakeBackEnd::error(500, QStringLiteral("server_error")), FakeBackEnd::error(500, QStringLiteral("server_error"))});
    CommunityPublicCooperationPage &shown = openPublic();
    shown.findChild<QPushButton *>(QStringLiteral("community-public-cooperation-join-footer"))->click();
    ASSERT_TRUE(waitUntil([&] { return location().startsWith(QStringLiteral("/community/c-qingdeng")); }));
    EXPECT_EQ(location(), QStringLiteral("/community/c-qingdeng?inviteCode=QDSY9999"));
    const QList<FakeRequest> sent = backEnd.requests(QStringLiteral("POST"), QStringLiteral("/community/cooperation/QDSY2345/events"));
    ASSERT_EQ(sent.size(), 2) << "the page view and the click, both failing, neither in the way";
    // The body is compared byte by byte, so an added field would fail the test.
    EXPECT_EQ(sent.last().body, QByteArray(R"({"eventType":"invite_click"})"));
}

TEST_F(CommunityCooperationPagesTest, PublicJoinWithoutCommunityIdDoesNothing) {
    qingdengItem()["community"]["id"] = nullptr;
    CommunityPublicCooperationPage &shown = openPublic();
    // The page view has to arrive before the clicks. If it came later, the count below could not
    // tell it from a click event.
    ASSERT_TRUE(waitUntil([&] { return events() == 1; }));
    const QString before = location();
    // Both join buttons are pressed, the one in the page and the one in the footer, as neither may
    // act without an id.
    shown.findChild<QPushButton *>(QStringLiteral("community-public-cooperation-join"))->click();
    shown.findChild<QPushButton *>(QStringLiteral("community-public-cooperation-join-footer"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(events(), 1) << "no click event";
    EXPECT_EQ(location(), before);
}

TEST_F(CommunityCooperationPagesTest, PublicPageShowsItsSectionsAndUnknownCodesAsThemselves) {
    // The loader is shared, so its count may already be above zero. Only the difference over this
    // test matters.
    const int fetchedBefore = NetworkImageLoader::shared().requestCount();
    qingdengItem()["community"]["coverUrl"] = "file:///etc/passwd";
    // Set here because the verified mark checked below depends on the record.
    qingdengItem()["community"]["verificationStatus"] = "verified";
    CommunityPublicCooperationPage &shown = openPublic();
    EXPECT_NE(shown.findChild<QWidget *>(QStringLiteral("community-public-cooperation-owner")), nullptr);
    EXPECT_EQ(textOf(shown, QStringLiteral("community-public-cooperation-owner-name")), QStringLiteral("林夕"));
    EXPECT_NE(shown.findChild<QWidget *>(QStringLiteral("community-public-cooperation-verified")), nullptr);
    const QList<QWidget *> works = shown.findChildren<QWidget *>(QStringLiteral("community-public-cooperation-work"));
    ASSERT_EQ(works.size(), 3);
    // A work with an id is an action tile that can be pressed. The third has no id and is a plain
    // widget under the same name.
    EXPECT_NE(qobject_cast<SharedFeatureActionTile *>(works.at(0)), nullptr);
    EXPECT_EQ(qobject_cast<SharedFeatureActionTile *>(works.at(2)), nullptr) << "a work without id cannot be opened";
    // The public page shows a benefit code it has no text for as the code itself, where the
    // console leaves it out.
    EXPECT_EQ(namedTexts(shown, QStringLiteral("community-public-cooperation-benefit")).last(), QStringLiteral("early_access"));
    EXPECT_EQ(textOf(shown, QStringLiteral("community-public-cooperation-rates")),
              QStringLiteral("Academy pool: 30%; dean: 15%; each mentor: 3% (up to 3); eligible master: 7%."));
    // The 15 days and the ¥100.00 are filled into the first two steps; later steps are not
    // compared.
    EXPECT_EQ(namedTexts(shown, QStringLiteral("community-public-cooperation-step-body")).mid(0, 2),
              (QStringList{"Earnings from paid orders are held for 15 days in case of refunds.",
                           "After the hold, earnings move to the cash wallet. You can withdraw once the balance reaches ¥100.00."}));
    // The cover's address is never fetched: the plain box stays.
    auto *cover = shown.findChild<CommunityCooperationCover *>();
    ASSERT_NE(cover, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !cover->hasPicture(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(cover->hasPicture());
    // An unchanged count means that opening this page asked for no picture at all, not just none
    // for the cover.
    EXPECT_EQ(NetworkImageLoader::shared().requestCount(), fetchedBefore);

    const QList<QPushButton *> copies = shown.findChildren<QPushButton *>(QStringLiteral("community-public-cooperation-material-copy"));
    // The seven codes with a text, and poster_kit as the eighth, which here has a row and a copy
    // button of its own.
    ASSERT_EQ(copies.size(), 8);
    EXPECT_EQ(namedTexts(shown, QStringLiteral("community-public-cooperation-material-body")).last(), QStringLiteral("poster_kit"));
    copies.last()->click();
    ASSERT_TRUE(waitUntil([&] { return snacks().contains(QStringLiteral("Copied")); }));
    // With no text for the code, the copied text is the code as shown.
    EXPECT_EQ(clipboard->held, QStringLiteral("poster_kit"));
    closeCurrent<CommunityPublicCooperationPage>();

    // 夜航书院's page: no owner, no works, a copy version without rates; the other sections stay.
    CommunityPublicCooperationPage &night = openPublic(QStringLiteral("NGHT2345"));
    EXPECT_EQ(night.findChild<QWidget *>(QStringLiteral("community-public-cooperation-owner")), nullptr);
    EXPECT_EQ(night.findChild<QWidget *>(QStringLiteral("community-public-cooperation-works")), nullptr);
    // These four sections do not need an owner or works, so they must be there for this record
    // too.
    for (const char *section : {"benefits", "settlement", "materials", "visual"}) {
        EXPECT_NE(night.findChild<QWidget *>(QStringLiteral("community-public-cooperation-") + QLatin1String(section)), nullptr) << section;
    }
    EXPECT_EQ(textOf(night, QStringLiteral("community-public-cooperation-rates")),
              QStringLiteral("Revenue shares are subject to the current published academy policy."));
}

TEST_F(CommunityCooperationPagesTest, PublicPageIsUnavailableForAnUnknownCodeOrABadRecordAndFollowsTheLanguage) {
    // An unknown code still opens the page, which then shows its unavailable state in place of
    // data.
    CommunityPublicCooperationPage &unknown = openPublic(QStringLiteral("NOPE0000"));
    EXPECT_FALSE(unknown.data().has_value());
    EXPECT_TRUE(unknown.findChild<QWidget *>(QStringLiteral("community-public-cooperation-unavailable"))->isVisible());
    EXPECT_EQ(textOf(unknown, QStringLiteral("community-public-cooperation-unavailable-text")),
              appText(MessageKeys::communityPublicCooperationUnavailableBody));
    // No view is counted when there is no record to show.
    EXPECT_EQ(events(QStringLiteral("NOPE0000")), 0);
    closeCurrent<CommunityPublicCooperationPage>();

    // A name of the wrong type makes the whole record unusable, so the page holds no data instead
    // of showing part of it.
    qingdengItem()["community"]["name"] = 5;
    CommunityPublicCooperationPage &bad = openPublic();
    EXPECT_FALSE(bad.data().has_value());
    // The record is mended before the retry, which loads it again within the same page.
    qingdengItem()["community"]["name"] = "青灯书院";
    bad.findChild<QPushButton *>(QStringLiteral("community-public-cooperation-retry"))->click();
    // Checks for data as well as the end of loading, since a retry that failed again would also
    // stop loading.
    ASSERT_TRUE(waitUntil([&] { return !bad.isLoading() && bad.data().has_value(); }));
    closeCurrent<CommunityPublicCooperationPage>();

    // Set before the page is opened and kept to the end of the test, so the page is built and read
    // in Chinese. The figures are the same as in the English text.
    const LocaleScope chinese{QStringLiteral("zh")};
    CommunityPublicCooperationPage &zh = openPublic();
    EXPECT_EQ(textOf(zh, QStringLiteral("community-public-cooperation-rates")),
              QStringLiteral("书院收益池：30%；院长分成：15%；导师每席：3%（最多3席）；合格掌院：7%。"));
}

} // namespace
