/*
 * Answers the cash pages from an in-memory account model, so what a POST changes shows in the next
 * GET. The endpoints share one check that authenticates the user and tests eligibility, then read
 * or change the account kept under that user's id. The summary and the withdrawal POST use the
 * same month lookup and the same rule for which requests block a month, so the plan shown and the
 * answer given agree. Both rely on the request list being newest first. The back end and the model
 * are held by reference and must outlive the handlers.
 */
#include "fake_back_end.h"

#include <QDateTime>

namespace inkvale::test {

namespace {

Json nullable(const QString &text) { return text.isEmpty() ? Json(nullptr) : Json(json::toStd(text)); }

// Returns the first match, which is the newest because new requests are prepended: after a
// rejection and a second try in one month, the second is found. The pointer goes into the
// account's list and must not be used once that list changes.
const FakeCashRequest *requestOfMonth(const FakeCashAccount &account, const QString &month) {
    for (const FakeCashRequest &request : account.requests) {
        if (request.monthKey == month) return &request;
    }
    return nullptr;
}

// Pending, approved and paid requests use up the month; a rejected one leaves it open for another
// try.
bool blocksTheMonth(const FakeCashRequest &request) { return request.status != QLatin1String("rejected"); }

// The last four characters of the payee, the rest hidden: the server never sends it back whole.
QString masked(const QString &payee) {
    // At most half of the payee stays visible, so a short one isn't given away: 11 characters show
    // 4, 6 show 3 and 1 shows none.
    const QString tail = payee.right(std::min<qsizetype>(4, payee.size() / 2));
    return QStringLiteral("****") + tail;
}

Json page(const QList<Json> &items, const FakeRequest &request, std::optional<qsizetype> total, bool truncated) {
    const int number = std::max(1, request.queryValues(QStringLiteral("page")).value(0).toInt());
    // A missing pageSize reads as 0, which the clamp turns into one item per page; 500 becomes
    // 100.
    const int size = std::clamp(request.queryValues(QStringLiteral("pageSize")).value(0).toInt(), 1, 100);
    Json list = Json::array();
    // With 45 items, page 3 of size 20 covers indexes 40 to 44, and page 4 is an empty list.
    // Widening to qsizetype before the multiplication keeps a large page number from overflowing
    // an int.
    for (qsizetype i = qsizetype(number - 1) * size; i < items.size() && i < qsizetype(number) * size; ++i) list.push_back(items.at(i));
    Json body = {{"items", list}, {"page", number}, {"pageSize", size}};
    if (total) body["total"] = *total;
    if (truncated) body["truncated"] = true;
    return body;
}

} // namespace

Json FakeCashRequest::toJson() const {
    return {{"id", json::toStd(id)},
            {"userId", nullptr},
            {"amountFen", amountFen},
            {"status", json::toStd(status)},
            {"taxNote", nullable(taxNote)},
            {"reviewNote", nullable(reviewNote)},
            {"createdAt", json::toStd(createdAt)},
            {"payeeInfoMasked", nullable(payeeInfoMasked)}};
}

QString FakeCashModel::currentMonth() const {
    return month.value_or(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM")));
}

Json FakeCashModel::summaryJson(const QString &userId) {
    // Looking up an unknown id creates an empty account, so a user without seeded cash gets zeros
    // and not an error.
    const FakeCashAccount &cash = account(userId);
    const QString thisMonth = currentMonth();
    const FakeCashRequest *current = requestOfMonth(cash, thisMonth);
    // A balance of 7500 against a minimum of 10000 gives 2500; a balance above the minimum gives
    // 0, not a negative number.
    const qint64 shortfall = std::max<qint64>(0, minAmountFen - cash.balanceFen);
    Json plan = {{"minAmountFen", minAmountFen}, {"shortfallFen", shortfall}, {"monthKey", json::toStd(thisMonth)}};
    bool canSubmit = false;
    // The order of the cases matters: a blocking request hides a low balance, and a low balance
    // hides a rejection. After a rejection a reason is reported although submitting is possible,
    // so canSubmit decides, not whether blockedReason is null.
    if (current && blocksTheMonth(*current)) {
        plan["blockedReason"] = "already_requested";
    } else if (shortfall > 0) {
        plan["blockedReason"] = "below_minimum";
    } else if (current) {
        plan["blockedReason"] = "rejected_this_month";
        canSubmit = true;
    } else {
        plan["blockedReason"] = nullptr;
        canSubmit = true;
    }
    plan["canSubmit"] = canSubmit;
    plan["currentMonthRequest"] = current ? current->toJson() : Json(nullptr);
    return {{"balanceFen", cash.balanceFen},
            {"lockedFen", cash.lockedFen},
            {"monthShareFen", cash.monthShareFen},
            {"pendingShareFen", cash.pendingShareFen},
            {"lifetimeEarnedFen", cash.lifetimeEarnedFen},
            {"openRefundAdjustmentFen", cash.openRefundAdjustmentFen},
            {"byRole", cash.byRole},
            {"withdraw", plan},
            {"attributionTruncated", cash.attributionTruncated}};
}

void FakeCashModel::seedDemo(FakeAccountModel &accounts) {
    FakeUser *writer = accounts.userByEmail(QStringLiteral("writer@example.org"));
    if (!writer) return;
    writer->cashWalletEligible = true;
    if (FakeUser *reader = accounts.userByEmail(QStringLiteral("reader@example.org"))) reader->cashWalletEligible = false;
    FakeCashAccount &cash = account(writer->id);
    cash.balanceFen = 26840;
    cash.lockedFen = 1500;
    cash.monthShareFen = 4210;
    cash.pendingShareFen = 3300;
    cash.lifetimeEarnedFen = 98765;
    cash.openRefundAdjustmentFen = 1250;
    // The two amounts add up to lifetimeEarnedFen: 61200 + 37565 = 98765.
    cash.byRole = Json::array({Json{{"communityName", "青灯书院"}, {"roleLabel", "山长"}, {"amountFen", 61200}},
                               Json{{"communityName", nullptr}, {"role", "editor"}, {"amountFen", 37565}}});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Demo dates count from the real UTC clock, not from the model's month. The first day exists
    // in each month, so addMonths has no day to shorten.
    const QDate firstOfMonth(now.date().year(), now.date().month(), 1);
    const auto stamp = [](QDate day, int hour) { return QDateTime(day, QTime(hour, 15), Qt::UTC).toString(Qt::ISODate).toStdString(); };
    const char *const shareStatuses[] = {"pending_settlement", "partial", "settled", "reversed"};
    for (int i = 0; i < 45; ++i) {
        const QDate day = firstOfMonth.addDays(-i);
        Json item = {{"id", "st-" + std::to_string(45 - i)}, {"orderNo", "ORD-" + std::to_string(7000 + i)},
                     {"createdAt", stamp(day, 9)}};
        // One entry in six is a refund adjustment, alternating between applied and open: i = 5 is
        // applied with -300 and nothing remaining, i = 11 is open with -360 and 120 remaining.
        if (i % 6 == 5) {
            item["kind"] = "refund_adjustment";
            item["status"] = i % 12 == 5 ? "applied" : "open";
            item["amountFen"] = -(250 + i * 10);
            item["remainingFen"] = i % 12 == 5 ? 0 : 120;
        } else {
            item["kind"] = "share";
            item["status"] = shareStatuses[i % 4];
            item["amountFen"] = 800 + i * 37;
            // The adjustment falls on the rows whose status is partial: i = 1 has an amount of
            // 837, an adjustment of 100 and 737 payable.
            item["adjustmentFen"] = i % 4 == 1 ? 100 : 0;
            item["payableFen"] = 800 + i * 37 - (i % 4 == 1 ? 100 : 0);
            if (i % 5 < 2) item["eligibleAt"] = stamp(day.addDays(14), 0);
        }
        item["communityName"] = i % 3 == 2 ? Json(nullptr) : Json("青灯书院");
        item["roleLabel"] = i % 3 == 1 ? Json(nullptr) : Json("山长");
        cash.settlements << item;
    }
    // Three months, newest first, with a late correction of the oldest month listed among the
    // newest entries so that month comes back in the list.
    const char *const sources[] = {"revenue_share", "withdraw", "refund_reversal", "admin_adjust", "revenue_share"};
    for (int i = 0; i < 30; ++i) {
        const QDate month = firstOfMonth.addMonths(-(i / 10));
        // Ten entries a month, from the 28th back to the 10th in steps of two days; the 28th
        // exists in February too.
        const QDate day = i == 3 ? firstOfMonth.addMonths(-2).addDays(2) : month.addDays(27 - (i % 10) * 2);
        const char *source = sources[i % 5];
        // The amount stays positive for debits as well; the type alone gives the direction.
        const bool credit = i % 5 == 0 || i % 5 == 3 || i % 5 == 4;
        Json entry = {{"id", "cl-" + std::to_string(30 - i)}, {"type", credit ? "credit" : "debit"}, {"amountFen", 300 + i * 55},
                      {"source", source}, {"createdAt", stamp(day, 10 + i % 8)}};
        if (i % 5 == 0) {
            entry["communityName"] = "青灯书院";
            entry["roleLabel"] = i % 10 == 0 ? Json("山长") : Json(nullptr);
            entry["orderNo"] = "ORD-" + std::to_string(8000 + i);
        } else if (i % 5 == 3) {
            entry["note"] = "人工调整";
        }
        cash.ledger << entry;
    }
    FakeCashRequest rejected;
    rejected.id = QStringLiteral("wd-1");
    rejected.amountFen = 15000;
    rejected.status = QStringLiteral("rejected");
    rejected.reviewNote = QStringLiteral("收款账户信息不完整");
    rejected.payeeInfoMasked = QStringLiteral("****6789");
    // Filed under last month, so it leaves this month's plan alone. With the model's month set to
    // that one, the summary says rejected_this_month and still allows submitting, as 26840 is
    // above the minimum.
    rejected.monthKey = firstOfMonth.addMonths(-1).toString(QStringLiteral("yyyy-MM"));
    rejected.createdAt = QString::fromStdString(stamp(firstOfMonth.addMonths(-1).addDays(4), 11));
    cash.requests << rejected;
}

void installFakeCashEndpoints(FakeBackEnd &backEnd, FakeCashModel &model) {
    // Who the request is for: an eligible account, else the refusal to send.
    const auto allowed = [&backEnd](FakeRequest &request, FakeUser *&user) -> std::optional<FakeBackEnd::Reply> {
        // Filled in for the caller; when no refusal is returned, it is not null.
        user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        if (!user->cashWalletEligible) return FakeBackEnd::error(403, QStringLiteral("cash_wallet_not_eligible"));
        return std::nullopt;
    };
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/cash/summary"), [&model, allowed](FakeRequest &request) {
        FakeUser *user = nullptr;
        if (auto refusal = allowed(request, user)) return *refusal;
        return FakeBackEnd::json(model.summaryJson(user->id));
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/cash/withdraw"), [&model, allowed](FakeRequest &request) {
        FakeUser *user = nullptr;
        if (auto refusal = allowed(request, user)) return *refusal;
        Json items = Json::array();
        for (const FakeCashRequest &made : model.account(user->id).requests) items.push_back(made.toJson());
        return FakeBackEnd::json({{"items", items}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/cash/ledger"), [&model, allowed](FakeRequest &request) {
        FakeUser *user = nullptr;
        if (auto refusal = allowed(request, user)) return *refusal;
        const FakeCashAccount &cash = model.account(user->id);
        return FakeBackEnd::json(page(cash.ledger, request, model.omitLedgerTotal ? std::nullopt : std::optional(cash.ledger.size()), false));
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/cash/settlements"), [&model, allowed](FakeRequest &request) {
        FakeUser *user = nullptr;
        if (auto refusal = allowed(request, user)) return *refusal;
        const FakeCashAccount &cash = model.account(user->id);
        return FakeBackEnd::json(page(cash.settlements, request, cash.settlements.size(), cash.settlementsTruncated));
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/cash/withdraw"), [&model, allowed](FakeRequest &request) {
        FakeUser *user = nullptr;
        if (auto refusal = allowed(request, user)) return *refusal;
        const Json body = request.json.value_or(Json::object());
        const auto amount = body.find("amountFen");
        // The tests run left to right, so the number isn't read before it is known to be an
        // integer. A missing body, a fraction and a low amount all get the same error.
        if (!body.is_object() || amount == body.end() || !amount->is_number_integer() || amount->get<qint64>() < model.minAmountFen) {
            return FakeBackEnd::error(400, QStringLiteral("amount_below_minimum"));
        }
        FakeCashAccount &cash = model.account(user->id);
        const qint64 fen = amount->get<qint64>();
        // The balance is tested before the month, so with a request pending the error depends on
        // what is left: after 12000 of 26840, another 10000 gets 409 but 15000 gets 400.
        if (fen > cash.balanceFen) return FakeBackEnd::error(400, QStringLiteral("insufficient_balance"));
        const QString thisMonth = model.currentMonth();
        if (const FakeCashRequest *current = requestOfMonth(cash, thisMonth); current && blocksTheMonth(*current)) {
            return FakeBackEnd::error(409, QStringLiteral("withdraw_already_requested_this_month"));
        }
        FakeCashRequest made;
        // Counting gives a new id as long as no request is removed; after the seeded wd-1 comes
        // wd-2.
        made.id = QStringLiteral("wd-%1").arg(cash.requests.size() + 1);
        made.amountFen = fen;
        made.payeeInfoMasked = masked(request.text("payeeInfo").value_or(QString()));
        made.taxNote = request.text("taxNote").value_or(QString());
        made.monthKey = thisMonth;
        made.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        cash.requests.prepend(made);
        // The money moves from balance to locked, so their sum stays the same.
        cash.balanceFen -= fen;
        cash.lockedFen += fen;
        // Tested after the account has changed, so the client loses the answer but not the
        // withdrawal. A refused request returns earlier and leaves the flag set for the next one.
        if (model.dropNextWithdrawAnswer) {
            model.dropNextWithdrawAnswer = false;
            return LoopbackHttpServer::Reply::reset();
        }
        return FakeBackEnd::json({{"item", made.toJson()}});
    });
}

} // namespace inkvale::test
