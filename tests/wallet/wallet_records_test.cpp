/*
 * Feeds literal JSON through the wallet records' fromJson readers and compares the typed results,
 * with no network or clock involved. The cases separate lenient reading, where a bad or missing
 * value falls back to a default, from strict reading, where a missing id raises AppException. The
 * last case covers the step after reading: a note code and its parameters become a template key
 * with string arguments, or nothing, and a server note is shown or hidden by locale.
 */
#include "features/wallet/domain/wallet_records.h"
#include "shared/domain/app_exception.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

Json parse(const char *text) { return Json::parse(text); }

TEST(WalletRecordsTest, BalanceReadsNumbersAsTheyCameAndDefaultsTheRest) {
    EXPECT_EQ(WalletBalance::fromJson(Json::object()), WalletBalance{});
    EXPECT_EQ(WalletBalance::fromJson(Json::object()).currencyName, QStringLiteral("砚点"));
    // Numbers may arrive as plain decimal text, so "12.5" reads as 12.5. "abc", "inf" and the
    // exponent form "1e3" all fall back to 0, and the text "true" does not count as a boolean.
    const WalletBalance balance = WalletBalance::fromJson(
        parse(R"({"balance":"12.5","totalIn":"abc","totalOut":3,"overdraftUsed":"true","currencyName":" pts ",)"
              R"("monthSpent":"inf","reserved":"1e3"})"));
    EXPECT_EQ(balance.balance, 12.5);
    EXPECT_EQ(balance.totalIn, 0);
    EXPECT_EQ(balance.totalOut, 3);
    EXPECT_FALSE(balance.overdraftUsed);
    EXPECT_EQ(balance.currencyName, QStringLiteral(" pts ")) << "server text is not trimmed";
    EXPECT_EQ(balance.monthSpent, 0);
    EXPECT_EQ(balance.reserved, 0);
    EXPECT_TRUE(WalletBalance::fromJson(parse(R"({"overdraftUsed":true})")).overdraftUsed);
    EXPECT_EQ(WalletBalance::fromJson(parse(R"({"balance":"-2."})")).balance, -2);
}

TEST(WalletRecordsTest, LedgerItemsAndCapabilitiesNeedAnIdAndReadTheirDefaults) {
    // Here noteParams is JSON text inside a JSON string, so it has to be decoded a second time to
    // give the object with day 3.
    const WalletLedgerItem item = WalletLedgerItem::fromJson(parse(R"({"id":"l1","amount":5,"noteParams":"{\"day\":3}"})"));
    EXPECT_EQ(item.type, QStringLiteral("debit"));
    EXPECT_FALSE(item.isCredit());
    EXPECT_EQ(item.source, QStringLiteral("unknown"));
    EXPECT_EQ(item.noteParams, parse(R"({"day":3})"));
    EXPECT_EQ(item.createdAt, QString());
    // Two wire types count as credit, so comparing the type with "credit" alone would miss
    // "release".
    for (const char *type : {"credit", "release"}) {
        EXPECT_TRUE(WalletLedgerItem::fromJson(Json{{"id", "x"}, {"type", type}}).isCredit()) << type;
    }
    // Blank text, broken text, a real array and text holding an array all leave noteParams empty.
    // None of them throws, so a bad note does not cost the whole ledger item.
    for (const char *params : {R"({"id":"a","noteParams":"  "})", R"({"id":"a","noteParams":"{broken"})",
                               R"({"id":"a","noteParams":[1]})", R"({"id":"a","noteParams":"[1]"})"}) {
        EXPECT_FALSE(WalletLedgerItem::fromJson(parse(params)).noteParams) << params;
    }
    for (const char *bad : {R"({})", R"({"id":""})", R"({"id":7})"}) {
        try {
            // A reader that returns normally reaches the ADD_FAILURE below; without it a missing
            // exception would pass unnoticed. The number 7 is refused as an id, not turned into
            // text.
            WalletLedgerItem::fromJson(parse(bad));
            ADD_FAILURE() << bad;
        } catch (const AppException &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Missing wallet ledger id."));
        }
    }

    // The price 2.9 is cut to 2, not rounded to 3. An unreadable maxReserveUnits means no value,
    // which differs from a limit of 0, and the number 1 does not enable a capability.
    const CreditCapability capability =
        CreditCapability::fromJson(parse(R"({"id":"inkvale.ai.image","unitPrice":2.9,"maxReserveUnits":"x","enabled":1})"));
    EXPECT_EQ(capability.label, QStringLiteral("inkvale.ai.image"));
    EXPECT_EQ(capability.unitPrice, 2);
    EXPECT_FALSE(capability.maxReserveUnits);
    EXPECT_FALSE(capability.enabled);
    EXPECT_EQ(capability.mode, QStringLiteral("per_success"));
    EXPECT_EQ(CreditCapability::fromJson(parse(R"({"id":"c","maxReserveUnits":"4","unitPrice":"7"})")).maxReserveUnits, 4);
    EXPECT_THROW(CreditCapability::fromJson(parse(R"({"label":"x"})")), AppException);
    EXPECT_EQ(walletLedgerDirectionWire(WalletLedgerDirection::all), QString());
    EXPECT_EQ(walletLedgerDirectionWire(WalletLedgerDirection::income), QStringLiteral("income"));
    EXPECT_EQ(walletLedgerDirectionWire(WalletLedgerDirection::expense), QStringLiteral("expense"));
}

TEST(WalletRecordsTest, NoteTemplatesAndServerNotes) {
    // The code and text parameters are trimmed and numbers become text: 3 gives "3" and " 5 "
    // gives "5".
    EXPECT_EQ(walletNoteTemplate(QStringLiteral(" checkin_reward "), parse(R"({"day":3,"streak":" 5 "})")),
              (WalletNoteTemplate{QStringLiteral("walletNoteCheckinReward"),
                                  {{QStringLiteral("day"), QStringLiteral("3")}, {QStringLiteral("streak"), QStringLiteral("5")}}}));
    // One missing or blank parameter rejects the whole template, so no half-filled note is
    // produced.
    EXPECT_FALSE(walletNoteTemplate(QStringLiteral("checkin_reward"), parse(R"({"day":3})")));
    EXPECT_FALSE(walletNoteTemplate(QStringLiteral("checkin_reward"), parse(R"({"day":3,"streak":"  "})")));
    EXPECT_FALSE(walletNoteTemplate(QStringLiteral("checkin_reward"), std::nullopt));
    EXPECT_EQ(walletNoteTemplate(QStringLiteral("admin_award"), parse(R"({"x":1})")),
              (WalletNoteTemplate{QStringLiteral("walletNoteAdminAward"), {}}));
    EXPECT_EQ(walletNoteTemplate(QStringLiteral("ai_consume"), parse(R"({"capability":"inkvale.ai.image"})"))->params.value(QStringLiteral("capability")),
              QStringLiteral("inkvale.ai.image"));
    EXPECT_FALSE(walletNoteTemplate(QStringLiteral("unknown_code"), std::nullopt));
    EXPECT_FALSE(walletNoteTemplate(QStringLiteral("  "), std::nullopt));
    // The locale matches regardless of case, outer spaces and region, so " ZH_cn " still counts as
    // Chinese.
    EXPECT_TRUE(showServerWalletNote(QStringLiteral("签到奖励"), QStringLiteral(" ZH_cn ")));
    EXPECT_FALSE(showServerWalletNote(QStringLiteral("签到奖励"), QStringLiteral("en")));
    EXPECT_FALSE(showServerWalletNote(QStringLiteral("  "), QStringLiteral("zh")));
    EXPECT_FALSE(showServerWalletNote(std::nullopt, QStringLiteral("zh")));
}

} // namespace
