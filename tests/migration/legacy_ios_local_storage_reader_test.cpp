#include "features/migration/data/legacy_ios_migration_gateway.h"

#include "app/platform/app_tasks.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "manual_clock.h"
#include "migration_test_support.h"
#include "shared/data/json_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace inkvale;

namespace {

QByteArray utf16le(const QString &text) {
    QByteArray bytes;
    for (const QChar c : text) {
        char pair[2];
        qToLittleEndian<quint16>(c.unicode(), pair);
        bytes.append(pair, 2);
    }
    return bytes;
}

QByteArray originField(const QByteArray &text, bool marker = true) {
    char length[4];
    qToLittleEndian<quint32>(quint32(text.size()), length);
    return QByteArray(length, 4) + (marker ? QByteArray("\x01", 1) : QByteArray()) + text;
}

// One stored row: a key and its value as WebKit keeps it (UTF-16 bytes), as text, or null.
struct StoredItem {
    QString key;
    QVariant value;
};

StoredItem blob(const QString &key, const QString &value) { return {key, utf16le(value)}; }

// A container with the old app's WebKit website data, written as the test says.
class IosContainer {
public:
    QString root() const { return _dir.path(); }
    QString websiteData() const { return QDir(root()).filePath(QStringLiteral("Library/WebKit/WebsiteData")); }
    QString at(const QString &relative) const { return QDir(websiteData()).filePath(relative); }

    // `wal`: in write-ahead-log mode, as WebKit keeps it; a reader that is not immutable would
    // then create the log and shared-memory files beside it.
    void database(const QString &relative, const QList<StoredItem> &items, bool withTable = true, bool wal = false) const {
        const QString path = at(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        if (wal) sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // Untyped columns, so null and numeric values can be stored too.
        sqlite3_exec(db, withTable ? "CREATE TABLE ItemTable (key, value)" : "CREATE TABLE Other (x)", nullptr, nullptr, nullptr);
        for (const StoredItem &item : items) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO ItemTable (key, value) VALUES (?, ?)", -1, &statement, nullptr);
            const QByteArray key = item.key.toUtf8();
            sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            if (item.value.typeId() == QMetaType::QByteArray) {
                const QByteArray bytes = item.value.toByteArray();
                sqlite3_bind_blob(statement, 2, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            } else if (item.value.typeId() == QMetaType::QString) {
                const QByteArray text = item.value.toString().toUtf8();
                sqlite3_bind_text(statement, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else if (item.value.typeId() == QMetaType::Int) {
                sqlite3_bind_int(statement, 2, item.value.toInt());
            } else {
                sqlite3_bind_null(statement, 2);
            }
            sqlite3_step(statement);
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
    }
    void file(const QString &relative, const QByteArray &bytes) const {
        const QString path = at(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    // Legacy keys (QJ_Books…) in one database.
    void legacyDatabase(const QString &relative, int legacyKeys, const QString &marker) const {
        QList<StoredItem> items{blob(QStringLiteral("marker"), marker)};
        for (int index = 0; index < legacyKeys; ++index) items << blob(QStringLiteral("QJ_Books-%1").arg(index), QStringLiteral("{}"));
        database(relative, items);
    }

private:
    QTemporaryDir _dir;
};

QString readFailure(const std::optional<QString> &container) {
    try {
        readLegacyIosLocalStorageSnapshotIn(container);
    } catch (const AppException &error) {
        return error.toString();
    }
    return QStringLiteral("read");
}

QString unavailable(const char *code) {
    return QStringLiteral("LegacyIosLocalStorageUnavailable(") + QLatin1String(code) + QLatin1Char(')');
}

QString markerOf(const LegacyIosLocalStorageSnapshot &snapshot) { return snapshot.entries.value(QStringLiteral("marker")); }

QByteArray digestOfFolder(const QString &folder) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        QFile file(QDir(folder).filePath(name));
        file.open(QIODevice::ReadOnly);
        hash.addData(name.toUtf8());
        hash.addData(file.readAll());
    }
    return hash.result();
}

} // namespace

TEST(LegacyIosLocalStorageReaderTest, TheContainerIsHomeElseTheDocumentsFoldersParent) {
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", "/var/mobile/Containers/Data/Application/ABC");
    EXPECT_EQ(resolveLegacyIosContainer(), QStringLiteral("/var/mobile/Containers/Data/Application/ABC"));
    qputenv("HOME", "   ");
    const std::optional<QString> fallback = resolveLegacyIosContainer();
    qputenv("HOME", saved);
    // Blank HOME: the documents folder's parent, wherever this machine keeps it.
    if (fallback) EXPECT_FALSE(fallback->trimmed().isEmpty());
}

TEST(LegacyIosLocalStorageReaderTest, ReadFailuresCarryTheirCodes) {
    IosContainer container;
    EXPECT_EQ(readFailure(std::nullopt), unavailable("container_unavailable"));
    EXPECT_EQ(readFailure(QStringLiteral("  ")), unavailable("container_unavailable"));
    EXPECT_EQ(readFailure(container.root()), unavailable("website_data_missing"));
    QDir().mkpath(container.websiteData());
    // A near name is no database.
    container.file(QStringLiteral("LocalStorage/LocalStorage.sqlite3"), "x");
    container.file(QStringLiteral("LocalStorage/localstorage.sqlite3-wal"), "x");
    EXPECT_EQ(readFailure(container.root()), unavailable("database_missing"));

    // Only empty keys, null or numeric values: nothing read.
    container.database(QStringLiteral("a/localstorage.sqlite3"),
                       {{QString(), utf16le(QStringLiteral("lost"))}, {QStringLiteral("k"), QVariant()}, {QStringLiteral("n"), 7}});
    EXPECT_EQ(readFailure(container.root()), unavailable("empty_item_table"));

    IosContainer damaged;
    damaged.file(QStringLiteral("x/localstorage.sqlite3"), "this is not a database at all, just bytes");
    EXPECT_EQ(readFailure(damaged.root()), unavailable("database_unreadable"));
    IosContainer tableless;
    tableless.database(QStringLiteral("x/localstorage.sqlite3"), {}, false);
    EXPECT_EQ(readFailure(tableless.root()), unavailable("database_unreadable"));
}

TEST(LegacyIosLocalStorageReaderTest, ValuesDecodeAndTheEnvelopeCarriesTheOrigin) {
    IosContainer container;
    container.database(QStringLiteral("ionic_localhost_0/localstorage.sqlite3"),
                       {blob(QStringLiteral("QJ_Books"), QStringLiteral("w1")),
                        blob(QStringLiteral("APP_Users-default"), QStringLiteral("{\"name\":\"雾港\"}")),
                        {QStringLiteral("plain"), QStringLiteral("as text")},
                        {QStringLiteral("lone"), QByteArray("\x41\x00\x00\xD8\x42\x00", 6)},
                        {QStringLiteral("odd"), QByteArray("\xFF\xFE\x68\x00\x69\x00\x21", 7)},
                        {QStringLiteral("skipped"), QVariant()}});
    container.file(QStringLiteral("ionic_localhost_0/origin"),
                   originField("ionic") + originField("localhost"));

    const LegacyIosLocalStorageSnapshot snapshot = readLegacyIosLocalStorageSnapshotIn(container.root());
    EXPECT_EQ(snapshot.entryCount, 5);
    EXPECT_EQ(snapshot.entries.value(QStringLiteral("APP_Users-default")), QStringLiteral("{\"name\":\"雾港\"}"));
    EXPECT_EQ(snapshot.entries.value(QStringLiteral("plain")), QStringLiteral("as text"));
    EXPECT_EQ(snapshot.entries.value(QStringLiteral("lone")), QStringLiteral("A\uFFFDB"));
    EXPECT_EQ(snapshot.entries.value(QStringLiteral("odd")), QStringLiteral("hi"));
    const Json envelope = json::parse(snapshot.envelope);
    EXPECT_EQ(envelope.at("schemaVersion"), 1);
    EXPECT_EQ(envelope.at("sourceUrl"), "ionic://localhost");
    EXPECT_EQ(envelope.at("entries").size(), 5u);

    // No origin beside it (or one too long to be one): the old app's own address.
    IosContainer bare;
    bare.database(QStringLiteral("db/localstorage.sqlite3"), {blob(QStringLiteral("k"), QStringLiteral("v"))});
    bare.file(QStringLiteral("db/origin"), QByteArray(64 * 1024 + 1, 'a'));
    EXPECT_EQ(json::parse(readLegacyIosLocalStorageSnapshotIn(bare.root()).envelope).at("sourceUrl"), "ionic://localhost");
}

TEST(LegacyIosLocalStorageReaderTest, CandidatesAreChosenByScoreThenOriginThenPath) {
    {
        // Score comes before the origin.
        IosContainer container;
        container.legacyDatabase(QStringLiteral("a/localstorage.sqlite3"), 5, QStringLiteral("localhost five"));
        container.file(QStringLiteral("a/origin"), "ionic://localhost");
        container.legacyDatabase(QStringLiteral("b/localstorage.sqlite3"), 7, QStringLiteral("seven"));
        EXPECT_EQ(markerOf(readLegacyIosLocalStorageSnapshotIn(container.root())), QStringLiteral("seven"));
    }
    {
        // Equal scores, no localhost origin: the smaller path.
        IosContainer container;
        container.legacyDatabase(QStringLiteral("m/localstorage.sqlite3"), 2, QStringLiteral("mm"));
        container.legacyDatabase(QStringLiteral("c/localstorage.sqlite3"), 2, QStringLiteral("cc"));
        container.file(QStringLiteral("m/origin"), "https://example.org");
        EXPECT_EQ(markerOf(readLegacyIosLocalStorageSnapshotIn(container.root())), QStringLiteral("cc"));
    }
    {
        // Equal scores: the old app's origin (found in the parent folder) wins over the path.
        IosContainer container;
        container.legacyDatabase(QStringLiteral("z/LocalStorage/localstorage.sqlite3"), 2, QStringLiteral("zz"));
        container.file(QStringLiteral("z/origin"), originField("ionic") + originField("LOCALHOST"));
        container.legacyDatabase(QStringLiteral("c/localstorage.sqlite3"), 2, QStringLiteral("cc"));
        EXPECT_EQ(markerOf(readLegacyIosLocalStorageSnapshotIn(container.root())), QStringLiteral("zz"));
    }
    {
        // One file that is no database is passed over while another reads.
        IosContainer container;
        container.file(QStringLiteral("a/localstorage.sqlite3"), "garbage garbage garbage garbage");
        container.legacyDatabase(QStringLiteral("b/localstorage.sqlite3"), 1, QStringLiteral("bb"));
        EXPECT_EQ(markerOf(readLegacyIosLocalStorageSnapshotIn(container.root())), QStringLiteral("bb"));
    }
}

TEST(LegacyIosLocalStorageReaderTest, TheSearchStopsAtEightFollowsNoLinksAndReadsOriginsWithinLimits) {
    IosContainer container;
    for (int index = 0; index < 10; ++index) {
        container.database(QStringLiteral("d%1/localstorage.sqlite3").arg(index), {blob(QStringLiteral("k"), QStringLiteral("v"))});
    }
    // A link to the root of the file system, and a linked database file: neither is followed.
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), container.at(QStringLiteral("root-link"))));
    ASSERT_TRUE(QDir().mkpath(container.at(QStringLiteral("d0/linked"))));
    ASSERT_TRUE(QFile::link(container.at(QStringLiteral("d0/localstorage.sqlite3")),
                            container.at(QStringLiteral("d0/linked/localstorage.sqlite3"))));
    // A structured origin whose length is 300, and a truncated one: no structured origin.
    container.file(QStringLiteral("d1/origin"), originField(QByteArray(300, 'a')));
    container.file(QStringLiteral("d2/origin"), originField("ionic").left(7));
    container.file(QStringLiteral("d3/origin"), originField("app") + originField("localhost", false));

    const QList<LegacyIosLocalStorageCandidate> candidates = findLegacyIosLocalStorageDatabases(container.websiteData());
    ASSERT_EQ(candidates.size(), 8);
    for (const LegacyIosLocalStorageCandidate &candidate : candidates) {
        EXPECT_FALSE(candidate.relativePath.startsWith(QLatin1String("root-link"))) << candidate.relativePath.toStdString();
        EXPECT_FALSE(candidate.relativePath.contains(QLatin1String("linked"))) << candidate.relativePath.toStdString();
        if (candidate.relativePath.startsWith(QLatin1String("d1/")) || candidate.relativePath.startsWith(QLatin1String("d2/"))) {
            EXPECT_EQ(candidate.origin, std::nullopt) << candidate.relativePath.toStdString();
        }
    }
    // The old app's origin first, then by path.
    if (std::any_of(candidates.begin(), candidates.end(), [](const auto &c) { return c.relativePath.startsWith(QLatin1String("d3/")); })) {
        EXPECT_EQ(candidates.front().relativePath, QStringLiteral("d3/localstorage.sqlite3"));
        EXPECT_EQ(candidates.front().origin, QStringLiteral("app://localhost"));
    }
    for (qsizetype index = 2; index < candidates.size(); ++index) {
        EXPECT_LT(candidates[index - 1].relativePath, candidates[index].relativePath);
    }
}

TEST(LegacyIosLocalStorageReaderTest, ReadingWritesNothingBesideTheOldAppsFiles) {
    IosContainer container;
    container.database(QStringLiteral("w/localstorage.sqlite3"),
                       {blob(QStringLiteral("marker"), QStringLiteral("ww")), blob(QStringLiteral("QJ_Books"), QStringLiteral("w1"))},
                       true, true);
    const QString folder = QFileInfo(container.at(QStringLiteral("w/localstorage.sqlite3"))).absolutePath();
    const QByteArray before = digestOfFolder(folder);
    const QStringList namesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(markerOf(readLegacyIosLocalStorageSnapshotIn(container.root())), QStringLiteral("ww"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), namesBefore);
    EXPECT_EQ(digestOfFolder(folder), before);
}

TEST(LegacyIosLocalStorageReaderTest, IdentityEvidenceFromTheStoredAccount) {
    using Entries = QMap<QString, QString>;
    const auto kind = [](const std::optional<LegacyDavOdureIdentityEvidence> &evidence) -> std::string {
        if (!evidence) return "none";
        if (const auto *social = std::get_if<LegacyDavOdureSocialIdentityEvidence>(&*evidence)) {
            return "social:" + social->provider().toStdString() + ":" + social->uid().reveal().toStdString() + ":" +
                   social->accessToken().reveal().toStdString();
        }
        if (const auto *apple = std::get_if<LegacyDavOdureAppleIdentityEvidence>(&*evidence)) return "apple:" + apple->uid().reveal().toStdString();
        const auto &password = std::get<LegacyDavOdurePasswordIdentityEvidence>(*evidence);
        return "password:" + password.email().reveal().toStdString() + ":" + password.password().reveal().toStdString();
    };
    const QString market = QStringLiteral("APP_Users-market");
    const QString fallback = QStringLiteral("APP_Users-default");
    const QList<std::tuple<const char *, Entries, std::string>> rows{
        {"nothing stored", {}, "none"},
        {"not json", {{market, QStringLiteral("{oops")}}, "none"},
        {"apple by state", {{market, QStringLiteral(R"({"state":" Apple ","uid":" u1 "})")}}, "apple:u1"},
        {"weixin by media type", {{market, QStringLiteral(R"({"state":"x","mediaType":"weixin","uid":"u2","access_token":"t2"})")}},
         "social:weixin:u2:t2"},
        {"social without token, then password", {{market, QStringLiteral(R"({"state":"qq","uid":"u3","email":"a@b.c","password":"pw"})")}},
         "password:a@b.c:pw"},
        {"market user as text",
         {{fallback, QStringLiteral(R"({"marketUser":"{\"email\":\" e@f.g \",\"password\":\"p2\"}"})")}}, "password:e@f.g:p2"},
        {"social of the second before password of the first",
         {{market, QStringLiteral(R"({"email":"a@b.c","password":"pw"})")},
          {fallback, QStringLiteral(R"({"marketUser":{"state":"qq","uid":"9","access_token":"tok"}})")}},
         "social:qq:9:tok"},
        {"blank password", {{market, QStringLiteral(R"({"email":"a@b.c","password":"  "})")}}, "none"},
    };
    for (const auto &[name, entries, expected] : rows) {
        EXPECT_EQ(kind(parseLegacyIosIdentityEvidence(entries)), expected) << name;
    }
}

TEST(LegacyIosLocalStorageReaderTest, TheGatewayCapturesSavesAndReadsEvidence) {
    IosContainer container;
    container.database(QStringLiteral("g/localstorage.sqlite3"),
                       {blob(QStringLiteral("APP_Users-market"), QStringLiteral(R"({"state":"apple","uid":"apple-1"})"))});
    QTemporaryDir documents;
    auto clock = std::make_shared<test::ManualClock>(1'772'600'767'089);
    LegacyIosMigrationGateway::Folders folders;
    const QString root = container.root();
    folders.container = [root] { return std::optional<QString>(root); };
    folders.documents = [&documents] { return documents.path(); };
    LegacyIosMigrationGateway gateway(folders, clock);

    EXPECT_EQ(gateway.sourcePlatform(), LegacyBackupSourcePlatform::ios);
    EXPECT_EQ(json::parse(blockingWait(gateway.captureSnapshot())).at("entries").size(), 1u);
    const std::optional<LegacyDavOdureIdentityEvidence> evidence = blockingWait(gateway.captureDavOdureIdentityEvidence());
    ASSERT_TRUE(evidence);
    EXPECT_EQ(std::get<LegacyDavOdureAppleIdentityEvidence>(*evidence).uid().reveal(), QStringLiteral("apple-1"));

    const LegacyBackupDownloadsReceipt receipt =
        blockingWait(gateway.saveBackupToDownloads(QByteArray("archive bytes"), QStringLiteral("inkvale-legacy-20260304-050607.ivlegacy")));
    const QString saved = QDir(documents.path()).filePath(QStringLiteral("legacy_migration_exports/inkvale-legacy-20260304-050607.ivlegacy"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("archive bytes"));
    EXPECT_EQ(receipt.displayName(), QStringLiteral("inkvale-legacy-20260304-050607.ivlegacy"));
    EXPECT_EQ(receipt.relativePath(), QStringLiteral("legacy_migration_exports/inkvale-legacy-20260304-050607.ivlegacy"));
    EXPECT_EQ(receipt.uri(), QUrl::fromLocalFile(saved).toString());
    EXPECT_EQ(receipt.savedAtUtc(), QDateTime::fromMSecsSinceEpoch(1'772'600'767'089, Qt::UTC));
    EXPECT_EQ(receipt.savedAtUtc().timeSpec(), Qt::UTC);

    // A name that would leave the folder is refused; a broken container gives no evidence.
    EXPECT_THROW(blockingWait(gateway.saveBackupToDownloads(QByteArray("x"), QStringLiteral("../escape.ivlegacy"))),
                 LegacyMigrationExportException);
    // A documents folder where the exports folder cannot be made: a failed backup, not a receipt.
    QTemporaryDir blocked;
    QFile occupied(QDir(blocked.path()).filePath(QStringLiteral("legacy_migration_exports")));
    ASSERT_TRUE(occupied.open(QIODevice::WriteOnly));
    occupied.close();
    LegacyIosMigrationGateway::Folders blockedFolders = folders;
    blockedFolders.documents = [&blocked] { return blocked.path(); };
    LegacyIosMigrationGateway noRoom(blockedFolders, clock);
    try {
        blockingWait(noRoom.saveBackupToDownloads(QByteArray("x"), QStringLiteral("a.ivlegacy")));
        ADD_FAILURE() << "saved";
    } catch (const LegacyMigrationExportException &error) {
        EXPECT_EQ(error.toString(), QStringLiteral("LegacyMigrationExportException: The legacy backup could not be saved to the documents folder."));
    }
    folders.container = [] { return std::optional<QString>(); };
    LegacyIosMigrationGateway broken(folders, clock);
    EXPECT_EQ(blockingWait(broken.captureDavOdureIdentityEvidence()).has_value(), false);
    try {
        blockingWait(broken.captureSnapshot());
        ADD_FAILURE() << "captured";
    } catch (const LegacyIosLocalStorageUnavailable &error) {
        EXPECT_EQ(error.toString(), unavailable("container_unavailable"));
    }
}
