#pragma once

#include <QString>
#include <QStringList>

namespace inkvale {

// The face a cover text is measured in.
struct CoverTextFont {
    // In order of preference; empty means the system sans-serif face.
    QStringList families;
    bool bold = false;
    bool italic = false;

    bool operator==(const CoverTextFont &) const = default;
};

// Measures cover texts as one line. Widths grow in proportion to the font size, so a text is
// laid out once and a fit search over sizes only scales the result.
class CoverTextMeasurer {
public:
    struct LineMetrics {
        // The width of the line at a font size of one unit.
        double widthPerUnit = 0.0;
        // The text holds a line break, so it cannot stay on one line at any size.
        bool hasLineBreak = false;
    };

    virtual ~CoverTextMeasurer() = default;
    virtual LineMetrics measureLine(const QString &text, const CoverTextFont &font) const = 0;

    double lineWidth(const QString &text, const CoverTextFont &font, double size) const {
        return measureLine(text, font).widthPerUnit * size;
    }

    // Qt's text layout with design metrics and no hinting, at a reference size.
    static const CoverTextMeasurer &qt();
    static bool hasLineBreak(const QString &text);
};

} // namespace inkvale
