#pragma once

#include "app/desktop/desktop_writing_mode_controller.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppClock;
class AppPreferences;
class AppTimerHandle;

// The writing modes of one desktop window. Focus, typewriter and automatic immersion are
// stored preferences; immersion never is, so every start begins outside it. Sustained typing
// (at least 5 characters over 6 seconds, no gap above 3 seconds) starts an automatic
// immersion; every interval is measured on the clock's monotonic reading.
class DesktopWritingModeControllerImpl final : public DesktopWritingModeController {
    Q_OBJECT
public:
    static constexpr qint64 autoImmersionDelayMs = 6000;
    static constexpr qint64 typingGapLimitMs = 3000;
    static constexpr qint64 typingIdleResetMs = 3100;
    static constexpr int minimumTypedCharacters = 5;
    static constexpr int maximumTypingChunk = 24;

    static constexpr QLatin1StringView focusModeKey{"desktop.writing.focusMode"};
    static constexpr QLatin1StringView typewriterModeKey{"desktop.writing.typewriterMode"};
    static constexpr QLatin1StringView autoImmersiveKey{"desktop.writing.autoImmersive"};

    // Absent services: the application's preferences and the system clock.
    explicit DesktopWritingModeControllerImpl(std::shared_ptr<AppPreferences> preferences = nullptr,
                                              std::shared_ptr<AppClock> clock = nullptr, QObject *parent = nullptr);
    ~DesktopWritingModeControllerImpl() override;

    // Reads the stored preferences a turn of the event loop later; values set meanwhile stay.
    QCoro::Task<> load();
    // Ends the controller: a later load changes nothing, no timer fires, the tools are gone.
    void dispose();
    bool isDisposed() const { return _disposed; }

    bool focusMode() const override { return _focusMode; }
    bool typewriterMode() const override { return _typewriterMode; }
    bool autoImmersive() const override { return _autoImmersive; }
    bool isImmersive() const override { return _immersive; }
    bool isImmersiveAutomatic() const override { return _immersiveAutomatic; }
    bool editorFocused() const { return _editorFocused; }
    bool selectionCollapsed() const { return _selectionCollapsed; }
    int typedCharacters() const { return _typedCharacters; }
    bool typingSessionRunning() const { return _typingStartedAt.has_value(); }

    void setFocusMode(bool enabled) override;
    void setTypewriterMode(bool enabled) override;
    void setAutoImmersiveEnabled(bool enabled) override;
    void toggleImmersive() override;
    void enterImmersive() override { _enterImmersive(false); }
    void exitImmersive(const QString &reason = QStringLiteral("explicit")) override;

    void recordTypingActivity(int characters) override;
    void resetTypingSession() override;
    void onEditorFocusChanged(bool hasFocus) override;
    void onSelectionChanged(bool collapsed) override;
    void onPeripheralAction() override;

    void registerChapterTools(QObject *owner, DesktopChapterTools tools) override;
    void unregisterChapterTools(QObject *owner) override;
    QWidget *buildChapterInfoPanel(QWidget *parent) override;
    void requestChapterMoreActions(std::optional<QRect> anchor) override;
    void requestChapterEditorFocus(const QString &chapterId) override;
    bool hasChapterTools() const override { return !_chapterToolsOwner.isNull(); }
    QObject *chapterToolsOwner() const { return _chapterToolsOwner; }

private:
    void _enterImmersive(bool automatic);
    void _cancelTimers();
    void _runAutoImmersionCheck();
    void _store(const QString &key, bool value);
    void _deliverEditorFocus();

    std::shared_ptr<AppPreferences> _preferences;
    std::shared_ptr<AppClock> _clock;

    bool _immersive = false;
    bool _immersiveAutomatic = false;
    bool _focusMode = false;
    bool _typewriterMode = false;
    bool _autoImmersive = true;
    bool _editorFocused = false;
    bool _selectionCollapsed = true;
    bool _focusModeTouched = false;
    bool _typewriterModeTouched = false;
    bool _autoImmersiveTouched = false;
    bool _disposed = false;

    QPointer<QObject> _chapterToolsOwner;
    std::function<QWidget *(QWidget *)> _chapterInfoPanelBuilder;
    std::function<void(std::optional<QRect>)> _onChapterMoreActions;
    QString _chapterToolsChapterId;
    std::function<void()> _focusChapterEditor;
    // The chapter whose page is to take the focus once it registers.
    QString _pendingEditorFocus;

    // Monotonic milliseconds.
    std::optional<qint64> _typingStartedAt;
    std::optional<qint64> _lastTypingAt;
    int _typedCharacters = 0;
    std::unique_ptr<AppTimerHandle> _autoImmersionTimer;
    std::unique_ptr<AppTimerHandle> _typingIdleTimer;
};

} // namespace inkvale
