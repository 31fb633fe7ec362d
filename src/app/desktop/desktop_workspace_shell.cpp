#include "app/desktop/desktop_workspace_shell.h"

#include "app/navigation/app_router.h"

#include <QVBoxLayout>

namespace inkvale {

DesktopWorkspaceShell::DesktopWorkspaceShell(DesktopWorkspaceShellConfig config, QWidget *parent)
    : QWidget(parent), _config(std::move(config)) {
    setObjectName(QStringLiteral("desktopWorkspaceShell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_config.navigationShell) layout->addWidget(_config.navigationShell);
}

} // namespace inkvale
