#pragma once

#include "features/migration/data/legacy_backup_archive_codec.h"
#include "features/migration/domain/legacy_migration_audit.h"
#include "shared/domain/app_exception.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace inkvale {

class LegacyBackupSource;
class LegacyImportMaterializer;
class LegacyPeopleMaterializer;

// Materializers for a receipt key; each imported file gets keys of its own fingerprints.
using LegacyImportMaterializerFactory = std::function<std::shared_ptr<LegacyImportMaterializer>(const QString &receiptKey)>;
using LegacyPeopleMaterializerFactory = std::function<std::shared_ptr<LegacyPeopleMaterializer>(const QString &receiptKey)>;

// What a picked file will import, as the preview shows it.
struct LegacyFileMigrationPreviewCounts {
    QString sessionId;
    QString planFingerprint;
    QString displayName;
    qint64 readyWorkCount = 0;
    qint64 blockedWorkCount = 0;
    qint64 plannedChapterCount = 0;
    qint64 mappedActorCount = 0;
    qint64 mappedRelationshipCount = 0;

    bool operator==(const LegacyFileMigrationPreviewCounts &) const = default;
};

struct LegacyArchiveFileMigrationPreview : LegacyFileMigrationPreviewCounts {
    bool operator==(const LegacyArchiveFileMigrationPreview &) const = default;
};

struct LegacyIkvxCloudFileMigrationPreview : LegacyFileMigrationPreviewCounts {
    std::vector<LegacyIkvxMigrationWorkAudit> audits;

    bool operator==(const LegacyIkvxCloudFileMigrationPreview &) const = default;
};

// The import finished; `peopleWarningCode` is set when the works were written but their
// characters and relationships were not, so the page can say so.
struct LegacyArchiveFileMigrationResult {
    std::optional<QString> peopleWarningCode;
};

struct LegacyIkvxCloudFileMigrationResult {
    std::optional<QString> peopleWarningCode;
};

// The failures of both file flows; each flow raises its own kind.
class LegacyFileMigrationException : public AppException {
public:
    explicit LegacyFileMigrationException(QString code) : AppException(code, code) {}
};

class LegacyArchiveFileMigrationException final : public LegacyFileMigrationException {
public:
    using LegacyFileMigrationException::LegacyFileMigrationException;
    QString toString() const override;
};

class LegacyIkvxCloudFileMigrationException final : public LegacyFileMigrationException {
public:
    using LegacyFileMigrationException::LegacyFileMigrationException;
    QString toString() const override;
};

// The prepare, preview, confirm and import steps both file flows share. One operation at a
// time; the prepared migration is what the preview showed, and only a confirmation naming
// its session id and fingerprint imports it.
class LegacyFileMigrationFlow {
public:
    enum class Kind { archiveFile, cloudFile };

    // The payload and its source, read from the file off the UI thread.
    struct Source {
        Json payload;
        std::shared_ptr<const LegacyBackupSource> source;
    };
    using ReadSource = std::function<Source()>;

    struct Prepared;

    LegacyFileMigrationFlow(Kind kind, LegacyImportMaterializerFactory importFactory,
                            LegacyPeopleMaterializerFactory peopleFactory);

    QCoro::Task<LegacyIkvxCloudFileMigrationPreview> prepare(QString displayName, ReadSource read);
    QCoro::Task<std::optional<QString>> importAfterExplicitConfirmation(QString planFingerprint, QString sessionId);

    const LegacyImportMaterializerFactory &importFactory() const { return _importFactory; }
    const LegacyPeopleMaterializerFactory &peopleFactory() const { return _peopleFactory; }

private:
    [[noreturn]] void _fail(const QString &code) const;
    QString _codeFor(std::exception_ptr error) const;
    QString _code(const char *suffix) const;

    Kind _kind;
    LegacyImportMaterializerFactory _importFactory;
    LegacyPeopleMaterializerFactory _peopleFactory;
    std::shared_ptr<const Prepared> _prepared;
    // Shared with the guard of a running operation, which clears it however the operation ends.
    std::shared_ptr<bool> _busy = std::make_shared<bool>(false);
};

// Imports a legacy export archive the author picked, after a preview and an explicit confirmation.
class LegacyArchiveFileMigrationCoordinator {
public:
    LegacyArchiveFileMigrationCoordinator(LegacyImportMaterializerFactory importFactory,
                                          LegacyPeopleMaterializerFactory peopleFactory,
                                          LegacyBackupArchiveCodec codec = LegacyBackupArchiveCodec());

    QCoro::Task<LegacyArchiveFileMigrationPreview> prepare(QByteArray archiveBytes, QString displayName);
    QCoro::Task<LegacyArchiveFileMigrationResult> importAfterExplicitConfirmation(QString planFingerprint,
                                                                                  QString sessionId);

private:
    LegacyFileMigrationFlow _flow;
    LegacyBackupArchiveCodec _codec;
};

// Imports one legacy cloud document (its strict UTF-8 text), after a preview with per-work
// audits and an explicit confirmation.
class LegacyIkvxCloudFileMigrationCoordinator {
public:
    LegacyIkvxCloudFileMigrationCoordinator(LegacyImportMaterializerFactory importFactory,
                                            LegacyPeopleMaterializerFactory peopleFactory);

    QCoro::Task<LegacyIkvxCloudFileMigrationPreview> prepare(QString displayName, QString documentText);
    QCoro::Task<LegacyIkvxCloudFileMigrationResult> importAfterExplicitConfirmation(QString planFingerprint,
                                                                                    QString sessionId);

    const LegacyImportMaterializerFactory &importMaterializerFactory() const { return _flow.importFactory(); }
    const LegacyPeopleMaterializerFactory &peopleMaterializerFactory() const { return _flow.peopleFactory(); }

private:
    LegacyFileMigrationFlow _flow;
};

} // namespace inkvale
