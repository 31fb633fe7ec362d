/*
 * Passes each settings value to the theme service at once while a detached task loads the font;
 * the loader's changed signal, connected in the constructor, brings the finished font back to the
 * theme.
 */
#include "app/app_appearance_sync.h"

#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/settings/domain/app_settings_state.h"
#include "shared/data/runtime_font_loader.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {
// Takes the id by value and the loader as a QPointer, since the detached task can outlive the
// caller's string.
QCoro::Task<> appAppearanceLoadFont(QPointer<RuntimeFontLoader> fonts, std::optional<QString> fontId) {
    if (fonts) {
        co_await fonts->ensureFamily(fontId);
    }
}
} // namespace

AppAppearanceSync::AppAppearanceSync(ThemeService *theme, RuntimeFontLoader *fonts, QObject *parent)
    : QObject(parent), _theme(theme ? theme : ThemeService::instance()),
      _fonts(fonts ? fonts : RuntimeFontLoader::instance()) {
    connect(_fonts, &RuntimeFontLoader::changed, this, [this] {
        if (_theme) {
            _theme->refreshFont();
        }
    });
}

void AppAppearanceSync::apply(const AppSettingsState &settings) {
    _ensureFontLoaded(settings.appearance.fontFamilyId.value_or(QString()));
    if (_theme) {
        _theme->apply(settings.appearance, settings.editorFontScale);
    }
}

void AppAppearanceSync::_ensureFontLoaded(const QString &fontId) {
    const QString trimmed = TextRules::trim(fontId);
    // An empty id loads nothing and keeps the last id, so going from "a" to no font and back to
    // "a" asks the loader once.
    if (trimmed.isEmpty() || trimmed == _lastFontId) {
        return;
    }
    _lastFontId = trimmed;
    detachTask(appAppearanceLoadFont(_fonts, trimmed), QStringLiteral("platform"));
}

} // namespace inkvale
