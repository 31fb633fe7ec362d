/*
 * Builds a menu whose actions call back into the given view. Whether an action is enabled is read
 * once, while building, so a menu that is kept does not follow later changes of selection or
 * editability.
 */
#include "features/editor/presentation/editor_context_menu.h"

#include "app/platform/app_tasks.h"
#include "features/editor/presentation/block_editor_view.h"
#include "l10n/app_localizations.h"

#include <QMenu>
#include <QPointer>

namespace inkvale {

QMenu *buildDefaultEditorContextMenu(QWidget *parent, BlockEditorView &view) {
    const auto l10n = AppLocalizations::of(parent);
    EditorState *state = view.editorState();
    // A view without a state still gets a menu, with Cut and Paste disabled.
    const bool editable = state && state->isEditable() && !state->isDisposed();
    const bool hasSelection = !view.selectedModelText().isEmpty();
    auto *menu = new QMenu(parent);
    menu->setAccessibleName(l10n ? l10n->editorTextAreaLabel() : QString());
    // The actions can outlive the view, since the menu belongs to the parent widget; each handler
    // tests this pointer and does nothing once the view is gone.
    QPointer<BlockEditorView> target(&view);
    QAction *cut = menu->addAction(l10n ? l10n->cut() : QStringLiteral("Cut"), menu, [target] {
        if (target) detachTask(target, target->cutSelection(), QStringLiteral("editor cut"));
    });
    cut->setEnabled(editable && hasSelection);
    QAction *copy = menu->addAction(l10n ? l10n->copy() : QStringLiteral("Copy"), menu, [target] {
        if (target) detachTask(target, target->copySelection(), QStringLiteral("editor copy"));
    });
    copy->setEnabled(hasSelection);
    QAction *paste = menu->addAction(l10n ? l10n->paste() : QStringLiteral("Paste"), menu, [target] {
        if (target) detachTask(target, target->pasteClipboard(), QStringLiteral("editor paste"));
    });
    paste->setEnabled(editable);
    menu->addSeparator();
    menu->addAction(l10n ? l10n->selectAll() : QStringLiteral("Select all"), menu, [target] {
        if (target) target->selectAll();
    });
    return menu;
}

} // namespace inkvale
