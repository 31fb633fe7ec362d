#pragma once

#include "features/editor/domain/editor_transaction.h"
#include "features/editor/domain/keep_focus_counter.h"
#include "features/editor/presentation/editor_config.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>

class QListWidget;

namespace inkvale {

class BlockEditorView;

// One command of the slash menu. `build` adds its changes to the transaction that has
// already removed "/" and the filter text; `at` is where the "/" stood.
struct EditorSlashMenuItem {
    QString id;
    QString label;
    QStringList keywords;
    std::function<void(EditorTransaction &transaction, const TextPosition &at)> build;
    // Drawn before the label when set, in the highlighted row's form for the current row.
    std::function<QIcon(bool highlighted)> icon;
    // A disabled item stays listed, drawn dimmed with the reason as its tooltip; choosing it
    // shows the reason and leaves the text alone.
    bool enabled = true;
    QString disabledReason;
};

// The slash menu over an editor view: opened after a "/" typed at a caret, it lists the
// items matching the text typed after the "/", takes the arrow keys, Enter and Escape while
// the editor keeps the focus, and closes when the caret leaves that text. It holds the
// view's keep-focus counter while open.
class EditorSlashMenu : public QFrame {
    Q_OBJECT
public:
    // The block types in which "/" opens the menu by default.
    static const QStringList &defaultAllowedBlockTypes();

    // `slash` is where the "/" is (or is about to be) typed.
    EditorSlashMenu(BlockEditorView *view, QList<EditorSlashMenuItem> items, const TextPosition &slash);
    ~EditorSlashMenu() override;

    // The character shortcut that opens the menu: only at a caret in an allowed block of an
    // editable state; the "/" is still typed. `view` is asked when the "/" comes.
    static EditorCharacterShortcutEvent command(std::function<BlockEditorView *()> view,
                                                std::function<QList<EditorSlashMenuItem>()> items,
                                                QStringList allowedBlockTypes = defaultAllowedBlockTypes());
    // The menu open over a view, if any.
    static EditorSlashMenu *openOn(const BlockEditorView *view);

    QString filter() const { return _filter; }
    QList<EditorSlashMenuItem> visibleItems() const { return _visible; }
    int currentIndex() const { return _current; }
    void moveCurrent(int step);
    // Removes "/" and the filter and runs the item, as one step of the undo history.
    bool runCurrent();
    bool run(int index);
    void dismiss();

signals:
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _sync();
    void _refilter();
    void _place();
    void _refreshIcons();

    QPointer<BlockEditorView> _view;
    QList<EditorSlashMenuItem> _items;
    QList<EditorSlashMenuItem> _visible;
    TextPosition _slash;
    QString _filter;
    int _current = 0;
    bool _slashTyped = false;
    bool _closing = false;
    std::unique_ptr<KeepFocusGuard> _keepFocus;
    QListWidget *_list;
};

} // namespace inkvale
