/*
 * Runs the manual update check from a tile and keeps the tile's texts and trailing mark in step
 * with it. A tap starts _handleCheckUpdate, which asks the update service, passes the result to
 * the notifier and then shows a toast or the update prompt. The display is derived from _checking
 * and the notifier's state, so a change of _checking has to be followed by _refresh. The first
 * show of the tile also schedules marking the found version as seen.
 */
#include "features/settings/presentation/settings_about_update_tile.h"

#include "app/platform/ui_task.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_toast_service.h"
#include "features/settings/application/app_update_notifier.h"
#include "features/settings/data/settings_update_service.h"
#include "features/settings/presentation/app_update_dialog.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

namespace inkvale {

namespace {

QString updateTileText(const char *key) { return appText(QString::fromLatin1(key)); }

QStackedWidget *updateTileTrailing() {
    auto *stack = new QStackedWidget;
    stack->setFixedSize(24, 24);
    // The page order matters: _refresh selects index 0 for the chevron and index 1 for the ring.
    stack->addWidget(AboutActionTile::chevronMark());
    auto *ring = new SharedProgressRing(18, SharedSchemeColors::current().primary);
    ring->setStrokeWidth(2);
    ring->setObjectName(QStringLiteral("settings-about-update-progress"));
    auto *centre = new QWidget;
    auto *box = new QHBoxLayout(centre);
    // Margins of 3 on both sides centre the ring of 18 in the stack of 24.
    box->setContentsMargins(3, 3, 3, 3);
    box->addWidget(ring);
    stack->addWidget(centre);
    return stack;
}

} // namespace

// The base gets no trailing widget, since the stack is made in the body and kept in _trailing for
// _refresh. The tap action captures this before the tile is complete, which works because it runs
// on a tap and not during construction.
AboutUpdateTile::AboutUpdateTile(Services services, QWidget *parent)
    : AboutActionTile(QStringLiteral("systemUpdate"), updateTileText("settingsCheckUpdate"),
                      updateTileText("settingsCheckUpdateDescription"), nullptr,
                      [this] { detachTask(this, _handleCheckUpdate()); }, parent),
      _services(std::move(services)) {
    setObjectName(QStringLiteral("settings-about-update-tile"));
    _trailing = updateTileTrailing();
    // The tile's own row holds the trailing mark at its end.
    if (auto *row = qobject_cast<QBoxLayout *>(layout())) row->addWidget(_trailing, 0, Qt::AlignVCenter);
    if (_services.notifier) connect(_services.notifier.get(), &AppUpdateNotifier::changed, this, [this] { _refresh(); });
    connectRetranslate(this, [this] { _refresh(); });
}

QString AboutUpdateTile::subtitleText() const {
    // A running check comes before a version found earlier; the plain description is the last
    // choice, also when an available version has an empty number.
    if (_checking) return updateTileText("settingsCheckingUpdate");
    if (_services.notifier) {
        const AppUpdateState state = _services.notifier->state();
        if (state.phase == AppUpdatePhase::available && !state.version.isEmpty()) {
            return updateTileText("settingsUpdateAvailableTitle") + QStringLiteral(" · v") + state.version;
        }
    }
    return updateTileText("settingsCheckUpdateDescription");
}

void AboutUpdateTile::_refresh() {
    const QString title = updateTileText("settingsCheckUpdate");
    titleLabel()->setText(title);
    if (subtitleLabel()) subtitleLabel()->setText(subtitleText());
    setAccessibleName(title);
    setAccessibleDescription(subtitleText());
    _trailing->setCurrentIndex(_checking ? 1 : 0);
}

void AboutUpdateTile::showEvent(QShowEvent *event) {
    AboutActionTile::showEvent(event);
    if (_markedSeen) return;
    // Set before the timer fires, so further show events cannot queue a second call.
    _markedSeen = true;
    // After the first frame, and only while the tile is still there.
    QTimer::singleShot(0, this, [self = QPointer<AboutUpdateTile>(this)] {
        if (self && self->isVisible() && self->_services.notifier) detachTask(self->_services.notifier->markSeen());
    });
}

UiTask<> AboutUpdateTile::_handleCheckUpdate() {
    if (_checking || !_services.updateService) co_return;
    // Set before the first suspension, so a second tap that arrives during the check returns at
    // the guard above.
    _checking = true;
    _refresh();
    // The local copy holds its own shared pointers across the suspensions below.
    const Services services = _services;
    try {
        const std::optional<SettingsUpdateInfo> result =
            co_await services.updateService->checkForUpdate(services.packageInfo.version, AppLanguage::currentLanguageCode());
        // Leaving the page during the check: nothing is shown and the state stays as it was.
        if (services.notifier) services.notifier->applyManualResult(result);
        // No result means there is no newer release; a failed check throws and goes to the catch
        // block instead.
        if (!result) {
            if (services.toastService) {
                services.toastService->showSuccess(updateTileText("settingsUpToDateTitle"),
                                                   updateTileText("settingsUpToDateDescription"));
            }
        } else {
            // The check is over before the prompt opens, so the tile shows its chevron again while
            // the prompt waits for an answer.
            _checking = false;
            _refresh();
            co_await showAppUpdateDialog(this, *result, services.urlLauncher);
        }
    } catch (...) {
        if (services.toastService) {
            services.toastService->showError(updateTileText("settingsUpdateFailedTitle"),
                                             updateTileText("settingsUpdateFailedDescription"));
        }
    }
    // Reached after a toast, the prompt and a caught error alike, so a failed check does not leave
    // the ring turning or the tile refusing taps.
    _checking = false;
    _refresh();
}

} // namespace inkvale
