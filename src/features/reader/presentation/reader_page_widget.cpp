/*
 * Lays out and paints one page of already measured lines, and turns mouse and key input into a
 * selection within a single line. The constructor and each resize run _build, which fills _lines
 * with a text layout, box, scale and left edge for each line; painting, hit testing and the menus
 * then read those records. Positions in a selection count characters of the line's own text, so
 * whatever talks to a layout adds the line's indent and whatever reads from it takes the indent
 * off. A press starts the selection, moves stretch it, and the release either opens the toolbar or
 * treats the click as a tap on an annotation.
 */
#include "features/reader/presentation/reader_page_widget.h"

#include "app/platform/app_clock.h"
#include "features/reader/domain/reader_page_geometry.h"
#include "features/reader/presentation/reader_body_text.h"
#include "features/reader/domain/reader_copy.h"
#include "features/reader/presentation/reader_page_decorations.h"
#include "features/reader/presentation/reader_selection_toolbar.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace inkvale {

namespace {

QTextCharFormat baseFormat(const ReaderColors &colors) {
    QTextCharFormat format;
    format.setForeground(colors.text);
    return format;
}

// The indent is a number of characters put before the text, not pixels, and only a paragraph's
// first line gets one. A textIndent of 1.6 gives 2.
int drawnIndent(const ReaderLineEntry &entry, const ReaderStyleState &style) {
    if (!entry.startsParagraph || !style.textIndentEnabled || style.textIndent <= 0) return 0;
    return int(std::lround(style.textIndent));
}

} // namespace

ReaderPageWidget::ReaderPageWidget(ReaderPageContent content, ReaderPageHandlers handlers, QWidget *parent)
    : QWidget(parent), _content(std::move(content)), _handlers(std::move(handlers)) {
    setObjectName(QStringLiteral("reader-page"));
    // paintEvent fills no background, so Qt has to draw what lies behind the page first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // shape over text and annotations.
    setMouseTracking(true);
    // The pager holds the keyboard for its pages and hands their keys on: a page that held it
    // would drop it to the window's next control when it is turned away and hidden.
    setFocusPolicy(Qt::NoFocus);
    // The footer calls the clock on painting without testing it, so one must be set here.
    if (!_handlers.clock) _handlers.clock = AppClock::system();
    _build();
    _updateAccessibleName();
}

ReaderPageWidget::~ReaderPageWidget() {
    if (_toolbar) _toolbar->deleteLater();
}

ReaderSelectionToolbar *ReaderPageWidget::toolbar() const { return _toolbar.data(); }

QMenu *ReaderPageWidget::standardMenu() const { return _standardMenu.data(); }

QString ReaderPageWidget::emptyText() { return ReaderCopy::empty(); }

void ReaderPageWidget::_updateAccessibleName() {
    // Page indexes count from 0 and readers from 1: index 0 of 12 is announced as page 1.
    setAccessibleName(ReaderCopy::pageAccessibleName(_content.displayTitle, _content.pageIndex + 1, _content.pageCount));
}

// Rebuilds each line from _content and the current size. The entries and their order stay the same
// across calls, so a selection or a pressed line, both kept as a line index, still fits after a
// resize.
void ReaderPageWidget::_build() {
    _lines.clear();
    const ReaderStyleState &style = _content.style;
    const ReaderPageGeometry geometry = readerPageGeometry(style, size());
    const QFont font = readerDrawingFont(style);
    const QFontMetricsF metrics(font);
    const double ascent = metrics.ascent();
    const double descent = metrics.descent();
    const double boxHeight = geometry.lineHeight;
    const double glyphs = ascent + descent;
    // Spare height in the line box is split above and below the glyphs in the ratio of ascent to
    // descent. With ascent 15, descent 5 and a box of 30, the spare 10 gives 7.5 above, so the
    // baseline sits 22.5 below the top. The test avoids dividing by zero.
    const double baselineOffset = (glyphs > 0 ? (boxHeight - glyphs) * ascent / glyphs : 0) + ascent;
    const double spacing = style.resolveParagraphSpacingPixels();
    const QList<ReaderLineEntry> &entries = _content.page.lines;

    double topPad = geometry.topPad;
    // A page that opens in the middle of a paragraph starts a little higher, by 40% of the top
    // padding but at most 6. Padding of 10 becomes 6, and padding of 20 becomes 14.
    if (!entries.isEmpty() && !entries.first().startsParagraph) topPad = std::max(0.0, topPad - std::min(6.0, 0.4 * topPad));
    double y = geometry.headerBand + topPad;
    const double left = geometry.left;
    const double width = geometry.contentWidth;
    const QTextCharFormat base = baseFormat(_content.colors);
    for (int i = 0; i < entries.size(); ++i) {
        const ReaderLineEntry &entry = entries.at(i);
        PageLine line;
        line.entry = entry;
        line.indent = drawnIndent(entry, style);
        // The layout's text is the indent followed by the entry's text. Every offset elsewhere is
        // shifted by line.indent, so the indent text must be exactly that many characters long.
        const QString text = _buildIndentText(int(line.indent)) + entry.text;
        line.spans = _buildParagraphSpans(base, _content.annotationsByParagraph.value(entry.paragraphIndex),
                                          entry.sourceEnd, entry.sourceStart, entry.text, true, true,
                                          bool(_handlers.onAnnotationTap), _content.searchHighlightLocator);
        QList<QTextLayout::FormatRange> formats = line.spans.formatRanges();
        // The spans are computed on the entry's text alone, so their ranges move right by the
        // indent to fall on the same characters in the layout.
        for (QTextLayout::FormatRange &range : formats) range.start += int(line.indent);
        line.layout = std::make_unique<QTextLayout>(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        line.layout->setTextOption(option);
        line.layout->setFormats(formats);
        line.layout->beginLayout();
        QTextLine textLine = line.layout->createLine();
        if (textLine.isValid()) {
            // A width no line reaches keeps the whole text in this one QTextLine, so
            // naturalTextWidth below measures all of it.
            textLine.setLineWidth(1e6);
            textLine.setPosition(QPointF(0, 0));
        }
        line.layout->endLayout();
        const double natural = textLine.isValid() ? textLine.naturalTextWidth() : 0;
        line.box = QRectF(left, y, width, boxHeight);
        line.baselineOffset = baselineOffset;
        if (natural > width && natural > 0) {
            // Scaled down, never up.
            line.scale = width / natural;
            line.x = left;
        } else {
            // The room left over decides the left edge: a width of 360 and a text of 300 leave 60,
            // so a centred line moves right by 30 and a right-aligned one by 60.
            const double room = width - natural;
            switch (style.textAlign) {
            case ReaderTextAlign::center: line.x = left + room / 2; break;
            case ReaderTextAlign::right: line.x = left + room; break;
            // A single line is its paragraph's last one for justification: drawn as it is.
            case ReaderTextAlign::left:
            case ReaderTextAlign::justify: line.x = left; break;
            }
        }
        // The record owns its layout through a unique_ptr, so it can only be moved into the list.
        _lines.push_back(std::move(line));
        y += boxHeight;
        // Paragraph spacing goes only between two lines of different paragraphs, never after the
        // page's last line.
        if (i + 1 < entries.size() && entries.at(i + 1).paragraphIndex != entry.paragraphIndex) y += spacing;
    }
}

QRectF ReaderPageWidget::lineBox(int line) const {
    if (line < 0 || line >= int(_lines.size())) return {};
    return _lines.at(size_t(line)).box;
}

// The layout measures unscaled text with the indent in it, so the position is shifted by the
// indent and the resulting x is scaled before the line's left edge is added. The height is the
// middle of the line box.
QPointF ReaderPageWidget::characterPoint(int lineIndex, qsizetype position) const {
    if (lineIndex < 0 || lineIndex >= int(_lines.size())) return {};
    const PageLine &line = _lines.at(size_t(lineIndex));
    const QTextLine textLine = line.layout->lineAt(0);
    const double x = textLine.isValid() ? textLine.cursorToX(int(position + line.indent)) : 0;
    return {line.x + x * line.scale, line.box.center().y()};
}

// Finds the line under a point and the nearest character position in it. With onTextOnly, the
// indent and the blank space beside the text count as a miss; without it, such points snap to the
// nearer end of the line.
std::optional<std::pair<int, qsizetype>> ReaderPageWidget::_hit(QPointF point, bool onTextOnly) const {
    for (int i = 0; i < int(_lines.size()); ++i) {
        const PageLine &line = _lines.at(size_t(i));
        // The bottom edge is left out, so a point on the border of two touching boxes belongs to
        // the lower one. A point in the spacing between paragraphs matches no box and ends as a
        // miss.
        if (point.y() < line.box.top() || point.y() >= line.box.bottom()) continue;
        const QTextLine textLine = line.layout->lineAt(0);
        if (!textLine.isValid()) return std::nullopt;
        const double width = textLine.naturalTextWidth() * line.scale;
        const double start = line.x + textLine.cursorToX(int(line.indent)) * line.scale;
        if (onTextOnly && (point.x() < start || point.x() > line.x + width)) return std::nullopt;
        // Undoes the scale before asking the layout: 180 pixels into a line drawn at 0.9 is 200 in
        // layout units.
        const int cursor = textLine.xToCursor((point.x() - line.x) / line.scale);
        // A cursor inside the indent would give a negative position: with an indent of 2, cursor 1
        // gives -1, which becomes 0.
        const qsizetype position = std::clamp<qsizetype>(cursor - line.indent, 0, line.entry.text.size());
        return std::make_pair(i, position);
    }
    return std::nullopt;
}

std::optional<ReaderPageWidget::Selection> ReaderPageWidget::selection() const { return _selection; }

void ReaderPageWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ReaderStyleState &style = _content.style;
    const ReaderPageGeometry geometry = readerPageGeometry(style, size());
    const ReaderReadingColumn text = readerReadingColumn(style, width());
    // The header, the footer and the empty text are laid in the reading column, while each line
    // carries its own left edge from _build.
    const QRectF column(text.left, 0, std::max(0.0, text.width), height());

    if (style.showHeader) {
        const ReaderPageHeader header{_content.displayTitle, _content.colors,
                                       _content.battery ? std::optional<int>(_content.battery->level) : std::nullopt,
                                       _content.battery && _content.battery->isCharging.value_or(false),
                                       style.headerFontSize};
        header.paint(painter, QRectF(column.left(), 0, column.width(), geometry.headerBand));
    }
    if (style.showFooter) {
        const ReaderPageFooter footer{_content.pageIndex, _content.pageCount, _content.colors, style.footerFontSize,
                                       _handlers.clock->nowLocal().time().toString(QStringLiteral("HH:mm"))};
        footer.paint(painter, QRectF(column.left(), height() - geometry.footerBand, column.width(), geometry.footerBand));
    }

    if (_lines.empty()) {
        QFont font = readerMeasuringFont(style);
        painter.setFont(font);
        painter.setPen(_content.colors.secondaryText);
        const QRectF area(column.left(), geometry.headerBand + geometry.topPad, column.width(), geometry.lineHeight);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, emptyText());
        return;
    }

    QColor selectionColor = _content.colors.accent;
    selectionColor.setAlphaF(0.3f);
    painter.setPen(_content.colors.text);
    for (int i = 0; i < int(_lines.size()); ++i) {
        const PageLine &line = _lines.at(size_t(i));
        const QTextLine textLine = line.layout->lineAt(0);
        if (!textLine.isValid()) continue;
        painter.save();
        // Scaled lines stay centred in their box.
        painter.translate(line.x, line.box.center().y());
        painter.scale(line.scale, line.scale);
        // The baseline is now measured from the middle of the box: an offset of 22.5 in a box of
        // 30 becomes 7.5. Drawing starts at the top of the text line, hence the ascent taken off
        // next.
        const double baseline = line.baselineOffset - line.box.height() / 2;
        const QPointF origin(0, baseline - textLine.ascent());
        QList<QTextLayout::FormatRange> selections;
        if (_selection && _selection->line == i && _selection->start != _selection->end) {
            QTextLayout::FormatRange range;
            // A selection dragged leftwards has its end before its start, so the smaller one
            // begins the range and the length is the distance between them.
            range.start = int(std::min(_selection->start, _selection->end) + line.indent);
            range.length = int(std::abs(_selection->end - _selection->start));
            range.format.setBackground(selectionColor);
            selections << range;
        }
        line.layout->draw(&painter, origin, selections);
        const QFontMetricsF metrics(line.layout->font());
        for (const ReaderLinePiece &piece : line.spans.pieces) {
            if (!piece.underline) continue;
            const double x1 = textLine.cursorToX(int(piece.range.start + line.indent));
            const double x2 = textLine.cursorToX(int(piece.range.end + line.indent));
            // An invalid underline colour means that the underline takes the text's colour.
            const QColor color = piece.underline->isValid() ? *piece.underline : _content.colors.text;
            painter.fillRect(QRectF(x1, baseline + std::max(1.0, metrics.underlinePos()), x2 - x1, 2.0), color);
        }
        painter.restore();
    }
}

void ReaderPageWidget::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Boxes, scales and left edges all depend on the page's size, so the lines are laid out again.
    _build();
}

void ReaderPageWidget::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) _updateAccessibleName();
}

void ReaderPageWidget::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Menus belong to the selection that this press is about to replace or clear, so they go
    // first.
    _hideMenus();
    const auto hit = _hit(event->position(), true);
    if (!hit) {
        _selection.reset();
        _pressLine.reset();
        update();
        // Presses away from the text belong to the pager.
        event->ignore();
        return;
    }
    _pressLine = hit->first;
    _pressPoint = event->position();
    _moved = false;
    // The selection starts empty, with both ends at the pressed character. The release tells a
    // click from a drag by whether they are still equal.
    _selection = Selection{hit->first, hit->second, hit->second};
    update();
    event->accept();
}

void ReaderPageWidget::mouseMoveEvent(QMouseEvent *event) {
    if (_pressLine && (event->buttons() & Qt::LeftButton)) {
        // A selection stays within the line it started in.
        const PageLine &line = _lines.at(size_t(*_pressLine));
        const QTextLine textLine = line.layout->lineAt(0);
        const int cursor = textLine.xToCursor((event->position().x() - line.x) / line.scale);
        _selection->end = std::clamp<qsizetype>(cursor - line.indent, 0, line.entry.text.size());
        // Once the pointer has gone 3 pixels, counted across plus down, the press is no longer a
        // tap, even if it comes back to where it began.
        if ((event->position() - _pressPoint).manhattanLength() >= 3) _moved = true;
        update();
        event->accept();
        return;
    }
    // With no selection being drawn, the move only picks the cursor: a hand over an annotation, a
    // beam over other text, an arrow elsewhere. It is then ignored so that the pager can use it
    // for a drag.
    const auto hit = _hit(event->position(), true);
    if (hit && _lines.at(size_t(hit->first)).spans.annotationAt(hit->second)) {
        setCursor(Qt::PointingHandCursor);
    } else {
        setCursor(hit ? Qt::IBeamCursor : Qt::ArrowCursor);
    }
    event->ignore();
}

void ReaderPageWidget::mouseReleaseEvent(QMouseEvent *event) {
    if (!_pressLine || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int lineIndex = *_pressLine;
    // Cleared before any handler runs, so the press is over by the time outside code is called.
    _pressLine.reset();
    event->accept();
    if (_selection && _selection->start == _selection->end) {
        _selection.reset();
        update();
        if (!_moved && _handlers.onAnnotationTap) {
            const auto hit = _hit(event->position(), true);
            // A tap counts only when the button comes up over the line it went down on.
            if (hit && hit->first == lineIndex) {
                if (const auto annotation = _lines.at(size_t(lineIndex)).spans.annotationAt(hit->second)) {
                    _handlers.onAnnotationTap(*annotation);
                }
            }
        }
        return;
    }
    // The empty action serves as a question: it tells whether the selection yields a command at
    // all, and nothing is carried out.
    if (_menusOffered() && _selectionCommand(QString())) _showToolbar();
}

void ReaderPageWidget::contextMenuEvent(QContextMenuEvent *event) {
    event->accept();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        openMenuFromKeyboard();
        return;
    }
    _openMenu(event->pos(), false);
}

void ReaderPageWidget::_openMenu(QPoint at, bool) {
    // Books that can be neither annotated nor commented on offer no menu.
    if (!_menusOffered()) return;
    // A usable selection gets the reader's toolbar; anything else gets the standard menu, which is
    // told whether there is a selection to copy.
    if (_selectionCommand(QString())) {
        _showToolbar();
        return;
    }
    _hideMenus();
    QMenu *menu = readerStandardSelectionMenu(this, _selection && _selection->start != _selection->end,
                                              [this] { _copySelection(); });
    // popup returns at once, so the menu is kept in a QPointer, which _hideMenus can test even
    // after the menu is gone.
    _standardMenu = menu;
    menu->popup(mapToGlobal(at));
}

std::optional<ReaderSelectionAction> ReaderPageWidget::_selectionCommand(const QString &action) const {
    if (!_selection) return std::nullopt;
    const PageLine &line = _lines.at(size_t(_selection->line));
    return readerSelectionCommand(action, line.entry.text, *_selection, line.entry.paragraphIndex, line.entry.sourceStart);
}

void ReaderPageWidget::_showToolbar() {
    _hideMenus();
    const auto command = _selectionCommand(QString());
    if (!command) return;
    const PageLine &line = _lines.at(size_t(_selection->line));
    const QPointF start = characterPoint(_selection->line, command->selectionStart);
    // The toolbar is anchored at the first selected character, on the top edge of the line,
    // whichever way the selection was dragged.
    const QPoint anchor(int(start.x()), int(line.box.top()));
    // The toolbar's callbacks hold the page through a QPointer, because the destructor only
    // schedules the toolbar's deletion and they can outlast the page.
    QPointer<ReaderPageWidget> self(this);
    const auto run = [self](const QString &action) {
        if (!self) return;
        // The command is built again with the chosen action when the button is used, from the
        // selection as it is then.
        const auto current = self->_selectionCommand(action);
        if (current && self->_handlers.onSelectionAction) self->_handlers.onSelectionAction(*current);
    };
    const auto copy = [self] {
        if (self) self->_copySelection();
    };
    const ReaderSelectionToolbar::Actions actions =
        readerSelectionToolbarActions(run, copy, _content.isAuthoring, _content.supportsCommentPanel);
    _toolbar = new ReaderSelectionToolbar(this, anchor, actions);
    _toolbar->show();
}

void ReaderPageWidget::_hideMenus() {
    if (_toolbar) _toolbar->close();
    if (_standardMenu) _standardMenu->close();
}

void ReaderPageWidget::_copySelection() {
    if (_selection) readerCopyLineSelection(_lines.at(size_t(_selection->line)).entry.text, _selection, _handlers.copyText);
}

QStringList ReaderPageWidget::selectionLines() const {
    QStringList lines;
    lines.reserve(qsizetype(_lines.size()));
    for (const PageLine &line : _lines) lines << line.entry.text;
    return lines;
}

// Lets the shared key handling replace or clear the selection. A given line must be an index into
// _lines, as the toolbar and copying look it up directly.
void ReaderPageWidget::setLineSelection(std::optional<ReaderLineSelection> selection) {
    _selection = selection;
    update();
}

bool ReaderPageWidget::handleSelectionKey(QKeyEvent *event) { return handleReaderSelectionKey(*this, event); }

// Opens at the start of the selected line, or of the first line when nothing is selected.
void ReaderPageWidget::openMenuFromKeyboard() { _openMenu(characterPoint(_selection ? _selection->line : 0, 0).toPoint(), true); }

// A key that the selection does not use stays unaccepted, so Qt passes it on to the parent.
void ReaderPageWidget::keyPressEvent(QKeyEvent *event) { event->setAccepted(handleSelectionKey(event)); }

} // namespace inkvale
