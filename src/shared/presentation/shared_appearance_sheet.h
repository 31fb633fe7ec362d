#pragma once

#include "app/platform/ui_task.h"
#include "shared/presentation/shared_appearance_catalog.h"
#include "shared/presentation/shared_panel_colors.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QSlider;

namespace inkvale {

class SharedPanelSectionCard;
class SharedPanelSliderCard;
class SharedText;

struct SharedAppearanceSheetConfig {
    QString title;
    SharedAppearanceScene scene = SharedAppearanceScene::system;
    SharedPanelColors panelColors;
    QString themeSectionTitle;
    QString backgroundSectionTitle;
    QString opacityLabel;
    std::function<QString(const SharedAppearanceThemeOption &)> themeLabel;
    std::function<QString(const SharedAppearanceBackgroundOption &)> backgroundLabel;
    QString selectedThemeId;
    std::optional<QString> backgroundPath;
    double backgroundOpacity = 0;
    std::optional<QString> defaultThemeId;
    std::optional<QString> defaultBackgroundPath;
    double defaultBackgroundOpacity = 0;
    std::function<void(const QString &themeId)> onThemeSelected;
    std::function<void(const std::optional<QString> &path)> onBackgroundPathChanged;
    std::function<void(double opacity)> onBackgroundOpacityChanged;
    bool showTitle = false;
    // Taken over; shown above the theme strip.
    QList<QWidget *> leadingSections;
    std::optional<QString> restoreLabel;
    // An image path, or nothing when the pick was cancelled.
    std::function<QCoro::Task<std::optional<QString>>()> onPickCustomBackground;
    std::function<void()> onRestoreDefaults;
    // When given, the opened sheet asks it for the caller's current values after every
    // change of the application's theme (the caller's panel colours follow the theme).
    std::function<SharedAppearanceSheetConfig()> refresh;
};

// Where pages choose how they look: a strip of themes, a strip of page backgrounds with an
// opacity slider and, when the caller restores defaults, a restore button. It stores nothing:
// every choice goes at once to the caller's callbacks. It shows itself in the chosen theme
// before the caller applies it.
class SharedAppearanceSheet : public QWidget {
    Q_OBJECT
public:
    explicit SharedAppearanceSheet(SharedAppearanceSheetConfig config, QWidget *parent = nullptr);

    // The caller's new values; each of theme, background and opacity is taken again only when
    // the caller's value changed.
    void updateConfig(SharedAppearanceSheetConfig config);

    const QString &selectedThemeId() const { return _selectedThemeId; }
    const std::optional<QString> &selectedBackgroundPath() const { return _selectedPath; }
    double backgroundOpacity() const { return _opacity; }
    double maxBackgroundOpacity() const;
    // The opacity as a whole percentage, rounded half away from zero ("30%").
    QString opacityText() const;
    bool isOpacityEnabled() const;
    // The ids of the background cards drawn as selected.
    QStringList selectedBackgroundIds() const;
    SharedAppearancePreviewPalette previewPalette() const;

    QSlider *slider() const { return _slider; }
    QPushButton *restoreButton() const { return _restore; }
    QWidget *themeCard(const QString &id) const;
    QWidget *backgroundCard(const QString &id) const;

    // The catalogue rules of the selection, for one trimmed path.
    static bool isBackgroundSelected(const SharedAppearanceBackgroundOption &option, const std::optional<QString> &path);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class SharedAppearanceThemeCard;
    friend class SharedAppearanceBackgroundCard;

    void _build();
    void _restyle();
    void _selectTheme(const QString &id);
    void _tapBackground(const SharedAppearanceBackgroundOption &option);
    void _setOpacityFromSlider(int step);
    void _restoreDefaults();
    void _syncSlider();
    // Brings the selected theme and background cards into view in their strips.
    void _revealSelection();
    SharedPanelColors _themePanelColors() const;
    static UiTask<> _pickCustom(QPointer<SharedAppearanceSheet> self);

    SharedAppearanceSheetConfig _config;
    QString _selectedThemeId;
    std::optional<QString> _selectedPath;
    double _opacity = 0;
    QList<QWidget *> _themeCards;
    QList<QWidget *> _backgroundCards;
    SharedPanelSectionCard *_themeSection = nullptr;
    SharedPanelSectionCard *_backgroundSection = nullptr;
    SharedPanelSliderCard *_sliderCard = nullptr;
    SharedText *_title = nullptr;
    QLabel *_opacityLabel = nullptr;
    QLabel *_opacityValue = nullptr;
    QSlider *_slider = nullptr;
    QPushButton *_restore = nullptr;
    bool _syncingSlider = false;
    bool _revealed = false;
};

// Opens the sheet in the application's sheet layer: at most 860 wide, and at most 88 % of
// the height of the window it opens in but not more than 760.
QCoro::Task<> showSharedAppearanceSheet(QWidget *context, SharedAppearanceSheetConfig config);

} // namespace inkvale
