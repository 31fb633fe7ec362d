/*
 * Holds and builds the legacy backup data for the migration tests. Cloud documents are stored by
 * legacy user id and sorted when listed, while static builders produce document bytes and a whole
 * export archive. seedDemo fills account 42 through add; writeSampleFolder writes the archive and
 * whatever that account holds by then, so seed first if documents are wanted on disk.
 */
#include "fake_legacy_migration_model.h"

#include "legacy_fixtures.h"

#include "features/migration/data/legacy_backup_archive_codec.h"
#include "features/migration/data/legacy_snapshot_extractor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace inkvale::test {

// The returned reference points into the account's list, so use it before the next add for that
// account, which may move the elements.
FakeLegacyCloudDocument &FakeLegacyMigrationModel::add(qint64 legacyUserId, QString name, QByteArray bytes,
                                                       QString modifiedAt, QString id) {
    // One counter serves all accounts and moves on only when an id is generated: on a fresh model
    // two adds without an id give "doc-1" and "doc-2", whichever accounts they go to.
    if (id.isEmpty()) id = QStringLiteral("doc-%1").arg(_nextId++);
    QList<FakeLegacyCloudDocument> &list = documents[legacyUserId];
    // The document takes the first source as it stands now; with no sources its source id stays
    // empty. Later changes to sources don't reach stored documents.
    list.append({std::move(id), std::move(name), std::move(modifiedAt), sources.isEmpty() ? QString() : sources.first().id,
                 std::move(bytes)});
    return list.last();
}

QList<FakeLegacyCloudDocument> FakeLegacyMigrationModel::listed(qint64 legacyUserId) const {
    QList<FakeLegacyCloudDocument> list = documents.value(legacyUserId);
    // Times are compared as text, which matches time order only while all share one fixed-width
    // UTC form: "2025-11-20T08:00:00Z" comes before "2025-06-01T08:00:00Z" because "1" is greater
    // than "0" in the month. The sort works on a copy, so the stored list keeps its adding order.
    std::stable_sort(list.begin(), list.end(), [](const FakeLegacyCloudDocument &left, const FakeLegacyCloudDocument &right) {
        return left.modifiedAt > right.modifiedAt;
    });
    return list;
}

QByteArray FakeLegacyMigrationModel::demoDocument(bool older) {
    LegacyCloudDocumentBuilder document;
    document.book({{"id", "fog-harbour"}, {"booktype", "novel"}, {"name", "雾港旧稿"}, {"softversion", "3.4.0"}});
    document.topic({{"id", "r"}, {"type", "root"}, {"title", "雾港旧稿"}});
    document.topic({{"id", "v1"}, {"type", "manage"}, {"parentid", "r"}, {"title", "第一卷 雾起"}, {"sort", 1}});
    const int chapters = older ? 5 : 6;
    // Ids and sort numbers come from the index, so both copies agree on c1 to c5 and the newer one
    // adds c6. A scene's id is its chapter's plus "s", as c1s under c1.
    for (int index = 1; index <= chapters; ++index) {
        const std::string chapter = "c" + std::to_string(index);
        document.topic({{"id", chapter},
                        {"type", "section"},
                        {"parentid", "v1"},
                        {"title", "第" + std::to_string(index) + "章"},
                        {"body", "潮水退去，港口的雾还没有散。"},
                        {"sort", index}});
        document.topic({{"id", chapter + "s"},
                        {"type", "screen"},
                        {"parentid", chapter},
                        {"title", "码头"},
                        {"body", "灯塔下有人在等船。"},
                        {"sort", 1}});
    }
    document.topic({{"id", "i1"}, {"type", "idea"}, {"parentid", "r"}, {"title", "灵感"}, {"body", "雾中的钟声"}, {"sort", 9}});
    document.actor({{"id", "a1"}, {"name", "林雾"}, {"role", "lead"}});
    document.actor({{"id", "a2"}, {"name", "沈潮"}});
    document.actor({{"id", "a3"}, {"name", "老周"}});
    document.actorLine({{"id", "l1"}, {"from", "a1"}, {"to", "a2"}, {"description", "旧友"}});
    document.actorLine({{"id", "l2"}, {"from", "a1"}, {"to", "a3"}, {"description", "师徒"}});
    return document.text().toUtf8();
}

QByteArray FakeLegacyMigrationModel::sampleArchive() {
    LegacySnapshotBuilder snapshot;
    // Joins work and id into the record id, so both works can use r, v1 and c1, as "lighthouse-c1"
    // and "north-c1". The parentid is not prefixed here; callers must write it in full, as
    // "lighthouse-r".
    const auto topic = [&snapshot](const char *work, const char *id, Json data) {
        snapshot.record("QJ_Topics", QString::fromLatin1(work) + QLatin1Char('-') + QLatin1String(id),
                        LegacySnapshotBuilder::belongingTo(QString::fromLatin1(work), std::move(data)));
    };
    snapshot.record("QJ_Books", "lighthouse", Json{{"booktype", "novel"}, {"name", "灯塔笔记"}, {"author", "旧笔名"}});
    topic("lighthouse", "r", {{"type", "root"}, {"title", "灯塔笔记"}});
    topic("lighthouse", "p", {{"type", "primer"}, {"parentid", "lighthouse-r"}, {"title", "序"}, {"body", "写给守塔的人。"}, {"sort", 0}});
    topic("lighthouse", "v1", {{"type", "manage"}, {"parentid", "lighthouse-r"}, {"title", "第一卷 灯火"}, {"sort", 1}});
    topic("lighthouse", "v2", {{"type", "manage"}, {"parentid", "lighthouse-r"}, {"title", "第二卷 远帆"}, {"sort", 2}});
    // Chapters 1 and 2 go under the first volume, 3 and 4 under the second, while sort runs on
    // from 1 to 4 across both.
    for (int index = 1; index <= 4; ++index) {
        const std::string id = "c" + std::to_string(index);
        topic("lighthouse", id.c_str(),
              {{"type", "section"},
               {"parentid", index <= 2 ? "lighthouse-v1" : "lighthouse-v2"},
               {"title", "第" + std::to_string(index) + "章"},
               {"body", "夜里的灯一直亮着，照见海面上的船。"},
               {"sort", index}});
        topic("lighthouse", (id + "s").c_str(),
              {{"type", "screen"}, {"parentid", "lighthouse-" + id}, {"title", "塔顶"}, {"body", "风很大。"}, {"sort", 1}});
    }
    topic("lighthouse", "i1", {{"type", "idea"}, {"parentid", "lighthouse-r"}, {"title", "灵感"}, {"body", "灯油快用完了"}, {"sort", 9}});
    snapshot.record("QJ_Actors", "a1", LegacySnapshotBuilder::belongingTo("lighthouse", Json{{"name", "守塔人"}}));
    snapshot.record("QJ_Actors", "a2", LegacySnapshotBuilder::belongingTo("lighthouse", Json{{"name", "船长"}}));
    snapshot.record("QJ_Actors", "a3", LegacySnapshotBuilder::belongingTo("lighthouse", Json{{"name", "小渔"}}));
    snapshot.record("QJ_ActorLines", "l1", LegacySnapshotBuilder::belongingTo("lighthouse", Json{{"from", "a1"}, {"to", "a2"}}));
    snapshot.record("QJ_ActorLines", "l2", LegacySnapshotBuilder::belongingTo("lighthouse", Json{{"from", "a1"}, {"to", "a3"}}));

    snapshot.record("QJ_Books", "north", Json{{"booktype", "novel"}, {"name", "北岸来信"}});
    topic("north", "r", {{"type", "root"}, {"title", "北岸来信"}});
    topic("north", "v1", {{"type", "manage"}, {"parentid", "north-r"}, {"title", "上卷"}, {"sort", 1}});
    for (int index = 1; index <= 2; ++index) {
        const std::string id = "c" + std::to_string(index);
        topic("north", id.c_str(),
              {{"type", "section"}, {"parentid", "north-v1"}, {"title", "第" + std::to_string(index) + "封信"},
               {"body", "北岸下雪了，信走了很久。"}, {"sort", index}});
    }
    topic("north", "i1", {{"type", "idea"}, {"parentid", "north-r"}, {"title", "线索"}, {"body", "邮戳的日期"}, {"sort", 9}});
    const LegacySnapshotExtraction extraction = LegacySnapshotExtractor().extract(LegacyBackupSourcePlatform::android, snapshot.text());
    // The fixed export time, 10:15:00 UTC on 2025-03-01, is also spelled out in sampleArchiveName
    // as 20250301-101500; change the two together.
    return LegacyBackupArchiveCodec().encode(QDateTime(QDate(2025, 3, 1), QTime(10, 15, 0), Qt::UTC), extraction);
}

bool FakeLegacyMigrationModel::writeSampleFolder(const QString &folder) const {
    if (!QDir().mkpath(folder)) return false;
    const auto write = [&folder](const QString &name, const QByteArray &bytes) {
        QFile file(QDir(folder).filePath(name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };
    if (!write(sampleArchiveName(), sampleArchive())) return false;
    int index = 0;
    for (const FakeLegacyCloudDocument &document : listed(42)) {
        // Two seeded copies share a name; each file keeps its own.
        QString name = document.name;
        // The index counts documents, not name clashes, so from the second one on the position
        // goes into the name. After a plain seedDemo the files are 雾港旧稿.ikvx, 雾港旧稿-2.ikvx,
        // 残篇-3.ikvx and 损坏-4.ikvx.
        if (++index > 1) name.replace(QStringLiteral(".ikvx"), QStringLiteral("-%1.ikvx").arg(index));
        // The first failure ends the run; files written before it stay in the folder.
        if (!write(name, document.bytes)) return false;
    }
    return true;
}

QByteArray FakeLegacyMigrationModel::smallDocument(const QString &workId, const QString &title) {
    LegacyCloudDocumentBuilder document;
    document.book({{"id", workId.toStdString()}, {"booktype", "novel"}, {"name", title.toStdString()}, {"softversion", "3.4.0"}});
    document.topic({{"id", "r"}, {"type", "root"}, {"title", title.toStdString()}, {"body", "一段旧文。"}});
    return document.text().toUtf8();
}

void FakeLegacyMigrationModel::seedDemo(int extraFiles) {
    // Both copies are the same work, with book id "fog-harbour", under one file name; the modified
    // time and the missing sixth chapter tell them apart.
    add(42, QStringLiteral("雾港旧稿.ikvx"), demoDocument(false), QStringLiteral("2025-11-20T08:00:00Z"));
    add(42, QStringLiteral("雾港旧稿.ikvx"), demoDocument(true), QStringLiteral("2025-06-01T08:00:00Z"));
    LegacyCloudDocumentBuilder poem;
    poem.book({{"id", "fragments"}, {"booktype", "poem"}, {"name", "残篇"}, {"softversion", "3.4.0"}});
    poem.topic({{"id", "r"}, {"type", "root"}, {"title", "残篇"}, {"body", "一行诗。"}});
    add(42, QStringLiteral("残篇.ikvx"), poem.text().toUtf8(), QStringLiteral("2025-05-01T08:00:00Z"));
    // "损坏" in Latin-1 is no UTF-8 text at all.
    add(42, QStringLiteral("损坏.ikvx"), QByteArray("{\"book\":\"caf\xe9\"}"), QStringLiteral("2025-04-01T08:00:00Z"));
    // These share one time older than the demo files, so they list last and in number order. On an
    // empty model seedDemo(17) makes 21 documents, one more than a page of 20 holds, so a second
    // page appears.
    for (int index = 0; index < extraFiles; ++index) {
        add(42, QStringLiteral("旧稿 %1.ikvx").arg(index + 1),
            smallDocument(QStringLiteral("extra-%1").arg(index + 1), QStringLiteral("旧稿 %1").arg(index + 1)),
            QStringLiteral("2024-01-01T00:00:00Z"));
    }
}

} // namespace inkvale::test
