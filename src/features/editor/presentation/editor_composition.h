#pragma once

#include <QObject>

namespace inkvale {

class EditorState;

// Reaches every view that shows one editor state, so that code which changes the document on
// its own can first settle the author's open input-method composition there. Otherwise the
// input method keeps composing against text that has moved, and its next commit lands at a
// stale place or repeats text.
class EditorComposition : public QObject {
    Q_OBJECT

public:
    // The state's hub, made on first use; it lives as long as the state.
    static EditorComposition *of(EditorState &state);

signals:
    // Views commit or reset their open preedit before this returns.
    void settleRequested();

private:
    explicit EditorComposition(QObject *parent) : QObject(parent) {}
};

// Commits (into the model) or resets the open preedit of every view showing `state`. Call it
// before applying any transaction the author did not type: conversions, AI insertion,
// restore, import, reveal, position restore.
void settleEditorComposition(EditorState &state);

} // namespace inkvale
