#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace inkvale {

class AppClipboardService;
class AppClock;
class AppFilePicker;
class AppPreferences;
class AppServiceRegistry;
class AppUrlLauncher;
class CommentRepository;
class CoverFontService;
class OnlineStoreRepository;
class ReaderContentSource;
class ReaderLocalStateRepository;
class ReadingStatProvider;
class StoryWorkspaceRepository;
struct ReaderCommentPanels;

struct ReaderPageInputs {
    std::shared_ptr<ReaderContentSource> contentSource;
    std::shared_ptr<ReaderLocalStateRepository> stateRepository;
    // Only the online route gives one.
    std::shared_ptr<OnlineStoreRepository> onlineStoreRepository;
    // The server's comments of a store book (the online route; may be absent).
    std::shared_ptr<CommentRepository> commentRepository;
    // The work id reader state is stored under (may be empty).
    QString workId;
    QString chapterId;
    bool restoreProgress = false;
    // A chapter the route names explicitly beats the stored one (store chapter rows always
    // ask to restore progress).
    bool requestedChapterWins = false;
    // With it the page never closes its own route.
    std::function<void()> onClose;
};

// What the page takes from the application; each may be absent.
struct ReaderPageServices {
    std::shared_ptr<AppClock> clock;
    std::shared_ptr<AppUrlLauncher> urlLauncher;
    std::shared_ptr<AppClipboardService> clipboard;
    std::shared_ptr<ReadingStatProvider> readingStats;
    std::shared_ptr<CoverFontService> fonts;
    // Local pictures of works being written are read through it.
    std::shared_ptr<StoryWorkspaceRepository> works;
    // Search history and last queries.
    std::shared_ptr<AppPreferences> preferences;
    // Where a custom background picture is picked.
    std::shared_ptr<AppFilePicker> filePicker;
    // The comment model's panels; without them no comment panel is offered.
    std::shared_ptr<ReaderCommentPanels> commentPanels;

    static ReaderPageServices fromRegistry(AppServiceRegistry &registry);
};

} // namespace inkvale
