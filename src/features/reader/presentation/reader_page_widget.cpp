#include "features/reader/presentation/reader_page_widget.h"

#include "app/platform/app_clock.h"
#include "features/reader/domain/reader_page_geometry.h"
#include "features/reader/presentation/reader_body_text.h"
#include "features/reader/presentation/reader_copy.h"
#include "features/reader/presentation/reader_page_decorations.h"
#include "features/reader/presentation/reader_selection_toolbar.h"
#include "shared/domain/text_rules.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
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

int drawnIndent(const ReaderLineEntry &entry, const ReaderStyleState &style) {
    if (!entry.startsParagraph || !style.textIndentEnabled || style.textIndent <= 0) return 0;
    return int(std::lround(style.textIndent));
}

} // namespace

ReaderPageWidget::ReaderPageWidget(ReaderPageContent content, ReaderPageHandlers handlers, QWidget *parent)
    : QWidget(parent), _content(std::move(content)), _handlers(std::move(handlers)) {
    setObjectName(QStringLiteral("reader-page"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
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
    setAccessibleName(ReaderCopy::pageAccessibleName(_content.displayTitle, _content.pageIndex + 1, _content.pageCount));
}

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
    const double baselineOffset = (glyphs > 0 ? (boxHeight - glyphs) * ascent / glyphs : 0) + ascent;
    const double spacing = style.resolveParagraphSpacingPixels();
    const QList<ReaderLineEntry> &entries = _content.page.lines;

    double topPad = geometry.topPad;
    if (!entries.isEmpty() && !entries.first().startsParagraph) topPad = std::max(0.0, topPad - std::min(6.0, 0.4 * topPad));
    double y = geometry.headerBand + topPad;
    const double left = style.marginLeft;
    const double width = geometry.contentWidth;
    const QTextCharFormat base = baseFormat(_content.colors);
    for (int i = 0; i < entries.size(); ++i) {
        const ReaderLineEntry &entry = entries.at(i);
        PageLine line;
        line.entry = entry;
        line.indent = drawnIndent(entry, style);
        const QString text = _buildIndentText(int(line.indent)) + entry.text;
        line.spans = _buildParagraphSpans(base, _content.annotationsByParagraph.value(entry.paragraphIndex),
                                          entry.sourceEnd, entry.sourceStart, entry.text, true, true,
                                          bool(_handlers.onAnnotationTap), _content.searchHighlightLocator);
        QList<QTextLayout::FormatRange> formats = line.spans.formatRanges();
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
            const double room = width - natural;
            switch (style.textAlign) {
            case ReaderTextAlign::center: line.x = left + room / 2; break;
            case ReaderTextAlign::right: line.x = left + room; break;
            // A single line is its paragraph's last one for justification: drawn as it is.
            case ReaderTextAlign::left:
            case ReaderTextAlign::justify: line.x = left; break;
            }
        }
        _lines.push_back(std::move(line));
        y += boxHeight;
        if (i + 1 < entries.size() && entries.at(i + 1).paragraphIndex != entry.paragraphIndex) y += spacing;
    }
}

QRectF ReaderPageWidget::lineBox(int line) const {
    if (line < 0 || line >= int(_lines.size())) return {};
    return _lines.at(size_t(line)).box;
}

QPointF ReaderPageWidget::characterPoint(int lineIndex, qsizetype position) const {
    if (lineIndex < 0 || lineIndex >= int(_lines.size())) return {};
    const PageLine &line = _lines.at(size_t(lineIndex));
    const QTextLine textLine = line.layout->lineAt(0);
    const double x = textLine.isValid() ? textLine.cursorToX(int(position + line.indent)) : 0;
    return {line.x + x * line.scale, line.box.center().y()};
}

std::optional<std::pair<int, qsizetype>> ReaderPageWidget::_hit(QPointF point, bool onTextOnly) const {
    for (int i = 0; i < int(_lines.size()); ++i) {
        const PageLine &line = _lines.at(size_t(i));
        if (point.y() < line.box.top() || point.y() >= line.box.bottom()) continue;
        const QTextLine textLine = line.layout->lineAt(0);
        if (!textLine.isValid()) return std::nullopt;
        const double width = textLine.naturalTextWidth() * line.scale;
        const double start = line.x + textLine.cursorToX(int(line.indent)) * line.scale;
        if (onTextOnly && (point.x() < start || point.x() > line.x + width)) return std::nullopt;
        const int cursor = textLine.xToCursor((point.x() - line.x) / line.scale);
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
    const QRectF column(style.marginLeft, 0, std::max(0.0, width() - style.marginLeft - style.marginRight), height());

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
        const double baseline = line.baselineOffset - line.box.height() / 2;
        const QPointF origin(0, baseline - textLine.ascent());
        QList<QTextLayout::FormatRange> selections;
        if (_selection && _selection->line == i && _selection->start != _selection->end) {
            QTextLayout::FormatRange range;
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
            const QColor color = piece.underline->isValid() ? *piece.underline : _content.colors.text;
            painter.fillRect(QRectF(x1, baseline + std::max(1.0, metrics.underlinePos()), x2 - x1, 2.0), color);
        }
        painter.restore();
    }
}

void ReaderPageWidget::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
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
    setFocus(Qt::MouseFocusReason);
    _pressLine = hit->first;
    _pressPoint = event->position();
    _moved = false;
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
        if ((event->position() - _pressPoint).manhattanLength() >= 3) _moved = true;
        update();
        event->accept();
        return;
    }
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
    _pressLine.reset();
    event->accept();
    if (_selection && _selection->start == _selection->end) {
        _selection.reset();
        update();
        if (!_moved && _handlers.onAnnotationTap) {
            const auto hit = _hit(event->position(), true);
            if (hit && hit->first == lineIndex) {
                if (const auto annotation = _lines.at(size_t(lineIndex)).spans.annotationAt(hit->second)) {
                    _handlers.onAnnotationTap(*annotation);
                }
            }
        }
        return;
    }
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
    if (_selectionCommand(QString())) {
        _showToolbar();
        return;
    }
    _hideMenus();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("reader-standard-selection-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copy = menu->addAction(ReaderCopy::copySelection(), this, [this] { _copySelection(); });
    copy->setEnabled(_selection && _selection->start != _selection->end);
    _standardMenu = menu;
    menu->popup(mapToGlobal(at));
}

std::optional<ReaderSelectionAction> ReaderPageWidget::_selectionCommand(const QString &action) const {
    if (!_selection || _selection->start == _selection->end) return std::nullopt;
    const PageLine &line = _lines.at(size_t(_selection->line));
    const qsizetype length = line.entry.text.size();
    const qsizetype s = std::clamp<qsizetype>(std::min(_selection->start, _selection->end), 0, length);
    const qsizetype e = std::clamp<qsizetype>(std::max(_selection->start, _selection->end), 0, length);
    const QString selected = line.entry.text.mid(s, e - s);
    if (TextRules::isBlank(selected)) return std::nullopt;
    ReaderSelectionAction command;
    command.action = action;
    command.paragraphIndex = line.entry.paragraphIndex;
    command.sourceStart = line.entry.sourceStart;
    command.selectedText = selected;
    command.selectionStart = s;
    command.selectionEnd = e;
    return command;
}

void ReaderPageWidget::_showToolbar() {
    _hideMenus();
    const auto command = _selectionCommand(QString());
    if (!command) return;
    const PageLine &line = _lines.at(size_t(_selection->line));
    const QPointF start = characterPoint(_selection->line, command->selectionStart);
    const QPoint anchor(int(start.x()), int(line.box.top()));
    QPointer<ReaderPageWidget> self(this);
    const auto run = [self](const QString &action) {
        if (!self) return;
        const auto current = self->_selectionCommand(action);
        if (current && self->_handlers.onSelectionAction) self->_handlers.onSelectionAction(*current);
    };
    ReaderSelectionToolbar::Actions actions;
    actions.copy = [self] {
        if (self) self->_copySelection();
    };
    actions.highlight = [run] { run(QStringLiteral("highlight")); };
    actions.annotate = [run](ReaderAnnotationType type) {
        run(type == ReaderAnnotationType::thought     ? QStringLiteral("thought")
            : type == ReaderAnnotationType::underline ? QStringLiteral("foreshadow")
                                                      : QStringLiteral("annotate"));
    };
    if (_content.supportsCommentPanel) actions.openComments = [run] { run(QStringLiteral("comment")); };
    actions.annotationsEnabled = _content.isAuthoring;
    _toolbar = new ReaderSelectionToolbar(this, anchor, actions);
    _toolbar->show();
}

void ReaderPageWidget::_hideMenus() {
    if (_toolbar) _toolbar->close();
    if (_standardMenu) _standardMenu->close();
}

void ReaderPageWidget::_copySelection() {
    if (!_selection || _selection->start == _selection->end) return;
    const PageLine &line = _lines.at(size_t(_selection->line));
    const qsizetype s = std::min(_selection->start, _selection->end);
    const QString text = line.entry.text.mid(s, std::abs(_selection->end - _selection->start));
    if (_handlers.copyText) {
        _handlers.copyText(text);
    } else {
        QGuiApplication::clipboard()->setText(text);
    }
}

bool ReaderPageWidget::_selectByKey(int key) {
    const auto length = [this](int line) { return _lines.at(size_t(line)).entry.text.size(); };
    // The next line in that direction with text to select, from `from` on.
    const auto textLine = [&](int from, int step) -> std::optional<int> {
        for (int line = from; line >= 0 && line < int(_lines.size()); line += step) {
            if (!TextRules::isBlank(_lines.at(size_t(line)).entry.text)) return line;
        }
        return std::nullopt;
    };
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const int step = key == Qt::Key_Down ? 1 : -1;
        const std::optional<int> line = _selection ? textLine(_selection->line + step, step) : textLine(0, 1);
        if (!line) return bool(_selection);
        _selection = Selection{*line, 0, length(*line)};
        break;
    }
    case Qt::Key_Right:
    case Qt::Key_Left:
    case Qt::Key_Home:
    case Qt::Key_End: {
        if (!_selection) {
            const std::optional<int> line = textLine(0, 1);
            if (!line) return false;
            _selection = Selection{*line, 0, 0};
        }
        const qsizetype end = key == Qt::Key_Right ? _selection->end + 1
                              : key == Qt::Key_Left ? _selection->end - 1
                              : key == Qt::Key_Home ? 0
                                                    : length(_selection->line);
        _selection->end = std::clamp<qsizetype>(end, 0, length(_selection->line));
        break;
    }
    default: return false;
    }
    _hideMenus();
    update();
    return true;
}

bool ReaderPageWidget::handleSelectionKey(QKeyEvent *event) {
    // Shift with the arrows selects as the pointer does: Down and Up a whole line, Right and
    // Left (Home, End) move the selection's end within it. Return or the menu key then offer
    // what a selection offers.
    if (event->modifiers() == Qt::ShiftModifier && !_lines.empty() && _selectByKey(event->key())) return true;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier &&
        _menusOffered() && _selectionCommand(QString())) {
        _showToolbar();
        return true;
    }
    if (event->matches(QKeySequence::Copy)) {
        _copySelection();
        return true;
    }
    if (event->key() == Qt::Key_Escape && (_selection || _toolbar)) {
        _hideMenus();
        _selection.reset();
        update();
        return true;
    }
    return false;
}

void ReaderPageWidget::openMenuFromKeyboard() { _openMenu(characterPoint(_selection ? _selection->line : 0, 0).toPoint(), true); }

void ReaderPageWidget::keyPressEvent(QKeyEvent *event) { event->setAccepted(handleSelectionKey(event)); }

} // namespace inkvale
