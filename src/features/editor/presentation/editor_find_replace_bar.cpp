/*
 * Searches the view's model, steps through the matches, replaces them and highlights those near
 * the screen. _matches and _current are the shared state: searches fill them, while stepping,
 * replacing, highlights and the count label read them. While the bar is open, a connection to the
 * state's transactions keeps the matches in step with edits. The bar's own replacements silence
 * that connection through _replacing and then search again. _current must be picked before
 * highlights and controls are refreshed, since both show it.
 */
#include "features/editor/presentation/editor_find_replace_bar.h"

#include "app/theme_service.h"
#include "features/editor/presentation/block_editor_view.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"
#include "shared/domain/control_characters.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace inkvale {

namespace {

// Blocks above and below the viewport whose matches are highlighted too, so that a small
// scroll or a relayout never shows a match without its highlight.
constexpr int findBarHighlightSpareBlocks = 4;

} // namespace

EditorFindReplaceBar::EditorFindReplaceBar(BlockEditorView *view, QWidget *parent) : QWidget(parent), _view(view) {
    setObjectName(QStringLiteral("editorFindReplaceBar"));
    _findField = new QLineEdit(this);
    _findField->installEventFilter(this);
    _replaceField = new QLineEdit(this);
    _replaceField->installEventFilter(this);
    _countLabel = new QLabel(this);
    const auto button = [this](const QString &text) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setAutoRaise(true);
        return b;
    };
    _previousButton = button(QStringLiteral("↑"));
    _nextButton = button(QStringLiteral("↓"));
    _closeButton = button(QStringLiteral("✕"));
    // Both replace buttons start without text, as their words come from the localizations in
    // _retranslate.
    _replaceButton = button(QString());
    _replaceButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    _replaceAllButton = button(QString());
    _replaceAllButton->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(4);
    layout->addWidget(_findField, 0, 0);
    layout->addWidget(_countLabel, 0, 1);
    layout->addWidget(_previousButton, 0, 2);
    layout->addWidget(_nextButton, 0, 3);
    layout->addWidget(_closeButton, 0, 4);
    _replaceRow = new QWidget(this);
    auto *replaceLayout = new QHBoxLayout(_replaceRow);
    replaceLayout->setContentsMargins(0, 0, 0, 0);
    replaceLayout->setSpacing(6);
    replaceLayout->addWidget(_replaceField, 1);
    replaceLayout->addWidget(_replaceButton);
    replaceLayout->addWidget(_replaceAllButton);
    layout->addWidget(_replaceRow, 1, 0, 1, 5);
    layout->setColumnStretch(0, 1);
    _replaceRow->hide();

    connect(_findField, &QLineEdit::textChanged, this, &EditorFindReplaceBar::_search);
    connect(_previousButton, &QToolButton::clicked, this, &EditorFindReplaceBar::previous);
    connect(_nextButton, &QToolButton::clicked, this, &EditorFindReplaceBar::next);
    connect(_closeButton, &QToolButton::clicked, this, &EditorFindReplaceBar::dismiss);
    connect(_replaceButton, &QToolButton::clicked, this, &EditorFindReplaceBar::replaceCurrent);
    connect(_replaceAllButton, &QToolButton::clicked, this, &EditorFindReplaceBar::replaceAll);
    if (ThemeService *theme = ThemeService::instance()) {
        connect(theme, &ThemeService::changed, this, [this](const AppTheme &current) {
            // Once a style has been set through setFindReplaceStyle, theme changes no longer
            // overwrite it.
            if (!_styleSet) {
                _style = defaultEditorFindReplaceStyle(current);
                _refreshHighlights();
            }
        });
        _style = defaultEditorFindReplaceStyle(theme->theme());
    }
    connectRetranslate(this, [this] { _retranslate(); });
    _followView();
    hide();
}

// Qt would end these connections only in the base class destructor, when this class's members are
// already gone. Ending them here keeps the lambdas from reading a destroyed match list.
EditorFindReplaceBar::~EditorFindReplaceBar() {
    disconnect(_stateConnection);
    disconnect(_scrollConnection);
}

void EditorFindReplaceBar::_followView() {
    // Dropping the former connection first keeps a second call, made for a new view, from leaving
    // the bar tied to the old scroll bar.
    disconnect(_scrollConnection);
    if (!_view) return;
    // The highlighted part follows the part on screen.
    _scrollConnection = connect(_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!_matches.isEmpty()) _refreshHighlights();
    });
    // Through this filter eventFilter learns of the viewport being resized or shown, which changes
    // the visible part without any scroll.
    _view->viewport()->installEventFilter(this);
}

void EditorFindReplaceBar::_retranslate() {
    const auto l10n = AppLocalizations::of(this);
    if (!l10n) return;
    _findField->setPlaceholderText(l10n->editorFindField());
    _findField->setAccessibleName(l10n->editorFindField());
    _replaceField->setPlaceholderText(l10n->editorReplaceField());
    _replaceField->setAccessibleName(l10n->editorReplaceField());
    const auto name = [](QToolButton *b, const QString &text) {
        b->setToolTip(text);
        b->setAccessibleName(text);
    };
    name(_previousButton, l10n->editorFindPrevious());
    name(_nextButton, l10n->editorFindNext());
    name(_closeButton, l10n->editorFindClose());
    _replaceButton->setText(l10n->editorReplaceOne());
    name(_replaceButton, l10n->editorReplaceOne());
    _replaceAllButton->setText(l10n->editorReplaceAll());
    name(_replaceAllButton, l10n->editorReplaceAll());
    // The count label holds translated text too, so it is written again in the new language.
    _refreshControls();
}

void EditorFindReplaceBar::setFindReplaceStyle(const EditorFindReplaceStyle &style) {
    _style = style;
    _styleSet = true;
    _refreshHighlights();
}

// The bar is closed along with the switch: the transaction connection belongs to the old view's
// state, and the next _open makes one for the new view.
void EditorFindReplaceBar::setView(BlockEditorView *view) {
    if (_view == view) return;
    disconnect(_stateConnection);
    _matches.clear();
    _current = -1;
    // Has to run while _view is still the old view: with the matches cleared, it removes the
    // highlights there.
    _refreshHighlights();
    if (_view) _view->viewport()->removeEventFilter(this);
    _view = view;
    _followView();
    _refreshControls();
    hide();
}

void EditorFindReplaceBar::showFind() { _open(false); }

void EditorFindReplaceBar::showFindAndReplace() { _open(true); }

void EditorFindReplaceBar::_open(bool replace) {
    _replaceShown = replace;
    _replaceRow->setVisible(replace);
    // The bar may be open already, for example when Ctrl+H follows Ctrl+F; without this, each
    // opening would add another connection and another search per edit.
    disconnect(_stateConnection);
    if (_view && _view->editorState()) {
        // The matches follow every change of the text while the bar is open.
        _stateConnection = connect(_view->editorState(), &EditorState::transactionApplied, this,
                                   [this](const AppliedTransaction &transaction) {
                                       if (!_replacing) _searchAfter(transaction);
                                   });
        // The selected text of one block is what the author wants to find.
        const QString selected = _view->selectedModelText();
        // Text with a line break is not taken over, since blocks are searched one at a time and it
        // would find nothing across them.
        if (!selected.isEmpty() && !selected.contains(u'\n') && selected != _findField->text()) {
            _findField->setText(selected);
        }
    }
    show();
    _findField->setFocus(Qt::ShortcutFocusReason);
    _findField->selectAll();
    // Needed even though setText above already triggers a search: when the field keeps its text no
    // signal comes, and dismiss has emptied the matches.
    _search();
}

// The search text stays in its field, so the next opening starts from it unless a selection
// replaces it.
void EditorFindReplaceBar::dismiss() {
    disconnect(_stateConnection);
    _matches.clear();
    _current = -1;
    _refreshHighlights();
    hide();
    if (_view) _view->setFocus(Qt::OtherFocusReason);
}

// Searches the whole document. Without a state, or with an empty field, the matches become empty
// and the refreshes below clear highlights and count.
void EditorFindReplaceBar::_search() {
    const EditorState *state = _view ? _view->editorState() : nullptr;
    _matches = state ? EditorFindSearch::find(state->document(), _findField->text()) : QList<EditorFindMatch>();
    _pickCurrent();
    _refreshHighlights();
    _refreshControls();
}

void EditorFindReplaceBar::_pickCurrent() {
    const EditorState *state = _view ? _view->editorState() : nullptr;
    _current = -1;
    if (!_matches.isEmpty() && state) {
        // The first match at or after the caret (the first of all when none is).
        _current = 0;
        if (state->selection()) {
            // The start of the selection is used, so a match that is itself selected is picked
            // again. With matches at 2, 10 and 20 in one block, a caret at 11 picks index 2, and a
            // caret at 25 finds none and leaves index 0.
            const TextPosition caret = state->selection()->normalized().start;
            const auto found = std::partition_point(_matches.cbegin(), _matches.cend(), [&](const EditorFindMatch &match) {
                return TextPosition{match.path, match.offset} < caret;
            });
            if (found != _matches.cend()) _current = int(found - _matches.cbegin());
        }
    }
}

void EditorFindReplaceBar::_searchAfter(const AppliedTransaction &transaction) {
    const EditorState *state = _view ? _view->editorState() : nullptr;
    const QString query = _findField->text();
    // A structural change can shift the paths of blocks that were not edited, so the kept matches
    // would point at wrong blocks; everything is searched again.
    if (!state || query.isEmpty() || transaction.changesStructure()) {
        _search();
        return;
    }
    // Only the blocks whose text changed are searched again (typing changes one block of
    // thousands); their matches replace the old ones in document order.
    QList<NodePath> changed;
    for (const EditorOperation &op : transaction.operations) {
        if (op.changesText()) changed << op.path;
    }
    // No text changed, for instance when only formatting did, so the matches and their offsets
    // still hold.
    if (changed.isEmpty()) return;
    // The merge below walks both lists in path order. Sorting provides that order, and removing
    // duplicates keeps a block edited by several operations from having its matches added twice.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    QList<EditorFindMatch> matches;
    matches.reserve(_matches.size());
    auto kept = _matches.cbegin();
    // With matches in blocks 1, 3 and 5 and a change in block 3, this copies those of block 1,
    // drops the old ones of block 3 and adds the new ones; the loop after it copies those of block
    // 5.
    for (const NodePath &path : std::as_const(changed)) {
        for (; kept != _matches.cend() && kept->path < path; ++kept) matches.append(*kept);
        while (kept != _matches.cend() && kept->path == path) ++kept;
        const DocumentNode *node = state->document().nodeAt(path);
        if (node) matches.append(EditorFindSearch::findInBlock(*node, path, query));
    }
    for (; kept != _matches.cend(); ++kept) matches.append(*kept);
    _matches = std::move(matches);
    _pickCurrent();
    _refreshHighlights();
    _refreshControls();
}

void EditorFindReplaceBar::_moveTo(int index) {
    if (_matches.isEmpty() || !_view || !_view->editorState()) return;
    // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
    // size: with 5 matches, index -1 gives 4 and index 5 gives 0.
    _current = (index % int(_matches.size()) + int(_matches.size())) % int(_matches.size());
    _view->editorState()->updateSelection(_matches[_current].selection(), SelectionUpdateReason::searchHighlight);
    _view->ensureCursorVisible();
    // Comes after the scroll, because the highlighted range depends on what is visible; it also
    // moves the current colour to the new match.
    _refreshHighlights();
    _refreshControls();
}

void EditorFindReplaceBar::next() {
    if (_matches.isEmpty()) return;
    // The first step shows the match found, later ones move on.
    const bool onCurrent = _view && _view->editorState() && _current >= 0 &&
                           _view->editorState()->selection() == _matches[_current].selection();
    _moveTo(onCurrent ? _current + 1 : std::max(0, _current));
}

void EditorFindReplaceBar::previous() {
    if (_matches.isEmpty()) return;
    // Steps back from _current even when that match is not selected yet; from the first match it
    // wraps to the last.
    _moveTo(_current - 1);
}

// The replace methods ask this as well as the buttons, because Enter in the replace field does not
// pass through a button's enabled state.
bool EditorFindReplaceBar::_canReplace() const {
    const EditorState *state = _view ? _view->editorState() : nullptr;
    return state && state->isEditable() && !state->isDisposed();
}

bool EditorFindReplaceBar::replaceCurrent() {
    if (!_canReplace() || _current < 0 || _current >= _matches.size()) return false;
    EditorState *state = _view->editorState();
    const EditorFindMatch match = _matches[_current];
    EditorTransaction transaction;
    // Control characters are removed before the length is taken, so the caret position below fits
    // the text really inserted.
    const QString replacement = ControlCharacters::removed(_replaceField->text());
    // The caret goes behind the new text so that the next search does not pick a match inside it.
    // Replacing "a" with "aa" at offset 4 puts the caret at 6, and the following match is sought
    // from there.
    transaction.replaceText(match.path, match.offset, match.length, replacement)
        .setHistory(EditorTransaction::History::newStep)
        .setReason(SelectionUpdateReason::uiEvent)
        .setSelectionAfter(TextSelection::caret(match.path, match.offset + int(replacement.size())));
    // Holds back _searchAfter during apply; the full search below takes its place. It must be
    // reset on failure too, or later edits would no longer update the matches.
    _replacing = true;
    const bool applied = state->apply(std::move(transaction));
    _replacing = false;
    if (!applied) return false;
    _search();
    // Selects the next match, so repeated calls work through the document; past the last match the
    // search starts over from the first.
    if (_current >= 0) _moveTo(_current);
    return true;
}

bool EditorFindReplaceBar::replaceAll() {
    if (!_canReplace() || _matches.isEmpty()) return false;
    EditorTransaction transaction = EditorFindSearch::replaceAll(_matches, ControlCharacters::removed(_replaceField->text()));
    // No highlight cursor has to follow the thousands of edits.
    _view->setExtraSelections({});
    _replacing = true;
    const bool applied = _view->editorState()->apply(std::move(transaction));
    _replacing = false;
    // Runs after a failed apply as well, which brings back the highlights removed above. When the
    // replacement contains the search text, the new occurrences show up as matches but are not
    // replaced again.
    _search();
    return applied;
}

void EditorFindReplaceBar::_refreshHighlights() {
    if (!_view) return;
    if (_matches.isEmpty()) {
        _view->setExtraSelections({});
        return;
    }
    QList<QTextEdit::ExtraSelection> selections;
    const DocumentProjector &projector = _view->projector();
    // A match whose position the projector cannot give gets -1, which the loop below skips.
    const auto startOf = [&](const EditorFindMatch &match) {
        return projector.documentPosition({match.path, match.offset}).value_or(-1);
    };
    // Only the matches on screen are highlighted. Each highlight is a text cursor that the
    // document moves on every edit, so thousands of them make each edit cost thousands of
    // steps; the set is made again as the view scrolls or the matches change.
    // The view's own range, not a hit test: one on a document still being laid out can
    // answer a block far from the screen.
    const EditorView::VisibleRange visible = _view->visibleRange();
    if (visible.first < 0) {
        _view->setExtraSelections({});
        return;
    }
    // The visible range counts top-level blocks, so the window is measured in children of the
    // root, and nested blocks fall within their root's span.
    const int roots = int(_view->editorState()->document().root().children.size());
    const auto rootStart = [&](int root) {
        const auto entry = projector.entryIndex({root});
        return entry ? projector.entryStart(*entry) : 0;
    };
    // With blocks 10 to 30 visible and 4 spare, the window starts at block 6 and ends where block
    // 35 begins, so block 34 is the last one inside. Near either end of the document it is cut to
    // the blocks there are.
    const int from = rootStart(std::max(0, visible.first - findBarHighlightSpareBlocks));
    const int after = visible.last + findBarHighlightSpareBlocks + 1;
    const int to = after < roots ? rootStart(after) : _view->document()->characterCount();
    // Matches come in document order: the first one ending on screen is found by halving.
    const auto begin = std::partition_point(_matches.cbegin(), _matches.cend(), [&](const EditorFindMatch &match) {
        return startOf(match) + match.length < from;
    });
    for (auto it = begin; it != _matches.cend(); ++it) {
        const int start = startOf(*it);
        // Later matches lie further down still, so the loop can end here.
        if (start > to) break;
        if (start < 0) continue;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(_view->document());
        selection.cursor.setPosition(start);
        selection.cursor.setPosition(start + it->length, QTextCursor::KeepAnchor);
        // The index is counted from the start of the whole list, as _current is, not from the
        // first match in the window.
        const bool current = int(it - _matches.cbegin()) == _current;
        selection.format.setBackground(current ? _style.currentMatchColor : _style.otherMatchColor);
        selections.append(selection);
    }
    _view->setExtraSelections(selections);
}

void EditorFindReplaceBar::_refreshControls() {
    const bool any = !_matches.isEmpty();
    _previousButton->setEnabled(any);
    _nextButton->setEnabled(any);
    _replaceButton->setEnabled(any && _canReplace());
    _replaceAllButton->setEnabled(any && _canReplace());
    _replaceField->setReadOnly(!_canReplace());
    const auto l10n = AppLocalizations::of(this);
    // An empty field shows no count at all, since nothing has been searched for and "no matches"
    // would mislead.
    if (!l10n || _findField->text().isEmpty()) {
        _countLabel->clear();
    } else if (!any) {
        _countLabel->setText(l10n->editorFindNoMatches());
    } else {
        // _current counts from 0 and the label from 1.
        _countLabel->setText(l10n->editorFindMatchCount(QString::number(_current + 1), QString::number(_matches.size())));
    }
}

bool EditorFindReplaceBar::eventFilter(QObject *watched, QEvent *event) {
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && _view && watched == _view->viewport() &&
        !_matches.isEmpty()) {
        // Only refreshes the highlights; the event still goes on to the viewport, as the filter
        // does not consume it.
        _refreshHighlights();
    }
    if (event->type() == QEvent::KeyPress && (watched == _findField || watched == _replaceField)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // In the replace field Enter replaces with or without Shift; only the find field uses
            // Shift to go backwards.
            if (watched == _replaceField) {
                replaceCurrent();
            } else if (key->modifiers() & Qt::ShiftModifier) {
                previous();
            } else {
                next();
            }
            // Consumes the key, so the line edit does not handle Enter as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace inkvale
