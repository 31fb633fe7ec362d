/*
 * Keeps the ordered list of open work tabs and the id of the active one. Route changes come in
 * through observeLocation, while close only returns the location to go to and leaves the
 * navigation to its caller. A work has at most one tab, the list never exceeds maxOpenTabs, and
 * the active id is either empty or that of an open tab. The changed signal goes out after the
 * state has been updated, so slots can read it at once.
 */
#include "app/desktop/desktop_tabs_controller.h"

#include "app/desktop/desktop_work_route_state.h"
#include "app/navigation/app_location.h"
#include "shared/domain/text_rules.h"

#include <QSet>

namespace inkvale {

DesktopWorkTab DesktopWorkTab::copyWith(std::optional<QString> newTitle, std::optional<QString> newLocation) const {
    DesktopWorkTab copy = *this;
    if (newTitle) copy.title = *newTitle;
    if (newLocation) copy.location = *newLocation;
    return copy;
}

bool desktopWorkCanOpenInTab(const std::optional<PlumetWork> &work) {
    return work && !work->isArchived && !work->trashedAt;
}

DesktopTabsController::DesktopTabsController(QObject *parent) : QObject(parent) {}

qsizetype DesktopTabsController::_indexOf(const QString &workId) const {
    for (qsizetype i = 0; i < _openTabs.size(); ++i) {
        if (_openTabs.at(i).workId == workId) return i;
    }
    return -1;
}

bool DesktopTabsController::hasWork(const QString &workId) const { return _indexOf(workId) >= 0; }

bool DesktopTabsController::canOpenWork(const QString &workId) const {
    // A work that already has a tab needs no new one, so it can be opened even at the limit.
    return hasWork(workId) || _openTabs.size() < maxOpenTabs;
}

QString DesktopTabsController::locationFor(const QString &workId) const {
    // A tab remembers the last location seen within its work, so returning to it resumes there; a
    // work without a tab gets its plain route.
    const qsizetype index = _indexOf(workId);
    return index >= 0 ? _openTabs.at(index).location : workLocation(workId);
}

QString DesktopTabsController::workLocation(const QString &workId) {
    // Encoding keeps an id that contains a slash or a question mark within one path segment.
    return QStringLiteral("/library/work/") + AppLocation::encodeUriComponent(workId);
}

std::optional<QString> DesktopTabsController::workIdForLocation(const QString &location) {
    const QString workId = DesktopWorkRouteState::fromLocation(location).workId;
    if (workId.isEmpty()) return std::nullopt;
    return workId;
}

bool DesktopTabsController::observeLocation(const QString &location) {
    const std::optional<QString> workId = workIdForLocation(location);
    if (!workId) {
        // Leaving for a page that belongs to no work keeps the tabs open and only clears the
        // active one.
        if (_activeWorkId) {
            _activeWorkId.reset();
            emit changed();
        }
        return true;
    }
    const qsizetype index = _indexOf(*workId);
    // Refused before anything is altered: at the limit a new work leaves both the tabs and the
    // active id as they were.
    if (index < 0 && _openTabs.size() >= maxOpenTabs) return false;
    // Has to be worked out before the active id is overwritten below; observing the same location
    // twice then emits nothing.
    bool changedSomething = _activeWorkId != workId;
    if (index < 0) {
        _openTabs.append({*workId, DesktopWorkTab::defaultTitle(), location});
        changedSomething = true;
    } else if (_openTabs.at(index).location != location) {
        _openTabs[index] = _openTabs.at(index).copyWith(std::nullopt, location);
        changedSomething = true;
    }
    _activeWorkId = workId;
    if (changedSomething) emit changed();
    return true;
}

void DesktopTabsController::reorder(int oldIndex, int newIndex) {
    if (oldIndex < 0 || oldIndex >= _openTabs.size()) return;
    // newIndex is a gap counted while the tab is still in its old place, so a move to the right
    // loses one. With A B C, reorder(0, 3) moves A to index 2 and gives B C A, while reorder(0, 1)
    // comes to no move at all.
    if (oldIndex < newIndex) --newIndex;
    if (newIndex < 0 || newIndex >= _openTabs.size() || newIndex == oldIndex) return;
    _openTabs.move(oldIndex, newIndex);
    emit changed();
}

std::optional<QString> DesktopTabsController::close(const QString &workId) {
    const qsizetype index = _indexOf(workId);
    if (index < 0) return std::nullopt;
    _openTabs.removeAt(index);
    if (_activeWorkId != workId) {
        emit changed();
        // No location means the caller need not navigate, as the active work is still open.
        return std::nullopt;
    }
    if (_openTabs.isEmpty()) {
        _activeWorkId.reset();
        emit changed();
        return QStringLiteral("/home");
    }
    // After the removal the right-hand neighbour sits at the same index, and the minimum falls
    // back to the left one at the end. From A B C, closing B activates C, and closing C activates
    // B.
    const DesktopWorkTab &next = _openTabs.at(std::min(index, _openTabs.size() - 1));
    _activeWorkId = next.workId;
    // Copied before the signal, because a slot may change the list and leave the reference
    // dangling.
    const QString location = next.location;
    emit changed();
    return location;
}

void DesktopTabsController::restore(const QList<DesktopWorkTab> &tabs, const std::optional<QString> &activeWorkId,
                                    bool mergeWithCurrent) {
    QList<DesktopWorkTab> normalised;
    QSet<QString> seen;
    for (const DesktopWorkTab &tab : tabs) {
        const QString workId = TextRules::trim(tab.workId);
        // The first of several tabs for one work wins; ids are compared after trimming.
        if (workId.isEmpty() || seen.contains(workId)) continue;
        seen.insert(workId);
        QString location = TextRules::trim(tab.location);
        // A saved location that leads to another work, or to none, is replaced by the work's plain
        // route, so a tab cannot open the wrong work.
        if (DesktopWorkRouteState::fromLocation(location).workId != workId) location = workLocation(workId);
        const QString title = TextRules::trim(tab.title);
        normalised.append({workId, title.isEmpty() ? DesktopWorkTab::defaultTitle() : title, location});
    }

    QList<DesktopWorkTab> result = normalised;
    if (mergeWithCurrent) {
        for (const DesktopWorkTab &current : std::as_const(_openTabs)) {
            qsizetype index = -1;
            // Only the restored part is searched; the tabs appended behind it come from the
            // current list, where ids are already unique.
            for (qsizetype i = 0; i < result.size() && i < normalised.size(); ++i) {
                if (result.at(i).workId == current.workId) index = i;
            }
            if (index < 0) {
                result.append(current);
                continue;
            }
            // The open tab is newer than the saved one, so its location wins, and its title too
            // unless that is still the default.
            const QString title =
                current.title == DesktopWorkTab::defaultTitle() ? result.at(index).title : current.title;
            result[index] = {result.at(index).workId, title, current.location};
        }
    }

    // The active tab is taken first so that the cut cannot drop it, which also moves it to the
    // front. With a limit of 2, A B C with C active would become C A.
    if (result.size() > maxOpenTabs) {
        QList<DesktopWorkTab> cut;
        QSet<QString> kept;
        if (activeWorkId) {
            for (const DesktopWorkTab &tab : std::as_const(result)) {
                if (tab.workId == *activeWorkId) {
                    cut.append(tab);
                    kept.insert(tab.workId);
                    break;
                }
            }
        }
        for (const DesktopWorkTab &tab : std::as_const(result)) {
            if (cut.size() >= maxOpenTabs) break;
            if (kept.contains(tab.workId)) continue;
            cut.append(tab);
            kept.insert(tab.workId);
        }
        result = cut;
    }

    _openTabs = result;
    _activeWorkId.reset();
    // The argument alone decides the active tab, even when merging; an id without a tab leaves
    // none active.
    if (activeWorkId && hasWork(*activeWorkId)) _activeWorkId = activeWorkId;
    emit changed();
}

void DesktopTabsController::setTitle(const QString &workId, const QString &title) {
    const qsizetype index = _indexOf(workId);
    const QString trimmed = TextRules::trim(title);
    // A blank title is ignored, so the tab keeps its name, and an unchanged one emits no signal.
    if (index < 0 || trimmed.isEmpty() || _openTabs.at(index).title == trimmed) return;
    _openTabs[index] = _openTabs.at(index).copyWith(trimmed);
    emit changed();
}

} // namespace inkvale
