#pragma once

#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "features/migration/data/legacy_import_file_store_io.h"
#include "features/migration/data/legacy_import_materializer.h"
#include "features/migration/domain/legacy_import_plan.h"
#include "shared/data/json_support.h"

#include "manual_clock.h"
#include "story_test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <memory>
#include <optional>

namespace inkvale::test {

// A real database at the current schema and a real workspace in a temporary folder, with the
// import writers over them.
class LegacyWriterFixture {
public:
    explicit LegacyWriterFixture(std::shared_ptr<LegacyImportFileStoreIo> store = nullptr)
        : clock(std::make_shared<ManualClock>()),
          files(store ? std::move(store) : defaultStore(story.workspaceRoot())) {}

    static std::shared_ptr<LegacyImportFileStoreIo> defaultStore(const QString &root) {
        return std::make_shared<LegacyImportFileStoreIo>([root]() -> QCoro::Task<QString> { co_return root; });
    }

    std::unique_ptr<LegacyImportMaterializer> materializer(const QString &key = legacyLocalWorkReceiptKey()) {
        return std::make_unique<LegacyImportMaterializer>(story.database, files, clock, key);
    }

    QString path(const QString &relative) const { return QDir(story.workspaceRoot()).filePath(relative); }
    std::optional<QString> read(const QString &relative) const {
        QFile file(path(relative));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return QString::fromUtf8(file.readAll());
    }
    void write(const QString &relative, const QString &text) const {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
    }
    // Every file under the workspace, relative paths sorted, with the migration folder's own.
    QStringList workspaceFiles() const {
        QStringList found;
        QDirIterator it(story.workspaceRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) found.append(QDir(story.workspaceRoot()).relativeFilePath(it.next()));
        found.sort();
        return found;
    }

    // One row as a JSON object of its non-default-looking columns, for snapshots.
    Json row(const QString &table, const QString &id) {
        const QString sql = QStringLiteral("SELECT * FROM \"%1\" WHERE \"id\" = ?").arg(table);
        const SqlRows rows = blockingWait(story.db().select(sql, {SqlValue(id)}));
        if (rows.isEmpty()) return nullptr;
        Json object = Json::object();
        for (int column = 0; column < rows.columnCount(); ++column) {
            const SqlValue &value = rows.at(0, column);
            const std::string name = rows.columns()[column].toStdString();
            switch (value.type()) {
            case SqlValue::Type::null: object[name] = nullptr; break;
            case SqlValue::Type::integer: object[name] = value.integer(); break;
            case SqlValue::Type::real: object[name] = value.real(); break;
            default: object[name] = value.text().toStdString(); break;
            }
        }
        return object;
    }
    std::optional<QString> setting(const QString &key) {
        const SqlRows rows = blockingWait(story.db().select(
            QStringLiteral("SELECT \"value_json\" FROM \"app_settings_entries\" WHERE \"key\" = ?"), {SqlValue(key)}));
        if (rows.isEmpty()) return std::nullopt;
        return rows.at(0, 0).text();
    }
    void putSetting(const QString &key, const QString &value) {
        story.exec(QStringLiteral("INSERT OR REPLACE INTO \"app_settings_entries\" (\"key\", \"value_json\", \"updated_at\") "
                                  "VALUES (?, ?, 1)"),
                   {SqlValue(key), SqlValue(value)});
    }
    qint64 rows(const char *table) { return story.rows(QString::fromLatin1(table)); }

    StoryFixture story;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<LegacyImportFileStoreIo> files;
};

inline QString sha256Of(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The text form of the failure a task ends with, or "no failure".
template <typename T>
QString failureOf(QCoro::Task<T> task) {
    try {
        blockingWait(std::move(task));
    } catch (const AppException &error) {
        return error.toString();
    }
    return QStringLiteral("no failure");
}

inline QString importCode(const char *code) {
    return QStringLiteral("LegacyImportMaterializationException(") + QLatin1String(code) + QLatin1Char(')');
}

// Plans written by hand, for the writers' edge cases the planners reach only by long payloads.
inline LegacyChapterImportPlan legacyChapter(const QString &id, LegacyImportTargetChapterKind kind, qint64 sortOrder,
                                             const QString &title, const QString &body,
                                             std::optional<QString> volume = std::nullopt) {
    LegacyChapterImportPlan chapter;
    chapter.targetChapterId = id;
    chapter.kind = kind;
    chapter.sortOrder = sortOrder;
    chapter.title = title;
    chapter.markdown = body;
    chapter.createdAt = 100 + sortOrder;
    chapter.updatedAt = 200 + sortOrder;
    chapter.legacyVolumeTitle = std::move(volume);
    return chapter;
}

inline LegacyChapterImportPlan bodyChapter(const QString &id, qint64 sortOrder, const QString &body = QStringLiteral("text"),
                                           std::optional<QString> volume = std::nullopt) {
    return legacyChapter(id, LegacyImportTargetChapterKind::chapter, sortOrder, QStringLiteral("Ch ") + id, body,
                         std::move(volume));
}

inline LegacyWorkImportPlan legacyWork(const QString &legacyId, std::vector<LegacyChapterImportPlan> chapters) {
    LegacyWorkImportPlan work;
    work.legacyWorkId = legacyId;
    work.targetWorkId = QStringLiteral("work-") + legacyId;
    work.genre = LegacyImportTargetGenre::longNovel;
    work.title = QStringLiteral("Title ") + legacyId;
    work.author = QStringLiteral("Author");
    work.chapters = std::move(chapters);
    work.createdAt = 10;
    work.updatedAt = 20;
    return work;
}

inline LegacyImportPlan legacyPlanOf(std::vector<LegacyWorkImportPlan> works, char fingerprint = 'a') {
    LegacyImportConservation counts;
    counts.sourceWorkCount = qint64(works.size());
    for (const auto &work : works) {
        (work.status == LegacyImportWorkStatus::ready ? counts.readyWorkCount : counts.blockedWorkCount) += 1;
    }
    return LegacyImportPlan(std::move(works), counts, QString(64, QLatin1Char(fingerprint)));
}

} // namespace inkvale::test
