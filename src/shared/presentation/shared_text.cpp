/*
 * Provides the fonts of the shared views, helpers for elided lines and plain tool tips, and a
 * label widget that draws its own text. In the widget, _layout() is the one place that decides
 * which lines are shown for a width; painting, heightForWidth(), shownText() and isCut() all call
 * it afresh, so nothing cached can go stale. _lineSpacing() and _blockHeight() serve both the size
 * hints and the painting, which keeps the reserved height and the drawn height in step. Setters
 * that can alter the size also call updateGeometry(); the others only repaint.
 */
#include "shared/presentation/shared_text.h"

#include "app/theme_service.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace inkvale {

QString sharedElidedLine(const QFontMetrics &metrics, const QString &text, int width) {
    constexpr qsizetype longestLine = 256;
    // Never cuts between the two halves of a surrogate pair: if the 256th unit is a high
    // surrogate, the cut moves back to 255. A shorter text passes through left() whole.
    const qsizetype cut = text.size() > longestLine && text.at(longestLine - 1).isHighSurrogate() ? longestLine - 1 : longestLine;
    return metrics.elidedText(text.left(cut), Qt::ElideRight, width);
}

QFont sharedSizedFont(double pixelSize, int weight) {
    QFont font = QApplication::font();
    // Qt rejects a pixel size of zero or less, so the rounded size is at least 1.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QFont sharedTextFont(SharedTextRole role, std::optional<int> weight, std::optional<double> pixelSize) {
    struct Style {
        double size;
        int weight;
    };
    Style style{14, 400};
    switch (role) {
    case SharedTextRole::headlineMedium: style = {28, 400}; break;
    case SharedTextRole::titleLarge: style = {22, 400}; break;
    case SharedTextRole::titleMedium: style = {16, 500}; break;
    case SharedTextRole::titleSmall: style = {14, 500}; break;
    case SharedTextRole::bodyMedium: style = {14, 400}; break;
    case SharedTextRole::bodySmall: style = {12, 400}; break;
    case SharedTextRole::labelLarge: style = {14, 500}; break;
    case SharedTextRole::labelMedium: style = {12, 500}; break;
    case SharedTextRole::labelSmall: style = {11, 500}; break;
    }
    const double scale = ThemeService::instance()->textScale();
    // Only the role's own size is scaled; a size passed in is used as it is. At a text scale of
    // 1.25, bodyMedium gives 14 * 1.25 = 17.5, which rounds to 18.
    return sharedSizedFont(pixelSize.value_or(style.size * scale), weight.value_or(style.weight));
}

SharedText::SharedText(const QString &text, const QFont &font, const QColor &color, int maxLines, QWidget *parent)
    : QWidget(parent), _text(text), _font(font), _color(color), _maxLines(std::max(1, maxLines)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (_maxLines > 1) {
        // Room for as many lines as the width needs, up to the limit.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
}

void SharedText::setText(const QString &text) {
    if (text == _text) return;
    _text = text;
    updateGeometry();
    update();
}

void SharedText::setColor(const QColor &color) {
    _color = color;
    update();
}

// While a source is set it wins over the colour given to setColor(); an empty function brings that
// colour back.
void SharedText::setColorSource(std::function<QColor()> source) {
    _colorSource = std::move(source);
    update();
}

void SharedText::setTextFont(const QFont &font) {
    _font = font;
    updateGeometry();
    update();
}

void SharedText::setAlignment(Qt::Alignment alignment) {
    _alignment = alignment;
    update();
}

void SharedText::setLineHeight(double multiple) {
    _lineHeight = multiple;
    updateGeometry();
    update();
}

// A repaint is enough: shrinking applies to one-line texts only, and the size hints are measured
// at the full font size either way.
void SharedText::setShrinkToFit(bool shrink) {
    _shrink = shrink;
    update();
}

void SharedText::setTappable(bool tappable) {
    setAttribute(Qt::WA_TransparentForMouseEvents, !tappable);
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The spacing never falls below 0.8 of the font's height. For a 10 pixel font of height 13, a
// multiple of 1.2 gives 12, while 1.0 gives 10.4 rather than 10.
double SharedText::_lineSpacing(const QFont &font) const {
    const QFontMetricsF metrics(font);
    if (_lineHeight > 0) {
        const double size = appFontPixelSize(font);
        return std::max(size * _lineHeight, metrics.height() * 0.8);
    }
    return metrics.height();
}

// With a spacing of 12 and a font height of 13, three lines take 2 * 12 + 13 = 37. A count of zero
// is treated as one line.
double SharedText::_blockHeight(const QFont &font, qsizetype lines) const {
    // A tight line height brings the baselines closer, but the last line still needs the
    // font's whole height, or its descenders are cut off by the widget's edge.
    return double(std::max<qsizetype>(1, lines) - 1) * _lineSpacing(font) +
           std::max(_lineSpacing(font), QFontMetricsF(font).height());
}

// Gives no lines for an empty text or a width of zero or less. A one-line text is either shrunk
// whole, with a scale below 1 and no cut, or elided.
SharedText::Laid SharedText::_layout(int width) const {
    Laid laid;
    if (_text.isEmpty() || width <= 0) {
        return laid;
    }
    const QFontMetricsF metrics(_font);
    if (_maxLines == 1) {
        const double natural = metrics.horizontalAdvance(_text);
        if (_shrink && natural > width) {
            laid.scale = width / natural;
            laid.lines = {_text};
            return laid;
        }
        const QString shown = metrics.elidedText(_text, Qt::ElideRight, width);
        laid.cut = shown != _text;
        laid.lines = {shown};
        return laid;
    }
    // A line break in the text starts a new line; the layout wants it as a line separator.
    QString laidText = _text;
    // One character replaces one character, so positions in the layout are also valid in _text,
    // which the mid() calls below rely on.
    laidText.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidText, _font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (laid.lines.size() < _maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The last allowed line does not reach the end of the text, so everything from its start
        // is elided as one line. With two lines, "one\ntwo\nthree" leaves "two three" to be fitted
        // to the width.
        if (laid.lines.size() == _maxLines - 1 && line.textStart() + line.textLength() < _text.size()) {
            const QString rest = _text.mid(line.textStart()).replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
            laid.cut = true;
            laid.lines.append(shown);
            break;
        }
        // Trimming drops the line break or the spaces at which the line was wrapped, which would
        // otherwise shift centred or right-aligned text.
        laid.lines.append(_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return laid;
}

QString SharedText::shownText() const { return _layout(width()).lines.join(QLatin1Char('\n')); }

bool SharedText::isCut() const { return _layout(width()).cut; }

QSize SharedText::sizeHint() const {
    const QFontMetricsF metrics(_font);
    // The width is that of the whole text on one line, whatever the line limit. The extra pixel
    // keeps rounding from eliding a text that gets exactly its hint.
    return {int(std::ceil(metrics.horizontalAdvance(_text))) + 1, int(std::ceil(_blockHeight(_font, 1)))};
}

// A minimum width of 0 lets a layout squeeze the text, which is then elided.
QSize SharedText::minimumSizeHint() const { return {0, int(std::ceil(_blockHeight(_font, 1)))}; }

int SharedText::heightForWidth(int width) const {
    const Laid laid = _layout(width);
    // An empty text still takes one line, as a text line does in a column.
    return int(std::ceil(_blockHeight(_font, laid.lines.size())));
}

void SharedText::paintEvent(QPaintEvent *) {
    const Laid laid = _layout(width());
    if (laid.lines.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color());
    QFont font = _font;
    if (laid.scale < 1.0) {
        // Rounds down so that the shrunk text does not outgrow the width: a text 200 wide in 150
        // has scale 0.75, and a 14 pixel font becomes 10. A font without a pixel size counts as
        // 12.
        font.setPixelSize(std::max(1, int(std::floor((_font.pixelSize() > 0 ? _font.pixelSize() : 12) * laid.scale))));
    }
    painter.setFont(font);
    const double spacing = _lineSpacing(font);
    // With tight spacing the boxes of neighbouring lines overlap, but each keeps the font's full
    // height.
    const double lineBox = std::max(spacing, QFontMetricsF(font).height());
    const double total = _blockHeight(font, laid.lines.size());
    double top = 0;
    if (_alignment & Qt::AlignVCenter) top = (height() - total) / 2.0;
    else if (_alignment & Qt::AlignBottom) top = height() - total;
    const Qt::Alignment horizontal = _alignment & Qt::AlignHorizontal_Mask;
    for (int i = 0; i < laid.lines.size(); ++i) {
        const QRectF box(0, top + i * spacing, width(), lineBox);
        painter.drawText(box, int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine, laid.lines.at(i));
    }
}

// Reached only after setTappable(true), since a widget transparent for the mouse gets no such
// events. Accepting the event keeps the tap from also reaching the parent.
void SharedText::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit tapped();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

QString sharedPlainToolTip(const QString &text) {
    if (!Qt::mightBeRichText(text)) return text;
    // The paragraph wrapper makes the tool tip treat the string as rich text, so the escaped
    // characters are shown as written; pre-wrap keeps the line breaks and spaces.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace inkvale
