#pragma once

#include "app/platform/app_clock.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace inkvale {

class BlockEditorView;
class ChapterEditorContent;
class DesktopWritingModeController;
class EditorState;

// How the chapter editor follows the caret and the scroll position on the desktop: the
// writing modes learn the editor focus and the selection's shape, the typewriter mode keeps
// the caret line at a fixed height of the editor, and scrolling fades the page's bars in.
class ChapterEditorWritingFollow : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 typewriterDelayMs = 45;
    static constexpr double typewriterLine = 0.48;
    static constexpr double typewriterThreshold = 22.0;
    static constexpr int typewriterDurationMs = 180;
    static constexpr double barOpacityStep = 0.05;

    // Moves the view's scroll position to a target over a duration (ease-out cubic), then
    // calls `done`; replaceable so that tests need not wait for an animation.
    using ScrollAnimator = std::function<void(BlockEditorView &view, int target, int durationMs,
                                              std::function<void()> done)>;

    explicit ChapterEditorWritingFollow(std::shared_ptr<AppClock> clock, QObject *parent = nullptr);
    ~ChapterEditorWritingFollow() override;

    void setScrollAnimator(ScrollAnimator animator) { _animator = std::move(animator); }

    // Follows that view and state; `modes` only in the desktop layout.
    void attach(BlockEditorView *view, EditorState *state, DesktopWritingModeController *modes, bool desktopLayout,
                ChapterEditorContent *content, double barFadeDistance);

    // The editor shell's focus report.
    void handleEditorFocusChanged(bool hasFocus);

    // 0 at the top of the page, 1 once the fade distance is scrolled.
    double barOpacity() const { return _barOpacity; }
    // The next bar opacity: the scroll ratio, unless it moved less than 0.05 from the current
    // value without reaching 0 or 1.
    static double nextBarOpacity(double current, double scrollOffset, double fadeDistance);

    bool isTypewriterFollowPending() const { return bool(_typewriterTimer); }
    // The room below the text that lets the last line reach the typewriter line.
    static int typewriterRoom(int viewportHeight) { return int(viewportHeight * (1.0 - typewriterLine)); }
    bool isTypewriterAligning() const { return _typewriterAligning; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _applyTypewriterRoom();
    void _onSelectionFocusChange();
    void _onModesChanged();
    void _scheduleDesktopTypewriterFollow();
    void _alignDesktopCaretToTypewriterLine();
    void _updateBarOpacity();

    std::shared_ptr<AppClock> _clock;
    ScrollAnimator _animator;
    QPointer<BlockEditorView> _view;
    QPointer<EditorState> _state;
    QPointer<DesktopWritingModeController> _modes;
    QPointer<ChapterEditorContent> _content;
    bool _desktopLayout = false;
    double _barFadeDistance = 0;
    double _barOpacity = 0;
    std::unique_ptr<AppTimerHandle> _typewriterTimer;
    bool _typewriterAligning = false;
    // The page's bottom margin as this object last set it (below 0: never), and the margin
    // it had before.
    double _roomMargin = -1;
    double _baseBottomMargin = 0;
    QList<QMetaObject::Connection> _connections;
};

} // namespace inkvale
