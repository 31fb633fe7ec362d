/*
 * Keeps one stack of pages per work, bottom first, and decides whether a page handed in is pushed,
 * replaces a known path or is thrown away. Entries leaving a stack go through _drop into a waiting
 * list, which _deleteDropped empties after the queued changed signal, on dispose or on
 * destruction. _workOrder mirrors the keys of _entries, so the two must change together.
 */
#include "app/desktop/desktop_work_route_cache.h"

#include "app/navigation/app_location.h"
#include "shared/domain/text_rules.h"

#include <utility>

namespace inkvale {

namespace {
// Five segments are needed: "/library/work/w1/chapter/c1" counts, "/library/work/w1/chapter" does
// not.
bool isChapterPath(const QString &path) {
    const QStringList segments = AppLocation::pathSegments(path);
    return segments.size() >= 5 && segments.at(0) == QLatin1String("library") &&
           segments.at(1) == QLatin1String("work") && segments.at(3) == QLatin1String("chapter");
}

qsizetype indexOfPath(const QList<DesktopWorkRouteEntry> &entries, const QString &path) {
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).path == path) return i;
    }
    return -1;
}

void deletePageLater(QWidget *page) {
    if (page) page->deleteLater();
}
} // namespace

DesktopWorkRouteCache::DesktopWorkRouteCache(QObject *parent) : QObject(parent) {}

DesktopWorkRouteCache::~DesktopWorkRouteCache() {
    for (const auto &entries : std::as_const(_entries)) {
        for (const auto &entry : entries) _drop(entry);
    }
    // A call still queued by _notifyChanged dies with this object, so the waiting pages are handed
    // to deleteLater here.
    _deleteDropped();
}

bool DesktopWorkRouteCache::update(const QString &fullLocation, QWidget *page, const QString &path,
                                   const QString &workId) {
    const QString id = TextRules::trim(workId);
    if (id.isEmpty() || _disposed) {
        deletePageLater(page);
        return false;
    }
    if (isChapterPath(path)) _chapterWorkIds.insert(id);
    // Must come before the operator[] below, which creates the key and would make a new work look
    // known.
    if (!_entries.contains(id)) _workOrder << id;
    QList<DesktopWorkRouteEntry> &entries = _entries[id];
    const qsizetype index = indexOfPath(entries, path);
    if (index < 0) {
        entries.append({path, fullLocation, page});
    } else if (entries.at(index).location == fullLocation) {
        // The same pointer handed in again is the held page itself; only a different one is a
        // surplus copy.
        if (entries.at(index).page != page) deletePageLater(page);
        return false;
    } else {
        const DesktopWorkRouteEntry replaced = entries.at(index);
        entries[index] = {path, fullLocation, page};
        // When one page serves both locations it stays in the stack and must not be dropped.
        if (replaced.page != page) _drop(replaced);
    }
    _notifyChanged();
    return true;
}

bool DesktopWorkRouteCache::holds(const QString &workId, const QString &path, const QString &location) const {
    const auto it = _entries.constFind(TextRules::trim(workId));
    if (it == _entries.constEnd()) return false;
    const qsizetype index = indexOfPath(*it, path);
    return index >= 0 && it->at(index).location == location;
}

bool DesktopWorkRouteCache::relocate(const QString &workId, const QString &path, const QString &location) {
    const auto it = _entries.find(TextRules::trim(workId));
    if (it == _entries.end() || _disposed) return false;
    const qsizetype index = indexOfPath(*it, path);
    if (index < 0) return false;
    if ((*it)[index].location != location) {
        (*it)[index].location = location;
        _notifyChanged();
    }
    return true;
}

bool DesktopWorkRouteCache::activate(const QString &workId, const QString &path) {
    const auto it = _entries.find(workId);
    if (it == _entries.end() || it->size() < 2) return false;
    const qsizetype index = indexOfPath(*it, path);
    if (index < 0 || index == it->size() - 1) return false;
    // With paths a, b, c, d and b activated, index is 1: mid(2) takes c and d, resize(2) leaves a
    // and b.
    const QList<DesktopWorkRouteEntry> dropped = it->mid(index + 1);
    it->resize(index + 1);
    for (const auto &entry : dropped) _drop(entry);
    _notifyChanged();
    return true;
}

std::optional<DesktopWorkRouteEntry> DesktopWorkRouteCache::popLast(const QString &workId) {
    const auto it = _entries.find(workId);
    if (it == _entries.end() || it->size() < 2) return std::nullopt;
    // Two entries at least are held here, so last() below still finds one.
    _drop(it->takeLast());
    _notifyChanged();
    return it->last();
}

bool DesktopWorkRouteCache::removePath(const QString &workId, const QString &path) {
    const auto it = _entries.find(TextRules::trim(workId));
    if (it == _entries.end() || _disposed) return false;
    const qsizetype index = indexOfPath(*it, path);
    if (index < 0) return false;
    _drop(it->takeAt(index));
    if (it->isEmpty()) {
        // The key and its place in _workOrder go together. The chapter mark stays; remove and
        // retainOnly clear it.
        _entries.erase(it);
        _workOrder.removeAll(TextRules::trim(workId));
    }
    _notifyChanged();
    return true;
}

void DesktopWorkRouteCache::remove(const QString &workId) {
    _chapterWorkIds.remove(workId);
    if (!_entries.contains(workId)) return;
    _eraseWork(workId);
    _notifyChanged();
}

void DesktopWorkRouteCache::retainOnly(const QSet<QString> &workIds) {
    // Collected first, because _eraseWork edits _workOrder.
    QStringList gone;
    for (const QString &id : std::as_const(_workOrder)) {
        if (!workIds.contains(id)) gone << id;
    }
    if (gone.isEmpty()) return;
    for (const QString &id : std::as_const(gone)) {
        _eraseWork(id);
        _chapterWorkIds.remove(id);
    }
    _notifyChanged();
}

void DesktopWorkRouteCache::dispose() {
    _disposed = true;
    // A copy, since _eraseWork shortens _workOrder while the loop runs.
    const QStringList works = _workOrder;
    for (const QString &id : works) _eraseWork(id);
    _deleteDropped();
}

void DesktopWorkRouteCache::_notifyChanged() {
    if (_notifyScheduled || _disposed) return;
    _notifyScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a change made by a listener can schedule another
            // round.
            _notifyScheduled = false;
            if (!_disposed) emit changed();
            _deleteDropped();
        },
        Qt::QueuedConnection);
}

// Listeners still see a dropped page when they are told (a stack reports it as popped);
// it goes once they have been.
void DesktopWorkRouteCache::_drop(const DesktopWorkRouteEntry &entry) {
    if (entry.page) _dropped << entry.page;
}

void DesktopWorkRouteCache::_deleteDropped() {
    const QList<QPointer<QWidget>> dropped = std::exchange(_dropped, {});
    for (const auto &page : dropped) deletePageLater(page);
}

void DesktopWorkRouteCache::_eraseWork(const QString &workId) {
    const QList<DesktopWorkRouteEntry> entries = _entries.take(workId);
    _workOrder.removeAll(workId);
    for (const auto &entry : entries) _drop(entry);
}

} // namespace inkvale
