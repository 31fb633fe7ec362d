/*
 * Builds and keeps fake server submissions as JSON items, together with the package bytes each one
 * points to. Packages go in through addPackage, which hands back an object id, and items go in
 * through add, which hands back the stored copy for further edits. seedDemo joins the two: it
 * packs invented chapters, stores the package, and writes its object id into the new item. Item
 * and package ids come from two separate counters, so their numbers do not run in step.
 */
#include "fake_submission_model.h"

#include "fake_account_model.h"
#include "fake_community_model.h"
#include "fake_store_model.h"

#include <QDateTime>

namespace inkvale::test {

namespace {

// One hour is 3,600,000 ms, so nowMs 7,200,000 with hoursAgo 2 gives the epoch itself,
// 1970-01-01T00:00:00.000Z. Working from the passed nowMs keeps the result independent of the
// clock.
QString fakeSubmissionTime(qint64 nowMs, qint64 hoursAgo) {
    return QDateTime::fromMSecsSinceEpoch(nowMs - hoursAgo * 3'600'000, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Numbering starts at 1, and the third chapter has an empty title on purpose of the index test, so
// a list of three or more holds one untitled chapter. The body carries a blank line and bold
// marks, and a count of 0 gives an empty list.
QList<std::pair<QString, QString>> fakeSubmissionChapters(const QString &title, int count) {
    QList<std::pair<QString, QString>> chapters;
    for (int index = 1; index <= count; ++index) {
        chapters << std::pair{index == 3 ? QString() : QStringLiteral("第%1回 %2").arg(index).arg(title),
                              QStringLiteral("《%1》第%2章。\n\n山门外的雪落了一夜，**他**把剑擦干净，挂回墙上。").arg(title).arg(index)};
    }
    return chapters;
}

} // namespace

// A linear search that returns the first match, or null when there is none. The pointer leads into
// items, so edits through it change the stored item, and a later add may move the list and leave
// it dangling.
Json *FakeSubmissionModel::byId(const QString &id) {
    for (Json &item : items) {
        if (json::readString(item, "id") == id) return &item;
    }
    return nullptr;
}

QString FakeSubmissionModel::addPackage(const QByteArray &bytes) {
    FakeSubmissionPackage package;
    package.objectId = QStringLiteral("pkg-%1").arg(_nextPackage++);
    package.bytes = bytes;
    // Decoding only fills the descriptive fields. When it throws an AppException, the package is
    // still stored under its id, with content left as the empty object of its default; the SHA-256
    // is taken after the catch, from the raw bytes, so it is set in both cases.
    try {
        const Json content = decodePublicationPackage(bytes);
        package.workId = json::readString(content, "workId");
        package.revisionId = json::readString(content, "revisionId");
        package.contentHash = json::readString(content, "contentHash");
        package.content = content;
    } catch (const AppException &) {
        // Kept as it came: a hostile file for the reviewer's download.
    }
    package.sha256 = publicationSha256(bytes);
    packages.insert(package.objectId, package);
    return package.objectId;
}

// A missing or empty id becomes "sub-1", "sub-2" and so on, and the counter moves only when an id
// is generated. Ids given by the caller are not compared with stored ones. The returned reference
// holds until the next append to items.
Json &FakeSubmissionModel::add(Json item) {
    if (json::readString(item, "id").isEmpty()) item["id"] = json::toStd(QStringLiteral("sub-%1").arg(_nextItem++));
    items.append(std::move(item));
    return items.last();
}

void FakeSubmissionModel::seedDemo(FakeAccountModel &accounts, FakeCommunityModel &community, qint64 nowMs) {
    // The lookups may find no account, in which case the fixed ids and nicknames below stand in,
    // so seeding works with an empty account model too.
    const FakeUser *writerAccount = accounts.userByEmail(QStringLiteral("writer@example.org"));
    const FakeUser *readerAccount = accounts.userByEmail(QStringLiteral("reader@example.org"));
    const QString writer = writerAccount ? writerAccount->id : QStringLiteral("u-1001");
    const QString reader = readerAccount ? readerAccount->id : QStringLiteral("u-1002");
    const QString writerName = writerAccount ? writerAccount->nickname : QStringLiteral("林夕");
    const QString readerName = readerAccount ? readerAccount->nickname : QStringLiteral("沈砚");
    // Skipped when the community does not exist or the writer already belongs to it, which keeps
    // the member from being listed twice. The joining time is 24 * 30 = 720 hours before nowMs.
    if (FakeCommunity *pine = community.byId(QStringLiteral("c-pine")); pine && !pine->member(writer)) {
        FakeCommunityMember member;
        member.userId = writer;
        member.nickname = writerName;
        member.joinedAt = fakeSubmissionTime(nowMs, 24 * 30);
        pine->members << member;
    }

    // Stores a four-chapter package first, because the item needs its object id, then adds an item
    // in its plainest form: round 1, with no notes, reason or reviewer. Callers change what
    // differs through the returned reference, and must finish before the next submit, since that
    // appends to items and can move them.
    const auto submit = [&](const char *id, const char *communityId, const QString &submitter, const QString &name,
                            const char *workId, const char *title, const char *status, qint64 hoursAgo) -> Json & {
        const QString revisionId = QStringLiteral("rev-%1-1").arg(QLatin1String(workId));
        const QString summary = QStringLiteral("%1的投稿稿件。").arg(QString::fromUtf8(title));
        const QString objectId =
            addPackage(fakePublicationPackage(revisionId, QString::fromUtf8(workId), revisionId, 1, QString::fromUtf8(title),
                                              summary, fakeSubmissionChapters(QString::fromUtf8(title), 4))
                           .bytes);
        return add(Json{{"id", id},
                        {"communityId", communityId},
                        {"communityKind", "novel_circle"},
                        {"submitterId", json::toStd(submitter)},
                        {"submitterName", json::toStd(name)},
                        {"work", {{"kind", "novel"}, {"id", workId}, {"revisionId", json::toStd(revisionId)}, {"title", title}}},
                        {"policyId", "default"},
                        {"status", status},
                        {"reason", nullptr},
                        {"reviewNote", nullptr},
                        {"authorNote", nullptr},
                        {"reviewerId", nullptr},
                        {"resubmittedFromId", nullptr},
                        {"previousRevisionId", nullptr},
                        {"reviewRound", 1},
                        {"snapshot", {{"title", title}, {"summary", json::toStd(summary)}, {"coverUrl", nullptr},
                                      {"author", json::toStd(name)}}},
                        {"packageObjectId", json::toStd(objectId)},
                        {"createdAt", json::toStd(fakeSubmissionTime(nowMs, hoursAgo + 2))},
                        {"updatedAt", json::toStd(fakeSubmissionTime(nowMs, hoursAgo))}});
    };

    Json &sent = submit("sub-pine-1", "c-pine", writer, writerName, "w-pine-1", "雪夜山门", "revision_required", 20);
    sent["authorNote"] = "第一次投稿，请多指教。";
    sent["reason"] = "节奏偏慢";
    sent["reviewNote"] = "第二章节奏偏慢，建议删去回忆段落后再投。";
    sent["reviewerId"] = "u-2001";
    Json &approved = submit("sub-pine-2", "c-pine", writer, writerName, "w-pine-2", "剑冢", "approved", 60);
    approved["reviewerId"] = "u-2001";
    approved["reviewNote"] = "收录。";
    submit("sub-pine-3", "c-pine", writer, writerName, "w-pine-3", "孤舟夜渡", "submitted", 3);

    Json &withUnits = submit("sub-qd-1", "c-qingdeng", reader, readerName, "w-qd-1", "海港来信", "submitted", 5);
    Json units = Json::array();
    // The snapshot gets three units while the stored package has four chapters. The third unit's
    // title is empty, and wordCount stays 0 for each, whatever the length of the body.
    for (const auto &[title, body] : fakeSubmissionChapters(QStringLiteral("海港来信"), 3)) {
        units.push_back({{"title", json::toStd(title)}, {"wordCount", 0}, {"content", {{"body", json::toStd(body)}}}});
    }
    // Adds one member to the existing snapshot, so title, summary, coverUrl and author stay in
    // place.
    withUnits["snapshot"]["publishedRevision"] = Json{{"units", units}};
    withUnits["authorNote"] = "前三章为第一卷。";
    Json &reviewing = submit("sub-qd-2", "c-qingdeng", reader, readerName, "w-qd-2", "灯塔守夜人", "reviewing", 8);
    // Replaces the whole snapshot, unlike the edit above, so coverUrl and author are gone rather
    // than null.
    reviewing["snapshot"] = Json{{"title", "灯塔守夜人"}, {"summary", "守夜人与一封迟到的信。"}};
    Json &again = submit("sub-qd-3", "c-qingdeng", reader, readerName, "w-qd-3", "潮汐表", "resubmitted", 12);
    again["reviewRound"] = 2;
    // No seeded item has the id "sub-qd-0", so following this reference with byId after seeding
    // alone gives null.
    again["resubmittedFromId"] = "sub-qd-0";
    again["authorNote"] = "已按意见删改第二章。";
    again["reason"] = "第二章需要删改";
    Json &withdrawn = submit("sub-qd-4", "c-qingdeng", reader, readerName, "w-qd-4", "旧港", "withdrawn", 30);
    withdrawn["reason"] = "作者撤回";
}

} // namespace inkvale::test
