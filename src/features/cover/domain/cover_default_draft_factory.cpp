/*
 * Builds the cover shown before an author designs one, and finds the font size at which a title
 * fits its box. The draft is made of a title, an author and a background layer, with the title's
 * size taken from the same search that other callers can run for their own boxes. That search
 * measures a horizontal title once and then tries sizes by arithmetic alone, while a vertical
 * title is judged by its character count. Nothing is stored between calls.
 */
#include "features/cover/domain/cover_default_draft_factory.h"

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

CoverTextFont coverTitleFace() { return {{CoverDefaultDraftFactory::fallbackFamily}, true, false}; }

CoverLayerModel coverDefaultTextLayer(const QString &slot, const QString &text, double y, Json style) {
    CoverLayerModel layer;
    layer.slot = slot;
    layer.layout.transform.y = y;
    layer.style = std::move(style);
    layer.item = CoverTextItem{text, std::nullopt};
    return layer;
}

bool coverFitsVertical(qsizetype codePoints, double size, double boxHeight, double lineHeight) {
    return double(codePoints) * size * lineHeight <= 0.8 * boxHeight + 0.5;
}

} // namespace

Json CoverDefaultDraftFactory::paperColorStyle() {
    Json color = Json::object();
    color["hex"] = QString(paperColor).toStdString();
    // Gives "background-color:#f8f1e7", the same colour as the hex entry, so both follow the one
    // constant.
    color["text"] = ("background-color:" + paperColor).toStdString();
    color["type"] = "css";
    return color;
}

QString CoverDefaultDraftFactory::defaultAnonymousName(const QLocale &locale) {
    return locale.language() == QLocale::Chinese ? QStringLiteral("匿名") : QStringLiteral("anonymous");
}

CoverDesignDraft CoverDefaultDraftFactory::create(const QString &author, const QString &title,
                                                  const std::optional<QString> &fallbackAuthorName,
                                                  const CoverTextMeasurer &measurer) {
    Json titleStyle = Json::object();
    titleStyle["locked"] = true;
    titleStyle["fontSize"] = calcTitleFontSize(title, CoverSpec::width, measurer);
    titleStyle["bold"] = true;
    titleStyle["textAlign"] = "justify";
    Json authorStyle = Json::object();
    authorStyle["locked"] = true;
    authorStyle["fontSize"] = 20;

    // A fallback name that is present but empty is shown as it is; the locale's name replaces only
    // an absent one.
    const QString shownAuthor =
        author.isEmpty() ? fallbackAuthorName.value_or(defaultAnonymousName()) : author;

    CoverPageModel page;
    page.title = coverDefaultTextLayer(QStringLiteral("title"), title, -0.22, std::move(titleStyle));
    page.author = coverDefaultTextLayer(QStringLiteral("author"), shownAuthor, 0.34, std::move(authorStyle));
    CoverLayerModel background;
    background.slot = QStringLiteral("background");
    background.style["color"] = paperColorStyle();
    page.background = std::move(background);

    CoverDesignDraft draft;
    draft.currentCover = std::move(page);
    draft.title = title;
    draft.author = author;
    draft.description = QString();
    CoverDesignInfo design;
    design.width = CoverSpec::width;
    design.height = CoverSpec::height;
    design.rate = CoverSpec::aspectRatio;
    design.type = QStringLiteral("project");
    draft.design = std::move(design);
    return draft;
}

double CoverDefaultDraftFactory::calcTitleFontSize(const QString &title, double pageWidth,
                                                   const CoverTextMeasurer &measurer) {
    // Only the vertical preset looks at the box height, so here the width alone limits the size.
    return calcTitleFontSizeForBounds(title, std::nullopt, pageWidth / CoverSpec::aspectRatio, pageWidth,
                                      QStringLiteral("horizontal"), 1.1, measurer);
}

double CoverDefaultDraftFactory::calcTitleFontSizeForBounds(const QString &title, std::optional<double> baseFontSize,
                                                            double boxHeight, double boxWidth,
                                                            const QString &layoutPreset, double lineHeight,
                                                            const CoverTextMeasurer &measurer) {
    // Returned before the clamp below, so an empty title with base 100 gives 100, not 60.
    if (title.isEmpty()) return baseFontSize.value_or(60.0);
    const bool vertical = layoutPreset == QLatin1String("vertical");
    // Counted in code points, so a character stored as a surrogate pair takes one place in the
    // column.
    const qsizetype codePoints = vertical ? title.toUcs4().size() : 0;
    // The title is laid out once; each size of the search only scales its width.
    const CoverTextMeasurer::LineMetrics line =
        vertical ? CoverTextMeasurer::LineMetrics{} : measurer.measureLine(title, coverTitleFace());
    const double limit = 0.8 * boxWidth + 0.5;
    const auto fits = [&](double size) {
        if (vertical) return coverFitsVertical(codePoints, size, boxHeight, lineHeight);
        // Width grows in proportion to size, so one measurement serves every step. A title with a
        // line break fits at no size and ends at 18.
        return !line.hasLineBreak && line.widthPerUnit * size <= limit;
    };

    // The base is only an upper bound for the search: 100 becomes 60, and 10 becomes 18.
    double hi = std::clamp(baseFontSize.value_or(60.0), 18.0, 60.0);
    double lo = 18.0;
    // Stays the answer when no tried size fits, so a very long title gets 18 even though it is
    // still too wide.
    double best = 18.0;
    // With a limit of 480.5 and a width of 10 per unit, 39 fits, 49.6 does not, 44.3 does, and the
    // steps close in on 48.05, which rounds to 48. If every size fits, the quarter steps creep
    // slightly past 60, and rounding brings the result back to 60.
    for (int step = 0; step < 16; ++step) {
        const double mid = (lo + hi) / 2.0;
        if (fits(mid)) {
            best = mid;
            lo = mid + 0.25;
        } else {
            hi = mid - 0.25;
        }
    }
    return std::round(best);
}

// Applies the search's horizontal test to a single size. The face, the 0.8 share and the half unit
// must match those above, or a size the search accepts could be refused here. The title is
// measured anew on each call.
bool CoverDefaultDraftFactory::_fitsHorizontalTitle(const QString &title, double fontSize, double boxWidth,
                                                    const CoverTextMeasurer &measurer) {
    const CoverTextMeasurer::LineMetrics line = measurer.measureLine(title, coverTitleFace());
    return !line.hasLineBreak && line.widthPerUnit * fontSize <= 0.8 * boxWidth + 0.5;
}

} // namespace inkvale
