/*
 * Call items built by hand go into the post card, the info row, the call card and the publisher
 * badge, and the tests read back what the child widgets show. The last three tests build no widget
 * and check date text, source addresses and word counts through plain functions. Children are
 * looked up by object name, so strings such as "call-card-title" are a contract with the widgets:
 * a rename on one side breaks the lookup on the other. Expectations that quote English text depend
 * on a LocaleScope held for the whole test.
 */
#include "features/call_for_works/presentation/call_cards.h"
#include "features/call_for_works/presentation/call_detail_page.h"
#include "l10n/localization_runtime.h"
#include "shared/data/network_image_loader.h"
#include "shared/presentation/shared_text.h"

#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// No deadline is ever set, which is why the meta line of these items reads "No deadline". An empty
// genre list leaves the requirement unset, so such an item has no requirement at all rather than
// one without genres. The organization carries a name and a category but no logo address, its
// fourth field.
CallItem cardItem(CallTrustLevel trust, bool organization, CallStatus status, QStringList genres, bool site) {
    CallItem item;
    item.id = QStringLiteral("c-1");
    item.title = QStringLiteral("<b>x</b>");
    item.summary = QStringLiteral("<img src=/etc/passwd>");
    item.status = status;
    item.publisher.displayName = QStringLiteral("Ink House");
    item.publisher.trustLevel = trust;
    if (organization) item.publisher.organization = CallPublisherOrganization{QStringLiteral("Ink House"), QStringLiteral("Press"), {}, {}};
    if (site) item.publisher.externalSiteName = QStringLiteral("Calls Weekly");
    if (!genres.isEmpty()) {
        item.requirement = CallRequirement{};
        item.requirement->genres = genres;
    }
    return item;
}

// isVisibleTo asks whether the badge would appear if the card were shown, so it works on cards
// that never reach the screen, where isVisible would be false. A card without a badge and a card
// with a hidden one both give false.
bool badgeShown(const QWidget &card) {
    const auto *badge = card.findChild<CallPublisherBadge *>();
    return badge && badge->isVisibleTo(&card);
}

// A missing part also counts as not shown, so a false expectation alone would still pass after the
// object was renamed. The table rows that expect true are what catch that.
bool shown(const QWidget &card, const char *name) {
    const QWidget *part = card.findChild<QWidget *>(QLatin1String(name));
    return part && part->isVisibleTo(&card);
}

// What each card shows of the publisher, the status, the genres and the outside site.
TEST(CallCardsTest, EachCardShowsWhatItsItemCarries) {
    const LocaleScope english(QStringLiteral("en"));
    // The badge needs both a verified publisher and an organization; either one alone gives none.
    // The closed mark covers closed and archived, while closingSoon still counts as open.
    const struct {
        const char *name;
        CallTrustLevel trust;
        bool organization;
        CallStatus status;
        QStringList genres;
        bool site;
        bool badge;
        bool closed;
    } cases[] = {
        {"verified with organization", CallTrustLevel::verified, true, CallStatus::open, {"A", "B"}, false, true, false},
        {"verified without organization", CallTrustLevel::verified, false, CallStatus::closingSoon, {}, false, false, false},
        {"ordinary user with organization", CallTrustLevel::normalUser, true, CallStatus::closed, {"A"}, true, false, true},
        {"archived from a site", CallTrustLevel::externalSource, false, CallStatus::archived, {}, true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CallItem item = cardItem(c.trust, c.organization, c.status, c.genres, c.site);
        CallPostCard post(item, {});
        EXPECT_EQ(badgeShown(post), c.badge);
        EXPECT_EQ(shown(post, "call-card-closed"), c.closed);
        // Chips are counted whether visible or not, and an item without a requirement must give
        // zero.
        EXPECT_EQ(post.findChildren<QWidget *>(QStringLiteral("call-genre-chip")).size(), c.genres.size());
        // Server text is drawn as written, never as markup.
        EXPECT_EQ(post.findChild<SharedText *>(QStringLiteral("call-card-title"))->text(), QStringLiteral("<b>x</b>"));
        EXPECT_EQ(post.findChild<SharedText *>(QStringLiteral("call-card-summary"))->text(), QStringLiteral("<img src=/etc/passwd>"));

        CallInfoRow row(item, {});
        // The row has no visible badge even for the item whose post card shows one.
        EXPECT_FALSE(badgeShown(row));
        // metaLine needs only the item, not a row. Its start and end are pinned down here, and
        // whatever stands between them is left free.
        EXPECT_EQ(CallInfoRow::metaLine(item).endsWith(QStringLiteral(" · Closed")), c.closed) << CallInfoRow::metaLine(item).toStdString();
        EXPECT_TRUE(CallInfoRow::metaLine(item).startsWith(QStringLiteral("Ink House · No deadline")));

        CallCard card(item, {});
        // The source line follows the site name alone, not the trust level: the ordinary user in
        // the third case has a site and gets the line too.
        EXPECT_EQ(shown(card, "call-card-source"), c.site);
        if (c.site) EXPECT_EQ(card.findChild<SharedText *>(QStringLiteral("call-card-source"))->text(), QStringLiteral("From Calls Weekly"));
        EXPECT_EQ(card.findChildren<QWidget *>(QStringLiteral("call-genre-chip")).size(), c.genres.size());
    }
}

// A 5,000-character title keeps to two lines with an ellipsis, and 300 genres wrap inside
// the card's width instead of widening it.
TEST(CallCardsTest, LongTitlesAndManyGenresStayInsideTheCard) {
    const LocaleScope english(QStringLiteral("en"));
    QStringList genres;
    for (int i = 0; i < 300; ++i) genres << QStringLiteral("Genre %1").arg(i);
    CallItem item = cardItem(CallTrustLevel::normalUser, false, CallStatus::open, genres, false);
    // The title has no spaces, so it can only wrap by breaking inside the word.
    item.title = QString(5000, QLatin1Char('w'));
    QWidget holder;
    auto *column = new QVBoxLayout(&holder);
    // The layout hands the card to holder as its parent, so holder deletes it at the end of the
    // test.
    auto *card = new CallPostCard(item, {});
    column->addWidget(card);
    // The stretch takes the spare height of the 4000-pixel holder, which would otherwise go to the
    // card.
    column->addStretch(1);
    holder.resize(400, 4000);
    holder.show();
    ASSERT_TRUE(waitUntil([&] { return card->isVisible() && card->width() > 0; }));
    // Layout requests wait in the event queue. Delivering them now, for all receivers, lets the
    // sizes read below reflect the finished wrapping.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto *title = card->findChild<SharedText *>(QStringLiteral("call-card-title"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026))) << "the title is cut";
    // The 8 pixels leave room for margins and rounding, yet are meant to be too few for a third
    // line.
    EXPECT_LE(title->height(), 2 * title->fontMetrics().lineSpacing() + 8) << "two lines at most";
    EXPECT_LE(card->width(), 400);
    const QList<QWidget *> chips = card->findChildren<QWidget *>(QStringLiteral("call-genre-chip"));
    ASSERT_EQ(chips.size(), 300);
    // A new row is counted whenever a chip's top differs from that of the chip before it, so tops
    // of 0, 0, 24 give two rows. Starting at -1 makes a first chip at 0 count as well. This relies
    // on findChildren returning the chips in the order they were laid out.
    int rows = 0;
    int lastTop = -1;
    for (const QWidget *chip : chips) {
        // The right edge is mapped into the card's coordinates, because a chip's own x is relative
        // to its direct parent, which need not be the card.
        EXPECT_LE(chip->mapTo(card, QPoint(chip->width(), 0)).x(), card->width()) << chip->accessibleName().toStdString();
        if (chip->y() != lastTop) ++rows;
        lastTop = chip->y();
    }
    EXPECT_GT(rows, 10) << "the chips wrap";
}

// The star reports the press only; the card changes when its page hands it the new item.
TEST(CallCardsTest, TheStarOnlyReportsAndANewItemChangesTheCard) {
    const LocaleScope english(QStringLiteral("en"));
    int favourites = 0;
    int taps = 0;
    CallItem item = cardItem(CallTrustLevel::normalUser, false, CallStatus::open, {}, false);
    // The first callback is the tap on the card and the second the star. Both capture the counters
    // by reference, so the counters are declared before the card and outlive it.
    CallPostCard card(item, {[&] { ++taps; }, [&] { ++favourites; }});
    card.star()->click();
    EXPECT_EQ(favourites, 1);
    // A press on the star must not also count as a tap on the card around it.
    EXPECT_EQ(taps, 0);
    // The item is still not a favourite, so the name has to stay the same after the click.
    EXPECT_EQ(card.star()->accessibleName(), appText(QStringLiteral("callDetailFavoriteAction")));
    item.isFavorited = true;
    card.setItem(item);
    EXPECT_EQ(card.star()->accessibleName(), appText(QStringLiteral("callDetailFavoritedAction")));
}

// The label falls back to "verified"; a blank logo address fetches nothing and shows the mark;
// an address that is not a picture ends on the mark too.
TEST(CallCardsTest, BadgeLabelsAndLogos) {
    const LocaleScope english(QStringLiteral("en"));
    // The category comes before the name, joined by " · ". In the last case both optionals hold an
    // empty string rather than nothing, and these must count as missing for the fallback to
    // appear.
    const struct {
        const char *name;
        std::optional<QString> organizationName;
        std::optional<QString> category;
        QString label;
    } labels[] = {
        {"both", QStringLiteral("Ink House"), QStringLiteral("Press"), QStringLiteral("Press · Ink House")},
        {"name only", QStringLiteral("Ink House"), std::nullopt, QStringLiteral("Ink House")},
        {"both empty", QString(), QString(), QStringLiteral("verified")},
    };
    for (const auto &c : labels) {
        SCOPED_TRACE(c.name);
        CallPublisherBadge badge(CallPublisherOrganization{c.organizationName, c.category, {}, QStringLiteral("   ")}, true);
        EXPECT_EQ(badge.label(), c.label);
        EXPECT_FALSE(badge.isLoadingLogo()) << "a blank address is no logo";
    }
    CallPublisherBadge none(std::nullopt, false);
    EXPECT_TRUE(none.isHidden());
    EXPECT_EQ(none.sizeHint().width() > 0 && none.isVisible(), false);

    CallPublisherBadge file(CallPublisherOrganization{QStringLiteral("X"), {}, {}, QStringLiteral("file:///etc/passwd")}, false);
    // The logo state is read only once loading has ended, so a false is the final outcome and not
    // an early one.
    ASSERT_TRUE(waitUntil([&] { return !file.isLoadingLogo(); }));
    EXPECT_FALSE(file.showsLogo());
}

// Dates are written from the fields the value holds, whatever the machine's zone.
TEST(CallDatesCardText, YearUnpaddedMonthAndDayPadded) {
    // The year loses its leading zero, so 0987 becomes 987, while month and day keep two digits.
    // The +08:00 midnight stays on the 7th although it is still the 6th in UTC.
    const struct {
        QString wire;
        QString shown;
    } cases[] = {
        {QStringLiteral("2025-03-07T16:30:00Z"), QStringLiteral("2025-03-07")},
        {QStringLiteral("2025-03-07T00:00:00+08:00"), QStringLiteral("2025-03-07")},
        {QStringLiteral("0987-01-02"), QStringLiteral("987-01-02")},
        {QStringLiteral("2025-12-31T23:59:00"), QStringLiteral("2025-12-31")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wire.toStdString());
        // Going through fromJson tests reading and writing together: a zone conversion in either
        // step could shift the day.
        const CallItem item = CallItem::fromJson(Json{{"id", "c"}, {"deadline", c.wire.toStdString()}});
        ASSERT_TRUE(item.deadline);
        EXPECT_EQ(callDateText(*item.deadline), c.shown);
    }
}

TEST(CallDetailRulesTest, OnlyWebAddressesWithAHostOpen) {
    const struct {
        const char *address;
        bool opens;
    } cases[] = {
        {"https://example.org/c", true},
        {" https://example.org/c ", true},
        {"HTTP://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:a@b", false},
        {"https://", false},
        {"/notices/1", false},
        {"example.org/c", false},
        {"", false},
        {"   ", false},
    };
    for (const auto &c : cases) EXPECT_EQ(callSourceUrlOpens(QString::fromLatin1(c.address)), c.opens) << c.address;
}

// Whether a bound is present decides the wording, not its value: a minimum of 0 still gives "At
// least 0 words". A maximum of 1 takes the singular. With neither bound, or no requirement at all,
// the result is nullopt rather than an empty text.
TEST(CallDetailRulesTest, WordCountTexts) {
    const LocaleScope english(QStringLiteral("en"));
    const auto words = [](std::optional<qint64> min, std::optional<qint64> max) {
        CallRequirement requirement;
        requirement.minWordCount = min;
        requirement.maxWordCount = max;
        return callWordCountText(requirement);
    };
    EXPECT_EQ(words(10000, 30000), QStringLiteral("10000–30000 words"));
    EXPECT_EQ(words(0, std::nullopt), QStringLiteral("At least 0 words"));
    EXPECT_EQ(words(std::nullopt, 1), QStringLiteral("Up to 1 word"));
    EXPECT_EQ(words(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(callWordCountText(std::nullopt), std::nullopt);
}

} // namespace
