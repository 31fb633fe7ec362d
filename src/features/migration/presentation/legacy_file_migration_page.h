#pragma once

#include "app/platform/ui_task.h"
#include "features/migration/application/legacy_file_migration_coordinators.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;

namespace inkvale {

class AppFilePicker;
class SharedFeatureScaffold;

// The message of an archive failure code (exact, case-sensitive).
QString legacyArchiveFileFailureMessageKey(const QString &code);

enum class LegacyIkvxCloudFileFailureKind { existingContentProtected, invalidOrChangedBackup, generic };
LegacyIkvxCloudFileFailureKind legacyIkvxCloudFileFailureKind(const QString &code);
QString legacyIkvxCloudFileFailureMessageKey(const QString &code);

// Pick a file, preview what it would import, tick, import, and say how it went with a support
// code on every failure. The archive and cloud-document pages differ only in their texts, the
// file they accept and how it is read; the prepared plan lives in the coordinator.
class LegacyFileMigrationPage : public QWidget {
    Q_OBJECT
public:
    enum class Stage { idle, selecting, preview, importing, completed, failed };

    // What one page of the pair reads, prepares and says.
    struct Flavour {
        QString objectPrefix; // "legacy-archive-file"
        QString extension;    // without the dot
        qint64 maxBytes = 0;  // a larger file fails with `tooLargeCode`
        QString tooLargeCode;
        QString unexpectedCode;
        // Raises the page's own migration exception for a failure with a code of its flow.
        std::function<QString(std::exception_ptr)> codeOf;
        std::function<QString(const QString &code)> failureKey;
        // Reads the picked file (off the UI thread) and prepares its preview.
        std::function<QCoro::Task<LegacyFileMigrationPreviewCounts>(QString name, QString path)> prepare;
        // The people warning of the import, if any.
        std::function<QCoro::Task<std::optional<QString>>(QString planFingerprint, QString sessionId)> importPlan;
        struct Keys {
            QString title, description, select, selected, plan, blocked, acknowledge, import, chooseAnother, completed,
                peopleWarning, supportCode, retry;
        } keys;
    };

    Stage stage() const { return _stage; }
    const std::optional<LegacyFileMigrationPreviewCounts> &preview() const { return _preview; }
    const std::optional<QString> &errorCode() const { return _errorCode; }
    const std::optional<QString> &peopleWarningCode() const { return _peopleWarning; }
    bool acknowledged() const { return _acknowledged; }

    UiTask<> select();
    UiTask<> importPreviewed();

signals:
    // A stage was reached (tests wait on it).
    void stageChanged();

protected:
    LegacyFileMigrationPage(Flavour flavour, std::shared_ptr<AppFilePicker> picker, QWidget *parent);

private:
    void _setStage(Stage stage);
    void _fail(std::exception_ptr error);
    void _render();
    QWidget *_body();

    Flavour _flavour;
    std::shared_ptr<AppFilePicker> _picker;
    Stage _stage = Stage::idle;
    std::optional<LegacyFileMigrationPreviewCounts> _preview;
    std::optional<QString> _errorCode;
    std::optional<QString> _peopleWarning;
    bool _acknowledged = false;
    SharedFeatureScaffold *_scaffold = nullptr;
};

// A legacy export archive (".ivlegacy", at most 256 MiB).
class LegacyArchiveFileMigrationPage final : public LegacyFileMigrationPage {
    Q_OBJECT
public:
    static constexpr qint64 maxArchiveBytes = qint64(256) * 1024 * 1024;
    LegacyArchiveFileMigrationPage(std::shared_ptr<LegacyArchiveFileMigrationCoordinator> coordinator,
                                   std::shared_ptr<AppFilePicker> picker, QWidget *parent = nullptr);
};

// One legacy cloud document (".ikvx", strict UTF-8, at most 32 MiB).
class LegacyIkvxCloudFileMigrationPage final : public LegacyFileMigrationPage {
    Q_OBJECT
public:
    static constexpr qint64 maxDocumentBytes = qint64(32) * 1024 * 1024;
    LegacyIkvxCloudFileMigrationPage(std::shared_ptr<LegacyIkvxCloudFileMigrationCoordinator> coordinator,
                                     std::shared_ptr<AppFilePicker> picker, QWidget *parent = nullptr);
};

} // namespace inkvale
