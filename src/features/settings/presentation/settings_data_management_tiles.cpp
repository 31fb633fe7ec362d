/*
 * Runs the data actions of the settings page: backup, restore, clearing caches, wiping local data
 * and showing where things are kept. One flows object belongs to a page and is shared by its
 * tiles. A tap goes through a busy flag, so one flow runs at a time, and the tiles follow that
 * flag by signal. Flows that change something first ask for a file, a folder or a confirmation,
 * then call the data service and report through toasts. Restore and wipe close the open works
 * before they touch the data. Services are optional, but without the data service no flow starts.
 */
#include "features/settings/presentation/settings_data_management_tiles.h"

#include "app/desktop/desktop_utility_panel.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_share_service.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_toast_service.h"
#include "data/database/app_database.h"
#include "shared/domain/library_open_work_closer.h"
#include "shared/presentation/library_confirm_dialog.h"
#include "features/onboarding/data/onboarding_store.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/data/data_management_service.h"
#include "features/settings/presentation/app_settings_tile.h"
#include "features/user/application/inkvale_user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_panels.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace inkvale {

namespace {

// The source tag given to the errors that these flows log.
constexpr QLatin1StringView flowSource{"settings"};
// The name under which a page's flows object is found again; a second direct child of the same
// type and name would make that lookup ambiguous.
constexpr QLatin1StringView flowsObjectName{"settings-data-management-flows"};

QString dmText(QLatin1StringView key, const QHash<QString, QString> &values = {}) { return appText(QString(key), values); }

// An information row of a sheet: a tile without a tap action.
AppSettingsTile *dmInfoRow(const QString &icon, const QString &title, const QString &text, const QString &name) {
    auto *row = new AppSettingsTile(icon, title, text, nullptr, false, {});
    row->setObjectName(name);
    // A row that only informs shows all of its text, and a path can be copied.
    if (QLabel *label = row->subtitleLabel()) {
        label->setMaximumHeight(QWIDGETSIZE_MAX);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    return row;
}

// Shared by the restore preview and the sheet about storage places. Both can be dismissed, so
// whoever awaits a decision has to treat a missing result as a no. The wipe dialog sets up its own
// configuration.
AppSheetConfig dmSheetConfig(const QString &title, const QString &key) {
    AppSheetConfig config;
    config.title = title;
    config.maxWidth = 640;
    config.showHeader = true;
    config.showDragHandle = true;
    config.dismissible = true;
    config.contentKey = key;
    return config;
}

// "2026-03-14 09:05:07.123", in local time; six fraction digits when the microseconds are not
// zero (this clock has none).
QString dmPreviewTime(const QDateTime &moment) {
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// The router of the window's own pages: on the desktop the settings page sits in a utility
// dialog with a router of its own.


// The restore and what the author is told of it: told also when the settings closed meanwhile.
QCoro::Task<> restoreWorksAndTell(std::shared_ptr<DataManagementService> data, QString path, DataRestoreProgress progress,
                                  std::shared_ptr<AppToastService> toast) {
    // What this needs comes in by value and it does not reach back into the flows object, so the
    // outcome can be told by the toast service it holds itself.
    bool restored = false;
    try {
        QCoro::Task<> restoring = data->restoreWorks(path, progress);
        co_await std::move(restoring);
        restored = true;
    } catch (...) {
        // The cause goes to the log, while the toast shows a fixed text; a failed backup, in
        // contrast, shows its cause.
        AppDiagnostics::logError(std::current_exception(), std::nullopt, flowSource);
    }
    // A missing toast service silences the message, but the restore above has been carried out all
    // the same.
    if (!toast) co_return;
    if (restored) {
        toast->showSuccess(dmText(MessageKeys::settingsDataRestoreSuccessTitle), dmText(MessageKeys::settingsDataRestoreSuccessDescription));
    } else {
        toast->showError(dmText(MessageKeys::settingsDataRestoreFailureTitle), dmText(MessageKeys::settingsDataRestoreFailureDescription));
    }
}
} // namespace

// Takes what the registry has and leaves the rest null, asking before each get. The flows test the
// optional services where they use them, so a registry with only a few entries still gives usable
// tiles.
SettingsDataManagementFlows::Services SettingsDataManagementFlows::Services::fromRegistry(AppServiceRegistry &registry) {
    Services services;
    // A registered profile wins over the detected one. It decides whether a backup is shared or
    // written to a chosen folder.
    services.platform = registry.contains<PlatformProfile>() ? *registry.get<PlatformProfile>() : PlatformProfile::current();
    if (registry.contains<DataManagementService>()) services.data = registry.get<DataManagementService>();
    if (registry.contains<AppFilePicker>()) services.filePicker = registry.get<AppFilePicker>();
    if (registry.contains<AppShareService>()) services.share = registry.get<AppShareService>();
    if (registry.contains<AppToastService>()) services.toast = registry.get<AppToastService>();
    if (registry.contains<AppSettingsRepository>()) services.repository = registry.get<AppSettingsRepository>();
    if (registry.contains<AppSettingsNotifier>()) services.settings = registry.get<AppSettingsNotifier>();
    if (registry.contains<UserSessionController>()) services.session = registry.get<UserSessionController>();
    if (registry.contains<LibraryOpenWorkCloser>()) services.closer = registry.get<LibraryOpenWorkCloser>();
    if (registry.contains<OnboardingStore>()) services.onboarding = registry.get<OnboardingStore>();
    if (registry.contains<AppDatabase>()) services.database = registry.get<AppDatabase>();
    return services;
}

// The page is the parent, so the flows object ends with it; it is also the widget the sheets are
// opened from.
SettingsDataManagementFlows::SettingsDataManagementFlows(QWidget *page, Services services)
    : QObject(page), _page(page), _services(std::move(services)) {
    setObjectName(flowsObjectName);
}

// Returns the page's existing flows object if there is one, and then ignores the services passed
// in. Tiles that are built again thus join the same busy flag and a flow already running. Only
// direct children are searched, so a page nested in this one keeps its own object.
SettingsDataManagementFlows *SettingsDataManagementFlows::of(QWidget *page, const Services &services) {
    if (auto *existing = page->findChild<SettingsDataManagementFlows *>(flowsObjectName, Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new SettingsDataManagementFlows(page, services);
}

// Makes the tiles in table order and leaves it to the caller to place them. It can be called again
// for the same page, even while a flow is running.
QList<QWidget *> SettingsDataManagementFlows::buildTiles(QWidget *page, const Services &services) {
    SettingsDataManagementFlows *flows = of(page, services);
    const QPointer<SettingsDataManagementFlows> guarded(flows);
    // One row of the table: the object name, two message keys, an icon name and the member
    // function that a tap runs. The keys are turned into text as the tile is built.
    struct Tile {
        const char *name;
        QLatin1StringView title;
        QLatin1StringView subtitle;
        const char *icon;
        UiTask<> (SettingsDataManagementFlows::*flow)();
    };
    const QList<Tile> tiles = {
        {"_buildBackupWorksTile", MessageKeys::settingsDataBackupWorks, MessageKeys::settingsDataBackupDescription, "backup",
         &SettingsDataManagementFlows::backupWorks},
        {"_buildRestoreWorksTile", MessageKeys::settingsDataRestoreWorks, MessageKeys::settingsDataRestoreDescription,
         "restorePage", &SettingsDataManagementFlows::previewRestoreWorks},
        {"_buildClearCacheTile", MessageKeys::settingsDataClearCache, MessageKeys::settingsDataClearCacheDescription, "sweep",
         &SettingsDataManagementFlows::confirmClearCache},
        {"_buildClearDataTile", MessageKeys::settingsDataClearLocalData, MessageKeys::settingsDataClearLocalDataDescription,
         "deleteForever", &SettingsDataManagementFlows::confirmClearData},
        {"_buildDataBoundaryTile", MessageKeys::settingsDataBoundaryTitle, MessageKeys::settingsDataBoundarySummary, "info",
         &SettingsDataManagementFlows::showDataBoundarySheet},
    };
    QList<QWidget *> widgets;
    // A focused tile that is disabled hands the keyboard to the next control, and its flow's
    // sheets would give it back there: the page holds it while the flow runs, and the tile gets it
    // back once the flow ends, unless the author moved it meanwhile.
    const auto keyboardTile = std::make_shared<QPointer<QWidget>>();
    // The page may go before a tile's handler runs, so it is watched and checked before each use.
    const QPointer<QWidget> holder(page);
    for (const Tile &tile : tiles) {
        // Copied out of the table, which is gone by the time the tile is tapped.
        const auto flow = tile.flow;
        auto *widget = new AppSettingsTile(QString::fromLatin1(tile.icon), dmText(tile.title), dmText(tile.subtitle),
                                           AppSettingsTile::chevron(), false, [guarded, flow] {
                                               if (guarded) guarded->_start(flow);
                                           });
        widget->setObjectName(QString::fromLatin1(tile.name));
        // busyChanged reports changes only, so a tile built in the middle of a flow has to read
        // the present state here or it would stay enabled until the flow ends.
        widget->setEnabled(!flows->isBusy());
        connect(flows, &SettingsDataManagementFlows::busyChanged, widget, [widget, holder, keyboardTile](bool busy) {
            // This has to come before the tile is disabled, because Qt moves the focus away from a
            // widget as it is disabled and hasFocus would then answer no.
            if (busy && widget->hasFocus() && holder) {
                *keyboardTile = widget;
                holder->setFocus(Qt::OtherFocusReason);
            }
            widget->setEnabled(!busy);
            // The stored tile is shared by the handlers of this set, so only the one that gave up
            // the focus matches. It has been enabled just above, as a disabled widget cannot take
            // the focus. If the page no longer holds the focus, it has moved on and is left alone.
            if (!busy && *keyboardTile == widget) {
                keyboardTile->clear();
                if (holder && holder->hasFocus()) widget->setFocus(Qt::OtherFocusReason);
            }
        });
        if (flow == &SettingsDataManagementFlows::previewRestoreWorks) {
            // A restore of many files takes a while: the tile says how far it is.
            const QString description = dmText(tile.subtitle);
            // Numbers follow the user's locale: 1200 of 3400 reads "1,200" and "3,400" in US
            // English.
            connect(flows, &SettingsDataManagementFlows::restoreProgress, widget, [widget](qint64 done, qint64 total) {
                widget->setSubtitle(dmText(MessageKeys::settingsDataRestoreProgress,
                                           {{QStringLiteral("done"), QLocale().toString(done)},
                                            {QStringLiteral("total"), QLocale().toString(total)}}));
            });
            // The end of a flow puts the description back, after a failure as well as a success,
            // so no stale count remains on the tile.
            connect(flows, &SettingsDataManagementFlows::busyChanged, widget, [widget, description](bool busy) {
                if (!busy) widget->setSubtitle(description);
            });
        }
        widgets << widget;
    }
    return widgets;
}

// The flag is raised before the coroutine starts, so a second tap is refused even before the first
// flow reaches its first wait. Without the data service a tap does nothing.
void SettingsDataManagementFlows::_start(UiTask<> (SettingsDataManagementFlows::*flow)()) {
    if (_busy || !_services.data) return;
    _setBusy(true);
    detachTask(this, _run(flow), flowSource);
}

// Wraps a flow so that the busy flag is cleared however it ends. An exception is held back, the
// tiles are released, and then it is thrown on to the detached task, which was started with the
// log tag.
UiTask<> SettingsDataManagementFlows::_run(UiTask<> (SettingsDataManagementFlows::*flow)()) {
    std::exception_ptr failure;
    try {
        co_await (this->*flow)();
    } catch (...) {
        failure = std::current_exception();
    }
    _setBusy(false);
    if (failure) std::rethrow_exception(failure);
}

// Emits on a real change only, so the handlers of the tiles see a strict alternation of busy and
// free.
void SettingsDataManagementFlows::_setBusy(bool busy) {
    if (_busy == busy) return;
    _busy = busy;
    emit busyChanged(busy);
}

// Puts the cause under the general text. "Backup failed" with the cause "Disk full" gives two
// lines; a blank cause, an exception of an unknown type or a null pointer gives the general text
// alone.
QString SettingsDataManagementFlows::describeDataActionFailure(const std::exception_ptr &error, const QString &fallback) {
    QString cause;
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr. The application's own
        // exception is caught first, so its message is preferred to what().
        if (error) std::rethrow_exception(error);
    } catch (const AppException &known) {
        cause = known.message();
    } catch (const std::exception &other) {
        cause = QString::fromUtf8(other.what());
    } catch (...) {
    }
    cause = TextRules::trim(cause);
    return cause.isEmpty() ? fallback : fallback + QLatin1Char('\n') + cause;
}

// ---------------------------------------------------------------- backup

UiTask<> SettingsDataManagementFlows::backupWorks() {
    // On Android and iOS the package goes to the system's share function; elsewhere the user picks
    // a folder and the package is written there.
    if (_services.platform.isAndroid || _services.platform.isIOS) {
        co_await _shareBackupPackage();
        co_return;
    }
    const std::shared_ptr<AppToastService> toast = _services.toast;
    std::optional<QString> folder;
    // A missing file picker leaves the folder empty and so ends like a cancelled pick, as does a
    // path of blanks alone.
    if (_services.filePicker) folder = co_await _services.filePicker->pickDirectoryPath();
    if (!folder || TextRules::trim(*folder).isEmpty()) {
        if (toast) toast->showInfo(dmText(MessageKeys::settingsDataActionCancelled));
        co_return;
    }
    std::exception_ptr failure;
    std::optional<DataBackupResult> result;
    try {
        QCoro::Task<DataBackupResult> writing = _services.data->backupWorks(*folder);
        result = co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        _showBackupFailure(failure);
        co_return;
    }
    // Reached only when nothing was thrown, and then the wait above has filled the result, so
    // reading it is valid.
    _showBackupSuccess(*result);
}

UiTask<> SettingsDataManagementFlows::_shareBackupPackage() {
    const std::shared_ptr<AppToastService> toast = _services.toast;
    std::exception_ptr failure;
    std::optional<DataBackupResult> result;
    std::optional<ShareResult> shared;
    // Writing and sharing lie in one block, so a share that throws is reported with the same
    // failure message as a package that could not be written.
    try {
        QCoro::Task<DataBackupResult> writing = _services.data->createTemporaryBackupPackage();
        result = co_await std::move(writing);
        if (_services.share) {
            SharePayload payload;
            payload.type = SharePayloadType::file;
            payload.filePaths = {result->path};
            payload.text = dmText(MessageKeys::settingsDataBackupDescription);
            payload.subject = dmText(MessageKeys::appTitle);
            QCoro::Task<ShareResult> sharing = _services.share->share(payload);
            shared = co_await std::move(sharing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        _showBackupFailure(failure);
        co_return;
    }
    // An empty optional does not equal dismissed. Only an explicit dismissal counts as cancelled;
    // other results go on to the success message.
    if (shared == ShareResult::dismissed) {
        if (toast) toast->showInfo(dmText(MessageKeys::settingsDataActionCancelled));
        co_return;
    }
    _showBackupSuccess(*result);
}

// Here the user sees the cause as well as the general text, as backup errors are turned into a
// toast instead of being thrown on to the detached task.
void SettingsDataManagementFlows::_showBackupFailure(const std::exception_ptr &failure) {
    if (!_services.toast) return;
    _services.toast->showError(dmText(MessageKeys::settingsDataBackupFailureTitle),
                               describeDataActionFailure(failure, dmText(MessageKeys::settingsDataBackupFailureDescription)));
}

void SettingsDataManagementFlows::_showBackupSuccess(const DataBackupResult &result) {
    if (!_services.toast) return;
    // The names "count" and "path" have to match the placeholders of the message in each language.
    _services.toast->showSuccess(dmText(MessageKeys::settingsDataBackupSuccessTitle),
                                 dmText(MessageKeys::settingsDataBackupSuccessDescription,
                                        {{QStringLiteral("count"), QString::number(result.workCount)},
                                         {QStringLiteral("path"), result.path}}));
}

// ---------------------------------------------------------------- restore

UiTask<> SettingsDataManagementFlows::previewRestoreWorks() {
    // Pick, read, confirm, restore: the package is read and summed up before anything is changed,
    // and leaving at any of the first three steps keeps the data as it is.
    const std::shared_ptr<AppToastService> toast = _services.toast;
    std::optional<FilePickResult> picked;
    if (_services.filePicker) picked = co_await _services.filePicker->pickSingleFile();
    // No answer, an answer without files and a file without a path all become an empty string,
    // which the next check treats as a cancelled pick.
    const QString path = picked && !picked->files.isEmpty() ? picked->files.first().path : QString();
    if (TextRules::trim(path).isEmpty()) {
        if (toast) toast->showInfo(dmText(MessageKeys::settingsDataActionCancelled));
        co_return;
    }
    // Stays empty when the package cannot be read. The user is then told that the file is not
    // valid, and the exact cause is only logged.
    std::optional<DataRestorePreview> preview;
    try {
        QCoro::Task<DataRestorePreview> reading = _services.data->previewRestore(path);
        preview = co_await std::move(reading);
    } catch (...) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, flowSource);
    }
    if (!preview) {
        if (toast) {
            toast->showError(dmText(MessageKeys::settingsDataRestoreInvalidTitle), dmText(MessageKeys::settingsDataRestoreInvalidDescription));
        }
        co_return;
    }
    const bool confirmed = co_await _showRestorePreviewSheet(*preview);
    if (!confirmed) co_return;
    // The path is passed on, not the preview: the preview served for the decision, and the restore
    // works from the file itself.
    co_await _restoreWorks(path);
}

UiTask<bool> SettingsDataManagementFlows::_showRestorePreviewSheet(DataRestorePreview preview) {
    const QString title = dmText(MessageKeys::settingsDataRestorePreviewTitle);
    // Captures copies, so the content does not depend on when the sheet calls the builder or on
    // this coroutine's own variables.
    AppSheet::Builder builder = [preview, title](AppSheetFrame &frame) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(dmInfoRow(QStringLiteral("document"), dmText(MessageKeys::settingsDataRestorePreviewPackage),
                                    preview.packagePath, QStringLiteral("settings-restore-preview-package")));
        column->addWidget(dmInfoRow(QStringLiteral("clock"), dmText(MessageKeys::settingsDataRestorePreviewCreatedAt),
                                    dmPreviewTime(preview.createdAt), QStringLiteral("settings-restore-preview-created")));
        column->addWidget(dmInfoRow(QStringLiteral("book"), dmText(MessageKeys::settingsDataRestorePreviewWorkCount),
                                    dmText(MessageKeys::settingsDataRestorePreviewWorkCountDescription,
                                           {{QStringLiteral("count"), QString::number(preview.workCount)},
                                            {QStringLiteral("files"), QString::number(preview.fileCount)}}),
                                    QStringLiteral("settings-restore-preview-works")));
        // Sets the works already here, and how many titles collide with the package, against what
        // the restore would bring in.
        column->addWidget(dmInfoRow(QStringLiteral("info"), dmText(MessageKeys::settingsDataRestorePreviewImpact),
                                    dmText(MessageKeys::settingsDataRestorePreviewImpactDescription,
                                           {{QStringLiteral("current"), QString::number(preview.currentWorkCount)},
                                            {QStringLiteral("conflicts"), QString::number(preview.conflictingTitleCount)}}),
                                    QStringLiteral("settings-restore-preview-impact")));
        if (!preview.warnings.isEmpty()) {
            auto *heading = new QLabel(dmText(MessageKeys::settingsDataRestoreWarnings), content);
            heading->setObjectName(QStringLiteral("settings-restore-preview-warnings"));
            QFont font = heading->font();
            font.setWeight(QFont::DemiBold);
            heading->setFont(font);
            column->addWidget(heading);
            // Warnings arrive as message keys and are translated here, one label each, so that
            // long ones can wrap separately.
            for (const QString &warning : preview.warnings) {
                auto *line = new QLabel(QStringLiteral("• ") + appText(warning), content);
                line->setObjectName(QStringLiteral("settings-restore-preview-warning"));
                line->setTextFormat(Qt::PlainText);
                line->setWordWrap(true);
                column->addWidget(line);
            }
        }
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *confirm = new QPushButton(dmText(MessageKeys::settingsDataRestoreConfirm), content);
        confirm->setObjectName(QStringLiteral("settings-restore-confirm"));
        confirm->setAccessibleName(confirm->text());
        confirm->setProperty("appButton", QStringLiteral("filled"));
        confirm->setCursor(Qt::PointingHandCursor);
        confirm->setIcon(sharedLineIcon(QStringLiteral("restorePage"), confirm->palette().color(QPalette::ButtonText), 18));
        // The click handler may outlast the frame, so the frame is watched instead of being
        // captured by reference.
        const QPointer<AppSheetFrame> owner(&frame);
        QObject::connect(confirm, &QPushButton::clicked, content, [owner] {
            if (owner) owner->pop(true);
        });
        row->addWidget(confirm);
        column->addLayout(row);
        auto *card = new SharedPanelSectionCard(SharedFeatureSectionCard::panelColorsOf(content), title, content, nullptr, true);
        return new SharedPanelSheetBody({card}, 20, true);
    };
    const AppSheetConfig config = dmSheetConfig(title, QStringLiteral("settings-restore-preview-sheet"));
    QWidget *context = _page;
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // A sheet closed without the button gives no value or a false one, and both count as a
    // refusal.
    co_return result && result->toBool();
}

// The open works are closed first, so that no editor is still working on data the restore
// replaces. If one stays open, the restore ends here without a message.
UiTask<> SettingsDataManagementFlows::_restoreWorks(QString path) {
    const bool closed = co_await _closeOpenWorks();
    // Closing works can take a while and the page may be gone afterwards, so it is checked again
    // after the wait.
    if (!_page || !closed) co_return;
    // The service calls the progress function while it works, possibly after this object is gone,
    // so each call checks the pointer before it emits.
    const QPointer<SettingsDataManagementFlows> self(this);
    const DataRestoreProgress progress = [self](qint64 done, qint64 total) {
        if (self) emit self->restoreProgress(done, total);
    };
    co_await restoreWorksAndTell(_services.data, path, progress, _services.toast);
}

// Asks the closer about each work in the database, open or not, and stops at the first refusal.
// With works a, b and c, where b refuses, a has been closed, c is not asked and the answer is
// false, so the caller must leave the data alone.
UiTask<bool> SettingsDataManagementFlows::_closeOpenWorks() {
    // With no closer or no database there is nothing that can be asked, and the flow may go on.
    if (!_services.closer || !_services.database) co_return true;
    const std::shared_ptr<LibraryOpenWorkCloser> closer = _services.closer;
    const QString sql = QStringLiteral("SELECT id FROM story_works");
    const SqlRows rows = co_await _services.database->select(sql);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString workId = rows.at(i, 0).text();
        const bool closed = co_await closer->closeOpenWork(workId);
        if (!closed) co_return false;
    }
    co_return true;
}

// ---------------------------------------------------------------- caches and the wipe

UiTask<> SettingsDataManagementFlows::confirmClearCache() {
    // Unlike restore and wipe, this clears the caches without closing the open works first.
    const std::shared_ptr<AppToastService> toast = _services.toast;
    const QString title = dmText(MessageKeys::settingsDataClearCache);
    const QString body = dmText(MessageKeys::settingsDataClearCacheConfirmBody);
    const QString key = QStringLiteral("settings-clear-cache-confirm");
    const QString cancel = appText(QStringLiteral("cancel"));
    QWidget *context = _page;
    const bool confirmed = co_await libraryConfirmAction(context, title, body, title, key, cancel);
    if (!confirmed) co_return;
    // A failure has no message of its own: it is logged as the flow ends.
    const DataCacheClearResult result = co_await _services.data->clearCaches();
    // The caches are already cleared here; without a toast service only the message is missing.
    if (!toast) co_return;
    toast->showSuccess(dmText(MessageKeys::settingsDataClearCacheSuccessTitle),
                       dmText(MessageKeys::settingsDataClearCacheSuccessDescription,
                              {{QStringLiteral("count"), QString::number(result.clearedFileCount)}}));
}

// Answers true only when the box was ticked and the confirm button pressed. Cancelling or closing
// the sheet gives false.
UiTask<bool> SettingsDataManagementFlows::_confirmWipe() {
    const QString title = dmText(MessageKeys::settingsDataClearLocalData);
    // Set up apart from the other sheets: narrower, without a drag handle and with dragging turned
    // off.
    AppSheetConfig config;
    config.title = title;
    config.maxWidth = 420;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.contentKey = QStringLiteral("settings-clear-data-confirm");
    AppSheet::Builder builder = [](AppSheetFrame &frame) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 4, 20, 20);
        column->setSpacing(14);
        auto *body = new QLabel(dmText(MessageKeys::settingsDataClearLocalDataConfirmBody), content);
        body->setObjectName(QStringLiteral("settings-clear-data-body"));
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        column->addWidget(body);
        // Unticked at every opening: the box lives in this dialog only.
        auto *acknowledge = new QCheckBox(dmText(MessageKeys::settingsDataDangerAcknowledge), content);
        acknowledge->setObjectName(QStringLiteral("settings-clear-data-acknowledge"));
        acknowledge->setAccessibleName(acknowledge->text());
        column->addWidget(acknowledge);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        const QPointer<AppSheetFrame> owner(&frame);
        auto *cancel = new QPushButton(appText(QStringLiteral("cancel")), content);
        cancel->setObjectName(QStringLiteral("settings-clear-data-cancel"));
        cancel->setAccessibleName(cancel->text());
        cancel->setFlat(true);
        // In a dialog Enter presses the default button, which is cancel. The confirm button has
        // autoDefault switched off, so giving it the focus does not make it the default.
        cancel->setDefault(true);
        QObject::connect(cancel, &QPushButton::clicked, content, [owner] {
            if (owner) owner->pop(false);
        });
        auto *confirm = new QPushButton(dmText(MessageKeys::settingsDataClearLocalDataConfirm), content);
        confirm->setObjectName(QStringLiteral("settings-clear-data-confirm-button"));
        confirm->setAccessibleName(confirm->text());
        confirm->setProperty("appButton", QStringLiteral("filled"));
        confirm->setAutoDefault(false);
        confirm->setEnabled(false);
        // The state of the box is passed straight to the button, so unticking it disables the
        // button again.
        QObject::connect(acknowledge, &QCheckBox::toggled, confirm, &QPushButton::setEnabled);
        QObject::connect(confirm, &QPushButton::clicked, content, [owner, acknowledge] {
            // The box is checked once more at the click, so the answer does not rest on the
            // button's enabled state alone.
            if (owner && acknowledge->isChecked()) owner->pop(true);
        });
        row->addWidget(cancel);
        row->addWidget(confirm);
        column->addLayout(row);
        return content;
    };
    QWidget *context = _page;
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    co_return result && result->toBool();
}

// The order is fixed: confirm, close the works, sign out, wipe, reset what is held in memory, then
// go to the introduction. Each step relies on the earlier ones, so moving one needs care.
UiTask<> SettingsDataManagementFlows::confirmClearData() {
    const std::shared_ptr<AppToastService> toast = _services.toast;
    const bool confirmed = co_await _confirmWipe();
    if (!confirmed) co_return;
    // If a work stays open, the flow ends before the session or any data has been touched.
    const bool closed = co_await _closeOpenWorks();
    if (!closed) co_return;

    // The server session ends first, while the refresh token is still stored.
    const auto controller = std::dynamic_pointer_cast<InkvaleUserSessionController>(_services.session);
    if (controller && controller->state().isAuthenticated()) {
        // A sign-out that fails, for instance with no connection, is logged and does not stop the
        // wipe.
        try {
            QCoro::Task<> signingOut = controller->signOut();
            co_await std::move(signingOut);
        } catch (...) {
            AppDiagnostics::logError(std::current_exception(), std::nullopt, flowSource);
        }
    }
    bool wiped = false;
    try {
        QCoro::Task<> wiping = _services.data->clearAllLocalData();
        co_await std::move(wiping);
        wiped = true;
    } catch (...) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, flowSource);
    }
    // After a failed wipe the settings, the onboarding state and the current page stay as they
    // are, though the session may already have ended.
    if (!wiped) {
        if (toast) {
            toast->showError(dmText(MessageKeys::settingsDataClearLocalDataFailedTitle),
                             dmText(MessageKeys::settingsDataClearLocalDataFailedDescription));
        }
        co_return;
    }
    // The notifier is given a default state in place of the settings it held from before the wipe,
    // so the running application does not go on with them.
    if (_services.settings) _services.settings->seed(_services.repository, AppSettingsState{});
    // Done before the change of page below, so the introduction opens when the store has already
    // been told.
    if (_services.onboarding) _services.onboarding->forgetRunCompletion();
    if (toast) {
        toast->showSuccess(dmText(MessageKeys::settingsDataClearLocalDataSuccessTitle),
                           dmText(MessageKeys::settingsDataClearLocalDataSuccessDescription));
    }
    _leaveToOnboarding();
}

// By now the wipe is done and reported. A failure to change the page is therefore only logged here
// and does not make the flow itself fail.
void SettingsDataManagementFlows::_leaveToOnboarding() {
    // On the desktop the utility dialog closes first, so the introduction is what shows.
    try {
        DesktopUtilityDialogScope::leaveTo(_page, QStringLiteral("/onboarding"));
    } catch (...) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, flowSource);
    }
}

// ---------------------------------------------------------------- where things are kept

UiTask<> SettingsDataManagementFlows::showDataBoundarySheet() {
    // Shows two fixed explanations at once and adds the paths when the service has answered, so a
    // slow answer does not hold back the sheet.
    const QString title = dmText(MessageKeys::settingsDataBoundaryTitle);
    const std::shared_ptr<DataManagementService> data = _services.data;
    AppSheet::Builder builder = [title, data](AppSheetFrame &) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(dmInfoRow(QStringLiteral("folder"), dmText(MessageKeys::settingsDataBoundaryLocalScope),
                                    dmText(MessageKeys::settingsDataBoundaryLocalScopeDescription),
                                    QStringLiteral("settings-data-boundary-local")));
        column->addWidget(dmInfoRow(QStringLiteral("cloudOff"), dmText(MessageKeys::settingsDataBoundaryRemoteScope),
                                    dmText(MessageKeys::settingsDataBoundaryRemoteScopeDescription),
                                    QStringLiteral("settings-data-boundary-remote")));
        // The two paths come when the service answers; until then, and on a failure, none.
        auto *paths = new QWidget(content);
        auto *pathColumn = new QVBoxLayout(paths);
        pathColumn->setContentsMargins(0, 0, 0, 0);
        pathColumn->setSpacing(8);
        column->addWidget(paths);
        if (data) {
            // The service and the widget are parameters, not captures. The lambda is a temporary
            // that is gone at the end of this statement, while the coroutine may still be waiting;
            // parameters are copied into the coroutine's own frame and captures are not.
            detachTask(paths, [](std::shared_ptr<DataManagementService> data, QWidget *paths) -> UiTask<> {
                // Starts with blank paths, so after a failure both checks below fail and no row is
                // added.
                DataManagementLocationInfo info;
                try {
                    QCoro::Task<DataManagementLocationInfo> asking = data->inspectLocations();
                    info = co_await std::move(asking);
                } catch (...) {
                    AppDiagnostics::logError(std::current_exception(), std::nullopt, flowSource);
                }
                // The cast holds because the layout set on this widget above is a QVBoxLayout;
                // change the two together.
                auto *layout = static_cast<QVBoxLayout *>(paths->layout());
                // Each path is tested by itself, so one that is blank leaves out its own row and
                // not the other.
                if (!TextRules::isBlank(info.workspacePath)) {
                    layout->addWidget(dmInfoRow(QStringLiteral("storage"), dmText(MessageKeys::settingsDataBoundaryDataPath),
                                                info.workspacePath, QStringLiteral("settings-data-boundary-data-path")));
                }
                if (!TextRules::isBlank(info.cachePath)) {
                    layout->addWidget(dmInfoRow(QStringLiteral("history"), dmText(MessageKeys::settingsDataBoundaryCachePath),
                                                info.cachePath, QStringLiteral("settings-data-boundary-cache-path")));
                }
            }(data, paths), flowSource);
        }
        auto *card = new SharedPanelSectionCard(SharedFeatureSectionCard::panelColorsOf(content), title, content, nullptr, true);
        return new SharedPanelSheetBody({card}, 20, true);
    };
    const AppSheetConfig config = dmSheetConfig(title, QStringLiteral("settings-data-boundary-sheet"));
    QWidget *context = _page;
    // The flow lasts until the sheet closes, so the tiles stay disabled while it is open. There is
    // no decision to read from it, and the result is dropped.
    co_await AppSheet::show(context, config, builder);
}

} // namespace inkvale
