/*
 * Backs the frame's cover menu with a coordinator for one work and shows the cover's quick
 * settings in a modal dialog. The factory keeps one set of services and builds a new actions
 * object at each call; AI and import requests go on to that object's coordinator, while the
 * designer page is built directly from the kept services. The designer is handed the settings
 * dialog as a function.
 */
#include "app/desktop/desktop_cover_actions.h"

#include "app/desktop/desktop_modal_layer.h"
#include "app/desktop/desktop_overlay_panels.h"
#include "app/desktop/desktop_settings_panels.h"
#include "features/cover/presentation/cover_work_page.h"
#include "features/cover/presentation/settings/cover_settings_page.h"
#include "l10n/localization_runtime.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

class DesktopCoverCoordinatorActions final : public DesktopCoverActions {
public:
    DesktopCoverCoordinatorActions(CoverActionServices services, QString workId, DesktopCoverPanelHost host)
        : _services(services), _workId(workId), _coordinator(std::move(services), std::move(workId), std::move(host)) {}
    QCoro::Task<> openAi(QWidget *context, bool desktopDialog) override {
        co_await _coordinator.openAi(context, desktopDialog);
    }
    QCoro::Task<> importImage(QWidget *context) override { co_await _coordinator.importImage(context); }
    QWidget *designerPage(DesktopCoverPanelComplete complete) override {
        auto *page = new CoverWorkPage(_services, _workId, &showDesktopCoverSettingsDialog);
        page->setBackHandler([complete] {
            // An empty completion is skipped, as calling an empty std::function throws.
            if (complete) complete(false);
        });
        return page;
    }

private:
    // Declared before the coordinator because members are initialised in declaration order: the
    // constructor copies its arguments into these two, then moves the same arguments into the
    // coordinator.
    CoverActionServices _services;
    QString _workId;
    CoverActionCoordinator _coordinator;
};

} // namespace

DesktopCoverActionsFactory desktopCoverActionsFactory(CoverActionServices services) {
    return [services](std::shared_ptr<StoryWorkspaceRepository> repository, QString workId,
                      DesktopCoverPanelHost host) -> std::shared_ptr<DesktopCoverActions> {
        // Copied because the factory can be called again, so one call's repository must not reach
        // the next; a null repository leaves the one from the services in place.
        CoverActionServices own = services;
        if (repository) own.repository = std::move(repository);
        return std::make_shared<DesktopCoverCoordinatorActions>(std::move(own), std::move(workId), std::move(host));
    };
}

QSize desktopCoverSettingsBox(QSize window) {
    // Leaves 16 free on each side, within limits: a 1000 x 500 window gives 640 x 468, and a 300
    // wide one still gets the minimum width of 320.
    return {std::clamp(window.width() - 32, 320, 640), std::clamp(window.height() - 32, 360, 640)};
}

QCoro::Task<> showDesktopCoverSettingsDialog(QWidget *context) {
    QWidget *window = DesktopModalLayer::hostOf(context);
    if (!window) co_return;
    auto *layer = new DesktopModalLayer(window, true, 0.32);
    auto *surface = new DesktopDialogSurface(18);
    surface->setObjectName(QStringLiteral("desktop-cover-settings-dialog"));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    // The shell gives the one title and close; the page shows no bar of its own here.
    auto *page = new CoverSettingsPage;
    page->setShowsAppBar(false);
    column->addWidget(new DesktopPanelShell(
        QStringLiteral("desktop-cover-settings-page"), appText(QStringLiteral("coverRouteSettingsTitle")),
        [guarded = QPointer<DesktopModalLayer>(layer)] {
            // Guarded, so a close that arrives after the layer is deleted does nothing.
            if (guarded) guarded->reject();
        },
        page));
    layer->setContent(surface, [](QSize host) {
        // Worked out from the size passed in: a 1000 x 700 host gives a 640 x 640 box at 180, 30.
        const QSize box = desktopCoverSettingsBox(host);
        return QRect((host.width() - box.width()) / 2, (host.height() - box.height()) / 2, box.width(), box.height());
    });
    co_await DesktopModalLayer::run(layer);
}

} // namespace inkvale
