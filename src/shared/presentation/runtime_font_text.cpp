/*
 * Draws up to two centred lines in a font that may become available later. setFontId starts a
 * detached request to the loader, and the loader's changed signal makes the widget measure and
 * paint again. The font is looked up afresh for each measurement and each paint, so no stale
 * family is kept.
 */
#include "shared/presentation/runtime_font_text.h"

#include "app/platform/app_tasks.h"
#include "shared/data/runtime_font_loader.h"

#include <QPainter>
#include <QTextLayout>

namespace inkvale {

namespace {
// The task is detached and may outlive the widget, so it holds its own copy of the id and a
// guarded pointer to the loader.
QCoro::Task<> runtimeFontTextEnsure(QPointer<RuntimeFontLoader> loader, std::optional<QString> fontId) {
    if (loader) {
        co_await loader->ensureFamily(fontId);
    }
}
} // namespace

RuntimeFontText::RuntimeFontText(const QString &text, const std::optional<QString> &fontId, const QFont &style,
                                 const std::optional<QString> &fallbackFontFamily, RuntimeFontLoader *loader,
                                 QWidget *parent)
    : QWidget(parent), _text(text), _style(style), _fallback(fallbackFontFamily),
      _loader(loader ? loader : RuntimeFontLoader::instance()) {
    connect(_loader, &RuntimeFontLoader::changed, this, [this] {
        // The size hint depends on the font, so the layout has to ask for it again; a repaint
        // alone would keep the old size.
        updateGeometry();
        update();
    });
    // Comes after the connection, so a change signalled during this first request is not missed.
    setFontId(fontId);
}

void RuntimeFontText::setFontId(const std::optional<QString> &fontId) {
    _fontId = fontId;
    detachTask(runtimeFontTextEnsure(QPointer<RuntimeFontLoader>(_loader), fontId), QStringLiteral("platform"));
    update();
}

std::optional<QString> RuntimeFontText::family() const {
    if (auto family = _loader->familyFor(_fontId)) {
        return family;
    }
    return _fallback;
}

QFont RuntimeFontText::resolvedFont() const {
    QFont font = _style;
    if (const auto chosen = family()) {
        // The style's own family stays second in the list, to supply glyphs the chosen one lacks.
        font.setFamilies({*chosen, _style.family()});
    }
    return font;
}

QSize RuntimeFontText::sizeHint() const {
    const QFontMetrics metrics(resolvedFont());
    // Room for two lines is reserved even for short text, and the width stops growing at 480. A
    // text 600 wide with a line spacing of 20 gives 484x44.
    return {std::min(metrics.horizontalAdvance(_text), 480) + 4, metrics.lineSpacing() * 2 + 4};
}

void RuntimeFontText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QFont font = resolvedFont();
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font);
    const int width = std::max(1, this->width());
    QTextLayout layout(_text, font);
    layout.beginLayout();
    QStringList lines;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        const int end = line.textStart() + line.textLength();
        // If the second line would leave text over, everything from its start is elided instead.
        // With 50 characters and a second line covering 20 to 39, the end is 40, so characters 20
        // to 49 go to elidedText.
        if (i == 1 && end < _text.size()) {
            lines.append(metrics.elidedText(_text.mid(line.textStart()), Qt::ElideRight, width));
        } else {
            // Trimming removes the space left at a line break, which would push the centred line
            // off the middle.
            lines.append(_text.mid(line.textStart(), line.textLength()).trimmed());
        }
    }
    layout.endLayout();
    const int total = int(lines.size()) * metrics.lineSpacing();
    int y = (height() - total) / 2;
    for (const QString &line : lines) {
        painter.drawText(QRect(0, y, width, metrics.lineSpacing()), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

} // namespace inkvale
