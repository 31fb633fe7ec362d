/*
 * Keeps the chapter editor's style as one JSON text in the preferences and ties it to a live style
 * controller. bindController drives it: the stored record, or the start style when there is none
 * to use, goes into the controller, and later change signals write the controller's state back.
 * Wrongly typed numbers and flags fall back one by one, while a wrong type met by
 * readerEditorStyleText rejects the whole record. A rejected text is held between loadStyle and
 * the next saveStyle, which copies it aside before overwriting it, so loading has to come before
 * saving.
 */
#include "features/library/presentation/reader_editor_style_store.h"

#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "features/reader/application/reader_style_controller.h"
#include "features/reader/data/reader_state_json.h"
#include "shared/data/app_font_catalog.h"
#include "shared/data/runtime_font_loader.h"

#include <QDebug>
#include <QPointer>

#include <array>
#include <cmath>
#include <stdexcept>

namespace inkvale {

namespace {

// A key that must hold a text (or null) held something else: the whole record is dropped.
struct ReaderEditorStyleWrongType : std::runtime_error {
    // The message is the bare key, because styleFromText passes what() on as the failing key.
    explicit ReaderEditorStyleWrongType(const char *key) : std::runtime_error(key) {}
};

// Null means the key is absent; a key that holds JSON null still gives a pointer. The pointer
// leads into the object and is good only while that object lives unchanged.
const Json *readerEditorStyleValue(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An absent key and a JSON null both read as no text. Any other non-string throws, which ends the
// reading of the whole record.
std::optional<QString> readerEditorStyleText(const Json &object, const char *key) {
    const Json *value = readerEditorStyleValue(object, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) throw ReaderEditorStyleWrongType(key);
    return json::toQString(value->get<std::string>());
}

// Matches the stored name against the wire names of the listed members only. A missing, null or
// unknown name gives the fallback, but a number or object under the key throws through
// readerEditorStyleText.
template <typename E, size_t N>
E readerEditorStyleEnumByName(const std::array<E, N> &members, const Json &object, const char *key, E fallback) {
    const std::optional<QString> name = readerEditorStyleText(object, key);
    if (!name) return fallback;
    for (E member : members) {
        if (toWire(member) == *name) return member;
    }
    return fallback;
}

// Both parameters are taken by value so that they live in the coroutine's frame: the task is
// detached, and the style its font id came from is gone once bindController returns.
QCoro::Task<> readerEditorStyleEnsureFont(QPointer<RuntimeFontLoader> loader, std::optional<QString> fontId) {
    if (loader) co_await loader->ensureFamily(fontId);
}

void readerEditorStyleLogWriteFailure(const char *what) {
    qWarning().noquote() << "[LibraryChapterEditor] reader editor style write failed:" << what;
}

} // namespace

ReaderEditorStyleStore::ReaderEditorStyleStore(std::shared_ptr<AppPreferences> preferences)
    : _preferences(std::move(preferences)) {}

// The store given to the constructor wins over the shared one. The result is still tested for null
// by loadStyle and saveStyle, which then do nothing.
std::shared_ptr<AppPreferences> ReaderEditorStyleStore::_preferencesStore() const {
    return _preferences ? _preferences : AppPreferences::shared();
}

// Used when loadStyle yields nothing, whether the record is absent or was rejected. Fields not set
// here keep the defaults of ReaderStyleState.
ReaderStyleState ReaderEditorStyleStore::startStyle() {
    ReaderStyleState style;
    style.themePreset = ReaderThemePreset::followApp;
    style.fontFamilyPreset = ReaderFontFamilyPreset::system;
    style.customFontFamily = QStringLiteral("openkai");
    style.backgroundImagePath = ReaderStyleState::followAppBackground;
    style.fontSize = 24;
    style.lineHeight = 1.6;
    style.maxColumnCount = 2;
    return style;
}

// Integers and decimals both count as numbers. A quoted number such as "24" does not and gives the
// fallback, without rejecting the record.
double ReaderEditorStyleStore::_doubleValue(const Json &value, double fallback) {
    return value.is_number() ? value.get<double>() : fallback;
}

// Gives no style for an empty text and leaves failingKey untouched, since that is no record rather
// than a bad one. For the other failures failingKey, when given, receives the reason.
std::optional<ReaderStyleState> ReaderEditorStyleStore::styleFromText(const QString &text, QString *failingKey) {
    const auto fail = [failingKey](const QString &key) -> std::optional<ReaderStyleState> {
        if (failingKey) *failingKey = key;
        return std::nullopt;
    };
    if (text.isEmpty()) return std::nullopt;
    const std::optional<Json> parsed = json::tryParse(text);
    // Failures that come before any key is read put a bracketed marker in the key's place, so the
    // warning in loadStyle can still tell them apart from a bad key.
    if (!parsed) return fail(QStringLiteral("<malformed>"));
    if (!parsed->is_object()) return fail(QStringLiteral("<not an object>"));
    const Json &v = *parsed;
    const auto number = [&v](const char *key, double fallback) {
        const Json *value = readerEditorStyleValue(v, key);
        return value ? _doubleValue(*value, fallback) : fallback;
    };
    // Only a JSON true or false counts; 1 or "true" gives the fallback.
    const auto flag = [&v](const char *key, bool fallback) {
        const Json *value = readerEditorStyleValue(v, key);
        return value && value->is_boolean() ? value->get<bool>() : fallback;
    };
    // The first wrongly typed text leaves this block by exception, so a half-filled style is not
    // returned.
    try {
        ReaderStyleState style;
        // Fallbacks of a stored record; they differ from the page's start style.
        style.themePreset = readerThemePresetByName(readerEditorStyleText(v, "themePreset"), ReaderThemePreset::sepia);
        style.fontFamilyPreset = readerEditorStyleEnumByName(
            std::array{ReaderFontFamilyPreset::system, ReaderFontFamilyPreset::readingSerif,
                       ReaderFontFamilyPreset::modernSans},
            v, "fontFamilyPreset", ReaderFontFamilyPreset::readingSerif);
        // Three cases: an absent key means the default font, a string is normalized, and null or
        // another type means no custom font. This key is read directly and not through
        // readerEditorStyleText, so a wrong type here does not reject the record.
        if (const Json *custom = readerEditorStyleValue(v, "customFontFamily")) {
            style.customFontFamily = custom->is_string()
                                         ? AppFontCatalog::normalizeFontFamily(json::toQString(custom->get<std::string>()))
                                         : std::nullopt;
        } else {
            style.customFontFamily = QStringLiteral("openkai");
        }
        style.fontSize = number("fontSize", 24);
        style.lineHeight = number("lineHeight", 1.6);
        style.paragraphSpacing = normalizeReaderParagraphSpacingEm(number("paragraphSpacing", 1.0));
        style.horizontalPadding = number("horizontalPadding", 28);
        style.immersive = flag("immersive", true);
        style.marginTop = number("marginTop", 20);
        style.marginBottom = number("marginBottom", 20);
        style.marginLeft = number("marginLeft", 28);
        style.marginRight = number("marginRight", 28);
        style.letterSpacing = number("letterSpacing", 1.0);
        style.wordSpacing = number("wordSpacing", 0);
        style.fontWeight = number("fontWeight", 400);
        style.textAlign = readerEditorStyleEnumByName(
            std::array{ReaderTextAlign::left, ReaderTextAlign::center, ReaderTextAlign::right, ReaderTextAlign::justify},
            v, "textAlign", ReaderTextAlign::justify);
        style.textIndent = number("textIndent", 2);
        style.textIndentEnabled = flag("textIndentEnabled", false);
        // Only a JSON integer is accepted: 3 gives three columns, while 3.0 is a decimal and falls
        // back to 2.
        const Json *columns = readerEditorStyleValue(v, "maxColumnCount");
        style.maxColumnCount = columns && columns->is_number_integer() ? int(columns->get<qint64>()) : 2;
        style.backgroundTexture = readerEditorStyleEnumByName(
            std::array{ReaderBackgroundTexture::none, ReaderBackgroundTexture::paper, ReaderBackgroundTexture::parchment,
                       ReaderBackgroundTexture::linen, ReaderBackgroundTexture::sand, ReaderBackgroundTexture::concrete},
            v, "backgroundTexture", ReaderBackgroundTexture::none);
        // Absent or null leaves the path unset, which is not the same as the followAppBackground
        // value in the start style.
        style.backgroundImagePath = readerEditorStyleText(v, "backgroundImagePath");
        style.backgroundOpacity = number("backgroundOpacity", 0.15);
        style.pageBrightness = number("pageBrightness", 1.0);
        style.showHeader = flag("showHeader", true);
        style.showFooter = flag("showFooter", true);
        style.progressMode = readerEditorStyleEnumByName(
            std::array{ReaderProgressMode::percentage, ReaderProgressMode::chapterPage, ReaderProgressMode::remainingPages},
            v, "progressMode", ReaderProgressMode::percentage);
        style.ttsRate = number("ttsRate", 0.5);
        style.ttsVoiceName = readerEditorStyleText(v, "ttsVoiceName");
        style.ttsHighlightEnabled = flag("ttsHighlightEnabled", false);
        style.headerFontSize = number("headerFontSize", 13);
        style.footerFontSize = number("footerFontSize", 11);
        return style;
    } catch (const ReaderEditorStyleWrongType &error) {
        return fail(QString::fromUtf8(error.what()));
    }
}

Json ReaderEditorStyleStore::styleToJson(const ReaderStyleState &style) {
    // The reader's own record: the same 31 keys in the same order and number forms.
    return reader_state_json::styleToJson(style);
}

// Each load first forgets the rejection of the one before. A missing store, a missing text and an
// empty text return early and are not treated as rejections, so saveStyle has nothing to set aside
// for them.
std::optional<ReaderStyleState> ReaderEditorStyleStore::loadStyle() {
    _rejectedText.reset();
    _rejectedKey.clear();
    const auto preferences = _preferencesStore();
    if (!preferences) return std::nullopt;
    const std::optional<QString> text = preferences->getString(storageKey);
    if (!text || text->isEmpty()) return std::nullopt;
    QString failingKey;
    std::optional<ReaderStyleState> style = styleFromText(*text, &failingKey);
    if (!style) {
        // Kept in memory only; the stored text itself stays in place until the next saveStyle.
        _rejectedText = *text;
        _rejectedKey = failingKey;
        qWarning().noquote() << "[LibraryChapterEditor] stored editor style dropped, key=" + failingKey;
    }
    return style;
}

// Without a preferences store the style is silently not saved. A standard exception while writing
// is logged and goes no further, so the change signal that led here carries on.
void ReaderEditorStyleStore::saveStyle(const ReaderStyleState &style) {
    const auto preferences = _preferencesStore();
    if (!preferences) return;
    try {
        // Order matters: the copy is written first and the memory of it cleared after. If writing
        // the copy throws, the old record is not overwritten and the next save tries the copy
        // again.
        if (_rejectedText) {
            // The dropped text holds the author's choices: keep one copy before it is replaced.
            preferences->setValue(rejectedKey, *_rejectedText);
            _rejectedText.reset();
        }
        preferences->setValue(storageKey, json::dump(styleToJson(style)));
        preferences->sync();
    } catch (const std::exception &error) {
        readerEditorStyleLogWriteFailure(error.what());
    }
}

// Call it once per controller, as each call adds another saving connection. The lambda uses this
// store without a guard, so the store must outlive the controller, or the returned connection must
// be cut before the store goes.
QMetaObject::Connection ReaderEditorStyleStore::bindController(ReaderStyleController &controller) {
    const std::optional<ReaderStyleState> loaded = loadStyle();
    // Done before the connection below exists, so putting in the first style does not save through
    // it. A start style is therefore written only after a later change, and a rejected text stays
    // stored until then.
    controller.updateState(std::make_shared<const ReaderStyleState>(loaded ? *loaded : startStyle()));
    if (loaded) {
        // Writes the record back in full, so keys that were absent and filled by fallbacks become
        // explicit.
        saveStyle(*loaded);
        detachTask(readerEditorStyleEnsureFont(QPointer<RuntimeFontLoader>(RuntimeFontLoader::instance()),
                                               loaded->customFontFamily),
                   QStringLiteral("library"));
    }
    // The controller is also the context object, so the connection ends when the controller is
    // destroyed.
    return QObject::connect(&controller, &ReaderStyleController::changed, &controller,
                            [this, controller = QPointer<ReaderStyleController>(&controller)] {
                                if (controller) saveStyle(controller->state());
                            });
}

} // namespace inkvale
