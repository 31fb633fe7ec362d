/*
 * Keeps one hub object per editor state, found again as the state's direct child; settling a state
 * that has no hub does nothing, because no view can be listening yet.
 */
#include "features/editor/presentation/editor_composition.h"

#include "features/editor/domain/editor_state.h"

namespace inkvale {

EditorComposition *EditorComposition::of(EditorState &state) {
    if (auto *hub = state.findChild<EditorComposition *>(QString(), Qt::FindDirectChildrenOnly)) return hub;
    return new EditorComposition(&state);
}

void settleEditorComposition(EditorState &state) {
    if (auto *hub = state.findChild<EditorComposition *>(QString(), Qt::FindDirectChildrenOnly)) emit hub->settleRequested();
}

} // namespace inkvale
