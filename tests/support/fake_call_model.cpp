/*
 * Keeps the fake server's calls in memory, turns a stored call into the JSON a given viewer
 * receives, and fills the model with a linked set of demo data. Rendering joins three sources by
 * user id: the call itself, the account model for the publisher's name, and the organizations
 * table for the verified state. Seeding reads filesBaseUrl and stores finished logo and proof
 * URLs, so the base has to be set first. Seeded dates are offsets from the current UTC day, which
 * keeps open calls open and closed ones past whenever the tests run.
 */
#include "fake_call_model.h"

#include "fake_account_model.h"
#include "loopback_http_server.h"

#include <QColor>
#include <QDateTime>

namespace inkvale::test {

namespace {

// An absent text becomes an explicit null, so the key stays in the object. Both branches have to
// give a Json for the conditional to compile.
Json optionalText(const std::optional<QString> &text) { return text ? json::string(*text) : Json(nullptr); }

// Starts from an explicit array because a default Json is null: an empty list has to go out as []
// and not as null.
Json textList(const QStringList &texts) {
    Json list = Json::array();
    for (const QString &text : texts) list.push_back(json::toStd(text));
    return list;
}

// Counts the hour from midnight UTC of the shifted day, not from the current time. With days -2
// and hour 3 the result is 03:00:00.000Z two calendar days back, whether now is 00:10 or 23:50.
QString isoAt(const QDateTime &now, qint64 days, int hour = 0) {
    return now.addDays(days).toUTC().date().startOfDay(Qt::UTC).addSecs(hour * 3600).toString(Qt::ISODateWithMs);
}

} // namespace

// Returns a pointer into the calls list, or null when no id matches. The caller may edit the call
// through it, but must not keep it across an insertion, removal or reseeding, which can move or
// destroy the element.
FakeCall *FakeCallModel::call(const QString &id) {
    for (FakeCall &candidate : calls) {
        if (candidate.id == id) return &candidate;
    }
    return nullptr;
}

// One counter serves every prefix and is raised before use: on a new model, asking for "call" and
// then "q" gives "call-1" and "q-2".
QString FakeCallModel::nextId(const QString &prefix) { return prefix + QLatin1Char('-') + QString::number(++_issued); }

// A null viewer means signed out. The publisher object has two shapes, chosen by source: an
// account with a userId, or an outside site with externalSiteName and no userId.
Json FakeCallModel::callJson(const FakeCall &call, const FakeUser *viewer, FakeAccountModel &accounts) const {
    Json publisher = Json::object();
    if (call.source == QLatin1String("platform")) {
        const FakeUser *owner = accounts.userById(call.ownerId);
        QString name = call.publisherName;
        // The account's nickname wins, then its email. The name stored on the call is used only
        // when no account has the owner's id.
        if (owner) name = owner->nickname.isEmpty() ? owner->email : owner->nickname;
        // value() gives a default entry for an unknown owner without inserting one, which a const
        // method could not do. That entry's organization is null, so is_object() has to be tested
        // before the status is read: looking up a key on a null Json throws.
        const Json organization = organizations.value(call.ownerId).organization;
        const bool verified = organization.is_object() && organization.value("status", Json()) == "verified";
        publisher = {{"displayName", json::toStd(name)},
                     {"trustLevel", verified ? "verified" : "normalUser"},
                     {"userId", json::toStd(call.ownerId)}};
        if (verified) {
            Json shown = Json::object();
            // Copies just these four fields. The stored organization also holds contact details,
            // the proof URL and review data, which must not reach readers of a call. A missing key
            // is sent as null.
            for (const char *key : {"name", "categoryLabel", "roleTitle", "logoUrl"}) shown[key] = organization.value(key, Json());
            publisher["organization"] = std::move(shown);
        }
    } else {
        publisher = {{"displayName", json::toStd(call.publisherName)},
                     {"trustLevel", "externalSource"},
                     {"externalSiteName", optionalText(call.externalSiteName)}};
    }
    // Ownership drives the interaction flags below. Signed out, all three are false; the owner can
    // comment and edit but not report; another signed-in user can comment and report but not edit.
    // The call's status plays no part.
    const bool owns = viewer && viewer->id == call.ownerId;
    // Each key is written for every call, with null for an unset optional, so both kinds of call
    // share one layout outside the publisher object.
    Json body{{"id", json::toStd(call.id)},
              {"source", json::toStd(call.source)},
              {"status", json::toStd(call.status)},
              {"title", json::toStd(call.title)},
              {"summary", json::toStd(call.summary)},
              {"content", optionalText(call.content)},
              {"publisher", std::move(publisher)},
              {"requirement",
               {{"genres", textList(call.genres)},
                {"minWordCount", call.minWordCount ? Json(*call.minWordCount) : Json(nullptr)},
                {"maxWordCount", call.maxWordCount ? Json(*call.maxWordCount) : Json(nullptr)},
                {"compensationKind", optionalText(call.compensationKind)},
                {"contractKind", optionalText(call.contractKind)},
                {"extraNote", optionalText(call.extraNote)}}},
              {"deadline", optionalText(call.deadline)},
              {"sourceUrl", optionalText(call.sourceUrl)},
              {"fetchedAt", optionalText(call.fetchedAt)},
              {"interaction", {{"canComment", viewer != nullptr}, {"canReport", viewer && !owns}, {"canEdit", owns}}},
              {"isFavorited", viewer && call.favoritedBy.contains(viewer->id)}};
    return body;
}

// Calls, queue, sources, runs and the dictionary are replaced outright, which also drops
// favourites, since those live on the calls. Rejected items, reports, organization drafts and the
// id counter are left as they were.
void FakeCallModel::seedDemo(FakeAccountModel &accounts) {
    // Read once, so that dates meant to match still do if midnight passes during seeding.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    accounts.ensureStaff().hasGlobalCommunityAccess = true;

    // Logos and proofs the fake serves like any upload.
    const auto served = [&](const QString &key, const QColor &colour) {
        // The file is stored under the same key that ends its URL. The two parts are joined as
        // they are, so any separator has to be in filesBaseUrl already.
        accounts.uploadedFiles.insert(key, solidPng(colour, 96, 96));
        return filesBaseUrl + key;
    };

    dictionary = Json::object();
    // The genre, compensation and contract values on the seeded calls are spelled exactly as in
    // these lists; change them together.
    dictionary["genres"] = Json::array({"都市", "悬疑", "科幻", "古言", "现实"});
    dictionary["compensationKinds"] = Json::array({"买断", "分成", "保底加分成"});
    dictionary["contractKinds"] = Json::array({"独家", "非独家"});
    // 万 is ten thousand, so 3万 is 30000. Neighbouring buckets share their boundary value, and an
    // open end is shown by leaving the key out, not by null.
    dictionary["wordCountBuckets"] = Json::array({
        Json{{"label", "3万字以下"}, {"maxWordCount", 30000}},
        Json{{"label", "3万至10万字"}, {"minWordCount", 30000}, {"maxWordCount", 100000}},
        Json{{"label", "10万至30万字"}, {"minWordCount", 100000}, {"maxWordCount", 300000}},
        // Open at the top.
        Json{{"label", "30万字以上"}, {"minWordCount", 300000}},
    });
    // Each organization below repeats a name from here as categoryCode and the matching title as
    // categoryLabel.
    publisherCategories = Json::array({
        Json{{"name", "publisher"}, {"title", "出版社"}},
        Json{{"name", "studio"}, {"title", "文化工作室"}},
        Json{{"name", "platform"}, {"title", "内容平台"}},
        Json{{"name", "agency"}, {"title", "版权代理"}},
    });

    FakePublisherOrganization &reader = organizations[QStringLiteral("u-1002")];
    // The verified status is what gives call-p2 the "verified" trust level and an organization
    // block in callJson.
    reader.organization = Json{{"status", "verified"},
                           {"name", "青山出版社"},
                           {"categoryCode", "publisher"},
                           {"categoryLabel", "出版社"},
                           {"roleTitle", "策划编辑"},
                           {"contactName", "沈砚"},
                           {"contactPhone", "13800000002"},
                           {"contactEmail", "reader@example.org"},
                           {"logoUrl", json::toStd(served(QStringLiteral("org-logo-u-1002.png"), QColor(0x3b, 0x6e, 0x8f)))},
                           {"proofUrl", json::toStd(served(QStringLiteral("org-proof-u-1002.png"), QColor(0xe8, 0xe2, 0xd0)))},
                           {"reviewNote", nullptr},
                           {"submittedAt", json::toStd(isoAt(now, -60, 2))},
                           {"verifiedAt", json::toStd(isoAt(now, -58, 6))}};
    // Repeats the organization's submittedAt and verifiedAt as createdAt and reviewedAt; keep the
    // two in step.
    reader.requests = {Json{{"id", "por-2"}, {"status", "verified"}, {"reason", nullptr},
                            {"reviewedAt", json::toStd(isoAt(now, -58, 6))}, {"createdAt", json::toStd(isoAt(now, -60, 2))}}};

    // This second insertion may rehash the table, so the reader reference must not be used from
    // here on.
    FakePublisherOrganization &writer = organizations[QStringLiteral("u-1001")];
    // While the status is pending, this user's calls (call-p1 and call-p6) go out as "normalUser"
    // with no organization block.
    writer.organization = Json{{"status", "pending"},
                           {"name", "雾港文化工作室"},
                           {"categoryCode", "studio"},
                           {"categoryLabel", "文化工作室"},
                           {"roleTitle", "主编"},
                           {"contactName", "林夕"},
                           {"contactPhone", "13800000001"},
                           {"contactEmail", "writer@example.org"},
                           {"logoUrl", json::toStd(served(QStringLiteral("org-logo-u-1001.png"), QColor(0x8f, 0x5b, 0x3b)))},
                           {"proofUrl", json::toStd(served(QStringLiteral("org-proof-u-1001.png"), QColor(0xf2, 0xee, 0xe4)))},
                           {"reviewNote", nullptr},
                           {"submittedAt", json::toStd(isoAt(now, -2, 3))},
                           {"verifiedAt", nullptr}};
    // Newest first: the open request from two days ago precedes the one rejected twenty days ago.
    writer.requests = {Json{{"id", "por-3"}, {"status", "pending"}, {"reason", nullptr}, {"reviewedAt", nullptr},
                            {"createdAt", json::toStd(isoAt(now, -2, 3))}},
                       Json{{"id", "por-1"}, {"status", "rejected"}, {"reason", "营业执照照片不清晰，请重新上传。"},
                        {"reviewedAt", json::toStd(isoAt(now, -20, 9))}, {"createdAt", json::toStd(isoAt(now, -21, 4))}}};

    // Source keeps its default, "platform". Empty optionals for the word counts or the deadline
    // end up as null in the JSON.
    const auto platform = [&](const char *id, const char *owner, const char *name, const char *status, const char *title,
                              const char *summary, QStringList genres, std::optional<qint64> minWords,
                              std::optional<qint64> maxWords, std::optional<qint64> deadlineInDays) {
        FakeCall call;
        call.id = QLatin1String(id);
        call.ownerId = QLatin1String(owner);
        // Chinese text has to be read as UTF-8; the Latin-1 conversion used for ids and statuses
        // would garble it.
        call.publisherName = QString::fromUtf8(name);
        call.status = QLatin1String(status);
        call.title = QString::fromUtf8(title);
        call.summary = QString::fromUtf8(summary);
        call.content = call.summary + QStringLiteral("\n\n投稿请附三千字以内的大纲与不少于一万字的正文试读。");
        call.genres = std::move(genres);
        call.minWordCount = minWords;
        call.maxWordCount = maxWords;
        call.compensationKind = QStringLiteral("分成");
        call.contractKind = QStringLiteral("非独家");
        // The offset may be negative: 3 gives 15:00 UTC three days ahead, -5 the same hour five
        // days ago.
        if (deadlineInDays) call.deadline = isoAt(now, *deadlineInDays, 15);
        return call;
    };
    // Leaves ownerId, content, the word counts and the contract kind unset, so an aggregated call
    // has no owning account and shows null for those fields.
    const auto aggregated = [&](const char *id, int site, const char *publisher, const char *status, const char *title,
                                const char *summary, QStringList genres, std::optional<qint64> deadlineInDays) {
        FakeCall call;
        call.id = QLatin1String(id);
        call.source = QStringLiteral("aggregated");
        call.status = QLatin1String(status);
        call.title = QString::fromUtf8(title);
        call.summary = QString::fromUtf8(summary);
        call.publisherName = QString::fromUtf8(publisher);
        // Site 1 selects the first outside site and any other number the second. The URL below
        // makes the same test, so name and address always belong together.
        call.externalSiteName = site == 1 ? QStringLiteral("墨海征稿网") : QStringLiteral("书声投稿站");
        call.sourceUrl = (site == 1 ? QStringLiteral("https://calls.example.com/notices/")
                                    : QStringLiteral("https://submit.example.org/post/")) +
                         QLatin1String(id);
        call.fetchedAt = isoAt(now, -1, 8);
        call.genres = std::move(genres);
        call.compensationKind = QStringLiteral("买断");
        if (deadlineInDays) call.deadline = isoAt(now, *deadlineInDays, 16);
        return call;
    };
    // Order matters, as a call has no creation date to sort by. Status is not worked out from the
    // deadline: moving call-p3 from 3 days to 45 would still leave it "closingSoon", so edit both.
    // Open ends are covered too: call-p4 has no maximum, call-p5 no minimum and call-a3 no
    // deadline.
    calls = {
        platform("call-p1", "u-1001", "林夕", "open", "雾港系列短篇征集", "为《雾港》世界观征集一万至三万字的短篇故事。",
                 {QStringLiteral("悬疑"), QStringLiteral("都市")}, 10000, 30000, 45),
        platform("call-p2", "u-1002", "沈砚", "open", "青山出版社长篇现实题材征稿",
                 "面向成熟作者征集现实题材长篇，优先考虑有出版经历的作者。", {QStringLiteral("现实")}, 150000, 400000, 90),
        platform("call-p3", "u-3001", "陈墨", "closingSoon", "科幻中篇合集最后一周", "合集收官，最后一周接受投稿。",
                 {QStringLiteral("科幻")}, 30000, 80000, 3),
        platform("call-p4", "u-3002", "苏晚", "open", "古言连载签约计划", "平台连载签约，按章节收益分成。",
                 {QStringLiteral("古言")}, 300000, std::nullopt, 120),
        platform("call-p5", "u-3003", "周野", "closed", "城市夜谈有声剧本", "为有声剧征集城市夜谈题材剧本，已截稿。",
                 {QStringLiteral("都市")}, std::nullopt, 20000, -5),
        platform("call-p6", "u-1001", "林夕", "archived", "去年的春日短篇征集", "已结束并归档的旧征集。",
                 {QStringLiteral("都市")}, 5000, 15000, -200),
        aggregated("call-a1", 1, "墨海书局", "open", "墨海书局年度悬疑长篇征稿", "征集二十万字以上悬疑长篇，入选作品出版并影视推荐。",
                   {QStringLiteral("悬疑")}, 60),
        aggregated("call-a2", 1, "墨海书局", "open", "都市轻喜剧专题征稿", "轻松向都市题材，十万字左右。",
                   {QStringLiteral("都市")}, 30),
        aggregated("call-a3", 1, "星河文化", "open", "硬科幻短篇常年征稿", "常年征集硬科幻短篇，无截止日期。",
                   {QStringLiteral("科幻")}, std::nullopt),
        aggregated("call-a4", 1, "星河文化", "closed", "春季科幻大赛", "大赛已截稿，结果将于下月公布。",
                   {QStringLiteral("科幻")}, -10),
        aggregated("call-a5", 2, "书声有声", "open", "古风有声小说改编征集", "征集适合有声改编的古言作品。",
                   {QStringLiteral("古言")}, 20),
        aggregated("call-a6", 2, "书声有声", "open", "现实主义短篇合集", "关注普通人生活的现实主义短篇。",
                   {QStringLiteral("现实")}, 75),
        aggregated("call-a7", 2, "南窗出版", "open", "青春校园长篇征稿", "面向青少年读者的校园长篇。",
                   {QStringLiteral("都市"), QStringLiteral("现实")}, 40),
    };

    // Confidence is taken as Json so that null can stand for no score. The authority note is
    // present only when there are no risk flags: q-1 gets the note and an empty flag array, q-3
    // gets two flags and a null note.
    const auto queueItem = [&](const char *id, const char *title, const char *source, const char *publisher,
                               Json confidence, QStringList risks) {
        return Json{{"id", id},
                    {"title", title},
                    {"summary", std::string(title) + "，详见原页面。"},
                    {"sourceName", source},
                    {"publisherName", publisher},
                    {"sourceUrl", std::string("https://calls.example.com/pending/") + id},
                    {"genres", Json::array({"都市"})},
                    {"minWordCount", 50000},
                    {"maxWordCount", 200000},
                    {"compensationKind", "买断"},
                    {"contractKind", nullptr},
                    {"deadline", json::toStd(isoAt(now, 30, 16))},
                    {"aiConfidence", std::move(confidence)},
                    {"aiRiskFlags", textList(risks)},
                    {"aiAuthorityNote", risks.isEmpty() ? Json("来源为出版社官方网站。") : Json(nullptr)}};
    };
    // Items refer to a source by its name, not its id, so these names have to match the ones in
    // sources below.
    queue = {queueItem("q-1", "墨海书局都市情感征稿", "墨海书局征稿页", "墨海书局", 0.874, {}),
             queueItem("q-2", "星河文化科幻中篇征集", "墨海书局征稿页", "星河文化", 0.875, {}),
             queueItem("q-3", "无名工作室高价约稿", "青山出版社投稿", "无名工作室", nullptr,
                       {QStringLiteral("要求作者先付费"), QStringLiteral("联系方式仅有私人微信")}),
             queueItem("q-4", "书声有声剧本征集", "青山出版社投稿", "书声有声", 0.62, {QStringLiteral("截止日期无法确认")}),
             queueItem("q-5", "南窗出版校园长篇征稿", "墨海书局征稿页", "南窗出版", 0.95, {})};
    // The sources agree with the runs below: src-1 has no last run because its one run is still
    // queued, and src-2 repeats the start time and error text of run-3.
    sources = {Json{{"id", "src-1"}, {"name", "墨海书局征稿页"},
                {"instructionPrompt", "从征稿公告页提取每条征稿的标题、题材、字数与截止日期。"},
                {"trustLevel", "needs_review"}, {"pollIntervalMinutes", 360}, {"enabled", true},
                {"consecutiveFailureCount", 0}, {"lastRunAt", nullptr}, {"lastErrorMessage", nullptr}},
               Json{{"id", "src-2"}, {"name", "青山出版社投稿"},
                {"instructionPrompt", "读取投稿须知页面，只收录仍在征集中的选题。"},
                {"trustLevel", "trusted"}, {"pollIntervalMinutes", 720}, {"enabled", true},
                {"consecutiveFailureCount", 2}, {"lastRunAt", json::toStd(isoAt(now, 0, 2))},
                {"lastErrorMessage", "页面结构已变化，未找到征稿列表。"}},
               Json{{"id", "src-3"}, {"name", "旧站点归档"}, {"instructionPrompt", "已停用的旧站点。"},
                {"trustLevel", "needs_review"}, {"pollIntervalMinutes", 1440}, {"enabled", false},
                {"consecutiveFailureCount", 0}, {"lastRunAt", json::toStd(isoAt(now, -30, 4))},
                {"lastErrorMessage", nullptr}}};
    // Every run starts at 02:00 UTC on its day, a queued one included. The error is Json, so it
    // can be null or a text.
    const auto run = [&](const char *id, const char *sourceId, const char *status, int candidates, int created, int skipped,
                         Json error, qint64 days) {
        return Json{{"id", id}, {"sourceId", sourceId}, {"status", status}, {"candidatesReturned", candidates},
                    {"itemsCreated", created}, {"itemsSkipped", skipped}, {"errorMessage", std::move(error)},
                    {"startedAt", json::toStd(isoAt(now, days, 2))}};
    };
    // Run-4 and run-3 have the same start time, so only their position shows which is newer. The
    // counts in run-2 add up: 6 returned, 3 created, 2 skipped, and the one named in the error.
    runs = {run("run-4", "src-1", "queued", 0, 0, 0, nullptr, 0),
            run("run-3", "src-2", "failed", 0, 0, 0, "页面结构已变化，未找到征稿列表。", 0),
            run("run-2", "src-2", "partial", 6, 3, 2, "一条征稿缺少截止日期。", -1),
            run("run-1", "src-3", "success", 4, 4, 0, nullptr, -30)};
}

} // namespace inkvale::test
