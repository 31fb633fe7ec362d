/*
 * Builds and reads back plain paragraph documents, and drives a shown editor view with Qt key
 * events. The constructor switches on drift recording before it binds the state, so the first
 * build of the view is covered too, and the destructor removes the view before the state it points
 * to.
 */
#include "editor_view_test_support.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextBoundaryFinder>

namespace inkvale::test {

EditorDocument paragraphDocument(const QStringList &texts) {
    EditorDocument document;
    for (const QString &text : texts) document.root().children.push_back(DocumentNode::paragraph(text));
    return document;
}

QStringList paragraphTexts(const EditorDocument &document) {
    QStringList out;
    for (const DocumentNode &node : document.root().children) out.append(node.plainText());
    return out;
}

ShownEditorView::ShownEditorView(const EditorDocument &document, QSize size)
    : state(std::make_unique<EditorState>(document)), view(std::make_unique<BlockEditorView>()) {
    view->setDriftCheckEnabled(true);
    // The handler captures this, so the object must stay at one address while the view lives.
    view->setDriftHandler([this](const BlockEditorView::DriftReport &report) { drifts.append(report); });
    view->setEditorState(state.get());
    view->resize(size);
    view->show();
    QApplication::setActiveWindow(view.get());
    view->setFocus();
    if (!QTest::qWaitForWindowExposed(view.get())) qWarning("editor view not exposed");
}

ShownEditorView::~ShownEditorView() {
    view.reset();
    state.reset();
}

void ShownEditorView::type(const QString &text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = graphemes.toNextBoundary();
        // The finder returns -1 when no boundary is left; taking the rest of the text then lets
        // the loop end.
        if (to < 0) to = text.size();
        const QString piece = text.mid(from, to - from);
        // Only a single letter or digit gets a key code, "a" giving 0x41. Punctuation and emoji
        // are sent with key 0 and are carried by their text alone.
        const int key = piece.size() == 1 && piece.at(0).isLetterOrNumber() ? piece.at(0).toUpper().unicode() : 0;
        QTest::sendKeyEvent(QTest::Press, view.get(), Qt::Key(key), piece, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, view.get(), Qt::Key(key), piece, Qt::NoModifier);
        from = to;
    }
}

void ShownEditorView::key(int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(view.get(), Qt::Key(key), modifiers);
}

QStringList ShownEditorView::viewBlocks() const {
    QStringList out;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) out.append(block.text());
    return out;
}

} // namespace inkvale::test
