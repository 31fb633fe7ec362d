/*
 * Keeps the chapter editor's reading style in preferences as JSON text and ties it to a style
 * controller. Binding loads the stored text, hands the controller either that style or the start
 * style, then saves again on each change the controller signals. Text that fails to decode is held
 * in memory by the load and copied to a separate key by the next save, so loading has to come
 * before saving for that copy to be made.
 */
#include "features/reader/application/reader_editor_style_store.h"

#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "features/reader/application/reader_style_controller.h"
#include "features/reader/data/reader_state_json.h"
#include "shared/data/runtime_font_loader.h"

#include <QDebug>
#include <QPointer>

namespace inkvale {

namespace {

// Both parameters are taken by value so they live in the coroutine frame after the caller returns;
// a loader destroyed before the check reads as null and the font is skipped.
QCoro::Task<> readerEditorStyleEnsureFont(QPointer<RuntimeFontLoader> loader, std::optional<QString> fontId) {
    if (loader) co_await loader->ensureFamily(fontId);
}

void readerEditorStyleLogWriteFailure(const char *what) {
    qWarning().noquote() << "[LibraryChapterEditor] reader editor style write failed:" << what;
}

} // namespace

ReaderEditorStyleStore::ReaderEditorStyleStore(std::shared_ptr<AppPreferences> preferences)
    : _preferences(std::move(preferences)) {}

// An injected store wins; otherwise the shared one is looked up on each call, and callers still
// check for null.
std::shared_ptr<AppPreferences> ReaderEditorStyleStore::_preferencesStore() const {
    return _preferences ? _preferences : AppPreferences::shared();
}

ReaderStyleState ReaderEditorStyleStore::startStyle() {
    // Fields not assigned below keep the defaults of ReaderStyleState.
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

std::optional<ReaderStyleState> ReaderEditorStyleStore::styleFromText(const QString &text, QString *failingKey) {
    static const reader_state_json::StyleDecoding decoding = reader_state_json::StyleDecoding::editorRecord();
    return reader_state_json::styleFromText(text, decoding, failingKey);
}

Json ReaderEditorStyleStore::styleToJson(const ReaderStyleState &style) {
    // The reader's own record: the same 31 keys in the same order and number forms.
    return reader_state_json::styleToJson(style);
}

std::optional<ReaderStyleState> ReaderEditorStyleStore::loadStyle() {
    _rejectedText.reset();
    _rejectedKey.clear();
    const auto preferences = _preferencesStore();
    if (!preferences) return std::nullopt;
    const std::optional<QString> text = preferences->getString(storageKey);
    // Missing or empty text means nothing was saved, so it is not recorded as rejected.
    if (!text || text->isEmpty()) return std::nullopt;
    QString failingKey;
    std::optional<ReaderStyleState> style = styleFromText(*text, &failingKey);
    if (!style) {
        _rejectedText = *text;
        _rejectedKey = failingKey;
        qWarning().noquote() << "[LibraryChapterEditor] stored editor style dropped, key=" + failingKey;
    }
    return style;
}

void ReaderEditorStyleStore::saveStyle(const ReaderStyleState &style) {
    const auto preferences = _preferencesStore();
    if (!preferences) return;
    try {
        if (_rejectedText) {
            // The dropped text holds the author's choices: keep one copy before it is replaced.
            preferences->setValue(rejectedKey, *_rejectedText);
            // Cleared once copied, so later saves in this session leave the kept copy alone.
            _rejectedText.reset();
        }
        preferences->setValue(storageKey, json::dump(styleToJson(style)));
        preferences->sync();
    } catch (const std::exception &error) {
        readerEditorStyleLogWriteFailure(error.what());
    }
}

QMetaObject::Connection ReaderEditorStyleStore::bindController(ReaderStyleController &controller) {
    const std::optional<ReaderStyleState> loaded = loadStyle();
    // Runs before the connection below is made, so this first update does not reach saveStyle
    // through it. Without a loaded style nothing is written until the controller changes, and
    // rejected text stays under its key until then.
    controller.updateState(std::make_shared<const ReaderStyleState>(loaded ? *loaded : startStyle()));
    if (loaded) {
        saveStyle(*loaded);
        detachTask(readerEditorStyleEnsureFont(QPointer<RuntimeFontLoader>(RuntimeFontLoader::instance()),
                                               loaded->customFontFamily),
                   QStringLiteral("library"));
    }
    // The controller is the context object, so its destruction ends the connection; the lambda
    // also holds this store by raw pointer, so the store must outlive the connection.
    return QObject::connect(&controller, &ReaderStyleController::changed, &controller,
                            [this, controller = QPointer<ReaderStyleController>(&controller)] {
                                if (controller) saveStyle(controller->state());
                            });
}

} // namespace inkvale
