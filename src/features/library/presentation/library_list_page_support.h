#pragma once

#include "shared/presentation/shared_view_mode_icon.h"

#include <QString>
#include <QToolButton>

#include <memory>

namespace inkvale {

class AppServiceRegistry;
class AppSettingsNotifier;
class LibraryOpenWorkCloser;
struct LibraryPageFrameConfig;
class StoryWorkspaceRepository;

// What the archive and trash pages are built over.
struct LibraryListPageServices {
    std::shared_ptr<StoryWorkspaceRepository> repository;
    // None: the page keeps default settings of its own.
    std::shared_ptr<AppSettingsNotifier> settings;
    // None: nothing shows works that would need closing.
    std::shared_ptr<LibraryOpenWorkCloser> closer;

    static LibraryListPageServices fromRegistry(AppServiceRegistry &registry);
};

// The list-or-grid switch of a list page: the glyph of the mode it switches to (the list
// glyph while the grid shows), in the secondary colour, with the matching tooltip.
class LibraryViewModeButton : public SharedViewModeButton {
    Q_OBJECT
public:
    explicit LibraryViewModeButton(bool grid, QWidget *parent = nullptr);
};

// A compact icon button of a page's own actions, named by its tooltip.
QToolButton *libraryPageIconButton(const QString &key, const QString &icon, QWidget *parent = nullptr);

// The frame callbacks the archive and trash pages share: back pops or goes to the library,
// home goes to the library, search, user and settings push their routes; both flags set.
void libraryFillListPageFrame(LibraryPageFrameConfig &config, QWidget *page);
// Opens the work page of the work over the page.
void libraryOpenWorkPage(QWidget *page, const QString &workId);
// Stores the opposite of the grid flag; the pages follow the settings.
void libraryToggleViewMode(const std::shared_ptr<AppSettingsNotifier> &settings, bool grid);

} // namespace inkvale
