#pragma once

#include "app/app_theme_tokens.h"
#include "features/editor/presentation/editor_config.h"

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace inkvale {

class BlockEditorView;

// The format toolbar floating over a selected range of an editor view: 40 high, rounded,
// on the inverse surface with a soft shadow; active items on the primary container;
// separators between item groups. Shown only while a range (not a caret) is selected.
class EditorFloatingToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 40;
    static constexpr int radius = 8;

    EditorFloatingToolbar(BlockEditorView *view, QWidget *host);

    void setItems(QList<EditorToolbarItem> items);
    const QList<EditorToolbarItem> &items() const { return _items; }
    void setColorScheme(const AppColorScheme &scheme);
    // The button of an item; nullptr for an unknown id.
    QToolButton *button(const QString &id) const;
    // Shows or hides the bar for the current selection.
    void sync();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _rebuild();
    void _refreshStates();
    void _place();

    QPointer<BlockEditorView> _view;
    QList<EditorToolbarItem> _items;
    QList<QToolButton *> _buttons;
    QList<int> _separatorsAfter;
    AppColorScheme _scheme;
};

} // namespace inkvale
