/*
 * Checks the plain functions and widget sections of the cash wallet without a server or a page:
 * each test builds domain values by hand, passes them to a formatter or a section constructor, and
 * compares the texts, tones and child widgets that come out. Widgets are looked up by object name,
 * so those names are part of what the tests hold fixed. Money goes in as integer fen and comes out
 * as yuan text with two decimals. Expected texts are English because each test holds a locale
 * scope while it runs.
 */
#include "features/wallet/domain/cash_records.h"
#include "features/wallet/presentation/cash_wallet_sections.h"
#include "shared/domain/ledger_timestamp.h"

#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <limits>

using namespace inkvale;

namespace {

// Builds a credit or debit of 1234 fen, which is why an amount later reads as 12.34. The id joins
// source and time, so two items differ only if that pair differs. Fields not set here keep their
// defaults, and tests fill in what they need.
CashLedgerItem ledgerItem(const char *source, const char *createdAt, const char *type = "credit") {
    CashLedgerItem item;
    item.id = QStringLiteral("%1-%2").arg(QLatin1String(source), QLatin1String(createdAt));
    item.source = QLatin1String(source);
    item.createdAt = QLatin1String(createdAt);
    item.type = QLatin1String(type);
    item.amountFen = 1234;
    return item;
}

// Collects label texts by object name at any depth, keeping duplicates and the order in which the
// children are found. The month header check relies on both, since the same month may appear
// twice.
QStringList texts(const QWidget &root, const QString &name) {
    QStringList found;
    for (const QLabel *label : root.findChildren<QLabel *>(name)) found << label->text();
    return found;
}

TEST(CashSectionsTest, YuanTemplatesAndMonthsAreWrittenExactly) {
    const test::LocaleScope english(QStringLiteral("en"));
    // The edge rows matter most. For -5 the whole part is zero, so the sign has to be written
    // separately or it would be lost. The smallest qint64 has no positive counterpart, so a
    // formatter that simply negated it would overflow before reaching the digits ending in 58.08.
    const std::pair<qint64, const char *> yuan[] = {
        {0, "0.00"}, {5, "0.05"}, {100, "1.00"}, {12345, "123.45"}, {-150, "-1.50"}, {-5, "-0.05"},
        {std::numeric_limits<qint64>::min(), "-92233720368547758.08"}, {std::numeric_limits<qint64>::max(), "92233720368547758.07"},
    };
    for (const auto &[fen, text] : yuan) EXPECT_EQ(fenToYuan(fen), QLatin1String(text)) << fen;
    // The magnitude drops the sign even for the smallest value, whose absolute value is one more
    // than a qint64 can hold.
    EXPECT_EQ(fenToYuanMagnitude(std::numeric_limits<qint64>::min()), QStringLiteral("92233720368547758.08"));

    EXPECT_EQ(fillTemplate(QStringLiteral("plain"), {{QStringLiteral("a"), QStringLiteral("x")}}), QStringLiteral("plain"));
    // An empty value still replaces its placeholder, leaving just the brackets, while a name
    // without a value, as in the next check, stays in the text as written.
    EXPECT_EQ(fillTemplate(QStringLiteral("[{a}]"), {{QStringLiteral("a"), QString()}}), QStringLiteral("[]"));
    EXPECT_EQ(fillTemplate(QStringLiteral("{a} {b}"), {{QStringLiteral("a"), QStringLiteral("1")}}), QStringLiteral("1 {b}"));
    // An academy named "{role}" stays its name.
    EXPECT_EQ(fillTemplate(QStringLiteral("{community} · {role}"),
                           {{QStringLiteral("community"), QStringLiteral("{role}")}, {QStringLiteral("role"), QStringLiteral("editor")}}),
              QStringLiteral("{role} · editor"));

    // The key is split into year and month and turned round, with the leading zero dropped:
    // 2025-03 becomes 3/2025. A month that is not a number is kept as text, and a key without a
    // month part comes back unchanged.
    EXPECT_EQ(formatMonthKey(QStringLiteral("2025-03")), QStringLiteral("3/2025"));
    EXPECT_EQ(formatMonthKey(QStringLiteral("2025")), QStringLiteral("2025"));
    EXPECT_EQ(formatMonthKey(QStringLiteral("2025-xx")), QStringLiteral("xx/2025"));
    EXPECT_EQ(formatMonthKey(QString()), QString());
}

TEST(CashSectionsTest, FiltersAndMonthGroupsWorkOnTheLoadedItemsInTheirOrder) {
    const test::LocaleScope english(QStringLiteral("en"));
    // The order is deliberately not chronological: March, March, February, March, then a time that
    // holds just a year. This makes March return after February and gives the grouping a key
    // without a month.
    const QList<CashLedgerItem> items = {
        ledgerItem("revenue_share", "2025-03-20T10:00:00Z"), ledgerItem("withdraw", "2025-03-02T10:00:00Z", "debit"),
        ledgerItem("refund_reversal", "2025-02-11T10:00:00Z", "debit"), ledgerItem("admin_adjust", "2025-03-01T10:00:00Z"),
        ledgerItem("bonus", "2025"),
    };
    struct Case {
        CashLedgerFilter filter;
        QStringList sources;
        QStringList months;
    };
    // Each row lists the sources that pass and the month headers they produce. The adjust filter
    // takes both the refund reversal and the admin adjustment, and the bonus passes under no
    // filter but all. Headers follow runs of equal months, so five items under all give four
    // headers.
    const QList<Case> cases = {
        {CashLedgerFilter::all, {"revenue_share", "withdraw", "refund_reversal", "admin_adjust", "bonus"}, {"3/2025", "2/2025", "3/2025", "2025"}},
        {CashLedgerFilter::share, {"revenue_share"}, {"3/2025"}},
        {CashLedgerFilter::withdraw, {"withdraw"}, {"3/2025"}},
        {CashLedgerFilter::adjust, {"refund_reversal", "admin_adjust"}, {"2/2025", "3/2025"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.filter));
        QStringList passed;
        // The predicate is tried on its own first, so a failure here can be told from a failure in
        // how the section uses it.
        for (const CashLedgerItem &item : items) {
            if (cashLedgerFilterMatches(c.filter, item)) passed << item.source;
        }
        EXPECT_EQ(passed, c.sources);
        // Starts at a value that none of the filters has, so a callback that does not run cannot
        // pass for one that reported the filter with value 0.
        int reported = -1;
        CashLedgerSection section(items, c.filter, [&](CashLedgerFilter chosen) { reported = int(chosen); }, false, false, {});
        EXPECT_EQ(texts(section, QStringLiteral("cash-ledger-month")), c.months) << "a month coming back gets a second header";
        EXPECT_EQ(section.findChildren<QWidget *>(QStringLiteral("cash-ledger-item")).size(), c.sources.size());
        // The hint is expected exactly when a filter narrows the list, so its absence under all is
        // checked as well as its presence elsewhere.
        EXPECT_EQ(bool(section.findChild<QLabel *>(QStringLiteral("cash-ledger-filter-hint"))), c.filter != CashLedgerFilter::all);
        // The chips: labelled, the chosen one checked, and the chosen one reports again.
        auto *chosen = section.findChild<QPushButton *>(QStringLiteral("cash-ledger-filter-%1").arg(int(c.filter)));
        ASSERT_TRUE(chosen);
        EXPECT_TRUE(chosen->isChecked());
        EXPECT_FALSE(chosen->accessibleName().isEmpty());
        // The chip is already checked, so this covers a click that changes nothing: it must still
        // reach the callback with the same filter.
        chosen->click();
        EXPECT_EQ(reported, int(c.filter));
    }
    // Nothing of the loaded items passes: the empty tile, and the hint stays.
    CashLedgerSection none({items.at(1)}, CashLedgerFilter::share, {}, true, false, {});
    // The single item is a withdrawal, so the share filter leaves nothing to show. The load-more
    // button must remain, because a later page may still hold shares.
    EXPECT_TRUE(none.findChild<QWidget *>(QStringLiteral("cash-ledger-empty")));
    EXPECT_TRUE(none.findChild<QLabel *>(QStringLiteral("cash-ledger-filter-hint")));
    EXPECT_TRUE(none.findChild<QPushButton *>(QStringLiteral("cash-ledger-load-more")));
    // More pages exist and one is being fetched, so the loading row takes the place of the button
    // and a second request cannot be started from it.
    CashLedgerSection loading(items, CashLedgerFilter::all, {}, true, true, {});
    EXPECT_FALSE(loading.findChild<QPushButton *>(QStringLiteral("cash-ledger-load-more")));
    EXPECT_TRUE(loading.findChild<QWidget *>(QStringLiteral("cash-ledger-loading-more")));
}

TEST(CashSectionsTest, TilesDescribeWhereTheMoneyCameFrom) {
    const test::LocaleScope english(QStringLiteral("en"));
    const QString at = QStringLiteral("2025-03-20T10:00:00Z");
    // The expected time goes through the ledger's own formatter, so the comparisons hold in
    // whichever time zone the test runs.
    const QString when = formatLedgerTimestamp(at);

    CashLedgerItem shared = ledgerItem("revenue_share", "2025-03-20T10:00:00Z");
    shared.communityName = QStringLiteral("Lamp Hall");
    shared.orderNo = QStringLiteral("O-7");
    // The parts are joined in a fixed order with the time last. Nothing but the community name and
    // order number was filled in, so the second part falls back to a generic wording.
    EXPECT_EQ(cash_view::ledgerDescription(shared, QStringLiteral("en")), QStringLiteral("Lamp Hall · Unknown community · Order O-7 · ") + when);
    CashLedgerItem noted = ledgerItem("admin_adjust", "2025-03-20T10:00:00Z");
    noted.note = QStringLiteral(" 人工调整 ");
    // The language argument decides here, not the active locale, which stays English for both
    // calls. Chinese shows the trimmed note, while English replaces this Chinese note with a
    // neutral word.
    EXPECT_EQ(cash_view::ledgerDescription(noted, QStringLiteral("zh")), QStringLiteral("人工调整 · ") + when);
    EXPECT_EQ(cash_view::ledgerDescription(noted, QStringLiteral("en")), QStringLiteral("Time · ") + when);
    CashLedgerItem odd = ledgerItem("bonus_campaign", "not a time", "debit");
    // A source without a known title is shown as its raw code, a debit puts the minus before the
    // currency sign, and a time that cannot be parsed is shown as received.
    EXPECT_EQ(cash_view::ledgerTitle(odd), QStringLiteral("bonus_campaign"));
    EXPECT_EQ(cash_view::ledgerAmount(odd), QStringLiteral("-¥12.34"));
    EXPECT_EQ(cash_view::ledgerDescription(odd, QStringLiteral("en")), QStringLiteral("Time · not a time"));

    struct Case {
        CashSettlementKind kind;
        const char *status;
        qint64 amount;
        QString title;
        CashTone tone;
        QString amountText;
    };
    // A refund adjustment reads as a deduction whichever sign the amount carries: -2500 and 2500
    // both give -¥25.00. A share keeps its own sign after the currency sign, as in ¥-12.00. An
    // unknown status becomes the title itself, in grey.
    const QList<Case> cases = {
        {CashSettlementKind::refundAdjustment, "applied", -2500, "Refund deduction applied", CashTone::grey, "-¥25.00"},
        {CashSettlementKind::refundAdjustment, "open", 2500, "Refund deduction outstanding", CashTone::red, "-¥25.00"},
        {CashSettlementKind::share, "pending_settlement", 1200, "Pending settlement", CashTone::orange, "¥12.00"},
        {CashSettlementKind::share, "partial", 1200, "Partly settled", CashTone::deepOrange, "¥12.00"},
        {CashSettlementKind::share, "settled", 1200, "Settled", CashTone::green, "¥12.00"},
        {CashSettlementKind::share, "reversed", -1200, "Reversed", CashTone::red, "¥-12.00"},
        {CashSettlementKind::share, "on_hold", 0, "on_hold", CashTone::grey, "¥0.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        CashSettlementItem item;
        item.kind = c.kind;
        item.status = QLatin1String(c.status);
        item.amountFen = c.amount;
        const cash_view::Look look = cash_view::settlementLook(item);
        EXPECT_EQ(look.title, c.title);
        EXPECT_EQ(look.tone, c.tone);
        EXPECT_EQ(cash_view::settlementAmount(item), c.amountText);
    }
    CashSettlementItem pending;
    pending.status = QStringLiteral("partial");
    pending.roleLabel = QStringLiteral("editor");
    pending.orderNo = QStringLiteral("O-1");
    // The eligible time and the creation time are set to the same instant, so the expected text
    // can fill both places with one value.
    pending.eligibleAt = at;
    pending.adjustmentFen = 100;
    pending.payableFen = 1100;
    pending.createdAt = at;
    EXPECT_EQ(cash_view::settlementDescription(pending),
              QStringLiteral("Unknown community · Editor · Order O-1 · Settles from %1 · Payable ¥11.00 · %1").arg(when));
    CashSettlementItem refund;
    refund.kind = CashSettlementKind::refundAdjustment;
    refund.communityName = QStringLiteral("Lamp Hall");
    // The three amounts differ so the text shows which one is used: 120 fen left gives ¥1.20, and
    // the 5 fen payable and adjustment values must not appear.
    refund.remainingFen = 120;
    refund.payableFen = 5;
    refund.adjustmentFen = 5;
    EXPECT_EQ(cash_view::settlementDescription(refund), QStringLiteral("Lamp Hall ·  · ¥1.20 still to deduct"));
}

TEST(CashSectionsTest, ThePlanSaysWhereThisMonthsWithdrawalStands) {
    const test::LocaleScope english(QStringLiteral("en"));
    // Makes a request for 15000 fen, read as ¥150.00 in the subtitles. Without a note argument the
    // review note is absent, which is distinct from the blank note used in one case.
    const auto request = [](CashWithdrawStatus status, std::optional<QString> note = std::nullopt) {
        CashWithdrawRequest made;
        made.id = QStringLiteral("wd-9");
        made.amountFen = 15000;
        made.status = status;
        made.reviewNote = std::move(note);
        return made;
    };
    struct Case {
        const char *name;
        CashWithdrawBlockedReason reason;
        std::optional<CashWithdrawRequest> current;
        bool canSubmit;
        QString title;
        QString subtitle;
        CashTone tone;
    };
    const QString history = QStringLiteral("You can request one withdrawal a month. Each request is reviewed before payment.");
    // The blocked reason chooses the wording before the request's status does: a rejected request
    // under alreadyRequested still reads as under review. Under rejectedThisMonth, canSubmit picks
    // the closing sentence, and a blank note counts as no reason.
    const QList<Case> cases = {
        {"ready", CashWithdrawBlockedReason::none, std::nullopt, true, "You can withdraw now (minimum ¥100.00)", history, CashTone::green},
        {"short", CashWithdrawBlockedReason::belowMinimum, std::nullopt, false, "¥12.50 more to reach the minimum withdrawal", history,
         CashTone::outline},
        {"paid", CashWithdrawBlockedReason::alreadyRequested, request(CashWithdrawStatus::paid), false, "Paid",
         "Your 3/2025 withdrawal of ¥150.00 has been paid.", CashTone::green},
        {"approved", CashWithdrawBlockedReason::alreadyRequested, request(CashWithdrawStatus::approved), false, "Approved",
         "Your 3/2025 withdrawal of ¥150.00 was approved and is awaiting payment.", CashTone::blue},
        {"requested but rejected", CashWithdrawBlockedReason::alreadyRequested, request(CashWithdrawStatus::rejected), false,
         "Under review", "Your 3/2025 withdrawal of ¥150.00 is under review.", CashTone::orange},
        {"rejected, may retry", CashWithdrawBlockedReason::rejectedThisMonth, request(CashWithdrawStatus::rejected, QStringLiteral(" bad account ")),
         true, "Declined", "Your 3/2025 withdrawal of ¥150.00 was declined: bad account. You can submit a new request.", CashTone::red},
        {"rejected, blank note", CashWithdrawBlockedReason::rejectedThisMonth, request(CashWithdrawStatus::rejected, QStringLiteral("  ")),
         false, "Declined", "Your 3/2025 withdrawal of ¥150.00 was declined: no reason given. You can apply again next month.", CashTone::red},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CashSummary summary;
        summary.withdraw.blockedReason = c.reason;
        summary.withdraw.currentMonthRequest = c.current;
        summary.withdraw.canSubmit = c.canSubmit;
        // The shortfall is set in every case but may show up only for the one below the minimum,
        // where 1250 fen reads as ¥12.50.
        summary.withdraw.shortfallFen = 1250;
        summary.withdraw.monthKey = QStringLiteral("2025-03");
        const cash_view::PlanDescription plan = cash_view::describePlan(summary.withdraw);
        EXPECT_EQ(plan.title, c.title);
        EXPECT_EQ(plan.subtitle, c.subtitle);
        EXPECT_EQ(plan.tone, c.tone);
        CashWithdrawStatusSection section(summary, [] {});
        auto *chip = section.findChild<CashStatusChip *>();
        // The chip exists exactly when there is a request this month, so the ready and short cases
        // must have none.
        EXPECT_EQ(bool(chip), c.current.has_value());
        if (chip) {
            EXPECT_EQ(chip->status(), c.current->status) << "the chip shows the request's own status";
            EXPECT_EQ(chip->accessibleName(), cash_view::statusLabel(c.current->status));
        }
        // The lookup result is used without a check, so the button has to exist in every case. A
        // plan that cannot be submitted disables it and does not remove it.
        EXPECT_EQ(section.findChild<QPushButton *>(QStringLiteral("cash-status-withdraw"))->isEnabled(), c.canSubmit);
    }
}

TEST(CashSectionsTest, HistoryLeavesOutThisMonthAndShowsLocalTimesAndRoleNames) {
    const test::LocaleScope english(QStringLiteral("en"));
    CashWithdrawRequest current;
    current.id = QStringLiteral("wd-2");
    CashWithdrawRequest earlier;
    earlier.id = QStringLiteral("wd-1");
    earlier.amountFen = 15000;
    earlier.status = CashWithdrawStatus::rejected;
    earlier.reviewNote = QStringLiteral(" incomplete ");
    earlier.createdAt = QStringLiteral("2025-02-05T11:15:00Z");
    // The current request is in the list and also passed separately, so the section can leave it
    // out and one tile remains.
    CashWithdrawHistorySection section({current, earlier}, current);
    const QList<SharedFeatureActionTile *> tiles = section.findChildren<SharedFeatureActionTile *>(QStringLiteral("cash-history-item"));
    ASSERT_EQ(tiles.size(), 1);
    EXPECT_EQ(tiles.first()->titleLabel()->text(), QStringLiteral("¥150.00"));
    // The server's timestamp reads as the ledger's local date and time.
    const QString local = QDateTime(QDate(2025, 2, 5), QTime(11, 15), Qt::UTC).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(tiles.first()->subtitleLabel()->text(), local + QStringLiteral(" · incomplete"));
    CashWithdrawHistorySection only({current}, current);
    EXPECT_TRUE(only.findChild<QWidget *>(QStringLiteral("cash-history-empty")));

    CashSummary summary;
    summary.attributionTruncated = true;
    // The first community is literally named like a placeholder and must survive the filling of
    // the title. The second has no community, and its role is a finished label instead of a code.
    summary.byRole = {{QStringLiteral("{role}"), QStringLiteral("editor"), 500}, {std::nullopt, QStringLiteral("Curator"), 100}};
    summary.openRefundAdjustmentFen = 250;
    CashRoleSection roles(summary);
    // A role code reads as its name; a label the server wrote out stays.
    const QList<SharedFeatureActionTile *> shares = roles.findChildren<SharedFeatureActionTile *>(QStringLiteral("cash-role-share"));
    ASSERT_EQ(shares.size(), 2);
    EXPECT_EQ(shares.at(0)->titleLabel()->text(), QStringLiteral("{role} · Editor"));
    EXPECT_EQ(shares.at(1)->titleLabel()->text(), QStringLiteral("Unknown community · Curator"));
    EXPECT_TRUE(roles.findChild<QLabel *>(QStringLiteral("cash-role-truncated"))->text().contains(QStringLiteral("5000")));
    CashOverviewSection overview(summary, nullptr);
    // The withdrawal part of the summary was left at its defaults, which do not allow a request,
    // so the button is present but disabled.
    EXPECT_FALSE(overview.findChild<QPushButton *>(QStringLiteral("cash-overview-withdraw"))->isEnabled());
    EXPECT_TRUE(overview.findChild<QWidget *>(QStringLiteral("cash-metric-refund"))->accessibleName().endsWith(QStringLiteral("-¥2.50")));
}

} // namespace
