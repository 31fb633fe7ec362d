#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QStandardItemModel;
class QToolButton;
class QVariantAnimation;

namespace inkvale {

// One row of the command palette; the caller maps the id to what it runs.
struct DesktopPaletteEntry {
    QString id;
    QString title;
    QString subtitle; // empty for none
    QString icon;     // a name of sharedLineIcon

    bool operator==(const DesktopPaletteEntry &) const = default;
};

// The entries whose title or subtitle holds the trimmed query, case-insensitively, in their
// order; all of them for a blank query.
QList<DesktopPaletteEntry> filterDesktopPaletteEntries(const QList<DesktopPaletteEntry> &entries, const QString &query);

// The content of the palette: a title, the search field and the results, rows of 64 pixels.
// Keys reach it before the field; it chooses an entry or closes, the caller's layer does the rest.
class DesktopCommandPaletteBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 64;
    static constexpr int scrollMilliseconds = 120;

    DesktopCommandPaletteBody(QList<DesktopPaletteEntry> entries, QString title, QString hintText,
                              QWidget *parent = nullptr);

    QList<DesktopPaletteEntry> _filteredEntries() const;
    // The highlighted row: the selection clamped to the results, 0 without results.
    int highlightedIndex() const;
    int _selectedIndex = 0;
    QLineEdit *searchField() const { return _search; }
    QListView *resultList() const { return _list; }
    QLabel *emptyLabel() const { return _empty; }
    // The height the content wants for its results.
    int preferredHeight() const;

    // Whether the key was handled; only key presses that are not repeats are.
    bool _handleKeyEvent(QKeyEvent *event);
    void _moveSelection(int delta);

    // The list offset that brings row `target` into view, or none when it already shows.
    static std::optional<int> scrollOffsetFor(int target, int offset, int viewportHeight, int maxOffset);

signals:
    void chosen(const DesktopPaletteEntry &entry);
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _refresh();
    void _scrollIntoView(int target);

    QList<DesktopPaletteEntry> _entries;
    QLabel *_title = nullptr;
    QToolButton *_close = nullptr;
    QLineEdit *_search = nullptr;
    QListView *_list = nullptr;
    QLabel *_empty = nullptr;
    QStandardItemModel *_model = nullptr;
    QVariantAnimation *_scroll = nullptr;
};

// Shows the palette at the top of the context's window and completes with the chosen entry,
// or nothing when it was closed without a choice.
QCoro::Task<std::optional<DesktopPaletteEntry>> showDesktopCommandPalette(QWidget *context,
                                                                         QList<DesktopPaletteEntry> entries,
                                                                         QString title, QString hintText);

} // namespace inkvale
