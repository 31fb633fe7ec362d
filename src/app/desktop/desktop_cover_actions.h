#pragma once

#include "features/cover/presentation/cover_action_coordinator.h"

#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class StoryWorkspaceRepository;

// Finishes a hosted cover panel with a result; later calls change nothing.
using DesktopCoverPanelComplete = std::function<void(std::optional<bool>)>;
// Builds a hosted panel's content, handing it the way to finish.
using DesktopCoverPanelContent = std::function<QWidget *(DesktopCoverPanelComplete complete)>;
// Shows content beside the rail until it completes: true from the content, false when the author
// closes the panel, none when another panel replaces it or the frame goes away.
using DesktopCoverPanelHost =
    std::function<QCoro::Task<std::optional<bool>>(DesktopCoverPanelContent content, QString panelKey, QString title)>;

// The cover actions of one work as the frame's cover menu uses them. Hosted content never
// closes a route: it finishes through the host's completion.
class DesktopCoverActions {
public:
    virtual ~DesktopCoverActions() = default;
    // The AI cover options, hosted beside the rail ("desktop-cover-ai-dialog").
    virtual QCoro::Task<> openAi(QWidget *context, bool desktopDialog) = 0;
    // A picked local image as the work's cover.
    virtual QCoro::Task<> importImage(QWidget *context) = 0;
    // The cover designer of the work for the cover panel; going back finishes the panel with
    // false, since the panel lives inside the workspace. None where there is no designer.
    virtual QWidget *designerPage(DesktopCoverPanelComplete complete) { return nullptr; }
};

using DesktopCoverActionsFactory = std::function<std::shared_ptr<DesktopCoverActions>(
    std::shared_ptr<StoryWorkspaceRepository> repository, QString workId, DesktopCoverPanelHost host)>;

// The cover designer's coordinator behind the frame's cover menu; the repository and the panel
// host of each call take the place of those in the services.
DesktopCoverActionsFactory desktopCoverActionsFactory(CoverActionServices services);

// The box of the quick settings dialog for a window of the given size.
QSize desktopCoverSettingsBox(QSize window);
// Shows the cover's quick settings in a dialog ("desktop-cover-settings-dialog") over the window.
QCoro::Task<> showDesktopCoverSettingsDialog(QWidget *context);

} // namespace inkvale
