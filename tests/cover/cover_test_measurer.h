#pragma once

#include "features/cover/domain/cover_text_measurer.h"

namespace inkvale::test {

// Every character is 0.6 of the size wide, so title fits can be worked out by hand.
class FixedWidthMeasurer final : public CoverTextMeasurer {
public:
    LineMetrics measureLine(const QString &text, const CoverTextFont &) const override {
        return {0.6 * double(text.size()), hasLineBreak(text)};
    }
};

inline const FixedWidthMeasurer &fixedWidthMeasurer() {
    static const FixedWidthMeasurer measurer;
    return measurer;
}

} // namespace inkvale::test
