#pragma once

#include "app/navigation/app_router_state.h"

#include "features/ai/presentation/ai_sheet_services.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AiPanelLauncher;
class AppClipboardService;
class AppFilePicker;
class AppSettingsNotifier;
class AppFilePicker;
class AppServiceRegistry;
class OpenEditorRegistry;
class ReaderLocalStateRepository;
class StoryWorkspaceRepository;

// What the route "library-chapter" hands the chapter editor page, read from the registry
// and the address "/library/work/:workId/chapter/:chapterId" with the optional query keys
// "editorAnnotation", "editorBookmark", "editorSearch" and "editorSearchOffset".
struct LibraryChapterRouteArguments {
    std::shared_ptr<StoryWorkspaceRepository> repository;
    // The registered one; else a fresh in-memory store that lasts as long as the page.
    std::shared_ptr<ReaderLocalStateRepository> readerStateRepository;
    std::shared_ptr<AppClipboardService> clipboardService;
    // Where pictures (the editor background, document images) come from; when registered.
    std::shared_ptr<AppFilePicker> filePicker;
    QString workId;
    QString chapterId;
    std::shared_ptr<OpenEditorRegistry> openEditorRegistry; // when registered
    // The AI panel, when a module registered one; without it AI counts as unavailable.
    std::shared_ptr<AiPanelLauncher> aiPanelLauncher;
    // What the chapter's drafting and title sheets sign in and bill with, read at each opening.
    std::function<AiSheetServices()> aiSheetServices;
    // The autosave settings the editor follows; the defaults when not registered.
    std::shared_ptr<AppSettingsNotifier> settings;
    // A desktop platform profile is registered.
    bool isDesktop = false;
    // Trimmed; none when the key is absent, the empty text when present but blank.
    std::optional<QString> initialAnnotationId;
    std::optional<QString> initialBookmarkId;
    std::optional<QString> initialSearchQuery;
    // A decimal integer; none when absent or not one.
    std::optional<qint64> initialSearchOffset;

    // The stored writing position is restored unless the page opens on an annotation, a
    // bookmark or a search (the offset alone does not count).
    bool restoreLastPosition() const {
        return !initialAnnotationId && !initialBookmarkId && !initialSearchQuery;
    }

    // The workspace repository and the clipboard are required: a missing one fails with
    // "Service not registered: ...".
    static LibraryChapterRouteArguments fromRoute(AppServiceRegistry &registry, const AppRouterState &state);
};

} // namespace inkvale
