#pragma once

#include "app/platform/platform_profile.h"
#include "features/settings/data/settings_update_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;

namespace inkvale {

class AppUrlLauncher;

// The prompt that announces a newer release: its release text as plain, selectable text
// and, with a download link, a button that closes the prompt and opens the link. Completes
// when it is closed by either button or by a tap outside it.
QCoro::Task<> showAppUpdateDialog(QWidget *context, SettingsUpdateInfo info, std::shared_ptr<AppUrlLauncher> launcher);

// Opens a release's download link: installers, the store listing and other schemes in the
// system's handler, other web pages in the in-app view (else the system browser). False when
// the text is no link or nothing took it. On the desktop only https links are opened: the
// link comes from the server, and the application downloads and runs nothing itself.
QCoro::Task<bool> openReleaseDownloadLink(QString link, std::shared_ptr<AppUrlLauncher> launcher,
                                          PlatformProfile platform = PlatformProfile::current());

} // namespace inkvale
