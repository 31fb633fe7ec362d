#pragma once

#include "features/editor/domain/editor_state.h"
#include "features/editor/presentation/block_editor_view.h"

#include <QStringList>
#include <QTest>

#include <memory>

namespace inkvale::test {

EditorDocument paragraphDocument(const QStringList &texts);
QStringList paragraphTexts(const EditorDocument &document);

// One shown editor view over one state on the offscreen platform, with the drift checker on
// and every finding recorded instead of asserted.
struct ShownEditorView {
    explicit ShownEditorView(const EditorDocument &document, QSize size = QSize(480, 360));
    ~ShownEditorView();

    void select(const TextSelection &selection) { state->updateSelection(selection); }
    // One key event per grapheme, each carrying its text (so an emoji arrives whole).
    void type(const QString &text);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QStringList texts() const { return paragraphTexts(state->document()); }
    // The text of every view block, as `QTextBlock::text` gives it.
    QStringList viewBlocks() const;

    std::unique_ptr<EditorState> state;
    std::unique_ptr<BlockEditorView> view;
    QList<BlockEditorView::DriftReport> drifts;
};

} // namespace inkvale::test
