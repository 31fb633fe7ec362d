/*
 * Reads a cover design document from JSON into value structs and writes it back, starting at
 * CoverDesignDraft and descending through pages and layers to layouts and transforms. The fromJson
 * methods turn wrongly typed input into defaults or unset optionals, and copy members they don't
 * know into rawExtra where the struct has one. The matching toJson methods start from rawExtra and
 * lay the known members over it, so both sides must agree on the list of known keys. A root that
 * is itself a page takes its own path through CoverDesignDraft and is written back in that shape.
 * The free functions at the end choose the current page and work out its size from the finished
 * draft.
 */
#include "features/cover/domain/cover_design_document.h"

#include "features/cover/domain/cover_json_coercion.h"

#include <cmath>

namespace inkvale {

namespace {

// Unset for a missing member and for one of another type, so the number 12 under "title" is not
// turned into text. Callers add their own default with value_or.
std::optional<QString> coverString(const Json &object, const char *name) {
    const Json &value = jsonMember(object, name);
    if (!value.is_string()) return std::nullopt;
    return json::toQString(value.get<std::string>());
}

void coverPutString(Json &object, const char *name, const std::optional<QString> &value) {
    // An unset value writes no key at all, not a null, which keeps "absent" distinct from an empty
    // string on the next read.
    if (value) object[name] = value->toStdString();
}

template <typename T>
QList<T> coverReadList(const Json &object, const char *name) {
    QList<T> items;
    const Json &value = jsonMember(object, name);
    if (!value.is_array()) return items;
    items.reserve(qsizetype(value.size()));
    // Each element gives one item, even one that is not an object, so list positions and length
    // survive the read.
    for (const Json &element : value) items.append(T::fromJson(element));
    return items;
}

template <typename T>
void coverPutList(Json &object, const char *name, const QList<T> &items) {
    // An empty list is left out of the JSON, so "pages": [] and a missing "pages" are the same
    // once read.
    if (items.isEmpty()) return;
    Json list = Json::array();
    for (const T &item : items) list.push_back(item.toJson());
    object[name] = std::move(list);
}

// The value itself when it is an object, else an empty object: readers look without copying.
const Json &coverObjectView(const Json &value) {
    // Static because a reference to it is returned and must outlive the call.
    static const Json empty = Json::object();
    return value.is_object() ? value : empty;
}

// The object's unknown members, in the order they were read, as the start of its JSON.
Json coverStartWith(const Json &rawExtra) { return rawExtra.is_object() ? rawExtra : Json::object(); }

} // namespace

CoverLayoutTransform CoverLayoutTransform::fromJson(const Json &value) {
    CoverLayoutTransform transform;
    // Anything but an object gives the identity transform: no offset, scale 1, no rotation.
    if (!value.is_object()) return transform;
    transform.x = asDouble(jsonMember(value, "x")).value_or(0.0);
    transform.y = asDouble(jsonMember(value, "y")).value_or(0.0);
    transform.scale = asDouble(jsonMember(value, "scale")).value_or(1.0);
    transform.scaleX = asDouble(jsonMember(value, "scaleX"));
    // The lower-case spelling counts only when "scaleX" gives no number. {"scalex": 2} is read as
    // 2 and written back as "scaleX": 2. An axis with neither spelling stays unset and is not
    // written.
    if (!transform.scaleX) transform.scaleX = asDouble(jsonMember(value, "scalex"));
    transform.scaleY = asDouble(jsonMember(value, "scaleY"));
    if (!transform.scaleY) transform.scaleY = asDouble(jsonMember(value, "scaley"));
    transform.rotation = asDouble(jsonMember(value, "rotation")).value_or(0.0);
    return transform;
}

Json CoverLayoutTransform::toJson() const {
    Json object = Json::object();
    object["x"] = x;
    object["y"] = y;
    object["scale"] = scale;
    if (scaleX) object["scaleX"] = *scaleX;
    if (scaleY) object["scaleY"] = *scaleY;
    object["rotation"] = rotation;
    return object;
}

CoverLayoutModel CoverLayoutModel::fromJson(const Json &value) {
    const Json &map = coverObjectView(value);
    CoverLayoutModel layout;
    layout.align = coverString(map, "align").value_or(QStringLiteral("none"));
    const Json &show = jsonMember(map, "show");
    // The two flags default in opposite directions: a layer is shown unless "show" is the boolean
    // false, and draggable only when "draggable" is the boolean true.
    layout.show = show.is_boolean() ? show.get<bool>() : true;
    const Json &draggable = jsonMember(map, "draggable");
    layout.draggable = draggable.is_boolean() && draggable.get<bool>();
    layout.transform = CoverLayoutTransform::fromJson(jsonMember(map, "transform"));
    // This list must name each key toJson writes. If "draggable" were missing from it, a stored
    // true would stay in rawExtra and come back after the field was set to false, since toJson
    // writes that key only when it is true.
    layout.rawExtra = copyJsonMapWithoutKeys(map, {"align", "show", "draggable", "transform"});
    return layout;
}

Json CoverLayoutModel::toJson() const {
    Json object = coverStartWith(rawExtra);
    object["align"] = align.toStdString();
    object["show"] = show;
    // False is the reading default, so it is written by leaving the key out.
    if (draggable) object["draggable"] = true;
    object["transform"] = transform.toJson();
    return object;
}

CoverDesignInfo CoverDesignInfo::fromJson(const Json &value) {
    const Json &map = coverObjectView(value);
    CoverDesignInfo info;
    info.width = asDouble(jsonMember(map, "width"));
    info.height = asDouble(jsonMember(map, "height"));
    info.rate = asDouble(jsonMember(map, "rate"));
    info.type = coverString(map, "type");
    const Json &image = jsonMember(map, "image");
    // A null image counts as absent and leaves the optional unset, so the key is not written back.
    if (!image.is_null()) info.image = image;
    info.rawExtra = copyJsonMapWithoutKeys(map, {"width", "height", "rate", "type", "image"});
    return info;
}

Json CoverDesignInfo::toJson() const {
    Json object = coverStartWith(rawExtra);
    if (width) object["width"] = *width;
    if (height) object["height"] = *height;
    if (rate) object["rate"] = *rate;
    coverPutString(object, "type", type);
    if (image) object["image"] = *image;
    return object;
}

CoverLayerModel CoverLayerModel::fromJson(const Json &value, const QString &slot) {
    const Json &map = coverObjectView(value);
    CoverLayerModel layer;
    layer.slot = slot;
    layer.layout = CoverLayoutModel::fromJson(jsonMember(map, "layout"));
    layer.style = asJsonMap(jsonMember(map, "style"));
    // All three content keys are kept out of rawExtra whatever the layer's kind, so the item alone
    // decides which of them toJson writes.
    layer.rawExtra = copyJsonMapWithoutKeys(map, {"text", "path", "layout", "style", "image"});
    const std::optional<QString> text = coverString(map, "text");
    const std::optional<QString> path = coverString(map, "path");
    const Json &image = jsonMember(map, "image");
    if (text || path) {
        // A layer with only "path" gets an empty text, so it is written back with "text": ""
        // beside its path and still reads as a text layer.
        layer.item = CoverTextItem{text.value_or(QString()), path};
    } else if (!image.is_null()) {
        layer.item = CoverImageItem{image};
    }
    return layer;
}

Json CoverLayerModel::toJson() const {
    Json object = coverStartWith(rawExtra);
    object["layout"] = layout.toJson();
    object["style"] = style.is_object() ? style : Json::object();
    if (const CoverTextItem *text = textItem()) {
        object["text"] = text->text.toStdString();
        coverPutString(object, "path", text->path);
    } else if (const CoverImageItem *image = imageItem()) {
        object["image"] = image->image;
    }
    return object;
}

const QList<const char *> &CoverPageModel::slotNames() {
    // The order is tied to the member array in layerSlot, which pairs names and members by index:
    // index 5 is "background" here and &background there. A new slot needs an entry at the same
    // position in both, and its key in the list that CoverPageModel::fromJson keeps out of
    // rawExtra.
    static const QList<const char *> names = {"title",  "subtitle",     "description", "author",
                                              "section", "background",  "banner",      "extraPicture",
                                              "logo",    "frame",       "extraFrame",  "screenshot"};
    return names;
}

// Null means an unknown name, while a pointer to an empty optional means a known slot without a
// layer. fromJson needs that difference to fill slots that are still empty. The pointer refers
// into this page and lives no longer than it does.
std::optional<CoverLayerModel> *CoverPageModel::layerSlot(const QString &slot) {
    std::optional<CoverLayerModel> *members[] = {&title, &subtitle, &description, &author,     &section,    &background,
                                               &banner, &extraPicture, &logo,   &frame,      &extraFrame, &screenshot};
    const QList<const char *> &names = slotNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (slot == QLatin1String(names.at(i))) return members[i];
    }
    return nullptr;
}

const CoverLayerModel *CoverPageModel::layer(const QString &slot) const {
    // The cast only lets the const lookup share layerSlot. Nothing is written through the pointer,
    // and the result goes out as const.
    std::optional<CoverLayerModel> *found = const_cast<CoverPageModel *>(this)->layerSlot(slot);
    return found && *found ? &**found : nullptr;
}

CoverPageModel CoverPageModel::fromJson(const Json &value) {
    const Json &map = coverObjectView(value);
    CoverPageModel page;
    page.id = coverString(map, "id");
    // "fileName" stands in when "id" is not a string. It is not among the known keys below, so it
    // also stays in rawExtra and is written back next to the "id" taken from it.
    if (!page.id) page.id = coverString(map, "fileName");
    // The test is for presence, not type: a "design" that is not an object still sets the
    // optional, with its fields unset.
    if (map.contains("design")) page.design = CoverDesignInfo::fromJson(map.at("design"));
    for (const char *name : slotNames()) {
        // layerSlot can't return null here because the names come from slotNames. A slot whose
        // value is not an object becomes an empty node layer with the default layout.
        if (map.contains(name)) *page.layerSlot(QLatin1String(name)) = CoverLayerModel::fromJson(map.at(name), QLatin1String(name));
    }
    const Json &items = jsonMember(map, "bgItems");
    if (items.is_array()) {
        page.bgItems.reserve(qsizetype(items.size()));
        for (const Json &item : items) page.bgItems.append(CoverLayerModel::fromJson(item, CoverLayerModel::bgItemSlot));
    }
    page.changeCount = asInt(jsonMember(map, "changeCount"));
    page.rawExtra = copyJsonMapWithoutKeys(
        map, {"id", "design", "title", "subtitle", "description", "author", "section", "background", "banner",
              "extraPicture", "logo", "frame", "extraFrame", "screenshot", "bgItems", "changeCount"});
    return page;
}

Json CoverPageModel::toJson() const {
    Json object = coverStartWith(rawExtra);
    coverPutString(object, "id", id);
    if (design) object["design"] = design->toJson();
    for (const char *name : slotNames()) {
        if (const CoverLayerModel *found = layer(QLatin1String(name))) object[name] = found->toJson();
    }
    // Layers in this list keep their order, and their slot name is not written; fromJson gives
    // each of them bgItemSlot again.
    if (!bgItems.isEmpty()) {
        Json list = Json::array();
        for (const CoverLayerModel &item : bgItems) list.push_back(item.toJson());
        object["bgItems"] = std::move(list);
    }
    if (changeCount) object["changeCount"] = *changeCount;
    return object;
}

CoverLocaleDraft CoverLocaleDraft::fromJson(const Json &value) {
    const Json &map = coverObjectView(value);
    CoverLocaleDraft locale;
    locale.locale = coverString(map, "locale");
    if (map.contains("design")) locale.design = CoverDesignInfo::fromJson(map.at("design"));
    locale.pages = coverReadList<CoverPageModel>(map, "pages");
    locale.rawExtra = copyJsonMapWithoutKeys(map, {"locale", "design", "pages"});
    return locale;
}

Json CoverLocaleDraft::toJson() const {
    Json object = coverStartWith(rawExtra);
    coverPutString(object, "locale", locale);
    if (design) object["design"] = design->toJson();
    coverPutList(object, "pages", pages);
    return object;
}

bool CoverDesignDraft::_looksLikePageRoot(const Json &root) {
    if (!root.is_object()) return false;
    // The keys of a full draft are tested first and win, so a root with both "pages" and
    // "background" is read as a draft.
    if (root.contains("currentCover") || root.contains("pages") || root.contains("locales")) return false;
    if (root.contains("background") || root.contains("bgItems")) return true;
    // A draft has "title", "author" and "description" too, but as strings, so only an object under
    // these names points to a page. {"title": "Dusk"} is a draft, {"title": {"text": "Dusk"}} a
    // page.
    for (const char *name : {"title", "subtitle", "author", "description", "banner"}) {
        if (jsonMember(root, name).is_object()) return true;
    }
    return false;
}

CoverDesignDraft CoverDesignDraft::fromJson(const Json &value) {
    const Json &root = coverObjectView(value);
    CoverDesignDraft draft;
    if (_looksLikePageRoot(root)) {
        // The whole root goes to the page, its unknown members included. The draft's own rawExtra
        // stays empty, and returning here keeps the root's layers from being read as draft
        // strings.
        draft.currentCover = CoverPageModel::fromJson(root);
        draft.legacyPageRoot = true;
        return draft;
    }
    draft.title = coverString(root, "title");
    draft.author = coverString(root, "author");
    draft.description = coverString(root, "description");
    if (root.contains("design")) draft.design = CoverDesignInfo::fromJson(root.at("design"));
    if (root.contains("currentCover")) draft.currentCover = CoverPageModel::fromJson(root.at("currentCover"));
    draft.pages = coverReadList<CoverPageModel>(root, "pages");
    draft.locales = coverReadList<CoverLocaleDraft>(root, "locales");
    draft.rawExtra =
        copyJsonMapWithoutKeys(root, {"title", "author", "description", "design", "currentCover", "pages", "locales"});
    return draft;
}

Json CoverDesignDraft::toJson() const {
    Json object = coverStartWith(rawExtra);
    // The page's members are laid straight into the root and the draft's other fields are not
    // written. Without a current cover there is no page to lay out, so the normal form is used.
    if (legacyPageRoot && currentCover) {
        const Json page = currentCover->toJson();
        for (auto it = page.begin(); it != page.end(); ++it) object[it.key()] = it.value();
        return object;
    }
    coverPutString(object, "title", title);
    coverPutString(object, "author", author);
    coverPutString(object, "description", description);
    if (design) object["design"] = design->toJson();
    if (currentCover) object["currentCover"] = currentCover->toJson();
    coverPutList(object, "pages", pages);
    coverPutList(object, "locales", locales);
    return object;
}

// The pointer refers into the draft, so it must not be used after the draft is gone or its
// currentCover or pages have been replaced.
const CoverPageModel *coverCurrentPage(const CoverDesignDraft &draft) {
    if (draft.currentCover) return &*draft.currentCover;
    if (!draft.pages.isEmpty()) return &draft.pages.first();
    return nullptr;
}

std::optional<double> coverPositiveSide(const std::optional<double> &side) {
    // Zero, negative, infinite and NaN sides all come out unset, which lets callers move on to
    // their next source.
    if (side && std::isfinite(*side) && *side > 0) return side;
    return std::nullopt;
}

QSizeF coverPageSize(const CoverDesignDraft &draft) {
    const CoverPageModel *page = coverCurrentPage(draft);
    // The member pointer selects width or height, so each side falls back by itself. A draft
    // design with width 600 and height 0, over a page design of 500 by 800, gives 600 by 800.
    const auto side = [&](auto member, double fallback) {
        if (draft.design) {
            if (const auto value = coverPositiveSide((*draft.design).*member)) return *value;
        }
        if (page && page->design) {
            if (const auto value = coverPositiveSide((*page->design).*member)) return *value;
        }
        return fallback;
    };
    return {side(&CoverDesignInfo::width, CoverSpec::width), side(&CoverDesignInfo::height, CoverSpec::height)};
}

} // namespace inkvale
