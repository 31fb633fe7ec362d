/*
 * Keeps the caret line near a fixed height of the viewport in typewriter mode and derives the bar
 * opacity from the scroll position. After attach has wired a view, state and modes, selection and
 * mode signals schedule a delayed alignment, which scrolls through the replaceable animator. The
 * last lines can only reach that height with spare room below the text, so the root frame's bottom
 * margin is enlarged first and given back when the view is replaced.
 */
#include "features/library/presentation/chapter_editor_writing_follow.h"

#include "app/desktop/desktop_writing_mode_controller.h"
#include "features/editor/domain/editor_state.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/library/application/chapter_editor_content.h"

#include <QEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <cmath>
#include <utility>

namespace inkvale {

ChapterEditorWritingFollow::ChapterEditorWritingFollow(std::shared_ptr<AppClock> clock, QObject *parent)
    : QObject(parent), _clock(clock ? std::move(clock) : AppClock::system()),
      _animator([](BlockEditorView &view, int target, int durationMs, std::function<void()> done) {
          view.animateVerticalScroll(target, durationMs, std::move(done));
      }) {}

ChapterEditorWritingFollow::~ChapterEditorWritingFollow() = default;

void ChapterEditorWritingFollow::attach(BlockEditorView *view, EditorState *state, DesktopWritingModeController *modes,
                                        bool desktopLayout, ChapterEditorContent *content, double barFadeDistance) {
    // Repeating the same arguments must end here, or it would drop an alignment still waiting on
    // its timer.
    if (view == _view && state == _state && modes == _modes && desktopLayout == _desktopLayout && content == _content &&
        barFadeDistance == _barFadeDistance) {
        return;
    }
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) disconnect(connection);
    _connections.clear();
    _typewriterTimer.reset();
    _typewriterAligning = false;
    // The old view gets its own margin back: with _desktopLayout false for this one call, no room
    // is added. It has to happen while _view still points to the old view.
    if (_view && _view != view) {
        _view->viewport()->removeEventFilter(this);
        const bool active = std::exchange(_desktopLayout, false);
        _applyTypewriterRoom();
        _desktopLayout = active;
    }
    if (view && _view != view) {
        _roomMargin = -1;
        view->viewport()->installEventFilter(this);
    }
    _view = view;
    _state = state;
    _modes = modes;
    _desktopLayout = desktopLayout;
    _content = content;
    _barFadeDistance = barFadeDistance;
    if (state) {
        _connections << connect(state, &EditorState::selectionChanged, this,
                                &ChapterEditorWritingFollow::_onSelectionFocusChange);
    }
    if (modes) {
        _connections << connect(modes, &DesktopWritingModeController::changed, this,
                                &ChapterEditorWritingFollow::_onModesChanged);
    }
    if (view) {
        _connections << connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this,
                                &ChapterEditorWritingFollow::_updateBarOpacity);
        // The new view may already be scrolled, and no valueChanged reports that, so the opacity
        // is read once here.
        _updateBarOpacity();
    }
    _applyTypewriterRoom();
}

bool ChapterEditorWritingFollow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize && _view && watched == _view->viewport()) _applyTypewriterRoom();
    return QObject::eventFilter(watched, event);
}

// Separates the page's own margin from the room added here by comparing the current margin with
// the one last set. With a base of 24 and a viewport 990 high, the room is 514 and the margin
// becomes 538; the next call finds 538, knows it as its own and keeps 24 as the base. Without that
// check the room would be added again on each call.
void ChapterEditorWritingFollow::_applyTypewriterRoom() {
    if (!_view) return;
    QTextFrame *root = _view->document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    const double current = format.bottomMargin();
    // The shell sets the page's own padding; the room goes on top of whatever it set last.
    if (current != _roomMargin) _baseBottomMargin = current;
    const bool typewriter = _desktopLayout && _modes && _modes->typewriterMode();
    const double wanted = _baseBottomMargin + (typewriter ? typewriterRoom(_view->viewport()->height()) : 0);
    _roomMargin = wanted;
    if (wanted == current) return;
    format.setBottomMargin(wanted);
    _view->setPageFrameFormat(format);
}

void ChapterEditorWritingFollow::handleEditorFocusChanged(bool hasFocus) {
    if (_modes) _modes->onEditorFocusChanged(hasFocus);
    if (_content) _content->setEditorFocus(hasFocus);
}

void ChapterEditorWritingFollow::_onSelectionFocusChange() {
    if (!_state) return;
    const std::optional<TextSelection> &selection = _state->selection();
    if (_modes) _modes->onSelectionChanged(!selection || selection->isCollapsed());
    if (_modes && _modes->typewriterMode()) _scheduleDesktopTypewriterFollow();
}

void ChapterEditorWritingFollow::_onModesChanged() {
    if (!_modes) return;
    _applyTypewriterRoom();
    if (_modes->typewriterMode()) {
        _scheduleDesktopTypewriterFollow();
    } else {
        _typewriterTimer.reset();
    }
}

void ChapterEditorWritingFollow::_scheduleDesktopTypewriterFollow() {
    if (!_desktopLayout || !_modes || !_modes->typewriterMode() || !_state || _state->isDisposed()) return;
    // A burst of caret moves ends in one alignment after the last of them.
    QPointer<ChapterEditorWritingFollow> self(this);
    _typewriterTimer = _clock->schedule(typewriterDelayMs, [self] {
        if (!self) return;
        // isTypewriterFollowPending reads this handle, so it is cleared before the alignment
        // starts.
        self->_typewriterTimer.reset();
        self->_alignDesktopCaretToTypewriterLine();
    });
}

// Scrolls by the distance between the caret's middle and the target line. In a viewport 1000 high
// the target is 480; a caret at top 590 and height 20 has its middle at 600, so a scroll value of
// 300 becomes 420. A middle at 500 is only 20 away, below the threshold, and nothing moves. A
// range selection is left where it is.
void ChapterEditorWritingFollow::_alignDesktopCaretToTypewriterLine() {
    if (!_view || !_state || _state->isDisposed() || !_modes || !_modes->typewriterMode() || _typewriterAligning) return;
    const std::optional<TextSelection> &selection = _state->selection();
    if (!selection || !selection->isCollapsed()) return;
    _applyTypewriterRoom();
    const QRect caret = _view->cursorRect();
    if (!caret.isValid() && caret.height() <= 0) return;
    const double target = _view->viewport()->height() * typewriterLine;
    const double distance = (caret.top() + caret.height() / 2.0) - target;
    if (std::abs(distance) < typewriterThreshold) return;
    const int offset = std::max(0, int(std::lround(_view->verticalScrollBar()->value() + distance)));
    // Set before the animator runs, because an animator may call its callback at once and the flag
    // must then end up false.
    _typewriterAligning = true;
    QPointer<ChapterEditorWritingFollow> self(this);
    _animator(*_view, offset, typewriterDurationMs, [self] {
        if (self) self->_typewriterAligning = false;
    });
}

// Small steps are held back, but 0 and 1 pass so that the bars end fully hidden or shown. With a
// fade distance of 200 and a current value of 0.5, offset 108 gives 0.54 and is ignored, while 112
// gives 0.56 and is taken. A distance of zero or less keeps the current value and avoids the
// division.
double ChapterEditorWritingFollow::nextBarOpacity(double current, double scrollOffset, double fadeDistance) {
    if (!(fadeDistance > 0)) return current;
    const double ratio = std::clamp(scrollOffset / fadeDistance, 0.0, 1.0);
    if (std::abs(ratio - current) < barOpacityStep && ratio != 0.0 && ratio != 1.0) return current;
    return ratio;
}

void ChapterEditorWritingFollow::_updateBarOpacity() {
    if (!_view || !(_barFadeDistance > 0)) return;
    const double next = nextBarOpacity(_barOpacity, _view->verticalScrollBar()->value(), _barFadeDistance);
    if (next == _barOpacity) return;
    _barOpacity = next;
}

} // namespace inkvale
