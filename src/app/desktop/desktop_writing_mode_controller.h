#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace inkvale {

// The open chapter's tools, registered by its page so that the frame's panels and rail reach
// them.
struct DesktopChapterTools {
    // The chapter's bookmarks, notes and search, built for the given parent.
    std::function<QWidget *(QWidget *)> infoPanelBuilder;
    // The chapter's more-actions menu, at the anchor when there is one.
    std::function<void(std::optional<QRect>)> onMoreActions;
    std::function<void()> openBookmarks;
    std::function<void()> openNotes;
    std::function<void()> openSummary;
    std::function<void()> openBrightness;
    std::function<void()> openTypesetting;
    // The chapter the page shows, and how it puts the keyboard focus in its text (at once, or
    // once the text has loaded).
    QString chapterId;
    std::function<void()> focusEditor;
};

// The desktop writing modes: focus and typewriter flags the chapter editor reads, the typing
// and focus events it reports for the automatic immersion, and immersion itself, which the
// workspace chrome follows. The members past the editor's have inert forms here so that a
// stand-in need only record what the editor reports.
class DesktopWritingModeController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool focusMode() const = 0;
    virtual bool typewriterMode() const = 0;
    virtual void setFocusMode(bool enabled) = 0;
    virtual void setTypewriterMode(bool enabled) = 0;

    virtual void onEditorFocusChanged(bool hasFocus) = 0;
    virtual void onSelectionChanged(bool collapsed) = 0;
    // Committed typing; 25 or more characters at once count as pasting. Never fails.
    virtual void recordTypingActivity(int characters) = 0;
    // Forgets the current typing session. Never fails.
    virtual void resetTypingSession() = 0;

    virtual bool isImmersive() const { return false; }
    virtual bool isImmersiveAutomatic() const { return false; }
    virtual bool autoImmersive() const { return true; }
    virtual void setAutoImmersiveEnabled(bool enabled) { Q_UNUSED(enabled); }
    virtual void toggleImmersive() {}
    virtual void enterImmersive() {}
    // The reason ("escape", "peripheral action") is for the record only.
    virtual void exitImmersive(const QString &reason = QStringLiteral("explicit")) { Q_UNUSED(reason); }
    // A dialog, panel, menu, navigation or tab change took the author away from the text.
    virtual void onPeripheralAction() {}

    virtual void registerChapterTools(QObject *owner, DesktopChapterTools tools) {
        Q_UNUSED(owner);
        Q_UNUSED(tools);
    }
    // Only the registered owner's call forgets the tools.
    virtual void unregisterChapterTools(QObject *owner) { Q_UNUSED(owner); }
    virtual QWidget *buildChapterInfoPanel(QWidget *parent) {
        Q_UNUSED(parent);
        return nullptr;
    }
    virtual void requestChapterMoreActions(std::optional<QRect> anchor) { Q_UNUSED(anchor); }
    // The author opened this chapter: its page takes the keyboard focus, now or as soon as it
    // registers its tools. A later request replaces an earlier one.
    virtual void requestChapterEditorFocus(const QString &chapterId) { Q_UNUSED(chapterId); }
    virtual bool hasChapterTools() const { return false; }

signals:
    void changed();
};

} // namespace inkvale
