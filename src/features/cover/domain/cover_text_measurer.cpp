/*
 * Lays a text out once with Qt at a fixed pixel size and divides the width by that size, so
 * callers can scale the result to any font size.
 */
#include "features/cover/domain/cover_text_measurer.h"

#include <QFont>
#include <QTextLayout>
#include <QTextOption>

namespace inkvale {

namespace {

class QtCoverTextMeasurer final : public CoverTextMeasurer {
public:
    // Large enough that rounding of glyph advances does not show after scaling.
    static constexpr int referencePixelSize = 200;

    LineMetrics measureLine(const QString &text, const CoverTextFont &face) const override {
        QFont font;
        if (face.families.isEmpty()) {
            font.setStyleHint(QFont::SansSerif);
            font.setFamily(QString());
        } else {
            font.setFamilies(face.families);
        }
        font.setPixelSize(referencePixelSize);
        font.setWeight(face.bold ? QFont::Bold : QFont::Normal);
        font.setItalic(face.italic);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(true);

        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setWrapMode(QTextOption::NoWrap);
        QTextLayout layout(text, font);
        layout.setTextOption(option);
        layout.beginLayout();
        double width = 0.0;
        // With wrapping off and a huge line width, further lines can come only from separators in
        // the text. The widest one counts, and an empty text measures 0.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(1e9);
            width = std::max(width, line.naturalTextWidth());
        }
        layout.endLayout();
        // A text 900 wide at 200 pixels gives 4.5 per unit, so lineWidth at size 24 returns 108.
        return {width / referencePixelSize, hasLineBreak(text)};
    }
};

} // namespace

bool CoverTextMeasurer::hasLineBreak(const QString &text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Besides line feed and carriage return this covers the Unicode line and paragraph
        // separators, vertical tab, form feed and next line.
        if (u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0x0B || u == 0x0C || u == 0x85) return true;
    }
    return false;
}

// The measurer has no state of its own, so one instance, built on first use, serves all callers.
const CoverTextMeasurer &CoverTextMeasurer::qt() {
    static const QtCoverTextMeasurer measurer;
    return measurer;
}

} // namespace inkvale
