/*
 * Turns the reader's state (progress, bookmarks, annotations, style) into JSON and reads it back
 * from stored text. The readers share small typed helpers with two degrees of strictness: some
 * treat a wrong type as an absent value, while readerStateTextOrNull throws ReaderStateWrongType
 * for it. An absent result costs a default or one list element. A throw travels up to the public
 * reader, which catches it and gives up the whole text. Key names are repeated as literals in
 * writer and reader, so both sides must change together. Style reading also needs a StyleDecoding,
 * which supplies the value for each missing key.
 */
#include "features/reader/data/reader_state_json.h"

#include "shared/data/app_font_catalog.h"
#include "shared/domain/app_exception.h"

#include <algorithm>
#include <array>

namespace inkvale::reader_state_json {

namespace {

// Raised while reading a row that must be dropped as a whole; caught by the row readers.
struct ReaderStateWrongType : AppException {
    explicit ReaderStateWrongType(const char *wrongKey)
        : AppException(QStringLiteral("reader_state_unreadable"),
                       QStringLiteral("Stored reader value \"%1\" has the wrong type.").arg(QLatin1String(wrongKey))),
          key(wrongKey) {}
    // Holds the caller's pointer, not a copy, so the text must outlive the exception. The callers
    // here pass string literals, which do.
    const char *key;
};

// Being noreturn, it lets a caller go on to use the value right after its type check without
// another branch.
[[noreturn]] void readerStateUnreadable(const char *key) { throw ReaderStateWrongType(key); }

// The pointer leads into the object itself, so it is valid only while that object lives and is not
// changed. A stored null gives a pointer to a null value, not nullptr; the callers test for it
// where the difference matters.
const Json *readerStateMember(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Lenient: an absent key, a null and a value of another type all give nothing, so the caller
// cannot tell them apart. Empty text is still a value and is returned.
std::optional<QString> readerStateText(const Json &object, const char *key) {
    const Json *value = readerStateMember(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return json::toQString(value->get<std::string>());
}

// Only a number stored without fraction or exponent counts: 3 is read, while 3.0 is a floating
// value and gives nothing.
std::optional<qint64> readerStateInteger(const Json &object, const char *key) {
    const Json *value = readerStateMember(object, key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    return value->get<qint64>();
}

// Accepts integers as well as fractions, so a stored 18 is read as 18.0.
std::optional<double> readerStateNumber(const Json &object, const char *key) {
    const Json *value = readerStateMember(object, key);
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

// Accepts only true and false; a stored 1 or "true" gives nothing and the caller's fallback
// applies.
std::optional<bool> readerStateBool(const Json &object, const char *key) {
    const Json *value = readerStateMember(object, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

// A text or null (absent counts as null); another type fails the row.
std::optional<QString> readerStateTextOrNull(const Json &object, const char *key) {
    const Json *value = readerStateMember(object, key);
    if (!value || value->is_null()) return std::nullopt;
    // The strict counterpart of readerStateText: the throw leaves the element or record being read
    // and ends in the catch of the public reader.
    if (!value->is_string()) readerStateUnreadable(key);
    return json::toQString(value->get<std::string>());
}

std::optional<ReaderTextLocator> readerStateLocator(const Json &object) {
    const Json *value = readerStateMember(object, "locator");
    // A locator that is null or not an object only leaves the position without one; the row around
    // it is kept.
    if (!value || !value->is_object()) return std::nullopt;
    return ReaderTextLocator::fromJson(*value);
}

Json readerStateLocatorJson(const std::optional<ReaderTextLocator> &locator) {
    // The key is written even without a locator, as null, which readerStateLocator reads back as
    // none.
    return locator ? locator->toJson() : Json(nullptr);
}

Json readerStateOptionalText(const std::optional<QString> &text) { return text ? json::string(*text) : Json(nullptr); }

// The elements of a stored list, or nothing when the text is not a JSON list.
std::optional<Json> readerStateList(const QString &text) {
    std::optional<Json> value = json::tryParse(text);
    // An object, number or text at the top level is valid JSON but no list, so it is refused like
    // malformed text. An empty list passes and yields no elements.
    if (!value || !value->is_array()) return std::nullopt;
    return value;
}

// Fails in two ways that the caller treats differently. Returning nothing skips this element
// alone, while a throw from a strict helper below makes annotationsFromText drop the elements
// already read too.
std::optional<ReaderAnnotationSnapshot> readerStateAnnotation(const Json &item, const QString &workId) {
    if (!item.is_object()) return std::nullopt;
    const auto id = readerStateText(item, "id");
    const auto chapterId = readerStateText(item, "chapterId");
    const auto chapterTitle = readerStateText(item, "chapterTitle");
    const auto selectedText = readerStateText(item, "selectedText");
    const auto body = readerStateText(item, "body");
    const auto createdAt = readerStateInteger(item, "createdAt");
    const auto updatedAt = readerStateInteger(item, "updatedAt");
    const auto type = readerStateText(item, "type");
    const Json *anchor = readerStateMember(item, "anchor");
    // Checks every required part before any of them is dereferenced. Empty text passes, since only
    // presence and type count here. The anchor must be an object because the lookups further down
    // search it by key.
    if (!id || !chapterId || !chapterTitle || !selectedText || !body || !createdAt || !updatedAt || !type || !anchor ||
        !anchor->is_object()) {
        return std::nullopt;
    }

    ReaderAnnotationSnapshot annotation;
    annotation.id = *id;
    // The work id is not part of the stored element; it comes from the caller.
    annotation.workId = workId;
    annotation.chapterId = *chapterId;
    annotation.chapterTitle = *chapterTitle;
    annotation.selectedText = *selectedText;
    annotation.body = *body;
    annotation.type = readerAnnotationTypeFromWire(*type);
    // Null or absent means no colour, whereas a number here throws and costs the whole list.
    annotation.highlightColor = readerStateTextOrNull(item, "highlightColor");
    annotation.createdAt = *createdAt;
    annotation.updatedAt = *updatedAt;

    ReaderAnchor &place = annotation.anchor;
    // An anchor without a chapter of its own belongs to the annotation's chapter, for example
    // chapterId "c2" outside and none inside gives "c2". A value of another type throws instead of
    // falling back.
    place.chapterId = readerStateTextOrNull(*anchor, "chapterId").value_or(*chapterId);
    // These two are read leniently: a missing or wrongly typed index or offset becomes 0 and the
    // annotation survives.
    place.paragraphIndex = readerStateInteger(*anchor, "paragraphIndex").value_or(0);
    place.textOffset = readerStateInteger(*anchor, "textOffset").value_or(0);
    // A selection end that was not stored falls back to the text offset, which must then be
    // an integer or nothing.
    const auto selectionFallback = [&anchor]() -> qint64 {
        // Looks at the raw member again because place.textOffset has already turned a wrong type
        // into 0 and can no longer show it.
        const Json *offset = readerStateMember(*anchor, "textOffset");
        if (!offset || offset->is_null()) return 0;
        if (!offset->is_number_integer()) readerStateUnreadable("textOffset");
        return offset->get<qint64>();
    };
    const auto selectionStart = readerStateInteger(*anchor, "selectionStart");
    // The fallback runs only when an end is missing. With textOffset 12 and neither end stored,
    // both become 12, an empty selection. With textOffset "12", both ends stored keep the
    // annotation, but one missing end throws.
    place.selectionStart = selectionStart ? *selectionStart : selectionFallback();
    const auto selectionEnd = readerStateInteger(*anchor, "selectionEnd");
    place.selectionEnd = selectionEnd ? *selectionEnd : selectionFallback();
    place.locator = readerStateLocator(*anchor);
    return annotation;
}

// Finds the member whose wire name equals the stored text exactly. Absent, null and unknown names
// give the fallback, so a name this build does not know does not spoil the record; a value that is
// not text throws through readerStateTextOrNull.
template <typename Enum, size_t N>
Enum readerStateEnum(const Json &object, const char *key, const std::array<Enum, N> &members, Enum fallback) {
    const std::optional<QString> name = readerStateTextOrNull(object, key);
    if (!name) return fallback;
    for (const Enum member : members) {
        if (toWire(member) == *name) return member;
    }
    return fallback;
}

// The candidates readerStateEnum tries for each key. A member left out of its list could still be
// written by styleToJson but would be read back as the fallback, so a new enumerator has to be
// added here as well.
constexpr std::array readerStateFontFamilies{ReaderFontFamilyPreset::system, ReaderFontFamilyPreset::readingSerif,
                                             ReaderFontFamilyPreset::modernSans};
constexpr std::array readerStateTextAligns{ReaderTextAlign::left, ReaderTextAlign::center, ReaderTextAlign::right,
                                           ReaderTextAlign::justify};
constexpr std::array readerStateTextures{ReaderBackgroundTexture::none,  ReaderBackgroundTexture::paper,
                                         ReaderBackgroundTexture::parchment, ReaderBackgroundTexture::linen,
                                         ReaderBackgroundTexture::sand,  ReaderBackgroundTexture::concrete};
constexpr std::array readerStateProgressModes{ReaderProgressMode::percentage, ReaderProgressMode::chapterPage,
                                              ReaderProgressMode::remainingPages};

} // namespace

// The work id is left out of the object, so whoever stores it must keep that id beside it and hand
// it to progressFromText.
Json progressToJson(const ReaderProgressSnapshot &progress) {
    Json result = Json::object();
    result["chapterId"] = json::string(progress.chapterId);
    result["scrollOffset"] = double(progress.scrollOffset);
    result["updatedAt"] = progress.updatedAt;
    result["locator"] = readerStateLocatorJson(progress.locator);
    return result;
}

std::optional<ReaderProgressSnapshot> progressFromText(const QString &text, const QString &workId) {
    try {
        const std::optional<Json> value = json::tryParse(text);
        if (!value || !value->is_object()) return std::nullopt;
        const auto chapterId = readerStateText(*value, "chapterId");
        const auto updatedAt = readerStateInteger(*value, "updatedAt");
        // Without a chapter or a time the position is of no use, so the row is dropped; a missing
        // offset or locator, in contrast, is filled in below.
        if (!chapterId || !updatedAt) return std::nullopt;
        ReaderProgressSnapshot progress;
        progress.workId = workId;
        progress.chapterId = *chapterId;
        progress.scrollOffset = readerStateNumber(*value, "scrollOffset").value_or(0.0);
        progress.updatedAt = *updatedAt;
        progress.locator = readerStateLocator(*value);
        return progress;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Keeps the order of the given list; bookmarksFromText sorts when reading, so callers need not
// sort first.
Json bookmarksToJson(const QList<ReaderBookmarkSnapshot> &bookmarks) {
    Json list = Json::array();
    for (const ReaderBookmarkSnapshot &bookmark : bookmarks) {
        Json item = Json::object();
        item["id"] = json::string(bookmark.id);
        item["chapterId"] = json::string(bookmark.chapterId);
        item["chapterTitle"] = json::string(bookmark.chapterTitle);
        item["scrollOffset"] = double(bookmark.scrollOffset);
        item["createdAt"] = bookmark.createdAt;
        item["locator"] = readerStateLocatorJson(bookmark.locator);
        list.push_back(std::move(item));
    }
    return list;
}

QList<ReaderBookmarkSnapshot> bookmarksFromText(const QString &text, const QString &workId) {
    QList<ReaderBookmarkSnapshot> bookmarks;
    try {
        const std::optional<Json> list = readerStateList(text);
        if (!list) return {};
        for (const Json &item : *list) {
            // An element that is no object or lacks a required key is skipped, and the remaining
            // ones are still read.
            if (!item.is_object()) continue;
            const auto id = readerStateText(item, "id");
            const auto chapterId = readerStateText(item, "chapterId");
            const auto chapterTitle = readerStateText(item, "chapterTitle");
            const auto createdAt = readerStateInteger(item, "createdAt");
            if (!id || !chapterId || !chapterTitle || !createdAt) continue;
            ReaderBookmarkSnapshot bookmark;
            bookmark.id = *id;
            bookmark.workId = workId;
            bookmark.chapterId = *chapterId;
            bookmark.chapterTitle = *chapterTitle;
            bookmark.scrollOffset = readerStateNumber(item, "scrollOffset").value_or(0.0);
            bookmark.createdAt = *createdAt;
            bookmark.locator = readerStateLocator(item);
            bookmarks << bookmark;
        }
    } catch (const std::exception &) {
        // An exception from one element, for instance while its locator is read, also discards the
        // bookmarks collected before it.
        return {};
    }
    // Stable, so bookmarks of equal time keep their stored order: times 5, 9, 5 come out as 9,
    // then the first 5, then the second.
    std::stable_sort(bookmarks.begin(), bookmarks.end(),
                     [](const ReaderBookmarkSnapshot &a, const ReaderBookmarkSnapshot &b) { return a.createdAt > b.createdAt; });
    return bookmarks;
}

Json annotationsToJson(const QList<ReaderAnnotationSnapshot> &annotations) {
    Json list = Json::array();
    for (const ReaderAnnotationSnapshot &annotation : annotations) {
        // Writes both selection ends in full, so the fallback to textOffset in
        // readerStateAnnotation is not needed for annotations stored by this function.
        Json anchor = Json::object();
        anchor["chapterId"] = json::string(annotation.anchor.chapterId);
        anchor["paragraphIndex"] = annotation.anchor.paragraphIndex;
        anchor["textOffset"] = annotation.anchor.textOffset;
        anchor["selectionStart"] = annotation.anchor.selectionStart;
        anchor["selectionEnd"] = annotation.anchor.selectionEnd;
        anchor["locator"] = readerStateLocatorJson(annotation.anchor.locator);

        Json item = Json::object();
        item["id"] = json::string(annotation.id);
        item["chapterId"] = json::string(annotation.chapterId);
        item["chapterTitle"] = json::string(annotation.chapterTitle);
        item["selectedText"] = json::string(annotation.selectedText);
        item["body"] = json::string(annotation.body);
        item["type"] = json::string(toWire(annotation.type));
        item["highlightColor"] = readerStateOptionalText(annotation.highlightColor);
        item["createdAt"] = annotation.createdAt;
        item["updatedAt"] = annotation.updatedAt;
        // The anchor is moved, so it must be complete by now and is not to be used afterwards.
        item["anchor"] = std::move(anchor);
        list.push_back(std::move(item));
    }
    return list;
}

QList<ReaderAnnotationSnapshot> annotationsFromText(const QString &text, const QString &workId) {
    QList<ReaderAnnotationSnapshot> annotations;
    try {
        const std::optional<Json> list = readerStateList(text);
        if (!list) return {};
        for (const Json &item : *list) {
            // An empty result skips just this element; a throw bypasses the loop and reaches the
            // catch below.
            if (std::optional<ReaderAnnotationSnapshot> annotation = readerStateAnnotation(item, workId)) {
                annotations << std::move(*annotation);
            }
        }
    } catch (const std::exception &) {
        return {};
    }
    // Sorted by the last change, not by creation as bookmarks are, so an edited annotation moves
    // to the front. Equal times keep their stored order.
    std::stable_sort(annotations.begin(), annotations.end(),
                     [](const ReaderAnnotationSnapshot &a, const ReaderAnnotationSnapshot &b) {
                         return a.updatedAt > b.updatedAt;
                     });
    return annotations;
}

// Writes the values as they stand, with no clamping or normalizing. Each key must be spelled as in
// styleFromText, because a key the reader does not find is replaced by a fallback without any
// error.
Json styleToJson(const ReaderStyleState &style) {
    Json result = Json::object();
    result["themePreset"] = json::string(toWire(style.themePreset));
    result["fontFamilyPreset"] = json::string(toWire(style.fontFamilyPreset));
    result["customFontFamily"] = readerStateOptionalText(style.customFontFamily);
    result["fontSize"] = double(style.fontSize);
    result["lineHeight"] = double(style.lineHeight);
    result["paragraphSpacing"] = double(style.paragraphSpacing);
    result["horizontalPadding"] = double(style.horizontalPadding);
    result["immersive"] = style.immersive;
    result["marginTop"] = double(style.marginTop);
    result["marginBottom"] = double(style.marginBottom);
    result["marginLeft"] = double(style.marginLeft);
    result["marginRight"] = double(style.marginRight);
    result["letterSpacing"] = double(style.letterSpacing);
    result["wordSpacing"] = double(style.wordSpacing);
    result["fontWeight"] = double(style.fontWeight);
    result["textAlign"] = json::string(toWire(style.textAlign));
    result["textIndent"] = double(style.textIndent);
    result["textIndentEnabled"] = style.textIndentEnabled;
    // Must stay an integer: written as 2.0 it would be refused by readerStateInteger and read back
    // as the fallback.
    result["maxColumnCount"] = qint64(style.maxColumnCount);
    result["backgroundTexture"] = json::string(toWire(style.backgroundTexture));
    result["backgroundImagePath"] = readerStateOptionalText(style.backgroundImagePath);
    result["backgroundOpacity"] = double(style.backgroundOpacity);
    result["pageBrightness"] = double(style.pageBrightness);
    result["showHeader"] = style.showHeader;
    result["showFooter"] = style.showFooter;
    result["progressMode"] = json::string(toWire(style.progressMode));
    result["ttsRate"] = double(style.ttsRate);
    result["ttsVoiceName"] = readerStateOptionalText(style.ttsVoiceName);
    result["ttsHighlightEnabled"] = style.ttsHighlightEnabled;
    result["headerFontSize"] = double(style.headerFontSize);
    result["footerFontSize"] = double(style.footerFontSize);
    return result;
}

// Values for keys that a stored reader row lacks. Changing one changes how existing rows without
// that key are shown. The custom font, background image path and voice name are not set, since
// styleFromText does not take those three from here.
StyleDecoding StyleDecoding::readerRows() {
    StyleDecoding decoding;
    ReaderStyleState &m = decoding.missing;
    m.themePreset = ReaderThemePreset::freshMorning;
    m.fontFamilyPreset = ReaderFontFamilyPreset::readingSerif;
    m.fontSize = 18;
    m.lineHeight = 1.72;
    m.paragraphSpacing = 1.0;
    m.horizontalPadding = 28;
    m.immersive = true;
    m.marginTop = 96;
    m.marginBottom = 132;
    m.marginLeft = 28;
    m.marginRight = 28;
    m.letterSpacing = 0;
    m.wordSpacing = 0;
    m.fontWeight = 400;
    m.textAlign = ReaderTextAlign::justify;
    m.textIndent = 2;
    m.textIndentEnabled = false;
    m.maxColumnCount = 1;
    m.backgroundTexture = ReaderBackgroundTexture::none;
    m.backgroundOpacity = 0.15;
    m.pageBrightness = 1.0;
    m.showHeader = true;
    m.showFooter = true;
    m.progressMode = ReaderProgressMode::percentage;
    m.ttsRate = 0.5;
    m.ttsHighlightEnabled = false;
    m.headerFontSize = 13;
    m.footerFontSize = 11;
    return decoding;
}

StyleDecoding StyleDecoding::editorRecord() {
    // Starts from the reader's values and replaces only what differs, so a change in readerRows
    // reaches the editor too unless overridden here. The top margin goes from 96 to 20, for
    // example, while the left margin stays 28.
    StyleDecoding decoding = readerRows();
    decoding.customFontAsFamily = true;
    ReaderStyleState &m = decoding.missing;
    m.themePreset = ReaderThemePreset::sepia;
    m.fontSize = 24;
    m.lineHeight = 1.6;
    m.marginTop = 20;
    m.marginBottom = 20;
    m.letterSpacing = 1.0;
    m.maxColumnCount = 2;
    return decoding;
}

std::optional<ReaderStyleState> styleFromText(const QString &text) {
    // Built once on the first call and shared by later ones; it is const, so calls cannot affect
    // each other.
    static const StyleDecoding decoding = StyleDecoding::readerRows();
    return styleFromText(text, decoding);
}

std::optional<ReaderStyleState> styleFromText(const QString &text, const StyleDecoding &decoding, QString *failingKey) {
    const auto fail = [failingKey](const QString &key) -> std::optional<ReaderStyleState> {
        if (failingKey) *failingKey = key;
        return std::nullopt;
    };
    // Empty text means nothing was stored, not a damaged record, so none is returned and
    // failingKey is left untouched. A caller telling the two apart should clear its string before
    // the call.
    if (text.isEmpty()) return std::nullopt;
    const std::optional<Json> parsed = json::tryParse(text);
    if (!parsed) return fail(QStringLiteral("<malformed>"));
    if (!parsed->is_object()) return fail(QStringLiteral("<not an object>"));
    const Json &v = *parsed;
    const ReaderStyleState &m = decoding.missing;
    // Numbers and flags never fail the record: a wrong type is treated like a missing key. With
    // the reader's fallbacks, "fontSize": "20" gives 18.
    const auto number = [&v](const char *key, double fallback) { return readerStateNumber(v, key).value_or(fallback); };
    const auto flag = [&v](const char *key, bool fallback) { return readerStateBool(v, key).value_or(fallback); };
    try {
        ReaderStyleState style;
        style.themePreset = readerThemePresetByName(readerStateTextOrNull(v, "themePreset"), m.themePreset);
        style.fontFamilyPreset = readerStateEnum(v, "fontFamilyPreset", readerStateFontFamilies, m.fontFamilyPreset);
        if (!decoding.customFontAsFamily) {
            // Gets the whole record rather than the one value, so the choice of what to look at is
            // left to that function.
            style.customFontFamily = resolvePersistedReaderCustomFontFamily(v);
        } else if (const Json *custom = readerStateMember(v, "customFontFamily")) {
            // A present key that is null or not text means no custom font, and does not fail the
            // record.
            style.customFontFamily = custom->is_string()
                                         ? AppFontCatalog::normalizeFontFamily(json::toQString(custom->get<std::string>()))
                                         : std::nullopt;
        } else {
            // Reached only when the key is absent altogether, which is thus different from a
            // stored null.
            style.customFontFamily = QStringLiteral("openkai");
        }
        style.fontSize = number("fontSize", m.fontSize);
        style.lineHeight = number("lineHeight", m.lineHeight);
        // The fallback passes through the normalization as well, so a stored and a missing spacing
        // obey the same limits.
        style.paragraphSpacing = normalizeReaderParagraphSpacingEm(number("paragraphSpacing", m.paragraphSpacing));
        style.horizontalPadding = number("horizontalPadding", m.horizontalPadding);
        style.immersive = flag("immersive", m.immersive);
        style.marginTop = number("marginTop", m.marginTop);
        style.marginBottom = number("marginBottom", m.marginBottom);
        style.marginLeft = number("marginLeft", m.marginLeft);
        style.marginRight = number("marginRight", m.marginRight);
        style.letterSpacing = number("letterSpacing", m.letterSpacing);
        style.wordSpacing = number("wordSpacing", m.wordSpacing);
        style.fontWeight = number("fontWeight", m.fontWeight);
        style.textAlign = readerStateEnum(v, "textAlign", readerStateTextAligns, m.textAlign);
        style.textIndent = number("textIndent", m.textIndent);
        style.textIndentEnabled = flag("textIndentEnabled", m.textIndentEnabled);
        style.maxColumnCount = int(readerStateInteger(v, "maxColumnCount").value_or(m.maxColumnCount));
        style.backgroundTexture = readerStateEnum(v, "backgroundTexture", readerStateTextures, m.backgroundTexture);
        style.backgroundImagePath = readerStateTextOrNull(v, "backgroundImagePath");
        style.backgroundOpacity = number("backgroundOpacity", m.backgroundOpacity);
        style.pageBrightness = number("pageBrightness", m.pageBrightness);
        style.showHeader = flag("showHeader", m.showHeader);
        style.showFooter = flag("showFooter", m.showFooter);
        style.progressMode = readerStateEnum(v, "progressMode", readerStateProgressModes, m.progressMode);
        style.ttsRate = number("ttsRate", m.ttsRate);
        style.ttsVoiceName = readerStateTextOrNull(v, "ttsVoiceName");
        style.ttsHighlightEnabled = flag("ttsHighlightEnabled", m.ttsHighlightEnabled);
        style.headerFontSize = number("headerFontSize", m.headerFontSize);
        style.footerFontSize = number("footerFontSize", m.footerFontSize);
        return style;
    } catch (const ReaderStateWrongType &error) {
        // Caught ahead of the general clause, which would return none without naming the key. Keys
        // are read in the order above, so with several bad ones the first is reported.
        return fail(QString::fromUtf8(error.key));
    } catch (const std::exception &) {
        // For other exceptions no key is known, so failingKey keeps whatever the caller put in it.
        return std::nullopt;
    }
}

} // namespace inkvale::reader_state_json
