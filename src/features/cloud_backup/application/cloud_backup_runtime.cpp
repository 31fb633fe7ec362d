/*
 * Decides when the backup coordinator should look at the signed-in account's works, and tells it
 * which of them were edited. Database updates, session changes and a repeating timer all lead to
 * recheck, which lets one pass run at a time. A pass selects the works with backup enabled,
 * compares a text marker of each work's rows with the one kept from the last reading, reports
 * differences through markLocalEdit and then calls recheckDueWork. The object must be owned by a
 * std::shared_ptr, because passes and the timer take shared or weak references to it.
 */
#include "features/cloud_backup/application/cloud_backup_runtime.h"

#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "data/database/app_settings_entries_table.h"
#include "features/cloud_backup/application/cloud_backup_coordinator.h"
#include "features/cloud_backup/data/cloud_backup_state_store.h"
#include "features/social_core/domain/user_session_controller.h"
#include "shared/data/json_support.h"

#include <QSet>

namespace inkvale {

namespace {
constexpr QLatin1StringView runtimeSource{"cloud_backup"};

// Per table: the work id, the number of its rows and their latest update.
const QStringList &runtimeMarkerQueries() {
    // Each query must return the work id, count and latest update in this column order, as
    // _readMarkers reads them by position. Graph nodes and edges get their work id through the
    // graph they belong to. The order of the queries is part of the marker text, so it has to be
    // the same in every reading.
    static const QStringList queries = {
        QStringLiteral("SELECT work_id, COUNT(*), MAX(updated_at) FROM story_chapters GROUP BY work_id"),
        QStringLiteral("SELECT work_id, COUNT(*), MAX(updated_at) FROM story_chapter_cards GROUP BY work_id"),
        QStringLiteral("SELECT work_id, COUNT(*), MAX(updated_at) FROM story_blocks GROUP BY work_id"),
        QStringLiteral("SELECT work_id, COUNT(*), MAX(updated_at) FROM story_graphs GROUP BY work_id"),
        QStringLiteral("SELECT g.work_id, COUNT(*), MAX(n.updated_at) FROM story_graph_nodes n "
                       "JOIN story_graphs g ON g.id = n.graph_id GROUP BY g.work_id"),
        QStringLiteral("SELECT g.work_id, COUNT(*), MAX(e.updated_at) FROM story_graph_edges e "
                       "JOIN story_graphs g ON g.id = e.graph_id GROUP BY g.work_id"),
        QStringLiteral("SELECT work_id, COUNT(*), MAX(updated_at) FROM story_work_covers GROUP BY work_id"),
    };
    return queries;
}
} // namespace

CloudBackupRuntime::CloudBackupRuntime(std::shared_ptr<AppDatabase> database,
                                       std::shared_ptr<CloudBackupCoordinator> coordinator,
                                       std::shared_ptr<UserSessionController> session, std::shared_ptr<AppClock> clock)
    : _database(std::move(database)), _coordinator(std::move(coordinator)), _session(std::move(session)),
      _clock(clock ? std::move(clock) : AppClock::system()) {
    // Counts the interval from construction, so the first table update does not by itself mark all
    // backed-up works as edited.
    _lastFullMarkMs = _clock->monotonicMs();
}

CloudBackupRuntime::~CloudBackupRuntime() = default;

// Keep this in step with the marker queries and the works query in _recheck. A table missing here
// does not set the dirty flag, and one missing there sets it without changing a marker.
const QStringList &CloudBackupRuntime::watchedTables() {
    static const QStringList tables = {QStringLiteral("story_works"),        QStringLiteral("story_chapters"),
                                       QStringLiteral("story_chapter_cards"), QStringLiteral("story_blocks"),
                                       QStringLiteral("story_graphs"),        QStringLiteral("story_graph_nodes"),
                                       QStringLiteral("story_graph_edges"),   QStringLiteral("story_work_covers")};
    return tables;
}

void CloudBackupRuntime::start() {
    const std::weak_ptr<CloudBackupRuntime> weak = weak_from_this();
    _connections << connect(_database.get(), &AppDatabase::tablesUpdated, this, [this](const TableUpdates &updates) {
        for (const TableUpdate &update : updates) {
            if (watchedTables().contains(update.table)) {
                // Set before recheck is called: if a pass is already running, that call returns at
                // once and the flag waits for the next trigger.
                _dirty = true;
                detachTask(recheck(), runtimeSource);
                // One matching table is enough, so a batch of updates starts a single recheck.
                return;
            }
        }
    });
    if (_session) {
        // A session change asks for a pass without setting the dirty flag, since it says nothing
        // about edited rows.
        _connections << connect(_session.get(), &UserSessionController::stateChanged, this,
                                [this] { detachTask(recheck(), runtimeSource); });
    }
    _scheduleTick();
    detachTask(recheck(), runtimeSource);
}

void CloudBackupRuntime::_scheduleTick() {
    const std::weak_ptr<CloudBackupRuntime> weak = weak_from_this();
    // The callback holds a weak reference, so a waiting timer does not keep the runtime alive.
    // Each tick arms the next one itself, and the chain ends once the runtime is gone or disposed.
    _timer = _clock->schedule(recheckIntervalMs, [weak] {
        const std::shared_ptr<CloudBackupRuntime> self = weak.lock();
        if (!self || self->_disposed) return;
        self->_scheduleTick();
        detachTask(self->recheck(), runtimeSource);
    });
}

std::optional<QString> CloudBackupRuntime::_accountId() const {
    if (!_session) return std::nullopt;
    const UserSessionState state = _session->state();
    if (!state.isAuthenticated() || !state.identity) return std::nullopt;
    return state.identity->id;
}

// Does nothing while disposed, signed out or already running. The account is read once here and
// used for the whole pass, which checks after its waits that it is still the current one.
QCoro::Task<> CloudBackupRuntime::recheck() {
    if (_disposed || _running) co_return;
    const std::optional<QString> account = _accountId();
    if (!account) co_return;
    // Keeps the object alive across the waits, so the running flag can still be cleared at the
    // end.
    const std::shared_ptr<CloudBackupRuntime> self = shared_from_this();
    _running = true;
    // Takes the flag before the first wait. An update that arrives during the pass sets it again
    // and is not lost when this pass ends.
    const bool dirty = std::exchange(_dirty, false);
    try {
        co_await _recheck(*account, dirty);
    } catch (...) {
        // The next trigger tries again.
    }
    self->_running = false;
}

namespace {
// Gives no row for text that isn't a JSON object. A missing or wrongly typed field leaves its part
// empty instead of failing, and enabled needs a real boolean, so a value of 1 counts as off.
std::optional<CloudBackupRuntime::StateRow> runtimeStateRow(const QString &value) {
    const std::optional<Json> parsed = json::tryParse(value);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    CloudBackupRuntime::StateRow row;
    const auto account = parsed->find("accountId");
    const auto enabled = parsed->find("enabled");
    const auto workId = parsed->find("workId");
    if (account != parsed->end() && account->is_string()) row.accountId = json::toQString(account->get<std::string>());
    if (workId != parsed->end() && workId->is_string()) row.workId = json::toQString(workId->get<std::string>());
    row.enabled = enabled != parsed->end() && enabled->is_boolean() && enabled->get<bool>();
    return row;
}
} // namespace

// Lists the enabled works of one account in the order of their state rows, each once. The memo
// keeps the parsed row beside its raw text, so unchanged text is not parsed again; rows that
// failed to parse are remembered too.
QStringList CloudBackupRuntime::_backedUpWorks(const QList<std::pair<QString, QString>> &stateRows,
                                               const QHash<QString, QString> &sourceTypes, const QString &accountId,
                                               StateRowMemo *memo) {
    QStringList works;
    QSet<QString> seen;
    StateRowMemo read;
    for (const auto &[key, value] : stateRows) {
        if (!key.startsWith(BrindleCloudBackupStateStore::workKeyPrefix)) continue;
        std::optional<StateRow> row;
        const auto known = memo ? memo->constFind(key) : StateRowMemo::const_iterator();
        if (memo && known != memo->constEnd() && known->first == value) {
            row = known->second;
        } else {
            row = runtimeStateRow(value);
        }
        if (memo) read.insert(key, {value, row});
        if (!row || row->accountId != accountId || !row->enabled || !row->workId) continue;
        const QString &id = *row->workId;
        const auto source = sourceTypes.constFind(id);
        // Sample and seed works are never backed up; a work without a row is none.
        if (source == sourceTypes.constEnd() || *source == QLatin1String("model_essay") || *source == QLatin1String("seed")) {
            continue;
        }
        if (!seen.contains(id)) {
            seen.insert(id);
            works << id;
        }
    }
    // The memo is replaced by what this call read, which drops the keys that no longer exist.
    if (memo) *memo = std::move(read);
    return works;
}

// Extends each work's marker with the row count and latest update from the other tables. Revision
// 3 updated at 1000, with two chapters last updated at 1500, starts as 3:1000 and becomes
// 3:1000|2:1500; after the first query. The count shows a deleted row even where the latest update
// stays the same.
QCoro::Task<QHash<QString, QString>> CloudBackupRuntime::_readMarkers(QHash<QString, QString> workMarkers) {
    const std::shared_ptr<AppDatabase> database = _database;
    for (const QString &sql : runtimeMarkerQueries()) {
        const SqlRows rows = co_await database->select(sql);
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const QString workId = rows.at(row, 0).text();
            auto marker = workMarkers.find(workId);
            // Rows whose work has no entry in story_works are passed over.
            if (marker == workMarkers.end()) continue;
            *marker += QStringLiteral("|%1:%2").arg(rows.at(row, 1).integer()).arg(rows.at(row, 2).integer());
        }
        // Tables without rows of a work leave a mark too, so a deleted last row changes it.
        for (QString &marker : workMarkers) {
            if (!marker.endsWith(QLatin1Char(';'))) marker += QLatin1Char(';');
        }
    }
    co_return workMarkers;
}

QCoro::Task<> CloudBackupRuntime::_recheck(QString accountId, bool dirty) {
    const std::shared_ptr<CloudBackupRuntime> self = shared_from_this();
    const std::shared_ptr<AppDatabase> database = _database;
    const QString prefix = BrindleCloudBackupStateStore::workKeyPrefix;
    const QList<AppSettingsEntry> entries = co_await database->appSettingsEntries().getByPrefix(*database, prefix);
    const QString worksSql = QStringLiteral("SELECT id, source_type, revision, updated_at FROM story_works");
    const SqlRows works = co_await database->select(worksSql);
    QList<std::pair<QString, QString>> stateRows;
    stateRows.reserve(entries.size());
    for (const AppSettingsEntry &entry : entries) stateRows.append({entry.key, entry.valueJson});
    QHash<QString, QString> sourceTypes;
    QHash<QString, QString> workMarkers;
    for (qsizetype row = 0; row < works.size(); ++row) {
        const QString id = works.at(row, 0).text();
        sourceTypes.insert(id, works.at(row, 1).text());
        workMarkers.insert(id, QStringLiteral("%1:%2").arg(works.at(row, 2).integer()).arg(works.at(row, 3).integer()));
    }
    const QStringList backedUp = _backedUpWorks(stateRows, sourceTypes, accountId, &_stateRows);
    // The user may sign out or switch accounts while a pass waits, so this is asked again before
    // results are stored or further works are marked.
    const auto stillThisAccount = [&] { return !self->_disposed && self->_accountId() == accountId; };
    if (!stillThisAccount()) co_return;
    _backedUp = backedUp;

    // Without a table update the markers are read just once, as a baseline: that pass stores them
    // and marks nothing.
    if (dirty || !_markersRead) {
        const QHash<QString, QString> markers = co_await _readMarkers(workMarkers);
        if (!stillThisAccount()) co_return;
        const qint64 now = _clock->monotonicMs();
        // After the interval, the next dirty pass marks every backed-up work, even one with an
        // equal marker. This reaches changes that alter neither a count, a revision nor an update
        // time.
        const bool fullMark = dirty && now - _lastFullMarkMs >= fullMarkIntervalMs;
        if (dirty) {
            for (const QString &workId : backedUp) {
                const auto known = _markers.constFind(workId);
                const QString marker = markers.value(workId);
                // A work without an earlier marker counts as edited, because there is nothing to
                // compare it with.
                if (fullMark || known == _markers.constEnd() || *known != marker) {
                    co_await _coordinator->markLocalEdit(workId);
                    if (!stillThisAccount()) co_return;
                }
                // Recorded work by work, so a pass that stops midway does not mark the finished
                // ones again for the same change.
                _markers.insert(workId, marker);
            }
            if (fullMark) _lastFullMarkMs = now;
        }
        // Takes the markers of all works, not just the backed-up ones. Deleted works drop out, and
        // a work enabled later already has a marker to compare with.
        _markers = markers;
        _markersRead = true;
    }
    // Runs in clean passes too, since a work can become due through time alone. It comes after the
    // marking so that new edits are known before the coordinator decides.
    co_await _coordinator->recheckDueWork(backedUp);
}

QCoro::Task<> CloudBackupRuntime::dispose() {
    // A pass that is waiting is not interrupted here; it sees the flag at its next account check
    // and ends there.
    _disposed = true;
    _timer.reset();
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) disconnect(connection);
    _connections.clear();
    co_return;
}

} // namespace inkvale
