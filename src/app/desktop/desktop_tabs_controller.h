#pragma once

#include "features/story/domain/plumet_work.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace inkvale {

// One open work in the tab strip.
struct DesktopWorkTab {
    static QString defaultTitle() { return QStringLiteral("作品"); }

    QString workId;   // never blank in a tab the controller holds
    QString title = defaultTitle(); // until the real title is known
    QString location; // the place the tab returns to (path and query)

    DesktopWorkTab copyWith(std::optional<QString> title = std::nullopt,
                            std::optional<QString> location = std::nullopt) const;

    bool operator==(const DesktopWorkTab &) const = default;
};

// Whether a work may be open in a tab: it exists and is neither archived nor in the trash.
// Start-up restore, the dock and the palette decide with this alone; such a work opened from
// its own list is shown read-only, never in a tab for editing.
bool desktopWorkCanOpenInTab(const std::optional<PlumetWork> &work);

// The work tabs of the desktop window: their order, each tab's title and last location, and
// the active one. Driven by the router's location. Every operation is synchronous and emits
// `changed` at most once; only `restore` emits even when nothing changed.
class DesktopTabsController : public QObject {
    Q_OBJECT
public:
    static constexpr int maxOpenTabs = 3;

    explicit DesktopTabsController(QObject *parent = nullptr);

    QList<DesktopWorkTab> tabs() const { return _openTabs; }
    std::optional<QString> activeWorkId() const { return _activeWorkId; }
    bool hasWork(const QString &workId) const;
    // An open work, or room for one more.
    bool canOpenWork(const QString &workId) const;
    // The tab's last location; the work's bare location when it has no tab.
    QString locationFor(const QString &workId) const;

    // "/library/work/<encoded id>".
    static QString workLocation(const QString &workId);
    static std::optional<QString> workIdForLocation(const QString &location);

    // Opens or activates the tab of the location's work (or deactivates on a location
    // outside the works). False only when a fourth work was refused.
    bool observeLocation(const QString &location);
    // Moves a tab; `newIndex` counts the moved tab as still in place (a new index above
    // the old one is lowered by one).
    void reorder(int oldIndex, int newIndex);
    // The location to show next when the active tab was closed ("/home" when it was the
    // last tab); none otherwise.
    std::optional<QString> close(const QString &workId);
    // Replaces the tabs at start: normalised, merged with the current ones when asked,
    // then cut to three with the active tab first.
    void restore(const QList<DesktopWorkTab> &tabs, const std::optional<QString> &activeWorkId,
                 bool mergeWithCurrent);
    void setTitle(const QString &workId, const QString &title);

signals:
    void changed();

private:
    qsizetype _indexOf(const QString &workId) const;

    QList<DesktopWorkTab> _openTabs;
    std::optional<QString> _activeWorkId;
};

} // namespace inkvale
