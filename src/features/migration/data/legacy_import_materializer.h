#pragma once

#include "features/migration/domain/legacy_import_files.h"
#include "data/database/sql_value.h"
#include "features/migration/data/legacy_rhythm_tree_writer.h"
#include "features/migration/domain/legacy_import_plan.h"
#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AppClock;
class AppDatabase;
class DatabaseExecutor;
class DatabaseTransaction;
class LegacyImportFileStoreIo;

enum class LegacyImportMaterializationStatus { materialized, alreadyCompleted };

struct LegacyImportMaterializationResult {
    LegacyImportMaterializationStatus status = LegacyImportMaterializationStatus::materialized;
    bool operator==(const LegacyImportMaterializationResult &) const = default;
};

// Legacy work id to target work id, read from a completed import's receipt.
struct LegacyCompletedWorkMapping {
    QMap<QString, QString> targetWorkIdByLegacyWorkId;
    bool operator==(const LegacyCompletedWorkMapping &) const = default;
};

class LegacyImportMaterializationException : public AppException {
public:
    explicit LegacyImportMaterializationException(QString code) : AppException(code, code) {}
    QString toString() const override;
};

// The receipt keys of the local migration.
QString legacyLocalWorkReceiptKey();
QString legacyLocalPeopleReceiptKey();
// "migration.legacy.dav_odure.cloud-file.work." + the fingerprint; an ArgumentError
// ("planFingerprint") unless it is a lower-case SHA-256 digest.
QString legacyCloudFileWorkReceiptKey(const QString &planFingerprint);
// Checks a materializer's receipt key ("receiptKey: must be a non-empty key").
QString validatedLegacyReceiptKey(const QString &receiptKey);
// The fingerprint rule shared by the cloud-file receipt keys.
void validateLegacyCloudReceiptFingerprint(const QString &planFingerprint);
// A cover or avatar reference kept only when it is a trimmed http or https address with a host.
std::optional<QString> legacyRemoteImageReference(const QString &reference);

// The completion record of one import under a receipt key, as stored.
struct LegacyImportReceipt {
    QString fingerprint;
    qint64 completedAtMillis = 0;
    QStringList workIds;
    std::vector<LegacyPublishedChapterFile> files;
    // Target work id to the legacy work id and the seven preserved values, in work order.
    Json metadataByWorkId = Json::object();
    // The stored text, to tell whether the row changed since it was read.
    QString storedText;

    QStringList chapterIds() const;
    Json toJson() const;
};

// Writes a confirmed import plan as works on the bookshelf: chapter bodies staged and
// published as files first, then every row and the receipt in one transaction. The receipt
// makes the import idempotent: the same plan again changes nothing, another plan is refused.
// A replace holds the old files aside until the transaction that swaps the rows commits, so
// a failure leaves the earlier import whole.
// One work's rows and rhythm tree, made before the transaction opens.
struct LegacyImportWorkRows {
    QList<SqlStatement> statements;
    LegacyRhythmTreePlan rhythm;
};

class LegacyImportMaterializer {
public:
    // The points a test can stop or break an import at.
    enum class Step { validate, readReceipt, afterReceiptRead, checkTargets, stage, hold, publish, buildReceipt,
                      transaction, commit, finish };
    // Thrown by a step hook to stop at once without any clean-up, as a dying process would.
    struct SimulatedCrash {};
    using StepHook = std::function<QCoro::Task<>(Step)>;

    LegacyImportMaterializer(std::shared_ptr<AppDatabase> database, std::shared_ptr<LegacyImportFileStoreIo> files,
                             std::shared_ptr<AppClock> clock, QString receiptKey);

    const QString &receiptKey() const { return _receiptKey; }

    QCoro::Task<LegacyImportMaterializationResult> materialize(LegacyImportPlan plan);
    QCoro::Task<LegacyImportMaterializationResult> replaceCompletedImport(LegacyImportPlan plan);
    // None without a receipt.
    QCoro::Task<std::optional<LegacyCompletedWorkMapping>> readCompletedWorkMapping();
    // Finishes or undoes an import or replace under this key that a crash interrupted:
    // committed (the receipt carries its fingerprint and names works that exist) drops the
    // note and held files, otherwise the files it published go and the held ones move back. Stages
    // an interrupted import left go too, so call it only while no import runs (at start).
    QCoro::Task<> settleInterruptedReplaces();

    void setStepHookForTesting(StepHook hook) { _hook = std::move(hook); }

private:
    struct Replaced;

    void _validatePlan(const LegacyImportPlan &plan) const;
    QCoro::Task<std::optional<LegacyImportReceipt>> _readReceipt(DatabaseExecutor &executor) const;
    QCoro::Task<> _assertReceiptRowsPresent(DatabaseExecutor &executor, const LegacyImportReceipt &receipt) const;
    QCoro::Task<> _assertTargetIdsAvailable(DatabaseExecutor &executor, const std::vector<LegacyWorkImportPlan> &works,
                                            QStringList replacedWorkIds) const;
    QCoro::Task<LegacyImportMaterializationResult> _import(LegacyImportPlan plan, bool replacing);
    QCoro::Task<> _insertPlan(DatabaseTransaction &transaction, const std::vector<LegacyWorkImportPlan> &works,
                              std::vector<LegacyImportWorkRows> rows) const;
    QCoro::Task<> _step(Step step) const;
    QCoro::Task<> _settle(const std::optional<LegacyImportReceipt> &receipt);

    std::shared_ptr<AppDatabase> _database;
    std::shared_ptr<LegacyImportFileStoreIo> _files;
    std::shared_ptr<AppClock> _clock;
    QString _receiptKey;
    StepHook _hook;
};

// At start, before any import runs: settles every import a crash interrupted, under the
// receipt key its note names, and the local key's. Every key is tried; the first failure is
// rethrown after the rest.
QCoro::Task<> settleInterruptedLegacyImports(std::shared_ptr<AppDatabase> database,
                                             std::shared_ptr<LegacyImportFileStoreIo> files,
                                             std::shared_ptr<AppClock> clock);

// Deletes every row of these works from the story tables, children before parents, inside
// the caller's transaction. Lists are bound in chunks so no import meets SQLite's limit.
QCoro::Task<> deleteLegacyCompletedImportRows(DatabaseTransaction &transaction, QStringList workIds);

} // namespace inkvale
