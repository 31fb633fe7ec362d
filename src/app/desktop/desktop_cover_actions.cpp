#include "app/desktop/desktop_cover_actions.h"

#include "app/desktop/desktop_modal_layer.h"
#include "app/desktop/desktop_overlay_panels.h"
#include "app/desktop/desktop_settings_panels.h"
#include "app/desktop/desktop_texts.h"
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
        : _coordinator(std::move(services), std::move(workId), std::move(host)) {}
    QCoro::Task<> openAi(QWidget *context, bool desktopDialog) override {
        co_await _coordinator.openAi(context, desktopDialog);
    }
    QCoro::Task<> importImage(QWidget *context) override { co_await _coordinator.importImage(context); }

private:
    CoverActionCoordinator _coordinator;
};

} // namespace

DesktopCoverActionsFactory desktopCoverActionsFactory(CoverActionServices services) {
    return [services](std::shared_ptr<StoryWorkspaceRepository> repository, QString workId,
                      DesktopCoverPanelHost host) -> std::shared_ptr<DesktopCoverActions> {
        CoverActionServices own = services;
        if (repository) own.repository = std::move(repository);
        return std::make_shared<DesktopCoverCoordinatorActions>(std::move(own), std::move(workId), std::move(host));
    };
}

QWidget *desktopCoverWorkPage(std::shared_ptr<StoryWorkspaceRepository>, const QString &,
                              std::function<void(QWidget *context)> openQuickSettings) {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("desktop-cover-work-page"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 16);
    column->addWidget(new _DesktopPanelPlaceholder(DesktopEmbeddedPages::standInText(
                          desktopText(QStringLiteral("The cover designer"), QStringLiteral("封面设计器"))),
                                                   page),
                      1);
    auto *quick = new QPushButton(desktopText(QStringLiteral("Quick settings"), QStringLiteral("快捷设置")), page);
    quick->setObjectName(QStringLiteral("desktop-cover-quick-settings"));
    quick->setAccessibleName(quick->text());
    quick->setProperty("appButton", QStringLiteral("outlined"));
    QObject::connect(quick, &QPushButton::clicked, page, [page, openQuickSettings] {
        if (openQuickSettings) openQuickSettings(page);
    });
    column->addWidget(quick, 0, Qt::AlignHCenter);
    return page;
}

QSize desktopCoverSettingsBox(QSize window) {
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
    column->addWidget(new _DesktopPanelShell(
        QStringLiteral("desktop-cover-settings-page"), appText(QStringLiteral("coverRouteSettingsTitle")),
        [guarded = QPointer<DesktopModalLayer>(layer)] {
            if (guarded) guarded->reject();
        },
        page));
    layer->setContent(surface, [](QSize host) {
        const QSize box = desktopCoverSettingsBox(host);
        return QRect((host.width() - box.width()) / 2, (host.height() - box.height()) / 2, box.width(), box.height());
    });
    co_await DesktopModalLayer::run(layer);
}

} // namespace inkvale
