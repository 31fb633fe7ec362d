#pragma once

#include <QAccessibleWidget>

namespace inkvale {

class BlockEditorView;

// The editor's face to assistive technology: its text, caret and selections can be read and
// set, but it offers no editing interface, so nothing can change the text behind the model.
class BlockEditorViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit BlockEditorViewAccessible(BlockEditorView *view);

    // Installs the factory that gives every editor view this interface (once per process).
    static void install();

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    BlockEditorView *_view() const;
};

} // namespace inkvale
