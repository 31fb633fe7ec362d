#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace inkvale {

class RuntimeFontLoader;
class ThemeService;
struct AppSettingsState;

// Keeps the theme of the whole application in step with the settings: each settings value
// applies its appearance and editor text scale, and a font id not asked for before goes to
// the run-time font loader without waiting; once the font is registered the loader's change
// applies the font again.
class AppAppearanceSync : public QObject {
    Q_OBJECT
public:
    explicit AppAppearanceSync(ThemeService *theme = nullptr, RuntimeFontLoader *fonts = nullptr,
                               QObject *parent = nullptr);

    void apply(const AppSettingsState &settings);

private:
    void _ensureFontLoaded(const QString &fontId);

    QPointer<ThemeService> _theme;
    QPointer<RuntimeFontLoader> _fonts;
    QString _lastFontId;
};

} // namespace inkvale
