/*
 * Gathers the services the reader page uses from the application's registry into one struct of
 * shared pointers, asking whether a type is registered before fetching it, so that an unregistered
 * one leaves its field null for the page to test.
 */
#include "features/reader/presentation/reader_page_inputs.h"

#include "app/modular/app_service_registry.h"
#include "app/platform/app_clock.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_url_launcher.h"
#include "features/cover/application/cover_font_service.h"
#include "features/reader/presentation/reader_comment_panels.h"
#include "features/story/data/story_workspace_repository.h"

namespace inkvale {

// readingStats is not looked up here and stays null unless the caller sets it.
ReaderPageServices ReaderPageServices::fromRegistry(AppServiceRegistry &registry) {
    ReaderPageServices services;
    if (registry.contains<AppClock>()) services.clock = registry.get<AppClock>();
    if (registry.contains<AppUrlLauncher>()) services.urlLauncher = registry.get<AppUrlLauncher>();
    if (registry.contains<AppClipboardService>()) services.clipboard = registry.get<AppClipboardService>();
    if (registry.contains<StoryWorkspaceRepository>()) services.works = registry.get<StoryWorkspaceRepository>();
    // Fonts and preferences come from their own accessors instead of the contains-then-get pair.
    services.fonts = CoverFontService::shared();
    services.preferences = AppPreferences::of(registry);
    if (registry.contains<AppFilePicker>()) services.filePicker = registry.get<AppFilePicker>();
    if (registry.contains<ReaderCommentPanels>()) services.commentPanels = registry.get<ReaderCommentPanels>();
    return services;
}

} // namespace inkvale
