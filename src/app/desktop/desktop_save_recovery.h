#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class AppClipboardService;
class OpenEditorRegistry;

// How long a move away from a work waits for its editors to save before the author is asked.
class DesktopSaveRecovery {
public:
    static constexpr std::chrono::milliseconds defaultFlushLimit{12000};
    static std::chrono::milliseconds flushLimit();
    // Tests shrink the wait; none restores the default.
    static void setFlushLimit(std::optional<std::chrono::milliseconds> limit);
};

// The author's answer in the save recovery dialog: true to copy the draft and go on.
QCoro::Task<bool> showDesktopSaveRecoveryDialog(QWidget *context, bool hasDraft);

// Guards every move away from a work's editors: true when the caller may leave them. A clean
// work (or no registry, or no work) leaves at once; otherwise the editors get the flush limit
// to save, and when they fail or do not answer the author chooses between staying and
// copying the unsaved Markdown to the clipboard before going on. Without a clipboard service
// the system clipboard is used. `keepDraft`, when given, also receives the draft the author
// chose to copy (its failures are ignored): on the way out of the process the clipboard may
// empty with it.
QCoro::Task<bool> flushDesktopEditorOrRecover(QWidget *context, std::shared_ptr<OpenEditorRegistry> registry,
                                              QString workId,
                                              std::shared_ptr<AppClipboardService> clipboard = nullptr,
                                              std::function<QCoro::Task<>(QString)> keepDraft = {});

} // namespace inkvale
