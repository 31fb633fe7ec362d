#pragma once

#include "features/reader/application/reader_device_services.h"
#include "features/reader/domain/reader_line_pagination.h"
#include "features/reader/domain/reader_records.h"
#include "features/reader/domain/reader_style_state.h"
#include "features/reader/presentation/reader_colors.h"
#include "features/reader/presentation/reader_line_selection.h"
#include "features/reader/presentation/reader_paragraph_spans.h"

#include <QHash>
#include <QPointer>
#include <QTextLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace inkvale {

class AppClock;
class ReaderSelectionToolbar;

using ReaderSelectionHandler = std::function<void(const ReaderSelectionAction &)>;
using ReaderAnnotationTapHandler = std::function<void(const ReaderAnnotationSnapshot &)>;

// Everything one page shows.
struct ReaderPageContent {
    QString displayTitle;
    ReaderMeasuredPage page;
    int pageIndex = 0;
    int pageCount = 1;
    ReaderColors colors;
    // Bounded for layout (readerLayoutStyle).
    ReaderStyleState style;
    std::optional<ReaderBatterySnapshot> battery;
    QHash<int, QList<ReaderAnnotationSnapshot>> annotationsByParagraph;
    bool isAuthoring = false;
    bool supportsCommentPanel = false;
    std::optional<ReaderTextLocator> searchHighlightLocator;
};

struct ReaderPageHandlers {
    ReaderSelectionHandler onSelectionAction;
    ReaderAnnotationTapHandler onAnnotationTap;
    // The system clipboard when not given.
    std::function<void(const QString &)> copyText;
    // Where the footer reads the time; the system clock when not given.
    std::shared_ptr<AppClock> clock;
};

// One page of the paged view, painted as a whole: the running header, its measured lines and
// the footer. Each line is drawn in the body font one pixel smaller than it was measured,
// inside the measured line box, so it never wraps; a line wider than the page is scaled
// down. Text is selected within one line (press, drag, release, or Shift with the arrows); a
// selection opens the reader's toolbar where the book can be annotated or commented on.
class ReaderPageWidget : public QWidget, private ReaderLineSelectionHost {
    Q_OBJECT
public:
    ReaderPageWidget(ReaderPageContent content, ReaderPageHandlers handlers, QWidget *parent = nullptr);
    ~ReaderPageWidget() override;

    const ReaderPageContent &content() const { return _content; }

    // For tests and the pager: the line boxes and where a character of a line's text sits.
    int lineCount() const { return int(_lines.size()); }
    QRectF lineBox(int line) const;
    // The point at the left edge of `position` (within the line's text, after the indent).
    QPointF characterPoint(int line, qsizetype position) const;
    // The selection as (line, start, end) in the line's text, when there is one.
    using Selection = ReaderLineSelection;
    std::optional<Selection> selection() const;
    ReaderSelectionToolbar *toolbar() const;
    QMenu *standardMenu() const;

    // The keys of the selection (Shift with the arrows, Return, copy, Escape), from this page
    // or from the view that holds the keyboard for it; false for any other key.
    bool handleSelectionKey(QKeyEvent *event);
    // The menu key: the selection's toolbar, else the standard menu.
    void openMenuFromKeyboard();

    // Empty when the page has lines.
    static QString emptyText();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct PageLine {
        ReaderLineEntry entry;
        qsizetype indent = 0;
        std::unique_ptr<QTextLayout> layout;
        ReaderParagraphSpans spans;
        QRectF box;
        double x = 0;
        double scale = 1;
        double baselineOffset = 0;
    };

    void _build();
    std::optional<std::pair<int, qsizetype>> _hit(QPointF point, bool onTextOnly) const;
    bool _menusOffered() const { return _content.isAuthoring || _content.supportsCommentPanel; }
    // Offsets of the selection in its line's text, after the indent, and the text.
    std::optional<ReaderSelectionAction> _selectionCommand(const QString &action) const;
    void _openMenu(QPoint at, bool fromKeyboard);
    void _showToolbar();
    void _hideMenus();
    void _copySelection();
    void _updateAccessibleName();

    QStringList selectionLines() const override;
    std::optional<ReaderLineSelection> lineSelection() const override { return _selection; }
    void setLineSelection(std::optional<ReaderLineSelection> selection) override;
    bool selectionMenusOffered() const override { return _menusOffered(); }
    void showSelectionToolbar() override { _showToolbar(); }
    bool selectionMenuShown() const override { return bool(_toolbar); }
    void hideSelectionMenus() override { _hideMenus(); }
    void copyLineSelection() override { _copySelection(); }

    ReaderPageContent _content;
    ReaderPageHandlers _handlers;
    std::vector<PageLine> _lines;
    std::optional<Selection> _selection;
    // The line a press started a selection in.
    std::optional<int> _pressLine;
    QPointF _pressPoint;
    bool _moved = false;
    QPointer<ReaderSelectionToolbar> _toolbar;
    QPointer<QMenu> _standardMenu;
};

} // namespace inkvale
