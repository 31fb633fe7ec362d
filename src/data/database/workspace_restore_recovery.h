#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace inkvale {

class AppDatabase;

// A works restore unpacks the archive's files into a staging folder beside the workspace, and
// its transaction writes this settings row naming that folder. Only after the commit is the
// staging folder swapped in and the row removed, so the row tells whether the commit landed.
inline constexpr QLatin1StringView worksRestoreCommittedKey{"data.restore.committed"};
inline constexpr QLatin1StringView worksRestoreStagingPrefix{"plumet_workspace.restore-"};
inline constexpr QLatin1StringView worksRestoreReplacedPrefix{"plumet_workspace.replaced-"};

// Puts the staging folder in place of the workspace folder (the old one is renamed aside, then
// removed, links never followed). Throws a FileSystemException when a rename fails.
void swapInRestoredWorkspace(const QString &supportFolder, const QString &stagingName);
// Removes a folder tree without following links; nothing when it does not exist.
void removeTreeWithoutFollowingLinks(const QString &path);

// At start, before anything reads the workspace: a staging folder that the row names is
// swapped in (the commit landed, the swap did not); any other staging folder is removed (its
// restore never committed), as is what a swap left behind; then the row goes. Failures are
// logged; the start goes on.
QCoro::Task<> completeInterruptedWorksRestore(AppDatabase &database, QString supportFolder);

} // namespace inkvale
