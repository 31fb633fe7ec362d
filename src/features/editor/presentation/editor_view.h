#pragma once

#include "features/editor/domain/text_selection.h"

#include <QRect>

#include <functional>
#include <optional>

class QWidget;

namespace inkvale {

class EditorState;
class EditorInputInterceptor;
class KeepFocusCounter;

// What the editor's hosts ask of the surface that shows one editor state, so that a view
// painted by other means could stand in for the text-widget one.
class EditorView {
public:
    // The first and last top-level block indices on screen; -1 for both while unknown.
    struct VisibleRange {
        int first = -1;
        int last = -1;
    };

    virtual ~EditorView() = default;

    virtual QWidget *widget() = 0;
    virtual EditorState *editorState() const = 0;
    // Shows another state (or none); the view never owns it.
    virtual void setEditorState(EditorState *state) = 0;

    // The text position under a global point; none when the point is not on a line of text.
    virtual std::optional<TextPosition> positionAt(const QPoint &globalPoint) const = 0;
    // The global rectangle of a block's lines; none when it is not laid out.
    virtual std::optional<QRect> nodeRect(const NodePath &path) const = 0;
    virtual VisibleRange visibleRange() const = 0;
    // Shows the last top-level block; false when there is nothing to show.
    virtual bool jumpToLastItem() = 0;

    // Interceptors see committed input and deletions; they never consume them.
    virtual void addInputInterceptor(EditorInputInterceptor *interceptor) = 0;
    virtual void removeInputInterceptor(EditorInputInterceptor *interceptor) = 0;
    virtual KeepFocusCounter &keepFocusCounter() = 0;
    // Runs `callback` once after the next frame has been laid out and painted.
    virtual void afterNextFrame(std::function<void()> callback) = 0;
};

// Observes the author's input as it reaches the model. Hooks only look: the view applies the
// input whatever they do.
class EditorInputInterceptor {
public:
    virtual ~EditorInputInterceptor() = default;
    // Text typed or committed at a caret.
    virtual void textInserted(const QString &text, bool composing) = 0;
    // Text typed or committed over a selection (`replaced` is the selected text).
    virtual void textReplaced(const QString &text, const QString &replaced, bool composing) = 0;
    virtual void textDeleted() = 0;
    // The selection or the composing range changed without a text change.
    virtual void nonTextUpdate(bool composing) = 0;
    // The input method's uncommitted text changed (a key of a composition); nothing entered
    // the document.
    virtual void composingTextChanged() {}
};

} // namespace inkvale
