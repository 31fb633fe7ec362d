/*
 * Turns keys and menu choices into selections within one line of a reader view. A key goes to
 * handleReaderSelectionKey, which reads the lines and the selection from the host, works on a copy
 * and hands the result back, so the host stays the owner of the state. The selection's raw offsets
 * may be reversed or too long; readerSelectedSpan orders and clamps them, and the commands, the
 * copying and the Return key all rely on it to decide whether there is text.
 */
#include "features/reader/presentation/reader_line_selection.h"

#include "features/reader/domain/reader_copy.h"
#include "shared/domain/text_rules.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>

namespace inkvale {

namespace {

// The first line in that direction with text to select, from `from` on.
std::optional<int> lineWithText(const QStringList &lines, int from, int step) {
    // `from` itself is tested first, and a `from` outside the list simply finds nothing, so
    // callers may step past either end without checking.
    for (int line = from; line >= 0 && line < lines.size(); line += step) {
        if (!TextRules::isBlank(lines.at(line))) return line;
    }
    return std::nullopt;
}

// Moves `selection` by a Shift+key; false for a key that selects nothing. A selection key with
// nowhere to go leaves the selection as it is and is still the selection's.
bool moveByKey(const QStringList &lines, int startLine, std::optional<ReaderLineSelection> &selection, int key) {
    const auto length = [&](int line) { return lines.at(line).size(); };
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const int step = key == Qt::Key_Down ? 1 : -1;
        // With a selection the search starts at the neighbouring line. Without one both keys
        // search downwards from startLine, so Shift+Up also begins with the first line shown that
        // has text.
        const std::optional<int> line =
            selection ? lineWithText(lines, selection->line + step, step) : lineWithText(lines, startLine, 1);
        if (!line) return selection.has_value();
        // Takes the whole new line, whatever part of the old one was selected.
        selection = ReaderLineSelection{*line, 0, length(*line)};
        return true;
    }
    case Qt::Key_Right:
    case Qt::Key_Left:
    case Qt::Key_Home:
    case Qt::Key_End: {
        // Starts from a collapsed selection at the beginning of the line, so a first Shift+Right
        // selects one character and a first Shift+End the whole line.
        if (!selection) {
            const std::optional<int> line = lineWithText(lines, startLine, 1);
            if (!line) return false;
            selection = ReaderLineSelection{*line, 0, 0};
        }
        // Only `end` moves, and it may cross `start`: from 2..2, Shift+Left gives start 2 and end
        // 1, which readerSelectedSpan reads as 1..2.
        const qsizetype end = key == Qt::Key_Right ? selection->end + 1
                              : key == Qt::Key_Left ? selection->end - 1
                              : key == Qt::Key_Home ? 0
                                                    : length(selection->line);
        selection->end = std::clamp<qsizetype>(end, 0, length(selection->line));
        return true;
    }
    default: return false;
    }
}

} // namespace

std::optional<ReaderSelectedSpan> readerSelectedSpan(const QString &lineText, const ReaderLineSelection &selection) {
    if (selection.start == selection.end) return std::nullopt;
    const qsizetype length = lineText.size();
    ReaderSelectedSpan span;
    // Ordered first, then clamped: start 9 and end 4 in a line of 6 characters give 4..6.
    span.start = std::clamp<qsizetype>(std::min(selection.start, selection.end), 0, length);
    span.end = std::clamp<qsizetype>(std::max(selection.start, selection.end), 0, length);
    span.text = lineText.mid(span.start, span.end - span.start);
    if (TextRules::isBlank(span.text)) return std::nullopt;
    return span;
}

std::optional<ReaderSelectionAction> readerSelectionCommand(const QString &action, const QString &lineText,
                                                            const ReaderLineSelection &selection, int paragraphIndex,
                                                            qint64 sourceStart) {
    // The offsets in the command are the ordered and clamped ones, counted from the start of the
    // line; sourceStart is passed on without being added to them. highlightColor stays unset.
    const std::optional<ReaderSelectedSpan> span = readerSelectedSpan(lineText, selection);
    if (!span) return std::nullopt;
    ReaderSelectionAction command;
    command.action = action;
    command.paragraphIndex = paragraphIndex;
    command.sourceStart = sourceStart;
    command.selectedText = span->text;
    command.selectionStart = span->start;
    command.selectionEnd = span->end;
    return command;
}

void readerCopyLineSelection(const QString &lineText, const std::optional<ReaderLineSelection> &selection,
                             const std::function<void(const QString &)> &copyText) {
    const std::optional<ReaderSelectedSpan> span = selection ? readerSelectedSpan(lineText, *selection) : std::nullopt;
    if (!span) return;
    if (copyText) {
        copyText(span->text);
    } else {
        QGuiApplication::clipboard()->setText(span->text);
    }
}

bool handleReaderSelectionKey(ReaderLineSelectionHost &host, QKeyEvent *event) {
    // An exact match, so Shift together with Ctrl or another modifier does not move the selection
    // and falls through to the checks below.
    if (event->modifiers() == Qt::ShiftModifier) {
        const QStringList lines = host.selectionLines();
        std::optional<ReaderLineSelection> current = host.lineSelection();
        // A selection of lines that are gone (the view was laid out again) starts over.
        if (current && (current->line < 0 || current->line >= lines.size())) current.reset();
        // The inner max keeps the upper bound at 0 for an empty list; std::clamp with bounds of 0
        // and -1 would be undefined.
        const int startLine = std::clamp(host.selectionStartLine(), 0, std::max(0, int(lines.size()) - 1));
        // moveByKey indexes `lines` by the selection's line unchecked, so the reset above has to
        // come first.
        if (moveByKey(lines, startLine, current, event->key())) {
            host.hideSelectionMenus();
            host.setLineSelection(current);
            return true;
        }
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier &&
        host.selectionMenusOffered()) {
        const std::optional<ReaderLineSelection> selection = host.lineSelection();
        const QStringList lines = selection ? host.selectionLines() : QStringList();
        // The line is checked against the current list before it is used as an index. A selection
        // without text falls through, and Return is then left to the caller.
        if (selection && selection->line >= 0 && selection->line < lines.size() &&
            readerSelectedSpan(lines.at(selection->line), *selection)) {
            host.showSelectionToolbar();
            return true;
        }
    }
    // Claimed even when nothing is selected; what gets copied is up to the host.
    if (event->matches(QKeySequence::Copy)) {
        host.copyLineSelection();
        return true;
    }
    // Claimed only when there is a selection or a menu to dismiss, so otherwise Escape stays free
    // for the caller.
    if (event->key() == Qt::Key_Escape && (host.lineSelection() || host.selectionMenuShown())) {
        host.hideSelectionMenus();
        host.setLineSelection(std::nullopt);
        return true;
    }
    return false;
}

ReaderSelectionToolbar::Actions readerSelectionToolbarActions(std::function<void(const QString &action)> run,
                                                              std::function<void()> copy, bool annotationsEnabled,
                                                              bool commentsOffered) {
    ReaderSelectionToolbar::Actions actions;
    actions.copy = std::move(copy);
    actions.highlight = [run] { run(QStringLiteral("highlight")); };
    actions.annotate = [run](ReaderAnnotationType type) {
        // Underline maps to "foreshadow", and every type other than thought and underline becomes
        // "annotate".
        run(type == ReaderAnnotationType::thought     ? QStringLiteral("thought")
            : type == ReaderAnnotationType::underline ? QStringLiteral("foreshadow")
                                                      : QStringLiteral("annotate"));
    };
    if (commentsOffered) actions.openComments = [run] { run(QStringLiteral("comment")); };
    actions.annotationsEnabled = annotationsEnabled;
    return actions;
}

QMenu *readerStandardSelectionMenu(QWidget *parent, bool canCopy, std::function<void()> copy) {
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("reader-standard-selection-menu"));
    // The menu deletes itself when it closes, so a caller must not use the pointer after that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu is the context object of the connection, so `copy` cannot be called through it once
    // the menu is gone.
    QAction *action = menu->addAction(ReaderCopy::copySelection(), menu, std::move(copy));
    action->setEnabled(canCopy);
    return menu;
}

} // namespace inkvale
