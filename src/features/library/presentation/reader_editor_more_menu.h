#pragma once

#include "features/library/presentation/reader_editor_palette.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace inkvale {

enum class ReaderEditorMoreAction {
    toggleBookmark,
    settings,
    themePanel,
    typesetPanel,
    rename,
    exportMarkdown,
    exportText,
    importContent,
    historyVersions,
};

struct ReaderEditorMoreMenuItem {
    ReaderEditorMoreAction action;
    // A glyph of `sharedLineIcon`.
    QString icon;
    QString label;

    bool operator==(const ReaderEditorMoreMenuItem &) const = default;
};

// The entries of the chapter's more menu in menu order: bookmark, rename, settings, theme,
// typography, Markdown export, text export, import, history. A sample work is read-only, so
// it has no rename, import or history.
QList<ReaderEditorMoreMenuItem> readerEditorMoreMenuItems(bool chapterBookmarked, bool sampleWork);

// The more menu in the palette's colours, at least 200 wide, 48 high entries. An entry
// whose action `isAvailable` refuses is shown disabled.
class ReaderEditorMoreMenu : public QMenu {
    Q_OBJECT
public:
    ReaderEditorMoreMenu(const QList<ReaderEditorMoreMenuItem> &items, const ReaderEditorPalette &palette,
                         const std::function<bool(ReaderEditorMoreAction)> &isAvailable, QWidget *parent = nullptr);

    QAction *actionFor(ReaderEditorMoreAction action) const;
    const QList<ReaderEditorMoreMenuItem> &items() const { return _items; }

    // Where the menu goes for an anchor in `overlay`'s coordinates: its right edge 26 left of
    // the anchor's left edge, its top at the anchor's top; without an anchor 52 from the
    // right and 60 from the bottom stand in for it. Kept inside the overlay.
    static QPoint placement(const QSize &overlay, const QSize &menu, std::optional<QRect> anchor);

    // Shows the menu over `overlay` and answers the chosen action, or none when it was
    // closed without a choice.
    QCoro::Task<std::optional<ReaderEditorMoreAction>> choose(QWidget *overlay, std::optional<QRect> anchor);

private:
    QList<ReaderEditorMoreMenuItem> _items;
    QList<QAction *> _actions;
};

} // namespace inkvale
