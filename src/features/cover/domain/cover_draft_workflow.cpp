/*
 * Applies single edits to the current page of a cover draft, such as changing texts, fonts, the
 * background, layouts or icons, and returns a new draft. The public edits go through
 * _replaceCurrentPage, which copies the draft, hands the current page as JSON to a callback and
 * reads the result back into the model. Most background edits share coverEditBackgroundStyle,
 * which narrows that callback to the background layer's style. Callbacks work on copies of nested
 * maps, so a changed style must be stored in its layer and the layer in the page. A draft without
 * a current page comes back as a plain copy.
 */
#include "features/cover/domain/cover_draft_workflow.h"

#include "features/cover/domain/cover_default_draft_factory.h"
#include "shared/domain/cover_gradient_preset.h"
#include "features/cover/domain/cover_json_coercion.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

// The slots that applyFontFamily restyles; a font change leaves the page's other layers alone.
const char *const coverTextSlots[] = {"title", "subtitle", "author", "description", "section"};

// A page edit of the background layer's style.
CoverDesignDraft coverEditBackgroundStyle(const CoverDesignDraft &draft, const std::function<void(Json &style)> &edit) {
    return CoverDraftWorkflow::_replaceCurrentPage(draft, [&edit](Json page) {
        // A page without a background gets the default layer here, so setting a fill works on it
        // as well. removeBackgroundImage avoids this helper and leaves such a page as it is.
        Json layer = CoverDraftWorkflow::_ensureLayerMap(page);
        Json style = asJsonMap(jsonMember(layer, "style"));
        edit(style);
        layer["style"] = std::move(style);
        page["background"] = std::move(layer);
        return page;
    });
}

// An empty object counts as missing, like a value of another type.
bool coverNonEmptyMap(const Json &value) { return value.is_object() && !value.empty(); }

// The colour is stored twice, bare and as a CSS declaration: "#ffffff" gives hex "#ffffff" and
// text "background-color:#ffffff". The string is used as given, without a format check.
Json coverColorFill(const QString &hex) {
    Json color = Json::object();
    color["hex"] = hex.toStdString();
    color["text"] = ("background-color:" + hex).toStdString();
    color["type"] = "css";
    return color;
}

} // namespace

CoverDesignDraft CoverDraftWorkflow::_replaceCurrentPage(const CoverDesignDraft &draft, const PageEdit &edit) {
    CoverDesignDraft clone = CoverLegacyJsonAdapter::clone(draft);
    const CoverPageModel *current = coverCurrentPage(clone);
    // With no page to edit, the callback is not run.
    if (!current) return clone;
    // The new page must be complete before the clone is changed, because current points into
    // clone.currentCover or clone.pages. Going through fromJson also settles each layer's kind
    // again from the keys the edit left behind.
    CoverPageModel page = CoverPageModel::fromJson(edit(current->toJson()));

    QList<CoverPageModel> pages;
    // currentCover and the first entry of pages are kept equal. With current cover A and pages [B,
    // C], an edit that turns A into D gives current cover D and pages [D, C]. An empty list gains
    // the page as its only entry, except in a draft whose root is the page: its toJson writes no
    // "pages", so the list stays empty.
    if (!clone.pages.isEmpty()) {
        pages = clone.pages;
        pages.first() = page;
    } else if (!clone.legacyPageRoot) {
        pages.append(page);
    }
    clone.currentCover = std::move(page);
    clone.pages = std::move(pages);
    return clone;
}

// Returns a copy and leaves the page untouched; the caller has to store the layer under
// "background" itself.
Json CoverDraftWorkflow::_ensureLayerMap(const Json &page) {
    Json layer = asJsonMap(jsonMember(page, "background"));
    if (!layer.empty()) return layer;
    return Json::parse(R"({"layout":{"show":true,"align":"none","transform":{"x":0,"y":0,"scale":1,"rotation":0}},"style":{}})");
}

CoverDesignDraft CoverDraftWorkflow::updateNodeText(const CoverDesignDraft &draft, const QString &slot,
                                                    const QString &text, std::optional<double> fontSize) {
    const std::string name = slot.toStdString();
    // Capturing by reference works because _replaceCurrentPage runs the callback before it
    // returns.
    return _replaceCurrentPage(draft, [&](Json page) {
        Json layer = asJsonMap(jsonMember(page, name.c_str()));
        // CoverLayerModel::toJson always writes "layout" and "style", so for a layer slot an empty
        // map means that the page has no such layer. The page is then returned unchanged, as a
        // text edit does not create layers.
        if (layer.empty()) return page;
        layer["text"] = text.toStdString();
        // Without a size the style is not touched and the layer keeps the font size it had.
        if (fontSize) {
            Json style = asJsonMap(jsonMember(layer, "style"));
            style["fontSize"] = *fontSize;
            layer["style"] = std::move(style);
        }
        page[name] = std::move(layer);
        return page;
    });
}

CoverDesignDraft CoverDraftWorkflow::applyNovelTemplate(const CoverDesignDraft &draft, const Json &templateItem,
                                                        const CoverTextMeasurer &measurer) {
    // The refit reads only the draft's own design, by the same positive-size rule as the page.
    const std::optional<double> width = draft.design ? coverPositiveSide(draft.design->width) : std::nullopt;
    const std::optional<double> height = draft.design ? coverPositiveSide(draft.design->height) : std::nullopt;
    return _replaceCurrentPage(draft, [&](Json current) {
        const Json &templatePages = jsonMember(templateItem, "pages");
        // A template item either holds its page as the first entry of "pages" or is the page
        // itself. Only texts are taken from the current page; layouts, styles, "bgItems", "id" and
        // "design" come from the template.
        Json page = templatePages.is_array() && !templatePages.empty() ? asJsonMap(templatePages.at(0))
                                                                       : asJsonMap(templateItem);
        for (const char *slot : {"title", "subtitle", "author", "description", "section"}) {
            const Json &mine = jsonMember(current, slot);
            // Both pages must have the slot, so a text whose layer the template lacks is not
            // carried over and adds no layer.
            if (!coverNonEmptyMap(mine) || !coverNonEmptyMap(jsonMember(page, slot))) continue;
            const Json &text = jsonMember(mine, "text");
            // An empty text does not replace the template's own. If the draft's title is "Dusk"
            // the new title reads "Dusk"; if it is "", the template's wording stays.
            if (text.is_string() && !text.get_ref<const std::string &>().empty()) page[slot]["text"] = text;
        }
        // This runs after the texts are carried over, so the size is worked out for the title that
        // will be shown and not for the template's sample.
        if (coverNonEmptyMap(jsonMember(page, "title"))) {
            Json &title = page["title"];
            Json style = asJsonMap(jsonMember(title, "style"));
            const Json &text = jsonMember(title, "text");
            const Json &preset = jsonMember(style, "layoutPreset");
            // Height goes in before width. A side the draft's design doesn't give falls back to
            // 400 or 300, a missing preset to "horizontal" and a missing line height to 1.1. The
            // template's own font size is passed in as well, and the result takes its place.
            style["fontSize"] = CoverDefaultDraftFactory::calcTitleFontSizeForBounds(
                text.is_string() ? json::toQString(text.get<std::string>()) : QString(),
                asDouble(jsonMember(style, "fontSize")), height.value_or(CoverSpec::height),
                width.value_or(CoverSpec::width),
                preset.is_string() ? json::toQString(preset.get<std::string>()) : QStringLiteral("horizontal"),
                asDouble(jsonMember(style, "lineHeight")).value_or(1.1), measurer);
            title["style"] = std::move(style);
        }
        return page;
    });
}

CoverDesignDraft CoverDraftWorkflow::applyBackgroundImage(const CoverDesignDraft &draft, const QString &source,
                                                          const std::optional<QString> &credit,
                                                          const std::optional<QString> &creditUrl) {
    return coverEditBackgroundStyle(draft, [&](Json &style) {
        // Built from scratch and not merged into the old image, so the credit of an earlier
        // picture can't remain beside a new source.
        Json image = Json::object();
        image["image"] = source.toStdString();
        if (credit) image["credit"] = credit->toStdString();
        if (creditUrl) image["creditUrl"] = creditUrl->toStdString();
        style["image"] = std::move(image);
        style.erase("gradient");
        style.erase("color");
    });
}

CoverDesignDraft CoverDraftWorkflow::removeBackgroundImage(const CoverDesignDraft &draft) {
    return _replaceCurrentPage(draft, [](Json page) {
        Json layer = asJsonMap(jsonMember(page, "background"));
        // A page without a background layer stays without one, where the other background edits
        // would create it.
        if (layer.empty()) return page;
        Json style = asJsonMap(jsonMember(layer, "style"));
        style.erase("image");
        // The paper colour is set whether or not there was an image to remove.
        style["color"] = CoverDefaultDraftFactory::paperColorStyle();
        layer["style"] = std::move(style);
        page["background"] = std::move(layer);
        return page;
    });
}

CoverDesignDraft CoverDraftWorkflow::applySolidColor(const CoverDesignDraft &draft, const QString &hex) {
    return coverEditBackgroundStyle(draft, [&](Json &style) {
        style["color"] = coverColorFill(hex);
        style.erase("gradient");
        style.erase("image");
    });
}

CoverDesignDraft CoverDraftWorkflow::applyGradient(const CoverDesignDraft &draft, const Json &gradient) {
    return coverEditBackgroundStyle(draft, [&](Json &style) {
        // Stored exactly as given, with no check of its shape.
        style["gradient"] = gradient;
        style.erase("image");
        style.erase("color");
    });
}

CoverDesignDraft CoverDraftWorkflow::applyGradientPreset(const CoverDesignDraft &draft, const GradientPreset &preset) {
    return coverEditBackgroundStyle(draft, [&](Json &style) {
        if (preset.rawData && preset.rawData->is_object()) style["gradient"] = *preset.rawData;
        // The layer list is rebuilt in full and replaces the earlier one; a preset without
        // gradients stores an empty array.
        Json layers = Json::array();
        for (const GradientLayerData &data : preset.gradients) {
            Json layer = Json::object();
            layer["gradientType"] = data.gradientType.toStdString();
            Json colors = Json::array();
            for (const QString &color : data.colors) colors.push_back(color.toStdString());
            layer["colors"] = std::move(colors);
            // Optional values that are unset leave their key out. A layer with two colours, angle
            // 90 and nothing else optional is written with "gradientType", "colors" and "angle"
            // only.
            if (data.stops) {
                Json stops = Json::array();
                for (double stop : *data.stops) stops.push_back(stop);
                layer["stops"] = std::move(stops);
            }
            if (data.angle) layer["angle"] = *data.angle;
            if (data.direction) layer["direction"] = data.direction->toStdString();
            if (data.cx) layer["cx"] = *data.cx;
            if (data.cy) layer["cy"] = *data.cy;
            layers.push_back(std::move(layer));
        }
        style["gradientLayers"] = std::move(layers);
        if (preset.blendModes) {
            Json modes = Json::array();
            for (const QString &mode : *preset.blendModes) modes.push_back(mode.toStdString());
            style["blendModes"] = std::move(modes);
        }
        style.erase("image");
        style.erase("color");
    });
}

CoverDesignDraft CoverDraftWorkflow::applyFontFamily(const CoverDesignDraft &draft,
                                                     const std::optional<QString> &fontFamily) {
    // Worked out once for all slots. When it is false the family is certain to be set, which the
    // dereference in the loop relies on.
    const bool remove = !fontFamily || TextRules::isBlank(*fontFamily);
    return _replaceCurrentPage(draft, [&](Json page) {
        for (const char *slot : coverTextSlots) {
            Json layer = asJsonMap(jsonMember(page, slot));
            // Slots the page doesn't have are skipped, so choosing a font adds no empty text
            // layers.
            if (layer.empty()) continue;
            Json style = asJsonMap(jsonMember(layer, "style"));
            if (remove) {
                style.erase("fontFamily");
            } else {
                style["fontFamily"] = fontFamily->toStdString();
            }
            layer["style"] = std::move(style);
            page[slot] = std::move(layer);
        }
        return page;
    });
}

CoverDesignDraft CoverDraftWorkflow::applyLayout(const CoverDesignDraft &draft, const Json &layoutItem) {
    // Kept as a local copy outside the callback, because the loop takes references into it.
    const Json layouts = asJsonMap(jsonMember(layoutItem, "layout"));
    return _replaceCurrentPage(draft, [&](Json page) {
        for (const char *slot : {"title", "subtitle", "author", "section", "frame"}) {
            const Json &source = jsonMember(layouts, slot);
            // The layout has to describe the slot and the page has to contain it; a slot found on
            // one side only is passed over.
            if (!coverNonEmptyMap(source) || !coverNonEmptyMap(jsonMember(page, slot))) continue;
            // The item nests "layout" twice, once around the slots and once inside each.
            // {"layout": {"title": {"layout": {"align": "center"}}}} replaces the title's layout
            // with {"align": "center"}, and reading the page back fills in show true and the
            // identity transform. The layer's text and style are not touched.
            page[slot]["layout"] = jsonMember(source, "layout");
        }
        return page;
    });
}

CoverDesignDraft CoverDraftWorkflow::addIconNode(const CoverDesignDraft &draft, const QString &iconName) {
    return _replaceCurrentPage(draft, [&](Json page) {
        Json items = asJsonList(jsonMember(page, "bgItems"));
        // Each new icon is placed to the right of the last, by the number of background items
        // already there, of whatever kind. Counts 0 to 4 give x = -0.32, -0.18, -0.04, 0.10 and
        // 0.24; the cap at 4 keeps later icons at 0.24, so they no longer move right.
        const double n = double(std::min<std::size_t>(items.size(), 4));
        Json transform = Json::object();
        transform["x"] = n * 0.14 - 0.32;
        transform["y"] = -0.36;
        transform["scale"] = 1;
        transform["rotation"] = 0;
        Json layout = Json::object();
        layout["show"] = true;
        layout["align"] = "none";
        layout["transform"] = std::move(transform);
        Json background = Json::object();
        background["hex"] = "#5a3f2e";
        Json extra = Json::object();
        extra["width"] = 72;
        extra["height"] = 72;
        extra["icon"] = iconName.toStdString();
        Json style = Json::object();
        style["shape"] = "icon";
        style["background"] = std::move(background);
        style["opacity"] = 0.92;
        style["extra"] = std::move(extra);
        // The node has no "text", "path" or "image", so it reads back as a CoverNodeItem; the
        // icon's name and size travel inside the style.
        Json node = Json::object();
        node["layout"] = std::move(layout);
        node["style"] = std::move(style);
        // Appended last, so the existing items keep their positions in the list.
        items.push_back(std::move(node));
        page["bgItems"] = std::move(items);
        return page;
    });
}

} // namespace inkvale
