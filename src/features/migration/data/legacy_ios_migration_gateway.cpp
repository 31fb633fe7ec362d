#include "features/migration/data/legacy_ios_migration_gateway.h"

#include "app/platform/app_clock.h"
#include "features/migration/data/legacy_ios_local_storage_codec.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "shared/data/atomic_file.h"
#include "shared/data/file_task.h"
#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>

namespace inkvale {

namespace {

constexpr qsizetype maxIosCandidates = 8;
// The structured form is about 1 KiB at most; anything far larger is not an origin.
constexpr qint64 maxIosOriginBytes = 64 * 1024;
QString iosExportsFolder() { return QStringLiteral("legacy_migration_exports"); }

bool isLegacyIosAppOrigin(const std::optional<QString> &origin) {
    return origin && !TextRules::isBlank(*origin) && TextRules::trim(*origin).toLower().contains(QLatin1String("localhost"));
}

std::optional<QString> readIosOriginFile(const QString &path) {
    QFileInfo info(path);
    if (!info.isFile() || info.size() == 0 || info.size() > maxIosOriginBytes) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.read(maxIosOriginBytes + 1);
    if (bytes.isEmpty() || bytes.size() > maxIosOriginBytes) return std::nullopt;
    if (std::optional<QString> origin = decodeLegacyIosStructuredOrigin(bytes)) return origin;
    return decodeLegacyIosPlainTextOrigin(bytes);
}

std::optional<QString> iosOriginBeside(const QString &databasePath) {
    const QDir folder = QFileInfo(databasePath).dir();
    if (std::optional<QString> own = readIosOriginFile(folder.filePath(QStringLiteral("origin")))) return own;
    QDir parent = folder;
    if (!parent.cdUp()) return std::nullopt;
    return readIosOriginFile(parent.filePath(QStringLiteral("origin")));
}

// Closes the handle however the read ends.
struct IosReadOnlyDatabase {
    sqlite3 *handle = nullptr;
    ~IosReadOnlyDatabase() {
        if (handle) sqlite3_close_v2(handle);
    }
};

struct IosReadStatement {
    sqlite3_stmt *handle = nullptr;
    ~IosReadStatement() {
        if (handle) sqlite3_finalize(handle);
    }
};

class IosUnreadableDatabase : public std::exception {};

QMap<QString, QString> readIosItemTable(const QString &path) {
    // "immutable=1": SQLite neither writes nor creates anything beside the file, WAL included.
    const QByteArray uri =
        QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + QByteArrayLiteral("?immutable=1");
    IosReadOnlyDatabase database;
    if (sqlite3_open_v2(uri.constData(), &database.handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        throw IosUnreadableDatabase();
    }
    IosReadStatement statement;
    if (sqlite3_prepare_v2(database.handle, "SELECT key, value FROM ItemTable", -1, &statement.handle, nullptr) != SQLITE_OK) {
        throw IosUnreadableDatabase();
    }
    QMap<QString, QString> entries;
    for (;;) {
        const int step = sqlite3_step(statement.handle);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) throw IosUnreadableDatabase();
        if (sqlite3_column_type(statement.handle, 0) != SQLITE_TEXT) continue;
        const QString key = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement.handle, 0)),
                                              sqlite3_column_bytes(statement.handle, 0));
        if (key.isEmpty()) continue;
        switch (sqlite3_column_type(statement.handle, 1)) {
        case SQLITE_BLOB: {
            const auto *data = static_cast<const char *>(sqlite3_column_blob(statement.handle, 1));
            entries.insert(key, decodeLegacyIosLocalStorageValue(QByteArray(data, sqlite3_column_bytes(statement.handle, 1))));
            break;
        }
        case SQLITE_TEXT:
            entries.insert(key, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement.handle, 1)),
                                                  sqlite3_column_bytes(statement.handle, 1)));
            break;
        default:
            break;
        }
    }
    return entries;
}

LegacyIosLocalStorageSnapshot readIosCandidate(const QString &websiteData, const LegacyIosLocalStorageCandidate &candidate) {
    const QMap<QString, QString> entries = readIosItemTable(QDir(websiteData).filePath(candidate.relativePath));
    if (entries.isEmpty()) throw LegacyIosLocalStorageUnavailable(QStringLiteral("empty_item_table"));
    const QString sourceUrl = candidate.origin && !TextRules::isBlank(*candidate.origin) ? TextRules::trim(*candidate.origin)
                                                                                         : QStringLiteral("ionic://localhost");
    return {buildLegacyIosSnapshotEnvelope(entries, sourceUrl), entries, entries.size()};
}

int iosLegacyScore(const QMap<QString, QString> &entries) {
    static const QStringList prefixes{QStringLiteral("QJ_Books"), QStringLiteral("QJ_Topics"), QStringLiteral("QJ_Actors"),
                                      QStringLiteral("APP_Users")};
    int score = 0;
    for (auto key = entries.keyBegin(); key != entries.keyEnd(); ++key) {
        for (const QString &prefix : prefixes) {
            if (key->startsWith(prefix)) {
                ++score;
                break;
            }
        }
    }
    return score;
}

// A member's trimmed text: strings as they are, numbers in their JSON form; anything else none.
QString iosEvidenceText(const Json &object, const char *key) {
    const auto member = object.find(key);
    if (member == object.end()) return {};
    if (member->is_string()) return TextRules::trim(json::toQString(member->get<std::string>()));
    if (member->is_number()) return json::dump(*member);
    return {};
}

std::optional<Json> iosEvidenceObject(const std::optional<QString> &text) {
    if (!text || TextRules::isBlank(*text)) return std::nullopt;
    std::optional<Json> parsed = json::tryParse(*text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

std::optional<QString> iosEntry(const QMap<QString, QString> &entries, const QString &key) {
    const auto found = entries.constFind(key);
    if (found == entries.cend()) return std::nullopt;
    return *found;
}

} // namespace

QString LegacyIosLocalStorageUnavailable::toString() const {
    return QStringLiteral("LegacyIosLocalStorageUnavailable(") + code() + QLatin1Char(')');
}

std::optional<QString> resolveLegacyIosContainer() {
    const QString home = qEnvironmentVariable("HOME");
    if (!TextRules::isBlank(home)) return home;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) return std::nullopt;
    QDir parent(documents);
    if (!parent.cdUp()) return std::nullopt;
    return parent.absolutePath();
}

QList<LegacyIosLocalStorageCandidate> findLegacyIosLocalStorageDatabases(const QString &websiteData) {
    QList<LegacyIosLocalStorageCandidate> candidates;
    const QDir root(websiteData);
    // Without FollowSymlinks a linked folder is not entered; linked files are passed over below.
    QDirIterator files(websiteData, {QStringLiteral("localstorage.sqlite3")}, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext() && candidates.size() < maxIosCandidates) {
        const QString path = files.next();
        const QFileInfo info = files.fileInfo();
        if (info.fileName() != QLatin1String("localstorage.sqlite3") || info.isSymLink() || !info.isFile()) continue;
        std::optional<QString> origin;
        try {
            origin = iosOriginBeside(path);
        } catch (...) {
            origin.reset();
        }
        candidates.append({root.relativeFilePath(path), origin});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto &left, const auto &right) {
        const bool leftLegacy = isLegacyIosAppOrigin(left.origin);
        if (leftLegacy != isLegacyIosAppOrigin(right.origin)) return leftLegacy;
        return left.relativePath < right.relativePath;
    });
    return candidates;
}

LegacyIosLocalStorageSnapshot readLegacyIosLocalStorageSnapshot() {
    return readLegacyIosLocalStorageSnapshotIn(resolveLegacyIosContainer());
}

LegacyIosLocalStorageSnapshot readLegacyIosLocalStorageSnapshotIn(const std::optional<QString> &container) {
    if (!container || TextRules::isBlank(*container)) throw LegacyIosLocalStorageUnavailable(QStringLiteral("container_unavailable"));
    const QString websiteData = QDir(*container).filePath(QStringLiteral("Library/WebKit/WebsiteData"));
    if (!QFileInfo(websiteData).isDir()) throw LegacyIosLocalStorageUnavailable(QStringLiteral("website_data_missing"));
    const QList<LegacyIosLocalStorageCandidate> candidates = findLegacyIosLocalStorageDatabases(websiteData);
    if (candidates.isEmpty()) throw LegacyIosLocalStorageUnavailable(QStringLiteral("database_missing"));

    struct Read {
        const LegacyIosLocalStorageCandidate *candidate;
        LegacyIosLocalStorageSnapshot snapshot;
        int score;
    };
    std::vector<Read> reads;
    std::optional<QString> lastCode;
    bool lastWasUnavailable = false;
    for (const LegacyIosLocalStorageCandidate &candidate : candidates) {
        try {
            LegacyIosLocalStorageSnapshot snapshot = readIosCandidate(websiteData, candidate);
            const int score = iosLegacyScore(snapshot.entries);
            reads.push_back({&candidate, std::move(snapshot), score});
        } catch (const LegacyIosLocalStorageUnavailable &failure) {
            lastCode = failure.code();
            lastWasUnavailable = true;
        } catch (...) {
            lastWasUnavailable = false;
        }
    }
    if (reads.empty()) {
        throw LegacyIosLocalStorageUnavailable(lastWasUnavailable && lastCode ? *lastCode : QStringLiteral("database_unreadable"));
    }
    const auto best = std::min_element(reads.begin(), reads.end(), [](const Read &left, const Read &right) {
        if (left.score != right.score) return left.score > right.score;
        const bool leftLegacy = isLegacyIosAppOrigin(left.candidate->origin);
        if (leftLegacy != isLegacyIosAppOrigin(right.candidate->origin)) return leftLegacy;
        return left.candidate->relativePath < right.candidate->relativePath;
    });
    return std::move(best->snapshot);
}

std::optional<LegacyDavOdureIdentityEvidence> parseLegacyIosIdentityEvidence(const QMap<QString, QString> &entries) {
    std::vector<Json> candidates;
    if (std::optional<Json> market = iosEvidenceObject(iosEntry(entries, QStringLiteral("APP_Users-market")))) {
        candidates.push_back(std::move(*market));
    }
    if (std::optional<Json> fallback = iosEvidenceObject(iosEntry(entries, QStringLiteral("APP_Users-default")))) {
        const auto marketUser = fallback->find("marketUser");
        if (marketUser != fallback->end()) {
            if (marketUser->is_object()) {
                candidates.push_back(*marketUser);
            } else if (marketUser->is_string()) {
                if (std::optional<Json> nested = iosEvidenceObject(json::toQString(marketUser->get<std::string>()))) {
                    candidates.push_back(std::move(*nested));
                }
            }
        }
    }
    for (const Json &candidate : candidates) {
        QString provider;
        for (const char *field : {"state", "mediaType"}) {
            const QString value = iosEvidenceText(candidate, field).toLower();
            if (value == QLatin1String("qq") || value == QLatin1String("weixin") || value == QLatin1String("apple")) {
                provider = value;
                break;
            }
        }
        const QString uid = iosEvidenceText(candidate, "uid");
        if (provider.isEmpty() || uid.isEmpty()) continue;
        if (provider == QLatin1String("apple")) return LegacyDavOdureAppleIdentityEvidence(uid);
        const QString token = iosEvidenceText(candidate, "access_token");
        if (!token.isEmpty()) return LegacyDavOdureSocialIdentityEvidence(provider, uid, token);
    }
    for (const Json &candidate : candidates) {
        const QString email = iosEvidenceText(candidate, "email");
        const QString password = iosEvidenceText(candidate, "password");
        if (!email.isEmpty() && !password.isEmpty()) return LegacyDavOdurePasswordIdentityEvidence(email, password);
    }
    return std::nullopt;
}

LegacyIosMigrationGateway::LegacyIosMigrationGateway() : LegacyIosMigrationGateway(Folders{}) {}

LegacyIosMigrationGateway::LegacyIosMigrationGateway(Folders folders, std::shared_ptr<AppClock> clock)
    : _folders(std::move(folders)), _clock(clock ? std::move(clock) : AppClock::system()) {
    if (!_folders.container) _folders.container = resolveLegacyIosContainer;
    if (!_folders.documents) {
        _folders.documents = [] { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); };
    }
}

QCoro::Task<QString> LegacyIosMigrationGateway::captureSnapshot() {
    const std::optional<QString> container = _folders.container();
    auto read = runFileTask([container] { return readLegacyIosLocalStorageSnapshotIn(container).envelope; });
    co_return co_await std::move(read);
}

QCoro::Task<LegacyBackupDownloadsReceipt> LegacyIosMigrationGateway::saveBackupToDownloads(QByteArray bytes, QString fileName) {
    // The name comes from the export service; one that could leave the folder is refused.
    const QString name = fileName;
    if (TextRules::isBlank(name) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name == QLatin1String("..")) {
        throw LegacyMigrationExportException(QStringLiteral("Legacy backup file name is not a plain file name."));
    }
    const QString documents = _folders.documents();
    if (TextRules::isBlank(documents)) {
        throw LegacyMigrationExportException(QStringLiteral("The documents folder is not available."));
    }
    const QString path = QDir(QDir(documents).filePath(iosExportsFolder())).filePath(name);
    auto write = runFileTask([path, bytes = std::move(bytes)] {
        QDir().mkpath(QFileInfo(path).absolutePath());
        AtomicFile::replace(path, bytes);
    });
    try {
        co_await std::move(write);
    } catch (const std::exception &) {
        // Told as a failed backup, so nothing is planned from an archive that was never kept.
        throw LegacyMigrationExportException(QStringLiteral("The legacy backup could not be saved to the documents folder."));
    }
    co_return LegacyBackupDownloadsReceipt(QUrl::fromLocalFile(path).toString(), name, iosExportsFolder() + QLatin1Char('/') + name,
                                           _clock->nowUtc());
}

QCoro::Task<std::optional<LegacyDavOdureIdentityEvidence>> LegacyIosMigrationGateway::captureDavOdureIdentityEvidence() {
    const std::optional<QString> container = _folders.container();
    try {
        auto read = runFileTask([container] { return parseLegacyIosIdentityEvidence(readLegacyIosLocalStorageSnapshotIn(container).entries); });
        std::optional<LegacyDavOdureIdentityEvidence> evidence = co_await std::move(read);
        co_return evidence;
    } catch (...) {
    }
    co_return std::nullopt;
}

} // namespace inkvale
