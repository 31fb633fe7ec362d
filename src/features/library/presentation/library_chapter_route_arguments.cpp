/*
 * Gathers what the chapter page needs to open, from the service registry and the current route.
 * The repository and the clipboard service are requested outright, while optional services are
 * checked first and otherwise left unset or replaced by a fallback. Path parameters supply the
 * ids, and query parameters say where the editor should start.
 */
#include "features/library/presentation/library_chapter_route_arguments.h"

#include "app/modular/app_service_registry.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_file_picker.h"
#include "features/ai/presentation/ai_panel_launcher.h"
#include "shared/domain/open_editor_registry.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/data/story_workspace_repository.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// Keeps an absent key apart from an empty one: without "editorSearch" the result is nullopt, with
// "editorSearch=" it is an empty string.
std::optional<QString> libraryTrimmedQuery(const AppRouterState &state, const QString &key) {
    const auto found = state.queryParameters.constFind(key);
    if (found == state.queryParameters.constEnd()) return std::nullopt;
    return TextRules::trim(*found);
}

// Accepts a whole base-10 number only: "42" gives 42 and "-3" gives -3, while "", "4x" or a value
// beyond qint64 gives nullopt, just like a missing key.
std::optional<qint64> libraryDecimalQuery(const AppRouterState &state, const QString &key) {
    const auto found = state.queryParameters.constFind(key);
    if (found == state.queryParameters.constEnd()) return std::nullopt;
    bool ok = false;
    const qint64 value = TextRules::trim(*found).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

LibraryChapterRouteArguments LibraryChapterRouteArguments::fromRoute(AppServiceRegistry &registry,
                                                                     const AppRouterState &state) {
    LibraryChapterRouteArguments arguments;
    arguments.repository = registry.get<StoryWorkspaceRepository>();
    // The fallback is created anew on each call, so reader state held in it is not shared between
    // two openings.
    arguments.readerStateRepository = registry.contains<ReaderLocalStateRepository>()
                                          ? registry.get<ReaderLocalStateRepository>()
                                          : std::make_shared<MemoryReaderLocalStateRepository>();
    arguments.clipboardService = registry.get<AppClipboardService>();
    if (registry.contains<AppFilePicker>()) arguments.filePicker = registry.get<AppFilePicker>();
    // A parameter missing from the route gives an empty id here, not an error.
    arguments.workId = state.pathParameters.value(QStringLiteral("workId"));
    arguments.chapterId = state.pathParameters.value(QStringLiteral("chapterId"));
    if (registry.contains<OpenEditorRegistry>()) {
        arguments.openEditorRegistry = registry.get<OpenEditorRegistry>();
    }
    if (registry.contains<AiPanelLauncher>()) arguments.aiPanelLauncher = registry.get<AiPanelLauncher>();
    // The callback looks the services up each time it runs. It holds only the registry's address,
    // so the registry must outlive these arguments and their copies.
    AppServiceRegistry *services = &registry;
    arguments.aiSheetServices = [services] { return AiSheetServices::fromRegistry(*services); };
    if (registry.contains<AppSettingsNotifier>()) arguments.settings = registry.get<AppSettingsNotifier>();
    // Without a registered profile the platform counts as not desktop.
    arguments.isDesktop =
        registry.contains<PlatformProfile>() && registry.get<PlatformProfile>()->isDesktopPlatform();
    arguments.initialAnnotationId = libraryTrimmedQuery(state, QStringLiteral("editorAnnotation"));
    arguments.initialBookmarkId = libraryTrimmedQuery(state, QStringLiteral("editorBookmark"));
    arguments.initialSearchQuery = libraryTrimmedQuery(state, QStringLiteral("editorSearch"));
    arguments.initialSearchOffset = libraryDecimalQuery(state, QStringLiteral("editorSearchOffset"));
    return arguments;
}

} // namespace inkvale
