#pragma once

#include "features/cover/domain/cover_design_document.h"
#include "features/cover/domain/cover_text_measurer.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace inkvale {

// The cover a work has before its author designs one, and the title-fitting rule every place
// that changes a cover's title uses, so a long title never runs off the page.
class CoverDefaultDraftFactory {
public:
    static constexpr QLatin1StringView paperColor{"#f8f1e7"};
    static constexpr QLatin1StringView fallbackFamily{"openkai"};

    // An empty author shows the fallback name in the author layer and stays empty on the
    // draft; without a fallback name the system locale's anonymous name is used.
    static CoverDesignDraft create(const QString &author, const QString &title,
                                   const std::optional<QString> &fallbackAuthorName = std::nullopt,
                                   const CoverTextMeasurer &measurer = CoverTextMeasurer::qt());
    // "匿名" for any Chinese locale, else "anonymous".
    static QString defaultAnonymousName(const QLocale &locale = QLocale::system());

    // The title's size in a box of the page width by width / 0.75, horizontal, line height 1.1.
    static double calcTitleFontSize(const QString &title, double pageWidth,
                                    const CoverTextMeasurer &measurer = CoverTextMeasurer::qt());
    // The largest whole size from 18 to the base (60 without, at most 60) at which the title
    // fits 0.8 of the box; an empty title gives the base (or 60) as it is.
    static double calcTitleFontSizeForBounds(const QString &title, std::optional<double> baseFontSize,
                                             double boxHeight, double boxWidth,
                                             const QString &layoutPreset = QStringLiteral("horizontal"),
                                             double lineHeight = 1.1,
                                             const CoverTextMeasurer &measurer = CoverTextMeasurer::qt());
    // One bold line in the fallback family, no wider than 0.8 of the box (half a unit spare).
    static bool _fitsHorizontalTitle(const QString &title, double fontSize, double boxWidth,
                                     const CoverTextMeasurer &measurer = CoverTextMeasurer::qt());

    static Json paperColorStyle();
};

} // namespace inkvale
