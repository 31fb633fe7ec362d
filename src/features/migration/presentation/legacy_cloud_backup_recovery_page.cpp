/*
 * Lets the user fetch the old app's cloud backups, look over the plan and import it after ticking
 * a box. One stage value decides what the card shows, and two coroutines move it: loadAndPrepare
 * gathers the files and plans the import, importBatch carries out the plan shown. Each change of
 * stage builds the card anew, so what must last is kept in the page's members and not in widgets.
 * A failure in either coroutine ends in the failed stage with a support code, from where the way
 * leads back through loading.
 */
#include "features/migration/presentation/legacy_cloud_backup_recovery_page.h"

#include "app/navigation/app_router.h"
#include "features/migration/data/legacy_cloud_backup_repository.h"
#include "features/migration/presentation/legacy_file_migration_page.h"
#include "features/migration/presentation/legacy_migration_page_parts.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_feature_scaffold.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The one source name handed to detachTask for the work started by this page's buttons. The static
// string is made once, so the returned reference stays valid.
const QString &recoverySource() {
    static const QString source = QStringLiteral("migration.cloud_recovery");
    return source;
}

// Rethrows the stored exception so that the catch clauses can sort it by type. The two migration
// exceptions keep their own code, and anything else becomes one fixed code, so no raw exception
// text reaches the page. The pointer must not be null, as std::rethrow_exception requires.
QString recoveryCode(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const LegacyCloudBackupRepositoryException &failure) {
        return failure.code();
    } catch (const LegacyIkvxCloudBatchMigrationException &failure) {
        return failure.code();
    } catch (...) {
        return QStringLiteral("unexpected_cloud_backup_recovery_failure");
    }
}

// Only joins the two counts, planned first, and divides nothing: 3 planned of 5 gives "3/5", and a
// work without people gives "0/0".
QString ratio(qint64 planned, qint64 source) { return QString::number(planned) + QLatin1Char('/') + QString::number(source); }

// A work's audit: its title and summary on a button that opens the chapters below it.
QWidget *auditRow(const LegacyIkvxMigrationWorkAudit &audit) {
    const QHash<QString, QString> people{{QStringLiteral("characters"), ratio(audit.plannedCharacterCount, audit.sourceActorCount)},
                                         {QStringLiteral("relationships"),
                                          ratio(audit.plannedRelationshipCount, audit.sourceRelationshipCount)}};
    // The people counts go into both texts. A ready work adds its chapter and word counts, a
    // blocked one adds its issue codes in one string, so the codes "a" and "b" are shown as "a,
    // b".
    QHash<QString, QString> named = people;
    QString subtitle;
    if (audit.ready) {
        named.insert(QStringLiteral("chapters"), QString::number(audit.chapters.size()));
        named.insert(QStringLiteral("sourceWords"), QString::number(audit.sourceWordCount));
        named.insert(QStringLiteral("targetWords"), QString::number(audit.targetWordCount));
        subtitle = appText(MessageKeys::migrationCloudRecoveryAuditWork, named);
    } else {
        named.insert(QStringLiteral("code"), audit.blockingIssueCodes.join(QStringLiteral(", ")));
        subtitle = appText(MessageKeys::migrationCloudRecoveryAuditBlocked, named);
    }
    // Has no parent yet. It gets one when _addPreview adds it to the layout of the card's body,
    // and is then deleted along with that body.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("legacy-cloud-recovery-audit-row"));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *toggle = new QPushButton(legacyMigrationWrappable(audit.title + QStringLiteral(" ▸")), row);
    toggle->setObjectName(QStringLiteral("legacy-cloud-recovery-audit"));
    // The plain title without the arrow, so the name read out stays the same when the arrow
    // changes. The summary is a separate label below and is therefore repeated as the button's
    // description.
    toggle->setAccessibleName(audit.title);
    toggle->setAccessibleDescription(subtitle);
    // The checked state is the open state: the toggled signal below shows or hides the panel, and
    // no other flag is kept.
    toggle->setCheckable(true);
    toggle->setProperty("appButton", QStringLiteral("text"));
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setStyleSheet(QStringLiteral("text-align: left;"));
    column->addWidget(toggle);
    column->addWidget(legacyMigrationLabel(subtitle, "bodySmall"));

    auto *panel = new QWidget(row);
    panel->setObjectName(QStringLiteral("legacy-cloud-recovery-audit-panel"));
    auto *details = new QVBoxLayout(panel);
    details->setContentsMargins(16, 0, 0, 0);
    details->setSpacing(2);
    // The hint comes first in the panel of a blocked work. Chapters are listed after it for
    // blocked works too, as far as the audit has them.
    if (!audit.ready) details->addWidget(legacyMigrationLabel(appText(MessageKeys::migrationCloudRecoveryAuditBlockedHint), "bodySmall"));
    for (const LegacyIkvxMigrationChapterAudit &chapter : audit.chapters) {
        details->addWidget(legacyMigrationLabel(chapter.title));
        details->addWidget(legacyMigrationLabel(appText(MessageKeys::migrationCloudRecoveryAuditChapter,
                                                        {{QStringLiteral("topics"), QString::number(chapter.topicCount)},
                                                         {QStringLiteral("sourceWords"), QString::number(chapter.sourceWordCount)},
                                                         {QStringLiteral("targetWords"), QString::number(chapter.targetWordCount)}}),
                                                "bodySmall"));
    }
    // Closed at first, in step with the unchecked button and its "▸"; the three have to agree. A
    // newly built card shows all its rows closed again.
    panel->setVisible(false);
    column->addWidget(panel);
    // The title is copied because the audit is only a reference into the preview, which a reload
    // drops. The two widgets are children of the same row, and with the panel as context the
    // connection ends when the panel is deleted.
    QObject::connect(toggle, &QPushButton::toggled, panel, [toggle, panel, title = audit.title](bool open) {
        panel->setVisible(open);
        toggle->setText(legacyMigrationWrappable(title + (open ? QStringLiteral(" ▾") : QStringLiteral(" ▸"))));
    });
    return row;
}

} // namespace

LegacyCloudBackupRecoveryPage::LegacyCloudBackupRecoveryPage(std::shared_ptr<LegacyCloudBackupRepository> repository,
                                                             std::shared_ptr<LegacyIkvxCloudBatchMigrationCoordinator> batchCoordinator,
                                                             QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _batch(std::move(batchCoordinator)) {
    setObjectName(QStringLiteral("legacy-cloud-backup-recovery-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(720, this);
    layout->addWidget(_scaffold);
    // Connected after the scaffold is made, since the callback uses it. A change of language
    // rebuilds the card in its present stage and leaves the loaded plan and the tick as they are.
    connectRetranslate(this, [this] {
        _scaffold->setTitle(appText(MessageKeys::migrationCloudRecoveryTitle));
        _render();
    });
}

// Whatever the new stage shows must be stored before this call, because _render reads it at once:
// _preview for preview, _result for completed, _errorCode for failed. The signal comes last, so a
// listener finds the card already built.
void LegacyCloudBackupRecoveryPage::_setStage(Stage stage) {
    _stage = stage;
    _render();
    emit stageChanged();
}

// Does nothing while a load or an import is running. Nothing is awaited between this test and the
// change to loading, so a second press can't slip in between them.
UiTask<> LegacyCloudBackupRecoveryPage::loadAndPrepare() {
    if (_stage == Stage::loading || _stage == Stage::importing) co_return;
    // Everything of an earlier round is dropped before the new one starts. The tick goes too, so a
    // confirmation given for one plan can't count for the next.
    _preview.reset();
    _downloadFailures.clear();
    _result.reset();
    _acknowledged = false;
    _errorCode.reset();
    _setStage(Stage::loading);
    try {
        // Asks for the list first, so an account without backups ends as unavailable and no
        // gathering is started.
        const QList<LegacyCloudBackupSource> sources = co_await _repository->listSources();
        if (sources.isEmpty()) {
            _setStage(Stage::unavailable);
            co_return;
        }
        const LegacyCloudBatchGathering gathered = co_await gatherLegacyCloudBatchCandidates(_repository);
        // Neither a file nor a failure also counts as unavailable; there is nothing to report as
        // an error.
        if (gathered.candidates.isEmpty() && gathered.failures.isEmpty()) {
            _setStage(Stage::unavailable);
            co_return;
        }
        // Caught by the handler below, so the page ends in the failed stage with this code. Two
        // files and one failure go on to the preview, while no file and three failures end here.
        if (gathered.candidates.isEmpty()) throw LegacyIkvxCloudBatchMigrationException(QStringLiteral("legacy_cloud_backup_all_files_failed"));
        const LegacyIkvxCloudBatchPreview preview = co_await _batch->prepare(gathered.candidates);
        _preview = preview;
        // Filled only after prepare has succeeded, so the preview can name the files that are
        // missing from the plan. When prepare throws, the page shows its error code and no list.
        for (const LegacyCloudBatchGatheringFailure &failure : gathered.failures) _downloadFailures.append({failure.name, failure.code});
        _setStage(Stage::preview);
    } catch (...) {
        _fail(std::current_exception());
    }
}

// Needs the tick, a plan and the preview stage. The import button is disabled without the tick,
// but the test here holds for any other caller as well. Once the stage is importing, a second call
// returns at once.
UiTask<> LegacyCloudBackupRecoveryPage::importBatch() {
    if (!_acknowledged || !_preview || _stage != Stage::preview) co_return;
    // The fingerprint and the session id name the plan the user has seen and confirmed. They are
    // copied before the stage changes, so the call below does not read _preview again.
    const QString fingerprint = _preview->planFingerprint;
    const QString session = _preview->sessionId;
    _setStage(Stage::importing);
    try {
        const LegacyIkvxCloudBatchMigrationResult result = co_await _batch->importAfterExplicitConfirmation(fingerprint, session);
        _result = result;
        _setStage(Stage::completed);
    } catch (...) {
        _fail(std::current_exception());
    }
}

// The code is stored before the stage changes, as the failed stage shows it. The retry button
// there runs loadAndPrepare, so after a failed import the user sees a fresh plan and has to tick
// again.
void LegacyCloudBackupRecoveryPage::_fail(std::exception_ptr error) {
    _errorCode = recoveryCode(error);
    _setStage(Stage::failed);
}

QWidget *LegacyCloudBackupRecoveryPage::_manualFallback() {
    QPushButton *manual = legacyMigrationButton(appText(MessageKeys::migrationCloudRecoveryManual),
                                                QStringLiteral("legacy-cloud-recovery-manual"), "text", QStringLiteral("folder"));
    // The router is looked up at the press and not when the button is made, as the page may not
    // yet be placed under a router then. Without a router the press does nothing.
    connect(manual, &QPushButton::clicked, this, [this] {
        if (AppRouter *router = AppRouter::of(this)) router->pushNamed(QStringLiteral("legacy-cloud-file-migration"));
    });
    return manual;
}

// Always builds a whole new card from the members. Anything a widget alone knows, such as an
// opened audit row, is lost by it.
void LegacyCloudBackupRecoveryPage::_render() {
    legacyMigrationShow(_scaffold, legacyMigrationCard(appText(MessageKeys::migrationCloudRecoveryTitle), {_body()},
                                                       QStringLiteral("legacy-cloud-recovery-card")));
}

QWidget *LegacyCloudBackupRecoveryPage::_body() {
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Start and retry share this, as both run the same load. The inner lambda captures only the
    // page; column is needed just while the card is being built.
    const auto loadButton = [this, column](const QString &text, const QString &name, const char *style, const QString &icon) {
        QPushButton *button = legacyMigrationButton(text, name, style, icon);
        connect(button, &QPushButton::clicked, this, [this] { detachTask(this, loadAndPrepare(), recoverySource()); });
        column->addWidget(button);
    };
    switch (_stage) {
    case Stage::idle:
        column->addWidget(legacyMigrationLabel(appText(MessageKeys::migrationCloudRecoveryDescription)));
        column->addWidget(legacyMigrationLabel(appText(MessageKeys::migrationCloudRecoveryProtection), "bodySmall"));
        loadButton(appText(MessageKeys::migrationCloudRecoveryStart), QStringLiteral("legacy-cloud-recovery-start"), "filled",
                   QStringLiteral("download"));
        column->addWidget(_manualFallback());
        break;
    // No button is offered in either stage, so the page itself can't start a second run. The
    // guards in the two coroutines cover calls from elsewhere.
    case Stage::loading:
    case Stage::importing:
        column->addWidget(legacyMigrationProgress(QStringLiteral("legacy-cloud-recovery-progress")));
        break;
    case Stage::preview:
        _addPreview(column);
        break;
    case Stage::completed:
        _addCompleted(column);
        break;
    // Offers no new attempt, only the way to a backup file the user picks.
    case Stage::unavailable:
        column->addWidget(legacyMigrationLabel(appText(MessageKeys::migrationCloudRecoveryUnavailable)));
        column->addWidget(_manualFallback());
        break;
    case Stage::failed:
        column->addWidget(legacyMigrationLabel(appText(MessageKeys::migrationCloudRecoveryFailed)));
        // _fail sets the code before it enters this stage; "unknown" stands in if the optional is
        // empty.
        column->addWidget(legacyMigrationLabel(
            appText(MessageKeys::migrationCloudFileSupportCode, {{QStringLiteral("code"), _errorCode.value_or(QStringLiteral("unknown"))}}),
            "bodySmall"));
        loadButton(appText(MessageKeys::migrationCloudRecoveryRetry), QStringLiteral("legacy-cloud-recovery-retry"), "filled", {});
        column->addWidget(_manualFallback());
        break;
    }
    return body;
}

// Must be called only with _preview set, as it is dereferenced untested; loadAndPrepare stores it
// before entering the preview stage. Failed downloads are not part of the plan's files: two files
// in the plan and one failed download give files 2 and downloadFailed 1.
void LegacyCloudBackupRecoveryPage::_addPreview(QVBoxLayout *column) {
    const LegacyIkvxCloudBatchPreview &preview = *_preview;
    QLabel *plan = legacyMigrationLabel(appText(MessageKeys::migrationCloudRecoveryPlan,
                                                {{QStringLiteral("files"), QString::number(preview.files.size())},
                                                 {QStringLiteral("works"), QString::number(preview.workCount())},
                                                 {QStringLiteral("ready"), QString::number(preview.importableFileCount())},
                                                 {QStringLiteral("blocked"), QString::number(preview.blockedFileCount())},
                                                 {QStringLiteral("downloadFailed"), QString::number(_downloadFailures.size())}}));
    plan->setObjectName(QStringLiteral("legacy-cloud-recovery-plan"));
    column->addWidget(plan);
    for (const LegacyIkvxCloudBatchFilePreview &file : preview.files) {
        // A file that can be imported is shown by name alone. Another has its code behind it, or
        // the blocked-works code when it has none of its own, as in "• old
        // (cloud_file_plan_contains_blocked_works)".
        const QString line = file.canImport() ? QStringLiteral("• ") + file.name
                                              : QStringLiteral("• ") + file.name + QStringLiteral(" (") +
                                                    file.errorCode.value_or(QStringLiteral("cloud_file_plan_contains_blocked_works")) +
                                                    QLatin1Char(')');
        QLabel *label = legacyMigrationLabel(line, "bodySmall");
        label->setObjectName(QStringLiteral("legacy-cloud-recovery-file"));
        column->addWidget(label);
    }
    for (const DownloadFailure &failure : _downloadFailures) {
        QLabel *label =
            legacyMigrationLabel(QStringLiteral("• ") + failure.name + QStringLiteral(" (") + failure.code + QLatin1Char(')'), "bodySmall");
        label->setObjectName(QStringLiteral("legacy-cloud-recovery-download-failure"));
        column->addWidget(label);
    }
    // A second pass over the same files, so that the file and failure lines stand together above
    // the audits. A file without a preview has no audits and is passed over.
    for (const LegacyIkvxCloudBatchFilePreview &file : preview.files) {
        if (!file.preview) continue;
        for (const LegacyIkvxMigrationWorkAudit &audit : file.preview->audits) column->addWidget(auditRow(audit));
    }
    // With nothing to import there is neither a tick box nor an import button; reload and the
    // manual way below stay.
    if (preview.importableFileCount() == 0) {
        QLabel *none = legacyMigrationLabel(appText(MessageKeys::migrationCloudRecoveryNoImportable));
        none->setObjectName(QStringLiteral("legacy-cloud-recovery-none"));
        column->addWidget(none);
    } else {
        QCheckBox *tick = legacyMigrationCheckBox(appText(MessageKeys::migrationCloudRecoveryAcknowledge),
                                                  QStringLiteral("legacy-cloud-recovery-acknowledge"));
        // Taken from the member because the card may be rebuilt in this stage: after a change of
        // language a ticked box is still ticked and the import button still enabled.
        tick->setChecked(_acknowledged);
        column->addWidget(tick);
        QPushButton *import = legacyMigrationButton(
            appText(MessageKeys::migrationCloudRecoveryImport, {{QStringLiteral("count"), QString::number(preview.importableFileCount())}}),
            QStringLiteral("legacy-cloud-recovery-import"), "filled", QStringLiteral("inventory"));
        import->setEnabled(_acknowledged);
        // Updates the member and the button directly instead of calling _render, so the tick does
        // not close the audit rows the user has opened.
        connect(tick, &QCheckBox::toggled, this, [this, import](bool on) {
            _acknowledged = on;
            import->setEnabled(on);
        });
        connect(import, &QPushButton::clicked, this, [this] { detachTask(this, importBatch(), recoverySource()); });
        column->addWidget(import);
    }
    QPushButton *reload = legacyMigrationButton(appText(MessageKeys::migrationCloudRecoveryReload),
                                                QStringLiteral("legacy-cloud-recovery-reload"), "text");
    connect(reload, &QPushButton::clicked, this, [this] { detachTask(this, loadAndPrepare(), recoverySource()); });
    column->addWidget(reload);
    column->addWidget(_manualFallback());
}

// Needs _result, which importBatch stores before the completed stage. What was not imported is
// counted by subtraction: of 5 files with 3 imported, the summary says 3 and 2.
void LegacyCloudBackupRecoveryPage::_addCompleted(QVBoxLayout *column) {
    const LegacyIkvxCloudBatchMigrationResult &result = *_result;
    const int imported = result.importedCount();
    QLabel *summary = legacyMigrationLabel(appText(MessageKeys::migrationCloudRecoveryCompleted,
                                                   {{QStringLiteral("imported"), QString::number(imported)},
                                                    {QStringLiteral("other"), QString::number(result.files.size() - imported)}}));
    summary->setObjectName(QStringLiteral("legacy-cloud-recovery-completed"));
    column->addWidget(summary);
    if (result.peopleWarningCount() > 0) {
        QLabel *warning = legacyMigrationLabel(appText(MessageKeys::migrationCloudRecoveryPeopleWarning,
                                                       {{QStringLiteral("count"), QString::number(result.peopleWarningCount())}}));
        warning->setObjectName(QStringLiteral("legacy-cloud-recovery-people-warning"));
        column->addWidget(warning);
    }
    for (const LegacyIkvxCloudBatchFileResult &file : result.files) {
        // A file without a code has nothing to explain and is covered by the summary. The others
        // show a readable message found by their code, with the code itself in brackets for
        // support.
        if (!file.code) continue;
        QLabel *line = legacyMigrationLabel(QStringLiteral("• ") + file.name + QStringLiteral(": ") +
                                                appText(legacyIkvxCloudFileFailureMessageKey(*file.code)) + QStringLiteral(" (") +
                                                *file.code + QLatin1Char(')'),
                                            "bodySmall");
        line->setObjectName(QStringLiteral("legacy-cloud-recovery-result"));
        column->addWidget(line);
    }
    QPushButton *done = legacyMigrationButton(appText(MessageKeys::done), QStringLiteral("legacy-cloud-recovery-done"), "filled");
    connect(done, &QPushButton::clicked, this, [this] {
        // Goes back only if there is a page to go back to; when this page is the first one, the
        // press does nothing.
        if (AppRouter *router = AppRouter::of(this); router && router->canPop()) router->pop();
    });
    column->addWidget(done);
}

} // namespace inkvale
