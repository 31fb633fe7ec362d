/*
 * Serves a fake credit wallet over three GET routes: the balance, a filtered and paged ledger, and
 * the capability price list. Each handler authenticates the request first, then reads the shared
 * wallet model and turns its structs into JSON. seedDemo fills that model with one writer's wallet
 * and a ledger whose running balances agree with the final balance. The handlers read the model at
 * request time, so changes made after installation show in the next answer.
 */
#include "fake_back_end.h"

#include <QDateTime>

namespace inkvale::test {

// An empty note or noteCode goes out as JSON null instead of an empty string. noteParams passes
// through as it is, so an entry that never set it also sends null.
Json FakeLedgerEntry::toJson() const {
    const auto nullable = [](const QString &text) { return text.isEmpty() ? Json(nullptr) : Json(json::toStd(text)); };
    return {{"id", json::toStd(id)},         {"type", json::toStd(type)},   {"amount", amount},
            {"balanceAfter", balanceAfter},   {"source", json::toStd(source)}, {"note", nullable(note)},
            {"noteCode", nullable(noteCode)}, {"noteParams", noteParams},   {"createdAt", json::toStd(createdAt)}};
}

Json FakeWalletAccount::balanceJson() const {
    return {{"balance", balance},   {"totalIn", totalIn},       {"totalOut", totalOut},
            {"overdraftUsed", overdraftUsed}, {"currencyName", json::toStd(currencyName)},
            {"monthSpent", monthSpent},       {"reserved", reserved}};
}

void FakeWalletModel::seedDemo(const QString &writerId) {
    // The lookup creates the wallet if the writer has none. The reference points into the accounts
    // hash, so no other account should be added while it is in use.
    FakeWalletAccount &writer = account(writerId);
    // The figures fit together, 300 in minus 180 out being 120, but they are set by hand and not
    // summed from the ledger below.
    writer.balance = 120;
    writer.totalIn = 300;
    writer.totalOut = 180;
    writer.monthSpent = 36;
    writer.reserved = 2.5;
    writer.currencyName = QStringLiteral("砚点");
    struct Kind {
        const char *source;
        const char *type;
        const char *noteCode;
        Json params;
        const char *note;
    };
    // Ten kinds in a fixed order, used in turn by the loop. An empty noteCode or note here reaches
    // the client as null, and a nullptr in params becomes a JSON null, which differs from the
    // empty object of other rows.
    const QList<Kind> kinds = {
        {"checkin_reward", "credit", "checkin_reward", Json{{"day", 3}, {"streak", 5}}, "每日签到"},
        {"ai_consume", "debit", "ai_consume", Json{{"capability", "Polish"}}, "AI 润色"},
        {"ai_reserve", "debit", "", nullptr, "AI 任务预留"},
        {"ai_release", "release", "", nullptr, "预留返还"},
        {"invite_reward", "credit", "invite_reward", Json::object(), "邀请奖励"},
        {"admin_award", "credit", "admin_award", Json::object(), "官方奖励"},
        {"activation_reward", "credit", "activation_reward", Json::object(), ""},
        {"ai_expire", "debit", "", nullptr, "预留过期"},
        {"refund", "credit", "", nullptr, "退款"},
        {"promo_bonus", "credit", "", nullptr, "活动赠送"},
    };
    const QDateTime start = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
    // The ledger is built from the newest entry backwards, so this holds the balance after the
    // entry about to be written and starts at the wallet's present balance.
    double after = writer.balance;
    for (int i = 0; i < 45; ++i) {
        const Kind &kind = kinds.at(i % kinds.size());
        FakeLedgerEntry entry;
        // Ids fall from "l-45" to "l-1" as the entries get older. The 45 entries make four full
        // rounds of the ten kinds plus the first five again, while amounts run from 1 to 7 and
        // start over.
        entry.id = QStringLiteral("l-%1").arg(45 - i);
        entry.type = QLatin1String(kind.type);
        entry.amount = 1 + i % 7;
        entry.balanceAfter = after;
        const bool credit = entry.type == QLatin1String("credit") || entry.type == QLatin1String("release");
        // Undoes the entry to find the balance before it, hence the reversed signs. The first
        // entry is a credit of 1 ending at 120, so the next one ends at 119; that is a debit of 2,
        // so the third ends at 121.
        after += credit ? -entry.amount : entry.amount;
        entry.source = QLatin1String(kind.source);
        entry.noteCode = QLatin1String(kind.noteCode);
        entry.noteParams = kind.params;
        entry.note = QString::fromUtf8(kind.note);
        // Entries lie seven hours apart, counted back from a fixed start, so the dates are the
        // same on every run. The last one, at i = 44, is 308 hours earlier: 2026-11-18T13:00:00Z.
        entry.createdAt = start.addSecs(-3600 * 7 * i).toString(Qt::ISODate);
        writer.ledger << entry;
    }
    // The rows differ on purpose of coverage in shape as well as price: some have no labelKey,
    // only one of the two metered rows has maxReserveUnits, one row is disabled, and one costs 0.
    // Assigning replaces any earlier list.
    capabilities = Json::array({
        Json{{"id", "inkvale.ai.polish"}, {"label", "Polish"}, {"labelKey", "walletSourceAiConsume"}, {"enabled", true},
             {"mode", "per_success"}, {"unitPrice", 2}},
        Json{{"id", "inkvale.ai.image"}, {"label", "Cover images"}, {"enabled", true}, {"mode", "metered_cost"}, {"unitPrice", 1},
             {"maxReserveUnits", 20}},
        Json{{"id", "inkvale.ai.draft"}, {"label", "Chapter drafts"}, {"labelKey", "walletCapabilityDraftUnknown"},
             {"enabled", true}, {"mode", "metered_cost"}, {"unitPrice", 1}},
        Json{{"id", "inkvale.ai.voice"}, {"label", "Voice reading"}, {"enabled", false}, {"mode", "per_success"}, {"unitPrice", 3}},
        Json{{"id", "inkvale.parser.chapter"}, {"label", "Chapter parser"}, {"enabled", true}, {"mode", "per_success"}, {"unitPrice", 0}},
    });
}

// The handlers capture both arguments by reference, so the back end and the model must outlive
// every request that is served.
void installFakeWalletEndpoints(FakeBackEnd &backEnd, FakeWalletModel &model) {
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/wallet/balance"), [&backEnd, &model](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        // A user without a wallet gets one created on the spot and sees zeros with the default
        // currency name, not an error.
        return FakeBackEnd::json(model.account(user->id).balanceJson());
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/wallet/ledger"), [&backEnd, &model](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        const QString direction = request.queryValues(QStringLiteral("direction")).value(0);
        // An absent direction means both kinds of entry. Any value besides the two known words is
        // refused before the ledger is read.
        if (!direction.isEmpty() && direction != QLatin1String("income") && direction != QLatin1String("expense")) {
            return FakeBackEnd::error(400, QStringLiteral("invalid_direction"));
        }
        // A missing or non-numeric value converts to 0 and is then raised to 1, for the page as
        // well as for its size. A pageSize of 500 comes down to 100.
        const int page = std::max(1, request.queryValues(QStringLiteral("page")).value(0).toInt());
        const int size = std::clamp(request.queryValues(QStringLiteral("pageSize")).value(0).toInt(), 1, 100);
        QList<FakeLedgerEntry> kept;
        for (const FakeLedgerEntry &entry : model.account(user->id).ledger) {
            // Releases count as income, by the same rule that seedDemo uses for its running
            // balance, so the two tests must change together.
            const bool credit = entry.type == QLatin1String("credit") || entry.type == QLatin1String("release");
            // With "income" the right side is true and credits stay; with "expense" it is false
            // and everything else stays.
            if (direction.isEmpty() || credit == (direction == QLatin1String("income"))) kept << entry;
        }
        Json items = Json::array();
        // Widening to qsizetype before multiplying keeps a huge page number from overflowing int.
        // Page 3 of size 20 over 45 entries yields indexes 40 to 44, and page 4 starts at 60 and
        // yields an empty array.
        for (qsizetype i = qsizetype(page - 1) * size; i < kept.size() && i < qsizetype(page) * size; ++i) items.push_back(kept.at(i).toJson());
        Json body = {{"items", items}, {"page", page}, {"pageSize", size}};
        // The total counts the entries left after the filter, not those on the page: the seeded
        // ledger gives 45 without a direction and 31 for "income".
        if (!model.omitTotal) body["total"] = kept.size();
        return FakeBackEnd::json(body);
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/credit/capabilities"), [&backEnd, &model](FakeRequest &request) {
        if (!backEnd.authenticate(request)) return FakeBackEnd::unauthorized();
        return FakeBackEnd::json({{"items", model.capabilities}});
    });
}

} // namespace inkvale::test
