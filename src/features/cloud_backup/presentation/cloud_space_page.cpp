/*
 * Shows the signed-in account's cloud backups: one tile per work with its actions, the storage
 * figures and the mobile-data switch. Everything visible below the app bar is drawn by _render
 * from a few members, which reload fills in one go after its last await. A press on a tile runs
 * through runAction to a method that asks its questions and hands a closure to _perform, which
 * holds the busy flag, runs the closure, reloads and reports failures. A session change empties
 * the members and loads again, and a load still running for the earlier session drops its result.
 * Since _render replaces the whole body, handlers on controls inside it that can cause a render
 * are wrapped by _asPress.
 */
#include "features/cloud_backup/presentation/cloud_space_page.h"

#include "app/app_background.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "features/cloud_backup/data/cloud_backup_network_preferences.h"
#include "features/cloud_backup/data/cloud_backup_remote_repository.h"
#include "features/cloud_backup/data/cloud_backup_state_store.h"
#include "shared/domain/library_open_work_closer.h"
#include "data/database/story_work_source_types.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_confirm_sheet.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_panel_switch.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

// Names this page as the source of its detached tasks and of the errors it logs itself.
constexpr QLatin1StringView cloudSpaceSource{"cloud_space"};

// Maps a tone to a colour of the current theme. An error colour the scheme leaves invalid falls
// back to a fixed red. The muted case leaves the switch for the last return, which gives the
// function a result for values outside the enum too.
QColor cloudSpaceColor(const QWidget *widget, CloudSpaceTone tone) {
    const SharedSchemeColors colors = SharedSchemeColors::of(widget);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    switch (tone) {
    case CloudSpaceTone::primary: return colors.primary;
    case CloudSpaceTone::error: return scheme.error.isValid() ? scheme.error : QColor(0xB3, 0x26, 0x1E);
    case CloudSpaceTone::muted: break;
    }
    return colors.onSurfaceVariant;
}

// Makes the page's labels, with wrapping on; single-line ones such as the title and the figures
// switch it off afterwards. The style name goes into the "appText" property, while colours are set
// separately by cloudSpaceTint.
QLabel *cloudSpaceLabel(const QString &text, const char *style, QWidget *parent = nullptr) {
    auto *label = new QLabel(text, parent);
    // Titles and device names come from other devices and the server: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("appText", QLatin1String(style));
    return label;
}

// Changes one role of the label's own palette and leaves the others as they were. The colour is
// fixed at this moment; a theme change reaches it because _render then builds new labels.
void cloudSpaceTint(QLabel *label, const QColor &color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The text on an action's button, in the interface language at the time of the call. With no
// default case, the compiler can point out an action added to the enum and forgotten here; the
// empty return is for values outside it.
QString cloudSpaceActionLabel(CloudSpaceAction action) {
    switch (action) {
    case CloudSpaceAction::recreate: return appText(MessageKeys::cloudSpaceRecreate);
    case CloudSpaceAction::enable: return appText(MessageKeys::cloudSpaceEnable);
    case CloudSpaceAction::disable: return appText(MessageKeys::cloudSpaceDisable);
    case CloudSpaceAction::backupNow: return appText(MessageKeys::cloudSpaceBackupNow);
    case CloudSpaceAction::restore: return appText(MessageKeys::cloudSpaceRestore);
    case CloudSpaceAction::remove: return appText(MessageKeys::cloudSpaceDelete);
    case CloudSpaceAction::resolve: return appText(MessageKeys::cloudSpaceResolve);
    }
    return {};
}

// The untranslated counterpart of cloudSpaceActionLabel, used in object names, so it stays the
// same in all languages. Two names differ from their enumerators: backupNow gives "backup" and
// remove gives "delete", hence "cloud-space-action-delete".
QString cloudSpaceActionName(CloudSpaceAction action) {
    switch (action) {
    case CloudSpaceAction::recreate: return QStringLiteral("recreate");
    case CloudSpaceAction::enable: return QStringLiteral("enable");
    case CloudSpaceAction::disable: return QStringLiteral("disable");
    case CloudSpaceAction::backupNow: return QStringLiteral("backup");
    case CloudSpaceAction::restore: return QStringLiteral("restore");
    case CloudSpaceAction::remove: return QStringLiteral("delete");
    case CloudSpaceAction::resolve: return QStringLiteral("resolve");
    }
    return {};
}

// A question whose title is also its confirm button; parts named "cloud-space-<name>-…".
SharedConfirmSheet cloudSpaceConfirmSheet(const QString &titleKey, const QString &bodyKey, const QString &name) {
    // The texts are looked up when the question is built, so they follow the language then in use.
    // With the name "delete" the prefix becomes "cloud-space-delete" and the confirm part is named
    // "delete".
    SharedConfirmSheet sheet;
    sheet.title = appText(titleKey);
    sheet.body = appText(bodyKey);
    sheet.cancelText = appText(MessageKeys::cancel);
    sheet.confirmText = sheet.title;
    sheet.objectPrefix = QStringLiteral("cloud-space-") + name;
    sheet.confirmName = name;
    return sheet;
}

// "Back up now" on the coordinator: switched on first when it was off. One run, which ends also
// when the page closed meanwhile.
QCoro::Task<> cloudSpaceBackUpNow(std::shared_ptr<CloudBackupCoordinator> coordinator, QString workId, bool allowMetered,
                                  bool wasEnabled) {
    // The backup waits for the switch-on to finish. If enabling throws, the exception leaves this
    // task and no backup is started.
    if (!wasEnabled) co_await coordinator->enable(workId);
    co_await coordinator->backupNow(workId, allowMetered);
}

// The conflict summary's three lines (kept out of the coroutine: its braced lists).
QString cloudSpaceConflictLines(const std::optional<QDateTime> &localTime, int localChapters, qint64 localWords,
                                const std::optional<CloudBackupRemoteWork> &record, int cloudChapters, qint64 cloudWords,
                                int changed) {
    // Stands in for a local time, cloud time or device name that is missing, so the lines keep
    // their shape when there is no cloud record or the work has no known edit time.
    const QString unknown = appText(MessageKeys::cloudSpaceUnknown);
    const std::optional<QDateTime> cloudTime = record ? record->committedAt : std::nullopt;
    const QString deviceName = record && record->sourceDeviceName ? *record->sourceDeviceName : unknown;
    QStringList lines;
    lines << appText(MessageKeys::cloudSpaceConflictLocalSummary, {},
                     {localTime ? cloud_space::dateTime(*localTime) : unknown, QString::number(localChapters),
                      QString::number(localWords)});
    lines << appText(MessageKeys::cloudSpaceConflictRemoteSummary, {},
                     {cloudTime ? cloud_space::dateTime(*cloudTime) : unknown, deviceName, QString::number(cloudChapters),
                      QString::number(cloudWords)});
    // The difference is given without a sign: 1200 local words against 1500 in the cloud read as
    // 300, the same as the other way round. Which side is longer can be seen from the two lines
    // above it.
    lines << appText(MessageKeys::cloudSpaceConflictDifference, {},
                     {QString::number(changed), QString::number(std::llabs(localWords - cloudWords))});
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Builds the fixed frame once: the app bar and an empty scroll area. Later changes replace just
// the body inside _scrollContents. The first _render comes after this frame because it writes to
// the title, the refresh button and the scroll area.
CloudSpacePage::CloudSpacePage(CloudSpacePageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("cloud-space-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("cloud-space-app-bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 6, 12, 6);
    _back = sharedRouterBackButton(this, QStringLiteral("cloud-space-back"), bar);
    row->addWidget(_back);
    _title = cloudSpaceLabel({}, "titleLarge", bar);
    _title->setWordWrap(false);
    _title->setObjectName(QStringLiteral("cloud-space-title"));
    row->addWidget(_title, 1);
    _refresh = new QToolButton(bar);
    _refresh->setObjectName(QStringLiteral("cloud-space-refresh"));
    _refresh->setAutoRaise(true);
    _refresh->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(_refresh, QStringLiteral("restart"), [button = _refresh] { return SharedSchemeColors::of(button).onSurface; }, 22);
    // This button sits in the app bar, which _render updates in place and does not rebuild. Its
    // press therefore needs no _asPress wrapper, unlike the retry button in the body.
    connect(_refresh, &QToolButton::clicked, this, [this] { detachTask(this, reload(), cloudSpaceSource); });
    row->addWidget(_refresh);
    layout->addWidget(new AppGlassAppBar(bar, this));

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("cloud-space-scroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent through its palette: a style sheet of its own would make every widget
    // below it take a second style, restyled whenever the page is drawn again.
    _scroll->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
    _scrollContents = new QWidget;
    _scrollContents->setAutoFillBackground(false);
    auto *contents = new QVBoxLayout(_scrollContents);
    contents->setContentsMargins(0, 0, 0, 0);
    contents->setSpacing(0);
    _scroll->setWidget(_scrollContents);
    layout->addWidget(_scroll, 1);

    // The session may be null. Then nothing is connected, _sessionNow yields an empty Session,
    // reload ends early and _render offers the sign-in prompt.
    if (_inputs.session) {
        _sessionConnection = connect(_inputs.session.get(), &UserSessionController::stateChanged, this,
                                     [this] { _sessionChanged(); });
    }
    // Texts and colours are copied into the widgets when they are made, so a new language or theme
    // has to go through _render to be seen.
    connectRetranslate(this, [this] { _render(); });
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _render(); });
    // Draws a first body before the load begins, so the page has content whatever the load then
    // does.
    _render();
    detachTask(this, reload(), cloudSpaceSource);
}

// Cuts the session signal before the members go. Qt would drop the connection by itself only in
// the QObject base destructor, when _summary and _rows are already destroyed and _sessionChanged
// could no longer use them. For a page without a session the connection is empty and this does
// nothing.
CloudSpacePage::~CloudSpacePage() { disconnect(_sessionConnection); }

// A snapshot of who is signed in, which reload compares before and after its awaits. The account
// id is filled in only when the state is authenticated and has an identity; the token is copied in
// either case, so callers must test the id as well.
CloudSpacePage::Session CloudSpacePage::_sessionNow() const {
    Session session;
    if (!_inputs.session) return session;
    const UserSessionState state = _inputs.session->state();
    if (state.isAuthenticated() && state.identity) session.accountId = state.identity->id;
    session.token = state.jwt;
    return session;
}

void CloudSpacePage::_sessionChanged() {
    // The previous account's figures and rows go before anything is drawn, so they cannot appear
    // under another account. Setting _loading shows the ring in place of an empty list until
    // reload has decided what comes next.
    _summary.reset();
    _rows.clear();
    _loading = true;
    _render();
    detachTask(this, reload(), cloudSpaceSource);
}

// Gathers everything the page shows: the storage summary, cloud records, backup states, local
// titles, titles of works held only in the cloud, and the mobile-data preference. Results stay in
// local variables until the last await is over, so a render in between cannot mix old and new
// figures. Failures end up in _error and are not passed on to the caller.
UiTask<> CloudSpacePage::reload() {
    const Session started = _sessionNow();
    // Without an account id and a non-empty token there is nothing to ask the server. That is no
    // error: loading just ends, and _render shows the sign-in prompt when there is no account.
    if (!started.accountId || !started.token || started.token->isEmpty()) {
        _loading = false;
        _error.reset();
        _render();
        co_return;
    }
    _loading = true;
    _error.reset();
    _render();
    // The coroutine keeps its own copy of the inputs, so the shared pointers it works with stay
    // held across the awaits independently of the page's member.
    const CloudSpacePageInputs inputs = _inputs;
    const QString account = *started.accountId;
    // Still the session the load started for (a sign-out or another account drops it).
    const auto current = [this, started] { return _sessionNow() == started; };
    try {
        // Without a summary source, or when it has no answer, the summary stays empty and the load
        // goes on. The usage section then says that the quota is unavailable, while the works are
        // still listed.
        const std::optional<CloudStorageSummary> summary =
            inputs.summary ? co_await inputs.summary->fetch(*started.token) : std::nullopt;
        // The session may have changed while the summary was being fetched. Leaving here keeps the
        // old load from resuming backups for an account that is no longer current.
        if (!current()) co_return;
        // Works paused for lack of space are resumed only when there is room: 90 of 100 bytes used
        // qualifies, 100 of 100 does not. This comes before the states are read below, so the rows
        // are built from the states as they are after the resume.
        if (summary && summary->usedBytes < summary->quotaBytes && summary->quotaBytes > 0) {
            co_await inputs.coordinator->resumeQuotaPaused(account);
        }
        const QList<CloudBackupRemoteWork> listed = co_await inputs.remote->listWorks();
        const QList<CloudBackupWorkState> states = co_await inputs.states->listForAccount(account);
        QList<CloudBackupRemoteWork> records;
        // The ids that already have a record. Both loops below check it, so a work gets one record
        // however often it turns up, and the first one is kept.
        QSet<QString> recorded;
        for (const CloudBackupRemoteWork &record : listed) {
            const std::optional<CloudBackupRemoteWork> full = co_await inputs.remote->getWork(record.workId);
            if (recorded.contains(record.workId)) continue;
            recorded.insert(record.workId);
            // The record fetched for the single work is preferred; the entry from the list serves
            // when that fetch finds nothing.
            records << full.value_or(record);
        }
        for (const CloudBackupWorkState &state : states) {
            if (recorded.contains(state.workId)) continue;
            // Works the list did not return are asked for one by one, but only if this device
            // knows a cloud revision or was told that the copy was deleted. A work without either
            // sign costs no request.
            if (!state.revisionToken && state.pausedReason != QStringLiteral("cloud_backup_deleted_remotely")) continue;
            const std::optional<CloudBackupRemoteWork> found = co_await inputs.remote->getWork(state.workId);
            // Finding no record is a normal outcome. The work can still get its row from its
            // backup state.
            if (!found || recorded.contains(state.workId)) continue;
            recorded.insert(state.workId);
            records << *found;
        }
        const SqlRows works = co_await inputs.database->select(QStringLiteral("SELECT id, title, source_type FROM story_works"));
        // Local works are sorted by source type. The two types named here take a work out of the
        // page altogether, even if it has a record or state. A type that is neither excluded nor
        // eligible merely gives no local title, so such a work can still appear through its record
        // or state.
        QStringList excluded;
        QList<std::pair<QString, QString>> titles;
        for (qsizetype i = 0; i < works.size(); ++i) {
            const QString id = works.at(i, 0).text();
            const QString source = works.at(i, 2).text();
            if (source == QLatin1String("model_essay") || source == QLatin1String("seed")) excluded << id;
            if (isCloudBackupEligibleSourceType(source)) titles.append({id, works.at(i, 1).text()});
        }
        // A work only in the cloud is named by the title its copy carries, read once per
        // revision; one that cannot be read keeps its id.
        QSet<QString> local;
        for (const auto &[id, title] : std::as_const(titles)) local.insert(id);
        QHash<QString, QString> cloudTitles;
        for (const CloudBackupRemoteWork &record : std::as_const(records)) {
            // No manifest is read for works that have a local title or are excluded. A record
            // without a revision token is skipped as well, since the token is what tells whether a
            // remembered title is still current.
            if (local.contains(record.workId) || excluded.contains(record.workId) || !record.revisionToken) continue;
            const auto known = _cloudTitles.constFind(record.workId);
            // The remembered title counts only for the revision it was read from. With "r1" stored
            // and a record now at "r2", the manifest is read again and the entry is overwritten
            // below.
            if (known != _cloudTitles.constEnd() && known->first == *record.revisionToken) {
                cloudTitles.insert(record.workId, known->second);
                continue;
            }
            std::optional<QString> title;
            // This inner try keeps one unreadable manifest from failing the whole load. The error
            // is logged and the loop goes on; without it, the outer handler would replace the page
            // with the error card.
            try {
                const PortableWorkBackupManifest manifest = co_await inputs.remote->readManifest(record.workId);
                const QString read = TextRules::trim(json::readString(json::readObject(manifest.workPayload(), "work"), "title"));
                if (!read.isEmpty()) title = read;
            } catch (...) {
                AppDiagnostics::logError(std::current_exception(), std::nullopt, cloudSpaceSource);
            }
            // Neither a failed read nor a blank title is remembered, so the next load tries that
            // work again.
            if (!title) continue;
            _cloudTitles.insert(record.workId, {*record.revisionToken, *title});
            cloudTitles.insert(record.workId, *title);
        }
        const bool cellular = co_await inputs.preferences->allowsCellular(account);
        // Asked again because many awaits have passed since the first check, and from here on
        // members are written. The session pointer cannot be null at this point: a page without
        // one returned at the top.
        if (!current() || !_inputs.session->state().isAuthenticated()) co_return;
        QList<CloudWorkRow> rows = cloud_space::mergeRows(titles, records, states, excluded, inputs.focusWorkId, cloudTitles);
        // No await stands between these assignments and the render, so the summary, rows and
        // switch shown together come from the same load.
        _summary = summary;
        _rows = std::move(rows);
        _allowsCellular = cellular;
        _loading = false;
        _render();
    } catch (...) {
        // An error in a load for an earlier session is dropped silently. The load started by
        // _sessionChanged reports for the current one.
        if (!current()) co_return;
        _loading = false;
        _error = appText(MessageKeys::cloudSpaceLoadFailed);
        _render();
    }
}

// Callers hand a named action: a closure made inside the co_await expression itself does
// not outlive it with this compiler. The action is given the page, never captures it.
UiTask<> CloudSpacePage::_perform(std::function<UiTask<>(CloudSpacePage *)> action) {
    // Allows one action at a time and drops a second one without a word. runAction has tested the
    // flag already, but a question may have been open since then, with the flag still clear. It is
    // set before the first await, so two actions cannot both get past this point.
    if (_busy) co_return;
    _busy = true;
    _render();
    // The handlers only note what happened, because C++ does not allow co_await inside a catch
    // block and one of the failures needs a reload.
    std::optional<CloudBackupRemoteException> remoteFailure;
    bool otherFailure = false;
    bool workOpen = false;
    try {
        co_await action(this);
        // Still under the busy flag, so the buttons stay disabled until the rows show what the
        // action did. A failed reload sets _error and does not throw here, so it is not mistaken
        // for a failed action.
        co_await reload();
    } catch (const CloudBackupRemoteException &error) {
        remoteFailure = error;
    } catch (const AppException &error) {
        // The coordinator's state errors carry their code as the message.
        const QLatin1String open("cloud_backup_close_editor_before_restore");
        // Either the code or the message may carry the identifier, so both are compared. A match
        // gets its own advice to close the work; other application errors get the general message.
        workOpen = error.code() == open || error.message() == open;
        otherFailure = !workOpen;
    } catch (...) {
        otherFailure = true;
    }
    if (workOpen) _showError(appText(MessageKeys::cloudSpaceCloseWorkFirst));
    // After a server failure the rows are loaded again first, since the action may have changed
    // something before it failed. Status 507 selects the message about the full quota, and other
    // statuses the general one. Failures of other kinds skip this reload.
    if (remoteFailure) {
        co_await reload();
        _showError(appText(remoteFailure->status() == 507 ? MessageKeys::cloudSpaceQuotaBlocked
                                                          : MessageKeys::cloudSpaceActionFailed));
    } else if (otherFailure) {
        _showError(appText(MessageKeys::cloudSpaceActionFailed));
    }
    // Reached after success and after failure alike, because the handlers above swallow what they
    // catch. If the flag stayed set, later actions would be dropped and the buttons would remain
    // disabled.
    _busy = false;
    _render();
}

void CloudSpacePage::_showError(const QString &text) { AppSnackBar::show(this, text); }

// Settles whether a transfer may start and whether it may use a metered network. No value means
// stop, because the device is offline or the author declined; false means the network is unmetered
// and needs no question; true means the author agreed. Callers must test for a value before
// reading the flag, since false is permission too.
UiTask<std::optional<bool>> CloudSpacePage::_networkConsent() {
    switch (_inputs.coordinator->networkAccess()) {
    case CloudBackupNetworkAccess::offline:
        _showError(appText(MessageKeys::cloudSpaceOffline));
        co_return std::nullopt;
    case CloudBackupNetworkAccess::unmetered: co_return false;
    case CloudBackupNetworkAccess::metered:
    // An unknown network is treated like a metered one: the author is asked.
    case CloudBackupNetworkAccess::unknown: break;
    }
    SharedConfirmSheet sheet;
    sheet.title = appText(MessageKeys::cloudSpaceNetworkConfirmTitle);
    sheet.body = appText(MessageKeys::cloudSpaceNetworkConfirmBody);
    sheet.cancelText = appText(MessageKeys::cancel);
    sheet.confirmText = appText(MessageKeys::cloudSpaceContinue);
    sheet.objectPrefix = QStringLiteral("cloud-space-network");
    sheet.confirmName = QStringLiteral("continue");
    const bool accepted = co_await showSharedConfirmSheet(this, sheet);
    if (!accepted) co_return std::nullopt;
    co_return true;
}

// Entry point for a tile's buttons. It finds the row by id at the time of the press, because the
// list may have been replaced since the tile was drawn. An id that is no longer listed, or an
// action already running, ends it quietly.
UiTask<> CloudSpacePage::runAction(QString workId, CloudSpaceAction action) {
    // Holds a copy of the row, not a pointer into _rows: the methods below wait on questions and
    // on the server, and a reload in the meantime replaces the list.
    std::optional<CloudWorkRow> found;
    for (const CloudWorkRow &row : std::as_const(_rows)) {
        if (row.workId == workId) found = row;
    }
    if (!found || _busy) co_return;
    switch (action) {
    case CloudSpaceAction::recreate: co_await _recreate(*found); break;
    // Both actions share one method, which decides the direction from the state in the row and not
    // from the action that was pressed.
    case CloudSpaceAction::enable:
    case CloudSpaceAction::disable: co_await _enableOrDisable(*found); break;
    case CloudSpaceAction::backupNow: co_await _backupNow(*found); break;
    // Restoring and resolving a conflict lead to the same comparison and the same choice of sides.
    case CloudSpaceAction::restore:
    case CloudSpaceAction::resolve: co_await _resolve(*found); break;
    case CloudSpaceAction::remove: co_await _delete(*found); break;
    }
}

// Looks at the stored state after a run and turns a pause for quota reasons into an exception.
// Thrown inside the action, it is caught by _perform like a failure from the server, which reloads
// and shows the quota message because of status 507.
UiTask<> CloudSpacePage::_reportQuotaPause(QString workId) {
    const std::optional<QString> account = _sessionNow().accountId;
    if (!account) co_return;
    const std::optional<CloudBackupWorkState> state = co_await _inputs.states->read(*account, workId);
    // Two pause reasons, a quota exceeded and a quota unavailable, are reported in the same way.
    // Another reason, or no state at all, raises nothing.
    if (state && (state->pausedReason == QStringLiteral("cloud_backup_quota_exceeded") ||
                  state->pausedReason == QStringLiteral("cloud_backup_quota_unavailable"))) {
        throw CloudBackupRemoteException(QStringLiteral("cloud_backup_quota_exceeded"), 507);
    }
}

UiTask<> CloudSpacePage::_backupNow(CloudWorkRow row) {
    // The network question comes before _perform, so the page is not marked busy while it is open,
    // and declining leaves the page as it is without a reload.
    const std::optional<bool> consent = co_await _networkConsent();
    if (!consent) co_return;
    const std::shared_ptr<CloudBackupCoordinator> coordinator = _inputs.coordinator;
    // A work without a backup state counts as switched off, so backing it up now also enables its
    // backup.
    const bool wasEnabled = row.state && row.state->enabled;
    const std::function<UiTask<>(CloudSpacePage *)> action = [coordinator, row, consent,
                                                              wasEnabled](CloudSpacePage *page) -> UiTask<> {
        co_await cloudSpaceBackUpNow(coordinator, row.workId, *consent, wasEnabled);
        co_await page->_reportQuotaPause(row.workId);
    };
    co_await _perform(action);
}

// Switches the work's backup to the opposite of what the row shows. A row without a state counts
// as off and is therefore enabled. No network question is asked on this path.
UiTask<> CloudSpacePage::_enableOrDisable(CloudWorkRow row) {
    const std::shared_ptr<CloudBackupCoordinator> coordinator = _inputs.coordinator;
    const bool wasEnabled = row.state && row.state->enabled;
    const std::function<UiTask<>(CloudSpacePage *)> action = [coordinator, row,
                                                              wasEnabled](CloudSpacePage *page) -> UiTask<> {
        if (!wasEnabled) {
            co_await coordinator->enable(row.workId);
            // Needed after enabling only: the work may now be paused for its quota, which the call
            // itself need not report as an error.
            co_await page->_reportQuotaPause(row.workId);
        } else {
            co_await coordinator->disable(row.workId);
        }
    };
    co_await _perform(action);
}

UiTask<> CloudSpacePage::_delete(CloudWorkRow row) {
    SharedConfirmSheet sheet = cloudSpaceConfirmSheet(MessageKeys::cloudSpaceDelete, MessageKeys::cloudSpaceDeleteConfirm,
                                                      QStringLiteral("delete"));
    // Of the page's questions, this is the one that makes cancelling the default answer.
    sheet.cancelIsDefault = true;
    const bool accepted = co_await showSharedConfirmSheet(this, sheet);
    if (!accepted) co_return;
    const std::shared_ptr<CloudBackupCoordinator> coordinator = _inputs.coordinator;
    const std::function<UiTask<>(CloudSpacePage *)> action = [coordinator, row](CloudSpacePage *) -> UiTask<> {
        co_await coordinator->deleteRemote(row.workId);
    };
    co_await _perform(action);
}

// Asks two questions in turn, whether to recreate the copy and whether the network may be used,
// and stops at the first refusal. Nothing has been changed by then, because the coordinator is
// called only inside the action.
UiTask<> CloudSpacePage::_recreate(CloudWorkRow row) {
    const SharedConfirmSheet sheet = cloudSpaceConfirmSheet(
        MessageKeys::cloudSpaceRecreate, MessageKeys::cloudSpaceRecreateConfirm, QStringLiteral("recreate"));
    const bool accepted = co_await showSharedConfirmSheet(this, sheet);
    if (!accepted) co_return;
    const std::optional<bool> consent = co_await _networkConsent();
    if (!consent) co_return;
    const std::shared_ptr<CloudBackupCoordinator> coordinator = _inputs.coordinator;
    // The deletion generation comes from the row that was pressed, so it belongs to the deletion
    // the author saw. Without a cloud record it is 0.
    const qint64 generation = row.remote ? row.remote->deletionGeneration : 0;
    const std::function<UiTask<>(CloudSpacePage *)> action = [coordinator, row, consent,
                                                              generation](CloudSpacePage *) -> UiTask<> {
        co_await coordinator->recreateAfterRemoteDeletion(row.workId, *consent, generation);
    };
    co_await _perform(action);
}

// Compares the two sides for the restore dialog. Chapter and word counts of the cloud copy come
// from its manifest, its time and device from the conflict's record, and the local side from the
// database. If the manifest cannot be read, the exception ends the action before a dialog appears,
// and _perform reports it.
UiTask<QString> CloudSpacePage::_conflictSummary(CloudWorkRow row, std::optional<CloudBackupConflict> conflict) {
    const std::shared_ptr<CloudBackupRemoteRepository> remote = _inputs.remote;
    const std::shared_ptr<AppDatabase> database = _inputs.database;
    const PortableWorkBackupManifest manifest = co_await remote->readManifest(row.workId);
    QList<Json> cloudChapters;
    // A reference into the manifest, which must therefore stay alive while it is used. The
    // chapters are copied out below. A payload of another shape, or one without a chapter array,
    // counts as a copy with no chapters.
    const Json &payload = manifest.workPayload();
    if (payload.is_object()) {
        if (const auto chapters = payload.find("chapters"); chapters != payload.end() && chapters->is_array()) {
            for (const Json &chapter : *chapters) {
                if (chapter.is_object()) cloudChapters << chapter;
            }
        }
    }
    SqlArgs args;
    args << SqlValue(row.workId);
    const SqlRows local = co_await database->select(
        QStringLiteral("SELECT id, word_count, content_hash, updated_at FROM story_chapters WHERE work_id = ?"), args);
    // Each side's chapters by id.
    struct ChapterSide {
        qint64 words = 0;
        QString hash;
        qint64 updatedAt = 0;
    };
    QHash<QString, ChapterSide> localChapters;
    qint64 localWords = 0;
    for (qsizetype i = 0; i < local.size(); ++i) {
        localChapters.insert(local.at(i, 0).text(), {local.at(i, 1).integer(), local.at(i, 2).text(), local.at(i, 3).integer()});
        localWords += local.at(i, 1).integer();
    }
    QHash<QString, ChapterSide> cloudById;
    qint64 cloudWords = 0;
    for (const Json &chapter : std::as_const(cloudChapters)) {
        qint64 words = 0;
        // A word count that is missing, not a number or not finite counts as 0, and a fraction is
        // cut off, so 12.9 becomes 12. The finite test comes before the conversion, because
        // converting infinity or NaN to an integer is undefined.
        if (const auto count = chapter.find("wordCount"); count != chapter.end() && count->is_number()) {
            const double value = count->get<double>();
            if (std::isfinite(value)) words = qint64(std::trunc(value));
        }
        cloudWords += words;
        // A chapter without a text id still adds to the cloud's chapter and word counts, but it
        // cannot be matched with a local one and so does not enter the number of changed chapters.
        if (const auto id = chapter.find("id"); id != chapter.end() && id->is_string()) {
            const auto updated = chapter.find("updatedAt");
            const qint64 updatedAt = updated != chapter.end() && updated->is_number() ? qint64(updated->get<double>()) : 0;
            cloudById.insert(json::toQString(id->get<std::string>()), {words, json::readString(chapter, "contentHash"), updatedAt});
        }
    }
    // A chapter differs when only one side has it, or when both do with other texts: another
    // word count, or another digest of a chapter saved at another time (a restored body names
    // its images by paths of its own device, so an unchanged chapter's digest may differ; its
    // save time does not).
    int changed = 0;
    // Example: a has 100 words on both sides, another digest but the same save time, so it is
    // unchanged; b has 50 words here and 60 in the cloud, which makes one; c exists only here,
    // which makes two. A chapter d found only in the cloud is added by the loop below, giving
    // three.
    for (auto it = localChapters.cbegin(); it != localChapters.cend(); ++it) {
        const auto cloud = cloudById.constFind(it.key());
        if (cloud == cloudById.constEnd()) {
            ++changed;
            continue;
        }
        const bool otherText = it->hash != cloud->hash && it->updatedAt != cloud->updatedAt;
        if (it->words != cloud->words || otherText) ++changed;
    }
    // Counts just the chapters missing on this device. Those on both sides were judged in the loop
    // above and would otherwise be counted twice.
    for (auto it = cloudById.cbegin(); it != cloudById.cend(); ++it) changed += localChapters.contains(it.key()) ? 0 : 1;
    std::optional<QDateTime> localTime;
    // The last edit is the better sign of how recent the local text is; the last successful backup
    // stands in for it. With neither, the summary says the time is unknown.
    if (row.state) localTime = row.state->lastEditedAt ? row.state->lastEditedAt : row.state->lastSuccessfulAt;
    const std::optional<CloudBackupRemoteWork> record = conflict ? conflict->remote : std::nullopt;
    const QString summary = cloudSpaceConflictLines(localTime, int(local.size()), localWords, record,
                                                    int(cloudChapters.size()), cloudWords, changed);
    co_return summary;
}

// Handles both restoring and conflicts. Unlike the delete question, the dialog here opens inside
// the action, so the page stays busy while the author decides. Leaving the action early with
// co_return counts as success for _perform, which then reloads.
UiTask<> CloudSpacePage::_resolve(CloudWorkRow row) {
    const std::shared_ptr<CloudBackupCoordinator> coordinator = _inputs.coordinator;
    const std::shared_ptr<LibraryOpenWorkCloser> closer = _inputs.closer;
    const std::function<UiTask<>(CloudSpacePage *)> action = [coordinator, closer,
                                                              row](CloudSpacePage *page) -> UiTask<> {
        // The inspection has to finish first, since the conflict is asked of the coordinator right
        // after it. There may be none, and then the summary names the cloud time and device as
        // unknown.
        co_await coordinator->inspectForRestore(row.workId);
        const std::optional<CloudBackupConflict> conflict = coordinator->conflictFor(row.workId);
        const QString summary = co_await page->_conflictSummary(row, conflict);
        const bool hasLocal = row.localTitle.has_value();
        AppSheetConfig config;
        config.title = appText(MessageKeys::cloudSpaceRestore);
        config.maxWidth = 460;
        config.showDragHandle = false;
        config.dragEnabled = false;
        // Only what the dialog offers is explained: a work only in the cloud has no local side.
        const QString body = summary + QStringLiteral("\n\n") +
                             appText(hasLocal ? MessageKeys::cloudSpaceConflictBody : MessageKeys::cloudSpaceRestoreCloudOnlyBody);
        // The builder takes its text and flag by value, so it does not depend on variables of this
        // coroutine.
        const AppSheet::Builder builder = [body, hasLocal](AppSheetFrame &frame) {
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(20, 4, 20, 20);
            column->setSpacing(18);
            auto *text = cloudSpaceLabel(body, "bodyMedium", content);
            text->setObjectName(QStringLiteral("cloud-space-restore-body"));
            column->addWidget(text);
            auto *buttons = new QHBoxLayout;
            buttons->addStretch(1);
            // A guarded pointer, because a click may arrive when the frame is already gone;
            // popping is then skipped. The value handed to pop is what the awaited sheet returns
            // as the answer.
            const QPointer<AppSheetFrame> owner(&frame);
            // Capturing by reference is fine for this helper, which is used only while the builder
            // runs. The click handler inside outlives it and so copies the pointer and the value.
            const auto add = [&](const QString &label, const QString &value, bool filled) {
                auto *button = new QPushButton(label, content);
                button->setObjectName(QStringLiteral("cloud-space-restore-") + value);
                button->setAccessibleName(label);
                button->setCursor(Qt::PointingHandCursor);
                if (filled) {
                    button->setProperty("appButton", QStringLiteral("filled"));
                    button->setDefault(true);
                } else {
                    button->setFlat(true);
                }
                QObject::connect(button, &QPushButton::clicked, content, [owner, value] {
                    if (owner) owner->pop(value);
                });
                buttons->addWidget(button);
            };
            add(appText(MessageKeys::cloudSpaceLater), QStringLiteral("later"), false);
            // Keeping the local version is offered only when this device has the work. For a work
            // held only in the cloud, "later" and "cloud" remain.
            if (hasLocal) add(appText(MessageKeys::cloudSpaceUseLocal), QStringLiteral("local"), false);
            add(appText(MessageKeys::cloudSpaceUseCloud), QStringLiteral("cloud"), true);
            column->addLayout(buttons);
            return content;
        };
        const std::optional<QVariant> answer = co_await AppSheet::show(page, config, builder);
        // A sheet closed without a choice does nothing at the coordinator. That differs from the
        // "later" button, which is passed on to it.
        if (!answer) co_return;
        const QString choice = answer->toString();
        if (choice == QLatin1String("cloud")) {
            // The cloud copy cannot replace a work that is open: its tab is saved and closed
            // first, unless that fails, and then the closer has told the author why.
            if (closer && hasLocal && !co_await closer->closeOpenWork(row.workId)) co_return;
            co_await coordinator->useCloud(row.workId);
        } else if (choice == QLatin1String("local")) {
            // Keeping the local version needs consent for the network, asked after the choice so
            // that the other answers do not raise the question. Refusing it leaves the conflict as
            // it was.
            const std::optional<bool> consent = co_await page->_networkConsent();
            if (!consent) co_return;
            // The revision comes from the conflict read before the dialog opened, so it names the
            // cloud copy the author was comparing with and not one that arrived in the meantime.
            // Without a conflict or record there is no token.
            const std::optional<QString> token =
                conflict && conflict->remote ? conflict->remote->revisionToken : std::nullopt;
            co_await coordinator->useLocal(row.workId, *consent, token);
        } else if (choice == QLatin1String("later")) {
            co_await coordinator->later(row.workId);
        }
    };
    co_await _perform(action);
}

// Stores the preference and has due work checked again under it. It runs through _perform, whose
// reload reads the value back. If storing fails, _allowsCellular keeps its old value, and the
// switch built by the next render returns to it.
UiTask<> CloudSpacePage::setAllowsCellular(bool allowed) {
    const std::shared_ptr<CloudBackupNetworkPreferences> preferences = _inputs.preferences;
    const std::shared_ptr<CloudBackupCoordinator> coordinator = _inputs.coordinator;
    const std::function<UiTask<>(CloudSpacePage *)> action = [preferences, coordinator,
                                                              allowed](CloudSpacePage *page) -> UiTask<> {
        const std::optional<QString> account = page->_sessionNow().accountId;
        if (!account) co_return;
        co_await preferences->setAllowsCellular(*account, allowed);
        // Must follow the stored preference, since the check is meant to see the new value.
        co_await coordinator->recheckDueWork();
    };
    co_await _perform(action);
}

// ---------------------------------------------------------------- rendering

void CloudSpacePage::_render() {
    // The app bar is updated in place, while the body below is thrown away and built again from
    // the members. Code that changes one of those members has to call this method for the change
    // to be seen.
    _title->setText(appText(MessageKeys::cloudSpaceTitle));
    _refresh->setToolTip(appText(MessageKeys::cloudSpaceRefresh));
    _refresh->setAccessibleName(_refresh->toolTip());
    _refresh->setEnabled(!_busy);
    // The icons are kept for one render only, so the cache does not collect pixmaps in colours of
    // earlier themes.
    _tileIcons.clear();

    // Rebuilt on every change: keep the author's place. The old body goes first and at once
    // (taking it out of the page would restyle every widget in it; going after the new one
    // is made, each of its widgets would search the new one's queued events), unless it
    // holds the control whose press is running this: then it leaves the page and goes once
    // the press is over.
    const int scrolled = _scroll->verticalScrollBar()->value();
    // The guarded pointer is null before the first body exists and after a body has been deleted,
    // so no stale widget is touched.
    if (QWidget *old = _shownBody.data()) {
        _scrollContents->layout()->removeWidget(old);
        if (_pressDepth > 0) {
            // Hidden and detached at once, so it no longer takes part in the page, but deleted
            // only when control returns to the event loop. By then the button's click signal has
            // finished with the button.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        } else {
            delete old;
        }
    }

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("cloud-space-body"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(16);
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    const bool signedIn = _sessionNow().accountId.has_value();
    // The order of the branches matters. Loading hides whatever came before, the sign-in prompt
    // takes precedence over an error, and the sections appear only for a signed-in account without
    // an error.
    if (_loading) {
        auto *ring = new SharedProgressRing(32, colors.primary, column);
        ring->setObjectName(QStringLiteral("cloud-space-loading"));
        // One part of stretch above and two below put the ring a third of the way down: with 300
        // pixels to spare, 100 lie above it and 200 below.
        layout->addStretch(1);
        layout->addWidget(ring, 0, Qt::AlignCenter);
        layout->addStretch(2);
    } else if (!_inputs.session || !_inputs.session->state().isAuthenticated() || !signedIn) {
        auto *text = cloudSpaceLabel(appText(MessageKeys::cloudSpaceSignIn), "bodyMedium");
        cloudSpaceTint(text, colors.onSurfaceVariant);
        auto *button = new QPushButton(appText(MessageKeys::cloudSpaceSignIn));
        button->setObjectName(QStringLiteral("cloud-space-sign-in"));
        button->setAccessibleName(button->text());
        button->setProperty("appButton", QStringLiteral("filled"));
        button->setCursor(Qt::PointingHandCursor);
        sharedBindLineIcon(button, QStringLiteral("personOutline"), [button] { return SharedSchemeColors::of(button).onPrimary; }, 18);
        connect(button, &QPushButton::clicked, this, [this] {
            // The lookup may find no router, and then the press does nothing. The route is given
            // this page's path as "from".
            if (AppRouter *router = AppRouter::of(this)) {
                router->pushNamed(QStringLiteral("user-login"), {}, {{QStringLiteral("from"), QStringLiteral("/cloud-space")}});
            }
        });
        auto *card = new SharedFeatureSectionCard(appText(MessageKeys::cloudSpaceTitle), nullptr, {text, button});
        card->setObjectName(QStringLiteral("cloud-space-sign-in-prompt"));
        layout->addWidget(card);
        layout->addStretch(1);
    } else if (!_error) {
        layout->addWidget(_worksSection());
        layout->addWidget(_usageSection());
        layout->addWidget(_policySection());
        layout->addStretch(1);
    } else {
        auto *text = cloudSpaceLabel(*_error, "bodyMedium");
        text->setObjectName(QStringLiteral("cloud-space-error-text"));
        auto *button = new QPushButton(appText(MessageKeys::cloudSpaceRetry));
        button->setObjectName(QStringLiteral("cloud-space-retry"));
        button->setAccessibleName(button->text());
        button->setProperty("appButton", QStringLiteral("outlined"));
        button->setCursor(Qt::PointingHandCursor);
        sharedBindLineIcon(button, QStringLiteral("restart"), [button] { return SharedSchemeColors::of(button).primary; }, 18);
        // The reload renders before its first wait, while this button is still sending its click.
        // _asPress makes that render defer the deletion of the body that holds the button.
        connect(button, &QPushButton::clicked, this, _asPress([this] { detachTask(this, reload(), cloudSpaceSource); }));
        auto *card = new SharedFeatureSectionCard(appText(MessageKeys::cloudSpaceTitle), nullptr, {text, button});
        card->setObjectName(QStringLiteral("cloud-space-error-prompt"));
        layout->addWidget(card);
        layout->addStretch(1);
    }
    auto *body = new SharedFeaturePageBody(column);
    _shownBody = body;
    _scrollContents->layout()->addWidget(body);
    // Puts back the position read before the old body went. The scroll bar limits it to its range,
    // so a value beyond the end does no harm.
    _scroll->verticalScrollBar()->setValue(scrolled);
}

// Wraps a handler so that _render can tell it is being called from within a press. The count is
// raised only while run executes; a render after a later resumption of the task finds it at 0 and
// deletes the old body directly. Being a counter and not a flag, it also holds for a press nested
// in another.
std::function<void()> CloudSpacePage::_asPress(std::function<void()> run) {
    QPointer<CloudSpacePage> self(this);
    return [self, run = std::move(run)] {
        if (!self) return;
        ++self->_pressDepth;
        run();
        // Checked a second time because the handler itself may have led to the page being
        // destroyed, and the counter would be gone with it.
        if (self) --self->_pressDepth;
    };
}

// Builds the card of works: a progress bar while an action runs, then either the empty text or one
// tile per row in the order of _rows.
QWidget *CloudSpacePage::_worksSection() {
    QList<QWidget *> children;
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    if (_busy) {
        auto *progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("cloud-space-busy"));
        // A range from 0 to 0 makes Qt show a bar of unknown length, as the action reports no
        // progress here.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumHeight(4);
        children << progress;
    }
    if (_rows.isEmpty()) {
        auto *empty = cloudSpaceLabel(appText(MessageKeys::cloudSpaceEmpty), "bodyMedium");
        empty->setObjectName(QStringLiteral("cloud-space-empty"));
        cloudSpaceTint(empty, colors.onSurfaceVariant);
        children << empty;
    }
    for (const CloudWorkRow &row : std::as_const(_rows)) children << _workTile(row);
    // Stays null for an empty list, so the card gets no count instead of a zero.
    QLabel *count = nullptr;
    if (!_rows.isEmpty()) {
        count = cloudSpaceLabel(QString::number(_rows.size()), "labelMedium");
        count->setObjectName(QStringLiteral("cloud-space-work-count"));
        cloudSpaceTint(count, colors.onSurfaceVariant);
    }
    auto *card = new SharedFeatureSectionCard(appText(MessageKeys::cloudSpaceWorks), count, children);
    card->setObjectName(QStringLiteral("cloud-space-works"));
    return card;
}

// Draws one row. What to say and which actions to offer is decided by cloud_space::tile; this
// method turns that into widgets and wires the buttons.
QWidget *CloudSpacePage::_workTile(const CloudWorkRow &row) {
    const CloudSpaceTile tile = cloud_space::tile(row);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("cloud-space-tile"));
    box->setProperty("workId", row.workId);
    auto *outer = new QHBoxLayout(box);
    outer->setContentsMargins(0, 4, 0, 4);
    outer->setSpacing(12);
    auto *icon = new QLabel(box);
    icon->setObjectName(QStringLiteral("cloud-space-tile-icon"));
    const QString iconName = tile.enabled ? QStringLiteral("cloudDone") : QStringLiteral("cloud");
    const QColor iconColor = cloudSpaceColor(this, tile.iconTone);
    // Icon name and colour, alpha included, form the key, so tiles that look alike share one
    // pixmap: ten enabled works in the same tone draw the icon once per render.
    const QString iconKey = iconName + QLatin1Char('/') + iconColor.name(QColor::HexArgb);
    auto cached = _tileIcons.constFind(iconKey);
    if (cached == _tileIcons.constEnd()) cached = _tileIcons.insert(iconKey, sharedLineIcon(iconName, iconColor, 24).pixmap(24, 24));
    icon->setPixmap(*cached);
    outer->addWidget(icon, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *title = cloudSpaceLabel({}, "titleSmall", box);
    title->setObjectName(QStringLiteral("cloud-space-tile-title"));
    title->setWordWrap(false);
    // The title is shortened to 520 pixels by the label's own font, since a label that does not
    // wrap would ask for the width of its whole text. The full title stays available in the
    // tooltip and the accessible name.
    title->setText(title->fontMetrics().elidedText(tile.title, Qt::ElideRight, 520));
    title->setToolTip(tile.title);
    title->setAccessibleName(tile.title);
    column->addWidget(title);
    auto *status = cloudSpaceLabel(tile.status, "bodySmall", box);
    status->setObjectName(QStringLiteral("cloud-space-tile-status"));
    cloudSpaceTint(status, cloudSpaceColor(this, tile.statusTone));
    column->addWidget(status);
    if (tile.deletedRemotely) {
        auto *deleted = cloudSpaceLabel(appText(MessageKeys::cloudSpaceDeletedRemotely), "bodySmall", box);
        deleted->setObjectName(QStringLiteral("cloud-space-tile-deleted"));
        cloudSpaceTint(deleted, cloudSpaceColor(this, CloudSpaceTone::error));
        column->addWidget(deleted);
    }
    if (tile.details) {
        auto *details = cloudSpaceLabel(*tile.details, "bodySmall", box);
        details->setObjectName(QStringLiteral("cloud-space-tile-details"));
        cloudSpaceTint(details, cloudSpaceColor(this, CloudSpaceTone::muted));
        column->addWidget(details);
    }
    if (!tile.actions.isEmpty()) {
        auto *buttons = new QWidget(box);
        auto *wrap = new SharedWrapLayout(4, 4, buttons);
        for (const CloudSpaceAction action : tile.actions) {
            auto *button = new QPushButton(cloudSpaceActionLabel(action), buttons);
            button->setObjectName(QStringLiteral("cloud-space-action-") + cloudSpaceActionName(action));
            // The title is added because several tiles can carry buttons with the same label, and
            // a screen reader would otherwise read them out alike.
            button->setAccessibleName(button->text() + QStringLiteral(" · ") + tile.title);
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            button->setEnabled(!_busy);
            connect(button, &QPushButton::clicked, this,
                    _asPress([this, id = row.workId, action] { detachTask(this, runAction(id, action), cloudSpaceSource); }));
            wrap->addWidget(button);
        }
        column->addWidget(buttons);
    }
    outer->addLayout(column, 1);
    return box;
}

// Builds the storage card from the server's summary and the sizes of the loaded rows. Without a
// summary it holds just a notice, while the rest of the page works as usual.
QWidget *CloudSpacePage::_usageSection() {
    QList<QWidget *> children;
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    if (!_summary) {
        auto *text = cloudSpaceLabel(appText(MessageKeys::cloudSpaceQuotaUnavailable), "bodyMedium");
        text->setObjectName(QStringLiteral("cloud-space-quota-unavailable"));
        cloudSpaceTint(text, colors.onSurfaceVariant);
        children << text;
    } else {
        const CloudSpaceUsage usage = cloud_space::usage(*_summary, cloud_space::backupBytes(_rows));
        auto *figures = new QWidget;
        auto *row = new QHBoxLayout(figures);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *used = cloudSpaceLabel(cloud_space::bytes(usage.usedBytes), "headlineSmall", figures);
        used->setObjectName(QStringLiteral("cloud-space-used"));
        used->setWordWrap(false);
        QFont bold = used->font();
        bold.setBold(true);
        used->setFont(bold);
        auto *quota = cloudSpaceLabel(QStringLiteral("/ ") + cloud_space::bytes(usage.quotaBytes), "bodyMedium", figures);
        quota->setObjectName(QStringLiteral("cloud-space-quota"));
        quota->setWordWrap(false);
        cloudSpaceTint(quota, colors.onSurfaceVariant);
        // Both figures stand on the same baseline, so the large number and the smaller quota
        // beside it read as one line.
        row->addWidget(used, 0, Qt::AlignBaseline);
        row->addWidget(quota, 0, Qt::AlignBaseline);
        row->addStretch(1);
        children << figures;
        auto *bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("cloud-space-usage-bar"));
        bar->setRange(0, 1000);
        // The fill runs from 0 to 1 and the bar from 0 to 1000, which gives steps of a tenth of a
        // percent: 0.4567 becomes 456.7 and is rounded to 457.
        bar->setValue(int(std::lround(usage.fill * 1000)));
        bar->setTextVisible(false);
        bar->setMaximumHeight(8);
        bar->setProperty("blocked", usage.blocked);
        const QColor fill = cloudSpaceColor(this, usage.blocked ? CloudSpaceTone::error : CloudSpaceTone::primary);
        // The two colours are written into the style sheet as text, so they do not follow the
        // theme by themselves; the render after a theme change makes a new bar.
        bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 4px; background: %1; }"
                                          "QProgressBar::chunk { border-radius: 4px; background: %2; }")
                               .arg(colors.surfaceContainerHighest.name(), fill.name()));
        // The bar shows no text of its own, so the figures are given to screen readers here.
        bar->setAccessibleName(cloud_space::bytes(usage.usedBytes) + QStringLiteral(" / ") + cloud_space::bytes(usage.quotaBytes));
        children << bar;
        // At most one warning appears. If both flags are set, the blocked one decides the text,
        // the object name and the colour.
        if (usage.blocked || usage.nearQuota) {
            auto *warning = cloudSpaceLabel(
                appText(usage.blocked ? MessageKeys::cloudSpaceQuotaBlocked : MessageKeys::cloudSpaceNearQuota), "bodySmall");
            warning->setObjectName(usage.blocked ? QStringLiteral("cloud-space-blocked") : QStringLiteral("cloud-space-near"));
            const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
            // A scheme without a valid tertiary colour falls back to the primary one for the
            // near-quota warning.
            const QColor tertiary = scheme.tertiary.isValid() ? scheme.tertiary : colors.primary;
            cloudSpaceTint(warning, usage.blocked ? cloudSpaceColor(this, CloudSpaceTone::error) : tertiary);
            children << warning;
        }
        const auto category = [&](const char *name, const QString &icon, const QString &title, const QString &subtitle) {
            auto *leading = new QLabel;
            leading->setPixmap(sharedLineIcon(icon, colors.primary, 22).pixmap(22, 22));
            auto *tile = new SharedFeatureActionTile(leading, title, subtitle, nullptr, {});
            tile->setObjectName(QLatin1String(name));
            // Turns markup off for the subtitle, which the tile creates itself and so does not get
            // through cloudSpaceLabel.
            tile->subtitleLabel()->setTextFormat(Qt::PlainText);
            return tile;
        };
        children << category("cloud-space-backup-category", QStringLiteral("cloudDone"),
                             appText(MessageKeys::cloudSpaceBackupCategoryTitle),
                             appText(MessageKeys::cloudSpaceBackupCategory, {}, {cloud_space::bytes(usage.backupBytes)}));
        children << category("cloud-space-other-category", QStringLiteral("storage"),
                             appText(MessageKeys::cloudSpaceOtherCategoryTitle),
                             appText(MessageKeys::cloudSpaceOtherCategory, {}, {cloud_space::bytes(usage.otherBytes)}));
    }
    auto *card = new SharedFeatureSectionCard(appText(MessageKeys::cloudSpaceUsageTitle), nullptr, children);
    card->setObjectName(QStringLiteral("cloud-space-usage"));
    return card;
}

// Builds the card with the mobile-data switch and the note beneath it. The switch shows
// _allowsCellular as last loaded and is disabled while an action runs.
QWidget *CloudSpacePage::_policySection() {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = cloudSpaceLabel(appText(MessageKeys::cloudSpaceCellular), "bodyLarge", row);
    auto *hint = cloudSpaceLabel(appText(MessageKeys::cloudSpaceCellularHint), "bodySmall", row);
    cloudSpaceTint(hint, colors.onSurfaceVariant);
    texts->addWidget(title);
    texts->addWidget(hint);
    line->addLayout(texts, 1);
    auto *toggle = new SharedPanelSwitch(row);
    toggle->setObjectName(QStringLiteral("cloud-space-cellular"));
    toggle->setAccessibleName(title->text());
    // Set before the signal is connected below. The other way round, showing a stored "on" would
    // count as a change by the author and start an action on each render.
    toggle->setChecked(_allowsCellular);
    toggle->setEnabled(!_busy);
    connect(toggle, &QCheckBox::toggled, this,
            _asPress([this, toggle] { detachTask(this, setAllowsCellular(toggle->isChecked()), cloudSpaceSource); }));
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    auto *foreground = cloudSpaceLabel(appText(MessageKeys::cloudSpaceForegroundHint), "bodySmall");
    cloudSpaceTint(foreground, colors.onSurfaceVariant);
    auto *card = new SharedFeatureSectionCard(appText(MessageKeys::cloudSpacePolicyTitle), nullptr, {row, foreground});
    card->setObjectName(QStringLiteral("cloud-space-policy"));
    return card;
}

} // namespace inkvale
