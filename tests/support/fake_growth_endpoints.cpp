/*
 * Answers the "/growth" requests of tests with levels, XP totals, paged events and reward rules. A
 * request goes from its handler to a const method of the model, which builds the body; where that
 * method returns an empty optional, the handler answers 400 or 404. The handlers read one shared
 * model at request time, so changes made between requests show in the next answer. The feature
 * switch and the account's own flag are checked before levels or events are worked out, and a
 * disabled answer is an ordinary JSON body, not an error.
 */
#include "fake_back_end.h"

namespace inkvale::test {

// Must ascend from 0, since levelFor takes the last start reached. The size of the list is also
// the top level, here 20 from 12,800 XP on, so adding an entry adds a level.
const QList<qint64> &FakeGrowthModel::levelStarts() {
    static const QList<qint64> starts = {0,    50,   150,  300,  500,  750,  1100, 1400,  1800,  2300,
                                         2900, 3600, 4400, 5300, 6300, 7400, 8600, 9900, 11300, 12800};
    return starts;
}

// A total equal to a start already belongs to that level: 1,099 gives 6 and 1,100 gives 7. The
// result starts at 1, so even a negative total yields a level whose start can be looked up.
int FakeGrowthModel::levelFor(qint64 xpTotal) {
    int level = 1;
    for (int index = 0; index < levelStarts().size(); ++index) {
        if (xpTotal >= levelStarts().at(index)) level = index + 1;
    }
    return level;
}

// An id without a growth account reads as a default one, enabled with 0 XP, so it gets level 1 and
// no error; publicJson tells the two apart.
Json FakeGrowthModel::summaryJson(const QString &userId) const {
    const FakeGrowthAccount account = accounts.value(userId);
    if (switchedOff || !account.enabled) return Json{{"enabled", false}};
    const int level = levelFor(account.xpTotal);
    // Level n sits at index n - 1, which makes index `level` the next level's start. With 1,240
    // XP: level 7, start 1,100, next 1,400, so 140 into the level and 160 to go.
    const qint64 start = levelStarts().at(level - 1);
    Json body{{"enabled", true},
              {"level", level},
              {"levelTitleKey", json::toStd(QStringLiteral("growth.level.%1").arg(level))},
              {"xpTotal", account.xpTotal},
              {"currentLevelXpTotal", start}};
    if (level < levelStarts().size()) {
        const qint64 next = levelStarts().at(level);
        body["nextLevelXpTotal"] = next;
        body["xpIntoLevel"] = account.xpTotal - start;
        body["xpToNextLevel"] = next - account.xpTotal;
    } else {
        // At the top level index `level` would lie past the list. The keys stay in the body as
        // null, while xpIntoLevel goes on growing.
        body["nextLevelXpTotal"] = nullptr;
        body["xpIntoLevel"] = account.xpTotal - start;
        body["xpToNextLevel"] = nullptr;
    }
    body["recentSevenDaysXp"] = account.recentSevenDaysXp;
    body["updatedAt"] = json::toStd(account.updatedAt);
    return body;
}

// The cursor names the first event of the page wanted, not the last one already sent. With 45
// events and a limit of 20, the first page hands out the 21st event's id, and the third holds five
// events and a null cursor.
std::optional<Json> FakeGrowthModel::ledgerJson(const QString &userId, const std::optional<QString> &cursor, int limit) const {
    const FakeGrowthAccount account = accounts.value(userId);
    if (switchedOff || !account.enabled) return Json{{"enabled", false}, {"items", Json::array()}, {"nextCursor", nullptr}};
    qsizetype start = 0;
    if (cursor) {
        // -1 marks a cursor that matches none of this account's events, as 0 is a valid match.
        start = -1;
        for (qsizetype index = 0; index < account.events.size(); ++index) {
            if (account.events.at(index).id == *cursor) start = index;
        }
        if (start < 0) return std::nullopt;
    }
    // At least 1, because a page of no events would hand back its own cursor and paging would not
    // advance.
    limit = std::clamp(limit, 1, 50);
    Json items = Json::array();
    const qsizetype end = std::min(account.events.size(), start + limit);
    for (qsizetype index = start; index < end; ++index) {
        const FakeGrowthEvent &event = account.events.at(index);
        Json item{{"id", json::toStd(event.id)},
                  {"eventType", json::toStd(event.eventType)},
                  {"xpDelta", event.xpDelta},
                  {"occurredAt", json::toStd(event.occurredAt)},
                  {"descriptionKey", json::toStd(QStringLiteral("growth.event.") + event.eventType)},
                  {"reversed", event.reversed}};
        if (event.reversalOf) item["reversalOf"] = json::toStd(*event.reversalOf);
        items.push_back(std::move(item));
    }
    Json body{{"items", std::move(items)}};
    // `end` is the first event not sent, so its id can be read only while it lies inside the list.
    body["nextCursor"] = end < account.events.size() ? Json(json::toStd(account.events.at(end).id)) : Json(nullptr);
    return body;
}

Json FakeGrowthModel::rulesJson() const {
    if (switchedOff) return Json{{"enabled", false}};
    Json list = Json::array();
    for (const FakeGrowthRule &rule : rules) {
        Json item{{"ruleId", json::toStd(rule.ruleId)},
                  {"descriptionKey", json::toStd(QStringLiteral("growth.rule.") + rule.ruleId)},
                  {"xp", rule.xp}};
        // A rule without a daily cap omits the key instead of sending null. Rules switched off are
        // still listed, with their flag false.
        if (rule.maxPerUtcDay) item["maxPerUtcDay"] = *rule.maxPerUtcDay;
        item["enabled"] = rule.enabled;
        list.push_back(std::move(item));
    }
    return Json{{"enabled", true}, {"rules", std::move(list)}};
}

std::optional<Json> FakeGrowthModel::publicJson(const QString &userId) const {
    // Has to come before value(), which would turn an unknown id into a default account at level
    // 1.
    if (!accounts.contains(userId)) return std::nullopt;
    const FakeGrowthAccount account = accounts.value(userId);
    if (switchedOff || !account.enabled) return Json{{"enabled", false}};
    const int level = levelFor(account.xpTotal);
    return Json{{"enabled", true},
                {"level", level},
                {"userId", json::toStd(userId)},
                {"levelTitleKey", json::toStd(QStringLiteral("growth.level.%1").arg(level))}};
}

QList<FakeGrowthEvent> FakeGrowthModel::events(const QString &prefix, int count, qint64 xp, const QDateTime &newest) {
    QList<FakeGrowthEvent> list;
    for (int index = 0; index < count; ++index) {
        FakeGrowthEvent event;
        event.id = prefix + QString::number(index + 1);
        event.eventType = QStringLiteral("chapter_saved");
        event.xpDelta = xp;
        // toUTC() makes the text end in "Z" whatever zone `newest` has. The 45th event lies 44
        // hours before the first.
        event.occurredAt = newest.addSecs(-3600LL * index).toUTC().toString(Qt::ISODate);
        list << event;
    }
    return list;
}

// The accounts must be seeded first: an address that accountModel does not find is skipped, and no
// growth account is written for it.
void FakeGrowthModel::seedDemo(FakeAccountModel &accountModel) {
    rules = {{QStringLiteral("daily_writing"), 10, 1, true},   {QStringLiteral("chapter_published"), 30, 3, true},
             {QStringLiteral("work_created"), 50, std::nullopt, true}, {QStringLiteral("comment_posted"), 5, 3, true},
             {QStringLiteral("reading_hour"), 8, std::nullopt, false}, {QStringLiteral("profile_completed"), 0, std::nullopt, true}};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (const FakeUser *writer = accountModel.userByEmail(QStringLiteral("writer@example.org"))) {
        FakeGrowthAccount &account = this->account(writer->id);
        // Totals are set by hand and nothing adds up the events; the deltas below come to 410, not
        // 1,240.
        account.xpTotal = 1240;
        account.recentSevenDaysXp = 85;
        account.updatedAt = now.toString(Qt::ISODate);
        const QStringList types = {QStringLiteral("chapter_saved"), QStringLiteral("daily_writing"), QStringLiteral("chapter_published"),
                                   QStringLiteral("comment_posted"), QStringLiteral("work_created")};
        QList<FakeGrowthEvent> list = events(QStringLiteral("w-"), 45, 10, now.addSecs(-600));
        for (int index = 0; index < list.size(); ++index) list[index].eventType = types.at(index % types.size());
        // A moderator took back a comment's reward: the reversal and the two events it undid.
        list[3].eventType = QStringLiteral("reward_reversed");
        list[3].xpDelta = -30;
        // Ids count from 1, so "w-4" names "w-7" as the event it reverses. reversalOf holds a
        // single id, so "w-12" shows its reversal through its flag alone.
        list[3].reversalOf = list[6].id;
        list[6].reversed = true;
        list[11].reversed = true;
        account.events = list;
    }
    if (const FakeUser *reader = accountModel.userByEmail(QStringLiteral("reader@example.org"))) {
        FakeGrowthAccount &account = this->account(reader->id);
        account.xpTotal = 11800;
        account.recentSevenDaysXp = 40;
        account.updatedAt = now.toString(Qt::ISODate);
        account.events = events(QStringLiteral("r-"), 5, 20, now.addSecs(-7200));
    }
}

// The handlers keep references to backEnd and model, so both must outlive them.
void installFakeGrowthEndpoints(FakeBackEnd &backEnd, FakeGrowthModel &model) {
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/growth/me"), [&backEnd, &model](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        return user ? FakeBackEnd::json(model.summaryJson(user->id)) : FakeBackEnd::unauthorized();
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/growth/me/ledger"), [&backEnd, &model](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        const QStringList cursors = request.queryValues(QStringLiteral("cursor"));
        const std::optional<QString> cursor = cursors.isEmpty() ? std::nullopt : std::optional<QString>(cursors.first());
        const QStringList limits = request.queryValues(QStringLiteral("limit"));
        // Text that is not a number gives 0, which ledgerJson raises to 1; the 20 applies just
        // when no limit is sent.
        const int limit = limits.isEmpty() ? 20 : limits.first().toInt();
        const std::optional<Json> page = model.ledgerJson(user->id, cursor, limit);
        return page ? FakeBackEnd::json(*page) : FakeBackEnd::error(400, QStringLiteral("invalid_cursor"));
    });
    // Answers without a sign-in, as does the public summary below.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/growth/rules"),
                   [&model](FakeRequest &) { return FakeBackEnd::json(model.rulesJson()); });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/growth/users/{id}/summary"), [&model](FakeRequest &request) {
        const std::optional<Json> summary = model.publicJson(request.params.value(QStringLiteral("id")));
        return summary ? FakeBackEnd::json(*summary) : FakeBackEnd::error(404, QStringLiteral("not_found"));
    });
}

} // namespace inkvale::test
