#pragma once

#include "app/app_appearance.h"
#include "app/app_theme.h"

#include <QFont>
#include <QObject>

namespace inkvale {

// The theme in force for the whole application: it turns an appearance into the palette,
// style sheet and font of every window, and tells views that paint by hand (the root
// background, cards, panels) when it changes. Dialogs and new windows follow without doing
// anything, since the palette, style sheet and font are the application's own.
class ThemeService : public QObject {
    Q_OBJECT
public:
    explicit ThemeService(QObject *parent = nullptr);

    // The theme of the one application object, as its palette is: widgets read it here, services
    // get the same object from the registry. Starts on the default appearance without applying it.
    static ThemeService *instance();

    const AppTheme &theme() const { return _theme; }
    const AppThemeTokens &tokens() const { return _theme.tokens; }
    const AppAppearanceState &appearance() const { return _appearance; }
    double textScale() const { return _textScale; }

    // Builds the theme of the appearance and applies it; nothing happens when the result
    // equals the theme in force and was applied already.
    void apply(const AppAppearanceState &appearance, double textScale = 1.0);
    // Applies the font again, for a font family that has just been registered or a new
    // interface language.
    void refreshFont();

    // The application font's families for the chosen family (none: the system's).
    static QStringList interfaceFontFamilies(const std::optional<QString> &family, const QString &systemFamily,
                                             bool chinese);

signals:
    void changed(const inkvale::AppTheme &theme);

private:
    void _applyToApplication();

    AppAppearanceState _appearance;
    double _textScale = 1.0;
    AppTheme _theme;
    bool _applied = false;
    std::optional<QFont> _systemFont;
    QStringList _warmedFamilies;
};

} // namespace inkvale
