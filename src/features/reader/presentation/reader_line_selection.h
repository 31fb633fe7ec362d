#pragma once

#include "features/reader/presentation/reader_selection_toolbar.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QKeyEvent;
class QMenu;
class QWidget;

namespace inkvale {

// A selection inside one line of a reader view, as offsets in the line's text. `end` is the
// end the pointer or the keyboard moves; it may lie before `start`.
struct ReaderLineSelection {
    int line = 0;
    qsizetype start = 0;
    qsizetype end = 0;

    bool operator==(const ReaderLineSelection &) const = default;
};

// What a selection command hands the reader page: offsets within the line's text.
struct ReaderSelectionAction {
    // "highlight", "thought", "foreshadow", "annotate" or "comment".
    QString action;
    int paragraphIndex = 0;
    // The line's source start.
    qint64 sourceStart = 0;
    QString selectedText;
    qsizetype selectionStart = 0;
    qsizetype selectionEnd = 0;
    std::optional<QString> highlightColor;

    bool operator==(const ReaderSelectionAction &) const = default;
};

// A reader view the keyboard selects in, line by line: the paged view's page and the
// scrolled document both answer these, and the keys act the same in both.
class ReaderLineSelectionHost {
public:
    virtual ~ReaderLineSelectionHost() = default;

    // The texts of the view's lines in reading order; a blank one has nothing to select.
    virtual QStringList selectionLines() const = 0;
    // Where a selection starts when there is none yet (the first line shown).
    virtual int selectionStartLine() const { return 0; }
    virtual std::optional<ReaderLineSelection> lineSelection() const = 0;
    virtual void setLineSelection(std::optional<ReaderLineSelection> selection) = 0;
    // The book can be annotated or commented on, so a selection offers the reader's toolbar.
    virtual bool selectionMenusOffered() const = 0;
    virtual void showSelectionToolbar() = 0;
    virtual bool selectionMenuShown() const = 0;
    virtual void hideSelectionMenus() = 0;
    virtual void copyLineSelection() = 0;
};

// What a selection of a line holds: ordered and clamped to the line.
struct ReaderSelectedSpan {
    qsizetype start = 0;
    qsizetype end = 0;
    QString text;
};

// None when the selection is collapsed or only white space: such a selection offers no
// reader command.
std::optional<ReaderSelectedSpan> readerSelectedSpan(const QString &lineText, const ReaderLineSelection &selection);

// The reader command `action` for what the selection holds of a line whose text starts at
// `sourceStart` in paragraph `paragraphIndex`; none when it holds no text.
std::optional<ReaderSelectionAction> readerSelectionCommand(const QString &action, const QString &lineText,
                                                            const ReaderLineSelection &selection, int paragraphIndex,
                                                            qint64 sourceStart);

// Copies what the selection holds of its line: through `copyText` when given, else to the
// clipboard. A collapsed or blank selection copies nothing.
void readerCopyLineSelection(const QString &lineText, const std::optional<ReaderLineSelection> &selection,
                             const std::function<void(const QString &)> &copyText);

// Shift+Down and Shift+Up take the next or previous line with text whole; Shift with Right,
// Left, Home and End move the selection's end within its line; Return (or Enter) offers the
// toolbar for a selection with text; the copy keys copy it; Escape drops it. False for every
// other key, which the view leaves to the reader (plain arrows turn pages or scroll).
bool handleReaderSelectionKey(ReaderLineSelectionHost &host, QKeyEvent *event);

// The toolbar's buttons as the reader's selection commands: `run` is given "highlight",
// "annotate", "foreshadow", "thought" or "comment".
ReaderSelectionToolbar::Actions readerSelectionToolbarActions(std::function<void(const QString &action)> run,
                                                              std::function<void()> copy, bool annotationsEnabled,
                                                              bool commentsOffered);

// The menu of a view without a selection with text: copy (enabled only when `canCopy`).
QMenu *readerStandardSelectionMenu(QWidget *parent, bool canCopy, std::function<void()> copy);

} // namespace inkvale
