#pragma once

#include "features/editor/presentation/editor_find_replace.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace inkvale {

class BlockEditorView;

// The find and replace bar of one editor view. Matches are searched in the model's text and
// highlighted in the view where it shows them; Enter and Shift+Enter in the find field go to the next and the
// previous match, wrapping around. Replacing never happens in a read-only editor, and
// replacing all is one undo step.
class EditorFindReplaceBar : public QWidget {
    Q_OBJECT

public:
    explicit EditorFindReplaceBar(BlockEditorView *view, QWidget *parent = nullptr);
    ~EditorFindReplaceBar() override;

    // Another view (or none) is searched from now on; the bar closes and the old view loses
    // its highlights.
    void setView(BlockEditorView *view);
    BlockEditorView *view() const { return _view; }

    void showFind();
    void showFindAndReplace();
    // Hides the bar and its highlights.
    void dismiss();
    bool isReplaceShown() const { return _replaceShown; }

    void setFindReplaceStyle(const EditorFindReplaceStyle &style);
    const EditorFindReplaceStyle &findReplaceStyle() const { return _style; }

    QLineEdit *findField() const { return _findField; }
    QLineEdit *replaceField() const { return _replaceField; }
    const QList<EditorFindMatch> &matches() const { return _matches; }
    // -1 without matches.
    int currentIndex() const { return _current; }

    void next();
    void previous();
    bool replaceCurrent();
    bool replaceAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _open(bool replace);
    void _search();
    // After an edit: the blocks it changed are searched again, or everything when blocks
    // came or went.
    void _searchAfter(const AppliedTransaction &transaction);
    void _pickCurrent();
    void _moveTo(int index);
    // Highlights the matches in and near the viewport.
    void _refreshHighlights();
    void _followView();
    void _refreshControls();
    void _retranslate();
    bool _canReplace() const;

    QPointer<BlockEditorView> _view;
    EditorFindReplaceStyle _style;
    bool _styleSet = false;
    QLineEdit *_findField = nullptr;
    QLineEdit *_replaceField = nullptr;
    QLabel *_countLabel = nullptr;
    QToolButton *_previousButton = nullptr;
    QToolButton *_nextButton = nullptr;
    QToolButton *_closeButton = nullptr;
    QToolButton *_replaceButton = nullptr;
    QToolButton *_replaceAllButton = nullptr;
    QWidget *_replaceRow = nullptr;
    QList<EditorFindMatch> _matches;
    int _current = -1;
    bool _replaceShown = false;
    bool _replacing = false;
    QMetaObject::Connection _stateConnection;
    QMetaObject::Connection _scrollConnection;
};

} // namespace inkvale
