#pragma once

#include "features/migration/domain/legacy_people_plan.h"
#include "shared/domain/app_exception.h"

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QString>

#include <memory>

namespace inkvale {

class AppClock;
class AppDatabase;
class DatabaseExecutor;

enum class LegacyPeopleMaterializationStatus { materialized, alreadyCompleted, nothingToMaterialize };

struct LegacyPeopleMaterializationResult {
    LegacyPeopleMaterializationStatus status = LegacyPeopleMaterializationStatus::materialized;
    bool operator==(const LegacyPeopleMaterializationResult &) const = default;
};

class LegacyPeopleMaterializationException : public AppException {
public:
    explicit LegacyPeopleMaterializationException(QString code) : AppException(code, code) {}
    QString toString() const override;
};

// "migration.legacy.dav_odure.cloud-file.people." + the people plan's fingerprint.
QString legacyCloudFilePeopleReceiptKey(const QString &planFingerprint);

// Writes the cast of a legacy import into the works the import created: one character block
// per character and, where relationships touch the protagonist, a relationship graph. All
// rows and the receipt commit together; the receipt answers the same plan and links again
// with "already completed" and refuses anything else.
class LegacyPeopleMaterializer {
public:
    LegacyPeopleMaterializer(std::shared_ptr<AppDatabase> database, std::shared_ptr<AppClock> clock,
                             QString receiptKey);

    const QString &receiptKey() const { return _receiptKey; }

    // `workLinks`: legacy work id to target work id of the works just imported.
    QCoro::Task<LegacyPeopleMaterializationResult> materialize(LegacyPeopleImportPlan plan,
                                                               QMap<QString, QString> workLinks);

private:
    std::shared_ptr<AppDatabase> _database;
    std::shared_ptr<AppClock> _clock;
    QString _receiptKey;
};

} // namespace inkvale
