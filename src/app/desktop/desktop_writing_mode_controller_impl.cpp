/*
 * Keeps the focus, typewriter and immersion flags, and enters immersion by itself after a long
 * enough run of steady typing. The editor reports focus, selection and typed characters; these
 * feed a typing session whose timers either forget it when typing stops or check whether it
 * qualifies. Flag changes are announced through changed() before they are stored, so listeners do
 * not depend on the store. It also holds the tools of one chapter page at a time and matches them
 * with a pending request for keyboard focus, whichever of the two comes first.
 */
#include "app/desktop/desktop_writing_mode_controller_impl.h"

#include "app/platform/app_clock.h"
#include "app/platform/app_preferences.h"

#include <QDebug>

#include <exception>

namespace inkvale {

// Missing preferences stay null here and are looked up at each load or store, while a missing
// clock is replaced once.
DesktopWritingModeControllerImpl::DesktopWritingModeControllerImpl(std::shared_ptr<AppPreferences> preferences,
                                                                   std::shared_ptr<AppClock> clock, QObject *parent)
    : DesktopWritingModeController(parent), _preferences(std::move(preferences)),
      _clock(clock ? std::move(clock) : AppClock::system()) {}

DesktopWritingModeControllerImpl::~DesktopWritingModeControllerImpl() = default;

QCoro::Task<> DesktopWritingModeControllerImpl::load() {
    const QPointer<DesktopWritingModeControllerImpl> self(this);
    const std::shared_ptr<AppClock> clock = _clock;
    co_await AppClock::sleep(clock, 0);
    // The controller may have been destroyed or disposed during the wait, so no member may be read
    // before this check.
    if (!self || _disposed) co_return;
    const std::shared_ptr<AppPreferences> preferences = _preferences ? _preferences : AppPreferences::shared();
    if (preferences) {
        // An unreadable store leaves the defaults in force.
        try {
            // A mode changed while the load was waiting keeps the author's value; the stored one
            // would undo it.
            if (!_focusModeTouched) _focusMode = preferences->getBool(focusModeKey).value_or(false);
            if (!_typewriterModeTouched) _typewriterMode = preferences->getBool(typewriterModeKey).value_or(false);
            if (!_autoImmersiveTouched) _autoImmersive = preferences->getBool(autoImmersiveKey).value_or(true);
        } catch (const std::exception &error) {
            qWarning() << "writing modes: preferences unreadable:" << error.what();
        }
    }
    emit changed();
}

// Ends the controller's work before its destruction: timers stop, the page's callbacks are
// released and listeners are cut off. The flag then makes a pending load, typing reports and focus
// requests return without effect.
void DesktopWritingModeControllerImpl::dispose() {
    _disposed = true;
    _cancelTimers();
    _chapterToolsOwner.clear();
    _chapterInfoPanelBuilder = nullptr;
    _onChapterMoreActions = nullptr;
    _focusChapterEditor = nullptr;
    _pendingEditorFocus.clear();
    disconnect(this, &DesktopWritingModeController::changed, nullptr, nullptr);
}

void DesktopWritingModeControllerImpl::_store(const QString &key, bool value) {
    const std::shared_ptr<AppPreferences> preferences = _preferences ? _preferences : AppPreferences::shared();
    if (!preferences) return;
    // The new value stays in force for this run when the store cannot take it; the editor
    // that called has nothing to do about it.
    try {
        preferences->setValue(key, value);
        preferences->sync();
    } catch (const std::exception &error) {
        qWarning() << "writing modes: could not store" << key << error.what();
    }
}

void DesktopWritingModeControllerImpl::setFocusMode(bool enabled) {
    if (enabled == _focusMode) return;
    _focusMode = enabled;
    _focusModeTouched = true;
    emit changed();
    _store(focusModeKey, enabled);
}

void DesktopWritingModeControllerImpl::setTypewriterMode(bool enabled) {
    if (enabled == _typewriterMode) return;
    _typewriterMode = enabled;
    _typewriterModeTouched = true;
    emit changed();
    _store(typewriterModeKey, enabled);
}

void DesktopWritingModeControllerImpl::setAutoImmersiveEnabled(bool enabled) {
    if (enabled == _autoImmersive) return;
    _autoImmersive = enabled;
    _autoImmersiveTouched = true;
    // Only immersion that began by itself ends with the setting; immersion the author entered by
    // hand stays. exitImmersive resets the session and emits changed() itself, so the other branch
    // does both on its own.
    if (!enabled && _immersive && _immersiveAutomatic) {
        exitImmersive();
    } else {
        resetTypingSession();
        emit changed();
    }
    _store(autoImmersiveKey, enabled);
}

void DesktopWritingModeControllerImpl::toggleImmersive() {
    if (_immersive) {
        exitImmersive();
    } else {
        // Entered by hand, so switching automatic immersion off later does not end it.
        _enterImmersive(false);
    }
}

void DesktopWritingModeControllerImpl::_enterImmersive(bool automatic) {
    if (_immersive) return;
    // The session's times and count stay; only the pending timers go.
    _cancelTimers();
    _immersive = true;
    _immersiveAutomatic = automatic;
    emit changed();
}

void DesktopWritingModeControllerImpl::exitImmersive(const QString &reason) {
    Q_UNUSED(reason);
    if (!_immersive) {
        // Even outside immersion an exit restarts the count towards automatic immersion, but no
        // flag changed, so nothing is emitted.
        resetTypingSession();
        return;
    }
    _immersive = false;
    _immersiveAutomatic = false;
    resetTypingSession();
    emit changed();
}

void DesktopWritingModeControllerImpl::_cancelTimers() {
    _autoImmersionTimer.reset();
    _typingIdleTimer.reset();
}

void DesktopWritingModeControllerImpl::resetTypingSession() {
    _cancelTimers();
    _typingStartedAt.reset();
    _lastTypingAt.reset();
    _typedCharacters = 0;
}

// Adds typing to the current session and plans the next check. Typing counts only while automatic
// immersion is on, the editor has the focus and nothing is selected; other reports leave the
// session as it is.
void DesktopWritingModeControllerImpl::recordTypingActivity(int characters) {
    if (_disposed || !_autoImmersive || _immersive || !_editorFocused || !_selectionCollapsed || characters <= 0) return;
    if (characters > maximumTypingChunk) {
        // A chunk this large does not count as typing, and it also discards what was typed before
        // it.
        resetTypingSession();
        return;
    }
    const qint64 now = _clock->monotonicMs();
    // The pause is measured from the last typing, not from the session's start. A pause of exactly
    // the limit still continues the session; a longer one makes this report the first of a new
    // session.
    if (_lastTypingAt && now - *_lastTypingAt > typingGapLimitMs) {
        _cancelTimers();
        _typingStartedAt.reset();
        _typedCharacters = 0;
    }
    if (!_typingStartedAt) _typingStartedAt = now;
    _lastTypingAt = now;
    _typedCharacters += characters;

    // Replaced at each report, so the idle time runs from the latest typing.
    _typingIdleTimer = _clock->schedule(typingIdleResetMs, [this] { resetTypingSession(); });
    _autoImmersionTimer.reset();
    // The check stays tied to the session's start however often it is replanned: for a session
    // begun at 1000, typing at 4000 plans it for the full delay less 3000 ms.
    const qint64 remaining = autoImmersionDelayMs - (now - *_typingStartedAt);
    if (remaining > 0) {
        _autoImmersionTimer = _clock->schedule(remaining, [this] { _runAutoImmersionCheck(); });
    } else {
        // The delay has already passed, so this report decides at once.
        _runAutoImmersionCheck();
    }
}

// Decides whether the session has earned immersion: it must have lasted the delay, still be recent
// and hold enough characters, with the editor's state still fitting. A session that falls short is
// forgotten, so the author starts again from zero instead of being checked at each further key.
void DesktopWritingModeControllerImpl::_runAutoImmersionCheck() {
    if (!_typingStartedAt || !_lastTypingAt) return;
    const qint64 now = _clock->monotonicMs();
    const bool qualifies = now - *_typingStartedAt >= autoImmersionDelayMs && now - *_lastTypingAt <= typingGapLimitMs;
    if (qualifies && _typedCharacters >= minimumTypedCharacters && _autoImmersive && _editorFocused &&
        _selectionCollapsed && !_immersive) {
        _enterImmersive(true);
    } else {
        resetTypingSession();
    }
}

void DesktopWritingModeControllerImpl::onEditorFocusChanged(bool hasFocus) {
    _editorFocused = hasFocus;
    // Gaining the focus starts no session; the first typing report does.
    if (!hasFocus) resetTypingSession();
}

void DesktopWritingModeControllerImpl::onSelectionChanged(bool collapsed) {
    _selectionCollapsed = collapsed;
    if (!collapsed) resetTypingSession();
}

void DesktopWritingModeControllerImpl::onPeripheralAction() {
    // Automatic immersion waits until the editor reports the focus again.
    _editorFocused = false;
    if (_immersive) exitImmersive(QStringLiteral("peripheral action"));
    // Leaving immersion has already reset the session; this covers the case where none was active.
    resetTypingSession();
}

// Replaces whatever page was registered before. The focus request is tried last, once the chapter
// id and callback are both in place, so a request made before the page existed is answered now.
void DesktopWritingModeControllerImpl::registerChapterTools(QObject *owner, DesktopChapterTools tools) {
    _chapterToolsOwner = owner;
    _chapterInfoPanelBuilder = std::move(tools.infoPanelBuilder);
    _onChapterMoreActions = std::move(tools.onMoreActions);
    _chapterToolsChapterId = tools.chapterId;
    _focusChapterEditor = std::move(tools.focusEditor);
    _deliverEditorFocus();
}

void DesktopWritingModeControllerImpl::unregisterChapterTools(QObject *owner) {
    // When pages change, the old one may unregister after the new one has registered; the owner
    // check keeps it from removing the newer tools.
    if (!owner || owner != _chapterToolsOwner) return;
    _chapterToolsOwner.clear();
    _chapterInfoPanelBuilder = nullptr;
    _onChapterMoreActions = nullptr;
    _chapterToolsChapterId.clear();
    _focusChapterEditor = nullptr;
}

QWidget *DesktopWritingModeControllerImpl::buildChapterInfoPanel(QWidget *parent) {
    if (!_chapterToolsOwner || !_chapterInfoPanelBuilder) return nullptr;
    return _chapterInfoPanelBuilder(parent);
}

void DesktopWritingModeControllerImpl::requestChapterMoreActions(std::optional<QRect> anchor) {
    if (!_chapterToolsOwner || !_onChapterMoreActions) return;
    // A copy: the callback may unregister the tools.
    const std::function<void(std::optional<QRect>)> callback = _onChapterMoreActions;
    callback(anchor);
}

void DesktopWritingModeControllerImpl::requestChapterEditorFocus(const QString &chapterId) {
    if (_disposed) return;
    // Kept until a page with this chapter id registers or another request replaces it; an empty id
    // simply withdraws the pending one.
    _pendingEditorFocus = chapterId;
    _deliverEditorFocus();
}

void DesktopWritingModeControllerImpl::_deliverEditorFocus() {
    // The page of the previous chapter may still be registered: only the requested one answers.
    if (_pendingEditorFocus.isEmpty() || !_chapterToolsOwner || !_focusChapterEditor ||
        _chapterToolsChapterId != _pendingEditorFocus) {
        return;
    }
    // Cleared before the call, so the request is answered once and a new one made inside the
    // callback is not wiped.
    _pendingEditorFocus.clear();
    // A copy, because taking the focus may lead the page to register or unregister its tools,
    // which would replace the function while it runs.
    const std::function<void()> focus = _focusChapterEditor;
    focus();
}

} // namespace inkvale
