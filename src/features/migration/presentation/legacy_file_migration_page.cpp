/*
 * Takes one backup file from the file picker through a check and a preview to a confirmed import.
 * `LegacyFileMigrationPage` holds the whole sequence, and its two subclasses only supply a
 * `Flavour`: limits, codes, text keys and callbacks that hide the coordinator's type. `select()`
 * picks a file and has it prepared, the preview asks for a tick, and `importPreviewed()` sends
 * back the fingerprint and session of that same preview. Exceptions from either coroutine end in
 * `_fail()`, which stores a code that is later mapped to a message. Each stage change rebuilds the
 * card from the members, so these must be filled in first.
 */
#include "features/migration/presentation/legacy_file_migration_page.h"

#include "app/navigation/app_router.h"
#include "app/shell/app_file_picker.h"
#include "features/migration/presentation/legacy_migration_page_parts.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/data/file_task.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_scaffold.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// One name for both pages, so it doesn't tell an archive import from a cloud file import.
const QString &pageSource() {
    static const QString source = QStringLiteral("migration.file");
    return source;
}

// Codes for a clash with something already imported or stored. Both pages share the list, so a new
// code of this kind added here reaches both failure mappings. The comparison is exact and
// case-sensitive.
bool isProtectedContentCode(const QString &code) {
    static const QStringList codes{QStringLiteral("different_legacy_import_already_completed"),
                                   QStringLiteral("target_work_id_collision"),
                                   QStringLiteral("target_chapter_id_collision"),
                                   QStringLiteral("canonical_file_content_collision"),
                                   QStringLiteral("different_legacy_people_import_already_completed"),
                                   QStringLiteral("legacy_people_target_id_collision")};
    return codes.contains(code);
}

// At most `limit` bytes of the file; a larger one fails with `tooLarge`, raised by `fail`.
template <typename Exception>
QByteArray readPickedFile(const QString &path, qint64 limit, const QString &tooLarge) {
    QFile file(path);
    // Raised as `AppException` with the system's message; `Exception` is kept here for files over
    // the limit.
    if (!file.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("file_unreadable"), file.errorString());
    // Refuses by the reported size first, so nothing is read from a file already known to be too
    // large.
    if (file.size() > limit) throw Exception(tooLarge);
    // Asks for one byte more than allowed, which is enough to notice an excess without reading the
    // rest. With a limit of 10, a 10-byte file yields 10 bytes and passes, while one that has
    // grown to 50 yields 11 and is refused.
    QByteArray bytes = file.read(limit + 1);
    // The file grew after it was picked.
    if (bytes.size() > limit) throw Exception(tooLarge);
    return bytes;
}

// Takes its arguments by value so that the coroutine owns them while it is suspended; the caller's
// strings may be gone by then.
QCoro::Task<LegacyFileMigrationPreviewCounts> prepareArchive(std::shared_ptr<LegacyArchiveFileMigrationCoordinator> coordinator,
                                                             QString name, QString path) {
    auto read = [path] {
        return readPickedFile<LegacyArchiveFileMigrationException>(path, LegacyArchiveFileMigrationPage::maxArchiveBytes,
                                                                   QStringLiteral("archive_file_validation_failed"));
    };
    const QByteArray bytes = co_await runFileTask(read);
    const LegacyArchiveFileMigrationPreview preview = co_await coordinator->prepare(bytes, name);
    // Keeps only the part that both kinds of preview share, so the page can show and confirm a
    // plan without knowing the coordinator's own preview type.
    const LegacyFileMigrationPreviewCounts counts = preview;
    co_return counts;
}

// The cloud counterpart of `prepareArchive`. Reading and decoding happen in the same file task, so
// the coordinator receives finished text, not bytes.
QCoro::Task<LegacyFileMigrationPreviewCounts> prepareDocument(std::shared_ptr<LegacyIkvxCloudFileMigrationCoordinator> coordinator,
                                                              QString name, QString path) {
    // Malformed UTF-8 is refused rather than repaired: a repaired text would import damaged.
    auto read = [path] {
        return TextRules::decodeUtf8Strict(readPickedFile<LegacyIkvxCloudFileMigrationException>(
            path, LegacyIkvxCloudFileMigrationPage::maxDocumentBytes, QStringLiteral("cloud_file_decode_failed")));
    };
    const QString text = co_await runFileTask(read);
    // Mind the order: this coordinator takes the name first, the archive one takes it last.
    const LegacyIkvxCloudFileMigrationPreview preview = co_await coordinator->prepare(name, text);
    const LegacyFileMigrationPreviewCounts counts = preview;
    co_return counts;
}

// Builds the function that turns a caught exception into a support code. Rethrowing is how the
// type behind an `exception_ptr` is found. For the archive page, its own exception gives its own
// code, while a `std::bad_alloc` gives "unexpected_archive_file_migration_failure".
template <typename Exception>
std::function<QString(std::exception_ptr)> ownCode(QString unexpected) {
    return [unexpected](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const Exception &failure) {
            return failure.code();
        } catch (...) {
            return unexpected;
        }
    };
}

// Reduces the coordinator's result to the one thing the page shows. An empty value means there is
// no warning; a failed import arrives as an exception, not through the return value.
template <typename Coordinator>
QCoro::Task<std::optional<QString>> importPlanned(std::shared_ptr<Coordinator> coordinator, QString planFingerprint,
                                                  QString sessionId) {
    const auto result = co_await coordinator->importAfterExplicitConfirmation(planFingerprint, sessionId);
    const std::optional<QString> warning = result.peopleWarningCode;
    co_return warning;
}

// What tells one page of the pair from the other, besides its coordinator.
struct FileFlavourNames {
    // Leads the object names of the page and its controls: "legacy-archive-file" gives
    // "legacy-archive-file-page" and "legacy-archive-file-import".
    QString objectPrefix;
    // Written without a dot, as it goes to the picker; `select()` also compares it to tell the
    // archive page from the other.
    QString extension;
    // Inclusive: a file of exactly this size is accepted.
    qint64 maxBytes = 0;
    // Should be a code that the page's failure mapping lists, otherwise the author sees only the
    // general failure text.
    QString tooLargeCode;
    // Deliberately absent from the lists in the failure mappings, so it leads to the general text
    // while the code itself is still displayed.
    QString unexpectedCode;
    // The texts are the keys "<family>Title", "<family>Description" and so on.
    QString family;
};

// Hides the coordinator and exception types behind plain functions, so the page class needs no
// template. `names` is only read during the call and its values are copied, so a temporary will
// do. The two callbacks share ownership of the coordinator and keep it alive as long as the
// flavour.
template <typename Exception, typename Coordinator, typename Prepare>
LegacyFileMigrationPage::Flavour fileFlavour(std::shared_ptr<Coordinator> coordinator, const FileFlavourNames &names,
                                             QString (*failureKey)(const QString &), Prepare prepare) {
    LegacyFileMigrationPage::Flavour flavour;
    flavour.objectPrefix = names.objectPrefix;
    flavour.extension = names.extension;
    flavour.maxBytes = names.maxBytes;
    flavour.tooLargeCode = names.tooLargeCode;
    flavour.unexpectedCode = names.unexpectedCode;
    flavour.codeOf = ownCode<Exception>(names.unexpectedCode);
    flavour.failureKey = failureKey;
    // An ordinary lambda that returns the task. The coroutine it calls copies the arguments, so
    // the running task doesn't depend on this closure.
    flavour.prepare = [coordinator, prepare](QString name, QString path) { return prepare(coordinator, name, path); };
    flavour.importPlan = [coordinator](QString fingerprint, QString session) {
        return importPlanned(coordinator, fingerprint, session);
    };
    // The family "migrationArchiveFile" and the suffix "Title" give the key
    // "migrationArchiveFileTitle". A new family therefore needs a message for each suffix below.
    const auto key = [&names](const char *suffix) { return names.family + QLatin1String(suffix); };
    // Filled by position, so the order must follow the fields of `Keys`. They are all built as
    // strings, so swapping two would still compile and merely show the wrong text.
    flavour.keys = {key("Title"),         key("Description"), key("Select"),    key("Selected"),
                    key("Plan"),          key("Blocked"),     key("Acknowledge"), key("Import"),
                    key("ChooseAnother"), key("Completed"),   key("PeopleWarning"), key("SupportCode"),
                    key("Retry")};
    return flavour;
}

} // namespace

// Sorts a code into one of three messages. "target_work_id_collision" reports protected content,
// "archive_file_extension_invalid" an invalid or changed file, and a code in neither list, such as
// the unexpected one, gets the general failure.
QString legacyArchiveFileFailureMessageKey(const QString &code) {
    static const QStringList invalid{QStringLiteral("archive_file_validation_failed"),
                                     QStringLiteral("archive_file_preflight_failed"),
                                     QStringLiteral("archive_file_people_preflight_failed"),
                                     QStringLiteral("archive_file_plan_contains_blocked_works"),
                                     QStringLiteral("archive_file_confirmation_does_not_match_preflight"),
                                     QStringLiteral("archive_file_extension_invalid")};
    if (isProtectedContentCode(code)) return MessageKeys::migrationArchiveFileExistingContentProtected;
    if (invalid.contains(code)) return MessageKeys::migrationArchiveFileInvalidOrChanged;
    return MessageKeys::migrationArchiveFileFailed;
}

// Same sorting as for archives, but with the cloud codes and a kind as the answer, so a caller can
// react to the category without comparing message keys. There is no extension code here because
// `select()` checks the name only for archives.
LegacyIkvxCloudFileFailureKind legacyIkvxCloudFileFailureKind(const QString &code) {
    static const QStringList invalid{QStringLiteral("cloud_file_decode_failed"), QStringLiteral("cloud_file_preflight_failed"),
                                     QStringLiteral("cloud_file_people_preflight_failed"),
                                     QStringLiteral("cloud_file_plan_contains_blocked_works"),
                                     QStringLiteral("cloud_file_confirmation_does_not_match_preflight")};
    if (isProtectedContentCode(code)) return LegacyIkvxCloudFileFailureKind::existingContentProtected;
    if (invalid.contains(code)) return LegacyIkvxCloudFileFailureKind::invalidOrChangedBackup;
    return LegacyIkvxCloudFileFailureKind::generic;
}

QString legacyIkvxCloudFileFailureMessageKey(const QString &code) {
    switch (legacyIkvxCloudFileFailureKind(code)) {
    case LegacyIkvxCloudFileFailureKind::existingContentProtected: return MessageKeys::migrationCloudFileExistingContentProtected;
    case LegacyIkvxCloudFileFailureKind::invalidOrChangedBackup: return MessageKeys::migrationCloudFileInvalidOrChanged;
    // Leaves the switch for the general message below, which also covers codes that are in neither
    // list.
    case LegacyIkvxCloudFileFailureKind::generic: break;
    }
    return MessageKeys::migrationCloudFileFailed;
}

// The body reads from `_flavour`, since the parameter has already been moved from. `picker` may be
// null; `select()` then behaves as if the author had cancelled.
LegacyFileMigrationPage::LegacyFileMigrationPage(Flavour flavour, std::shared_ptr<AppFilePicker> picker, QWidget *parent)
    : QWidget(parent), _flavour(std::move(flavour)), _picker(std::move(picker)) {
    setObjectName(_flavour.objectPrefix + QStringLiteral("-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(720, this);
    layout->addWidget(_scaffold);
    connectRetranslate(this, [this] {
        _scaffold->setTitle(appText(_flavour.keys.title));
        _render();
    });
}

// Set the data of the new stage before calling this: the render reads `_preview`, `_errorCode` or
// `_peopleWarning` at once. The signal comes last, so listeners find the new widgets in place.
void LegacyFileMigrationPage::_setStage(Stage stage) {
    _stage = stage;
    _render();
    emit stageChanged();
}

// Starts over from any resting stage, and does nothing while a pick or an import is running. The
// earlier outcome is dropped before the picker opens, so cancelling leads to the idle card and not
// back to an old preview.
UiTask<> LegacyFileMigrationPage::select() {
    if (_stage == Stage::selecting || _stage == Stage::importing) co_return;
    _preview.reset();
    _acknowledged = false;
    _errorCode.reset();
    _peopleWarning.reset();
    // This stage lasts through the preparation as well as the pick, so the progress bar stays
    // until the preview or a failure is shown.
    _setStage(Stage::selecting);
    try {
        std::optional<FilePickResult> picked;
        // A list built first: GCC 12 cannot keep an initializer list across the wait.
        const QStringList extensions(_flavour.extension);
        if (_picker) picked = co_await _picker->pickFilePath(extensions);
        if (!picked || picked->files.isEmpty()) {
            _setStage(Stage::idle);
            co_return;
        }
        const PickedFile file = picked->files.first();
        const QFileInfo info(file.path);
        // A folder, a vanished file or an empty one returns to the idle card without an error,
        // just like a cancelled pick.
        if (!info.isFile() || info.size() == 0) {
            _setStage(Stage::idle);
            co_return;
        }
        // Prefers the name the picker reports, as the last part of the path may differ from it.
        const QString name = file.name.isEmpty() ? info.fileName() : file.name;
        // Ignores case: "Novel.IVLEGACY" passes and "novel.zip" is refused. Files for the cloud
        // page aren't judged by their name.
        if (_flavour.extension == QLatin1String("ivlegacy") && !name.toLower().endsWith(QStringLiteral(".ivlegacy"))) {
            throw LegacyArchiveFileMigrationException(QStringLiteral("archive_file_extension_invalid"));
        }
        // Checked before anything is read, so a huge pick never reaches memory.
        if (info.size() > _flavour.maxBytes) {
            // The exception type must match the flavour, because `codeOf` reads the code only from
            // that type; the wrong one would be reported as an unexpected failure.
            if (_flavour.extension == QLatin1String("ivlegacy")) throw LegacyArchiveFileMigrationException(_flavour.tooLargeCode);
            throw LegacyIkvxCloudFileMigrationException(_flavour.tooLargeCode);
        }
        const LegacyFileMigrationPreviewCounts preview = co_await _flavour.prepare(name, file.path);
        // Stored before the stage changes, since the preview card dereferences it without a check.
        _preview = preview;
        _setStage(Stage::preview);
    } catch (...) {
        _fail(std::current_exception());
    }
}

// Checks the tick, the preview and the stage itself instead of relying on the button being
// disabled. A second click is ignored, because the stage has left `preview` before the first wait.
UiTask<> LegacyFileMigrationPage::importPreviewed() {
    if (!_acknowledged || !_preview || _stage != Stage::preview) co_return;
    // Works from a copy, so the fingerprint and session sent are those of the plan that was on
    // screen when the import began.
    const LegacyFileMigrationPreviewCounts preview = *_preview;
    _setStage(Stage::importing);
    try {
        const std::optional<QString> warning = co_await _flavour.importPlan(preview.planFingerprint, preview.sessionId);
        // A warning doesn't make the import a failure: the page still reaches `completed` and
        // shows the warning there.
        _peopleWarning = warning;
        _setStage(Stage::completed);
    } catch (...) {
        _fail(std::current_exception());
    }
}

// Handles failures of both picking and importing. The code is stored first because the failed card
// reads it during the stage change.
void LegacyFileMigrationPage::_fail(std::exception_ptr error) {
    _errorCode = _flavour.codeOf(error);
    _setStage(Stage::failed);
}

// Replaces the whole card, also on a language change, so anything the author has entered must live
// in a member to survive.
void LegacyFileMigrationPage::_render() {
    const Flavour::Keys &keys = _flavour.keys;
    legacyMigrationShow(_scaffold, legacyMigrationCard(appText(keys.title), {_body()}, _flavour.objectPrefix + QStringLiteral("-card")));
}

// Builds the widgets for the current stage only. The caller receives a widget without a parent and
// has to place it.
QWidget *LegacyFileMigrationPage::_body() {
    const Flavour::Keys &keys = _flavour.keys;
    const QString prefix = _flavour.objectPrefix;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Used for the first choice, for choosing another file and for retrying, all of which run
    // `select()`. `column` is used only while the body is being built; the click handler keeps
    // just the page.
    const auto selectButton = [this, column](const QString &key, const QString &name, const char *style, const QString &icon) {
        QPushButton *button = legacyMigrationButton(appText(key), name, style, icon);
        connect(button, &QPushButton::clicked, this, [this] { detachTask(this, select(), pageSource()); });
        column->addWidget(button);
    };
    switch (_stage) {
    case Stage::idle:
        column->addWidget(legacyMigrationLabel(appText(keys.description)));
        selectButton(keys.select, prefix + QStringLiteral("-select"), "filled", QStringLiteral("folder"));
        break;
    // Both waiting stages show only a progress bar, so the card offers no button that could start
    // something else meanwhile.
    case Stage::selecting:
    case Stage::importing:
        column->addWidget(legacyMigrationProgress(prefix + QStringLiteral("-progress")));
        break;
    case Stage::preview: {
        const LegacyFileMigrationPreviewCounts &preview = *_preview;
        column->addWidget(legacyMigrationLabel(appText(keys.selected, {{QStringLiteral("name"), preview.displayName}})));
        column->addWidget(legacyMigrationLabel(appText(
            keys.plan, {{QStringLiteral("works"), QString::number(preview.readyWorkCount)},
                        {QStringLiteral("chapters"), QString::number(preview.plannedChapterCount)},
                        {QStringLiteral("characters"), QString::number(preview.mappedActorCount)},
                        {QStringLiteral("relationships"), QString::number(preview.mappedRelationshipCount)}})));
        // A single blocked work withholds the whole import: with 4 ready and 1 blocked there is
        // neither tick nor import button, only the choice of another file.
        if (preview.blockedWorkCount != 0) {
            column->addWidget(legacyMigrationLabel(
                appText(keys.blocked, {{QStringLiteral("count"), QString::number(preview.blockedWorkCount)}})));
        } else {
            QCheckBox *tick = legacyMigrationCheckBox(appText(keys.acknowledge), prefix + QStringLiteral("-acknowledge"));
            // Restores the tick after a redraw, for example on a language change. It is set before
            // the handler is connected, so it triggers nothing.
            tick->setChecked(_acknowledged);
            column->addWidget(tick);
            QPushButton *import = legacyMigrationButton(appText(keys.import), prefix + QStringLiteral("-import"), "filled",
                                                        QStringLiteral("inventory"));
            import->setEnabled(_acknowledged);
            // Keeps the member and the button in step: the member is what `importPreviewed()`
            // checks, the button is what the author sees.
            connect(tick, &QCheckBox::toggled, this, [this, import](bool on) {
                _acknowledged = on;
                import->setEnabled(on);
            });
            connect(import, &QPushButton::clicked, this, [this] { detachTask(this, importPreviewed(), pageSource()); });
            column->addWidget(import);
        }
        selectButton(keys.chooseAnother, prefix + QStringLiteral("-choose-another"), "text", {});
        break;
    }
    case Stage::completed: {
        column->addWidget(legacyMigrationLabel(appText(keys.completed)));
        if (_peopleWarning) {
            column->addWidget(legacyMigrationLabel(appText(keys.peopleWarning)));
            column->addWidget(
                legacyMigrationLabel(appText(keys.supportCode, {{QStringLiteral("code"), *_peopleWarning}}), "bodySmall"));
        }
        QPushButton *done = legacyMigrationButton(appText(MessageKeys::done), prefix + QStringLiteral("-done"), "filled");
        connect(done, &QPushButton::clicked, this, [this] {
            // Leaves only when there is a page to return to; otherwise the completed card stays.
            if (AppRouter *router = AppRouter::of(this); router && router->canPop()) router->pop();
        });
        column->addWidget(done);
        break;
    }
    case Stage::failed: {
        // The fallback "unknown" is in neither code list, so it too leads to the general failure
        // text.
        const QString code = _errorCode.value_or(QStringLiteral("unknown"));
        column->addWidget(legacyMigrationLabel(appText(_flavour.failureKey(code))));
        column->addWidget(legacyMigrationLabel(appText(keys.supportCode, {{QStringLiteral("code"), code}}), "bodySmall"));
        // Retrying means picking a file again and passing a new preview and tick; the failed
        // import isn't repeated as it was.
        selectButton(keys.retry, prefix + QStringLiteral("-retry"), "outlined", {});
        break;
    }
    }
    return body;
}

// The code for a file that is too large is the one `prepareArchive` uses, so the check before
// reading and the one during reading end in the same message.
LegacyArchiveFileMigrationPage::LegacyArchiveFileMigrationPage(std::shared_ptr<LegacyArchiveFileMigrationCoordinator> coordinator,
                                                               std::shared_ptr<AppFilePicker> picker, QWidget *parent)
    : LegacyFileMigrationPage(fileFlavour<LegacyArchiveFileMigrationException>(
                                  coordinator, {QStringLiteral("legacy-archive-file"), QStringLiteral("ivlegacy"), maxArchiveBytes,
                                                QStringLiteral("archive_file_validation_failed"),
                                                QStringLiteral("unexpected_archive_file_migration_failure"),
                                                QStringLiteral("migrationArchiveFile")},
                                  legacyArchiveFileFailureMessageKey, prepareArchive),
                              std::move(picker), parent) {}

// Differs from the archive page only in its values and functions. A file over the limit reports
// "cloud_file_decode_failed", which the mapping shows as an invalid or changed backup.
LegacyIkvxCloudFileMigrationPage::LegacyIkvxCloudFileMigrationPage(std::shared_ptr<LegacyIkvxCloudFileMigrationCoordinator> coordinator,
                                                                   std::shared_ptr<AppFilePicker> picker, QWidget *parent)
    : LegacyFileMigrationPage(fileFlavour<LegacyIkvxCloudFileMigrationException>(
                                  coordinator, {QStringLiteral("legacy-cloud-file"), QStringLiteral("ikvx"), maxDocumentBytes,
                                                QStringLiteral("cloud_file_decode_failed"),
                                                QStringLiteral("unexpected_cloud_file_migration_failure"),
                                                QStringLiteral("migrationCloudFile")},
                                  legacyIkvxCloudFileFailureMessageKey, prepareDocument),
                              std::move(picker), parent) {}

} // namespace inkvale
