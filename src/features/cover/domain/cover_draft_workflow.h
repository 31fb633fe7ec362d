#pragma once

#include "features/cover/domain/cover_design_document.h"
#include "features/cover/domain/cover_text_measurer.h"

#include <QString>

#include <functional>
#include <optional>

namespace inkvale {

struct GradientPreset;

// Pure edits of a draft's current page. Each writes the page to JSON, changes the maps and
// reads them back as the new current page (also the first of `pages`); the draft passed in
// is never changed, and odd input is read through the tolerant coercions, never an error.
class CoverDraftWorkflow {
public:
    using PageEdit = std::function<Json(Json page)>;

    static CoverDesignDraft updateNodeText(const CoverDesignDraft &draft, const QString &slot, const QString &text,
                                           std::optional<double> fontSize = std::nullopt);
    // The template's page in place of the current one, the draft's texts carried over and the
    // title refitted to the draft's own design size.
    static CoverDesignDraft applyNovelTemplate(const CoverDesignDraft &draft, const Json &templateItem,
                                               const CoverTextMeasurer &measurer = CoverTextMeasurer::qt());
    static CoverDesignDraft applyBackgroundImage(const CoverDesignDraft &draft, const QString &source,
                                                 const std::optional<QString> &credit = std::nullopt,
                                                 const std::optional<QString> &creditUrl = std::nullopt);
    static CoverDesignDraft removeBackgroundImage(const CoverDesignDraft &draft);
    static CoverDesignDraft applySolidColor(const CoverDesignDraft &draft, const QString &hex);
    static CoverDesignDraft applyGradient(const CoverDesignDraft &draft, const Json &gradient);
    static CoverDesignDraft applyGradientPreset(const CoverDesignDraft &draft, const GradientPreset &preset);
    // A blank family removes "fontFamily" from the text slots; any other is stored as given.
    static CoverDesignDraft applyFontFamily(const CoverDesignDraft &draft, const std::optional<QString> &fontFamily);
    static CoverDesignDraft applyLayout(const CoverDesignDraft &draft, const Json &layoutItem);
    static CoverDesignDraft addIconNode(const CoverDesignDraft &draft, const QString &iconName);

    static CoverDesignDraft _replaceCurrentPage(const CoverDesignDraft &draft, const PageEdit &edit);
    // The page's background layer, or a new default one when it is missing or empty.
    static Json _ensureLayerMap(const Json &page);
};

} // namespace inkvale
