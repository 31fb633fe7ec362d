/*
 * Measures a text word by word, breaks it into lines for a given width and paints the lines that
 * are exposed. _measure splits the text once per font and fills the word list; _linesFor then
 * turns that list into lines, stored as offsets into _text, mostly by adding up stored advances.
 * Height queries, linesAt and painting all go through _linesFor, which keeps the result for the
 * last width, so repeated calls at one width cost nothing more.
 */
#include "shared/presentation/shared_wrapped_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// The width asked for before the layout gives one: a line of about this many pixels.
constexpr int preferredWidth = 480;

} // namespace

SharedWrappedText::SharedWrappedText(const QString &text, QWidget *parent) : QWidget(parent), _text(text) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _measure();
}

// Cached by text alone, so the cache holds for one font only; _measure empties it first.
qreal SharedWrappedText::_advanceOf(const QString &piece) const {
    if (const auto known = _advances.constFind(piece); known != _advances.constEnd()) return *known;
    const qreal advance = QFontMetricsF(font()).horizontalAdvance(piece);
    _advances.insert(piece, advance);
    return advance;
}

// Spaces and breaks are counted up and stored on the word that follows; those at the end of the
// text have no such word and are dropped. In "a  b\n\nc", b gets two spaces before it and c two
// breaks.
void SharedWrappedText::_measure() {
    _advances.clear();
    _words.clear();
    // Widths are raised to at least 1 in _linesFor, so -1 matches none and forces the lines to be
    // broken afresh.
    _laidWidth = -1;
    _space = _advanceOf(QStringLiteral(" "));
    int spaces = 0;
    int breaks = 0;
    qsizetype i = 0;
    const qsizetype size = _text.size();
    while (i < size) {
        const QChar c = _text.at(i);
        if (c == QLatin1Char('\n')) {
            ++breaks;
            spaces = 0;
            ++i;
            continue;
        }
        if (c == QLatin1Char(' ')) {
            ++spaces;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < size && _text.at(end) != QLatin1Char(' ') && _text.at(end) != QLatin1Char('\n')) ++end;
        Word word;
        word.start = i;
        word.length = end - i;
        // Repeated words (numbers, separators) are measured once.
        const QString piece = _text.mid(i, word.length);
        word.advance = _advanceOf(piece);
        word.spaceAfter = _advanceOf(piece + QLatin1Char(' ')) - word.advance;
        word.spacesBefore = spaces;
        word.breaksBefore = breaks;
        _words.append(word);
        spaces = 0;
        breaks = 0;
        i = end;
    }
}

// The returned reference is to the cached list, which a call with another width overwrites.
const QList<SharedWrappedText::Line> &SharedWrappedText::_linesFor(int width) const {
    width = std::max(1, width);
    if (width == _laidWidth) return _lines;
    _lines.clear();
    Line line;
    qreal x = 0;
    qreal spaceAfterLast = 0;
    bool open = false;
    // The line before its last word, and that word: where a line found too wide goes back to.
    qsizetype endBeforeLast = -1;
    qsizetype lastWord = -1;
    const QFontMetricsF metrics(font());
    // Words measured apart can add up to less than the line measured whole (fallback fonts
    // for mixed scripts): a line near the width is measured once whole. False when the line's
    // last word has to go to the next line.
    const auto fits = [&] {
        // Up to 97% of the width the summed advances are trusted. A line holding one word, or the
        // tail of a broken word, also passes, since it has no earlier end to go back to.
        if (x <= width * 0.97 || endBeforeLast < 0) return true;
        return metrics.horizontalAdvance(_text.mid(line.start, line.end - line.start)) <= width;
    };
    const auto close = [&] {
        if (open) _lines.append(line);
        open = false;
        x = 0;
        endBeforeLast = -1;
    };
    for (qsizetype w = 0; w < _words.size(); ++w) {
        const Word &word = _words[w];
        // A forced break ends the line, so its true width is checked first. If it is too wide, the
        // line is cut before its last word and the loop steps back: w becomes lastWord - 1 and the
        // increment brings it to lastWord, which opens the next line. That word was joined to a
        // line, so it has no breaks before it and adds no empty lines the second time.
        if (open && word.breaksBefore > 0 && !fits()) {
            line.end = endBeforeLast;
            close();
            w = lastWord - 1;
            continue;
        }
        if (word.breaksBefore > 0) {
            const bool wasOpen = open;
            close();
            // The first break only ends an open line: two breaks after a word give one empty line.
            // At the start of the text no line is open, so each break gives an empty one.
            for (int extra = wasOpen ? 1 : 0; extra < word.breaksBefore; ++extra) _lines.append({word.start, word.start});
        }
        // The first space is measured in the font of the word before it, the others at the plain
        // space width: three spaces add spaceAfterLast + 2 * _space. This must come before
        // spaceAfterLast is replaced by the current word's value.
        const qreal gap = open && word.spacesBefore > 0 ? spaceAfterLast + (word.spacesBefore - 1) * _space : 0;
        if (open && x + gap + word.advance > width) {
            if (!fits()) {
                line.end = endBeforeLast;
                close();
                w = lastWord - 1;
                continue;
            }
            close();
        }
        spaceAfterLast = word.spaceAfter;
        if (!open && word.advance > width) {
            // Wider than a whole line: broken between its characters.
            qsizetype from = word.start;
            qreal run = 0;
            for (qsizetype c = word.start; c < word.start + word.length; ++c) {
                const qreal advance = _advanceOf(_text.mid(c, 1));
                // Testing run > 0 puts at least one character on each line, however narrow. With
                // width 25 and characters 10 wide, "abcde" gives "ab" and "cd", while "e" stays
                // open at x = 10 so that the next word can join it.
                if (run > 0 && run + advance > width) {
                    _lines.append({from, c});
                    from = c;
                    run = 0;
                }
                run += advance;
            }
            line = {from, word.start + word.length};
            x = run;
            open = true;
            continue;
        }
        if (!open) {
            line = {word.start, word.start + word.length};
            x = word.advance;
            open = true;
            continue;
        }
        // Saved before the line grows, so that fits() failing later can undo just this word.
        endBeforeLast = line.end;
        lastWord = w;
        x += gap + word.advance;
        line.end = word.start + word.length;
    }
    // No later word triggers the check for the last line, so it is made here. A failed fits()
    // implies that a word was joined, hence lastWord is valid.
    if (open && !fits()) {
        // The last line is too wide: its last word starts one more line.
        const Word &word = _words[lastWord];
        line.end = endBeforeLast;
        close();
        line = {word.start, word.start + word.length};
        open = true;
    }
    close();
    _laidWidth = width;
    return _lines;
}

QStringList SharedWrappedText::linesAt(int width) const {
    QStringList lines;
    for (const Line &line : _linesFor(width)) lines << _text.mid(line.start, line.end - line.start);
    return lines;
}

int SharedWrappedText::_lineHeight() const { return int(std::ceil(QFontMetricsF(font()).lineSpacing())); }

int SharedWrappedText::heightForWidth(int width) const {
    // An empty text still takes the height of one line.
    return int(std::max<qsizetype>(1, _linesFor(width).size())) * _lineHeight();
}

QSize SharedWrappedText::sizeHint() const { return {preferredWidth, heightForWidth(preferredWidth)}; }

QSize SharedWrappedText::minimumSizeHint() const { return {0, _lineHeight()}; }

void SharedWrappedText::changeEvent(QEvent *event) {
    // Every stored advance belongs to the old font; the layout must also ask for the height again.
    if (event->type() == QEvent::FontChange) {
        _measure();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void SharedWrappedText::paintEvent(QPaintEvent *event) {
    const QList<Line> &lines = _linesFor(width());
    if (lines.isEmpty()) return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetricsF metrics(font());
    const int lineHeight = _lineHeight();
    const QRect exposed = event->rect();
    const qsizetype first = std::max(0, exposed.top() / lineHeight);
    const qsizetype last = std::min<qsizetype>(lines.size() - 1, exposed.bottom() / lineHeight);
    for (qsizetype i = first; i <= last; ++i) {
        const Line &line = lines[i];
        // drawText at a point takes the baseline, hence the ascent added to the top of the row.
        painter.drawText(QPointF(0, i * lineHeight + metrics.ascent()), _text.mid(line.start, line.end - line.start));
    }
}

} // namespace inkvale
