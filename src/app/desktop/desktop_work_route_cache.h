#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace inkvale {

// One page built for a work: its path is its identity within the work's stack, its
// location (path and query) the place to go back to.
struct DesktopWorkRouteEntry {
    QString path;
    QString location;
    QPointer<QWidget> page;

    bool operator==(const DesktopWorkRouteEntry &) const = default;
};

// The pages of open works, one stack per work, bottom first. The router hands every page
// under "/library/work/<workId>" here instead of stacking it itself, so each open work
// keeps its pages (scroll positions, editor state) while another work or the home is
// shown. The cache owns the pages it is given and deletes the ones it drops with
// deleteLater once its listeners have been told, never while it notifies.
//
// Listeners (`changed`) are told at most once per turn of the event loop, after the
// changes, and never after dispose.
class DesktopWorkRouteCache : public QObject {
    Q_OBJECT
public:
    explicit DesktopWorkRouteCache(QObject *parent = nullptr);
    ~DesktopWorkRouteCache() override;

    // Takes a built page for the work; true when the stack changed. A new path is pushed;
    // a known path with another location is replaced in place (the pages above stay); the
    // same path and location change nothing. A page the cache does not keep is deleted.
    bool update(const QString &fullLocation, QWidget *page, const QString &path, const QString &workId);
    // The work's stack holds a page of this path for exactly this location: building it
    // again would only make a second copy.
    bool holds(const QString &workId, const QString &path, const QString &location) const;
    // The work's stack holds a page of this path: it stays and now stands for this
    // location (a change of the query alone, such as the work page switching section).
    // True when there is such a page.
    bool relocate(const QString &workId, const QString &path, const QString &location);
    // Makes the page of this path the top again, dropping the pages above it.
    bool activate(const QString &workId, const QString &path);
    // Drops the top page; the entry now on top, or none when fewer than two were held.
    std::optional<DesktopWorkRouteEntry> popLast(const QString &workId);
    // Drops the work's page of this path wherever it lies in the stack; true when there was one.
    bool removePath(const QString &workId, const QString &path);
    void remove(const QString &workId);
    void retainOnly(const QSet<QString> &workIds);
    void dispose();

    bool isDisposed() const { return _disposed; }
    // The work's stack, bottom first; empty when the work has none.
    QList<DesktopWorkRouteEntry> entriesOf(const QString &workId) const { return _entries.value(workId); }
    // Works with a stack, in the order their first page came.
    const QStringList &workIds() const { return _workOrder; }
    // The work's stack has held a chapter page since the work was last removed.
    bool hasShownChapter(const QString &workId) const { return _chapterWorkIds.contains(workId); }

signals:
    void changed();

private:
    void _notifyChanged();
    void _drop(const DesktopWorkRouteEntry &entry);
    void _deleteDropped();
    void _eraseWork(const QString &workId);

    QHash<QString, QList<DesktopWorkRouteEntry>> _entries;
    QStringList _workOrder;
    QSet<QString> _chapterWorkIds;
    QList<QPointer<QWidget>> _dropped;
    bool _notifyScheduled = false;
    bool _disposed = false;
};

} // namespace inkvale
