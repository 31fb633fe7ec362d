#pragma once

#include "features/reader/domain/reader_style_state.h"
#include "features/reader/presentation/reader_colors.h"
#include "shared/presentation/shared_appearance_sheet.h"
#include "shared/presentation/shared_panel_colors.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QSlider;

namespace inkvale {

class ReaderEditorSliderRow;
class ReaderStyleController;
class ReaderSettingSlider;

// Where the sheet stands: the reader's quick sheet or the chapter editor's.
struct ReaderBrightnessLook {
    SharedAppearanceScene scene = SharedAppearanceScene::reader;
    bool showTitle = false;
    double minBrightness = 0.1;
    // The sheet's colours follow the theme chosen last; without it they stay `panel`.
    std::function<ReaderColors(ReaderThemePreset)> themeColors;
    SharedPanelColors panel;
    QString brightnessTitle;
    // The editor's labelled row (72 wide, continuous) rather than the reader's chip slider.
    bool labelledRow = false;
    QString themeSectionTitle;
    QString backgroundSectionTitle;
    QString opacityLabel;
    std::function<QString(const SharedAppearanceThemeOption &)> themeLabel;
    std::function<QString(const SharedAppearanceBackgroundOption &)> backgroundLabel;
    QString objectName;
    QString sectionObjectName;
};

// Page brightness above the shared appearance sheet: theme, background and its opacity. Each
// change goes to its callback at once; the end of a drag reports the brightness again.
class ReaderBrightnessSheet : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(ReaderThemePreset)> theme;
        std::function<void(double)> brightness;
        std::function<void(std::optional<QString>)> backgroundImagePath;
        std::function<void(double)> backgroundOpacity;
        // A stored image's path, or none.
        std::function<QCoro::Task<std::optional<QString>>()> pickCustomImage;

        // Each change but the pick as the style controller's own, handed to `apply`.
        static Callbacks forController(std::function<void(const std::function<void(ReaderStyleController &)> &)> apply);
    };

    ReaderBrightnessSheet(ReaderBrightnessLook look, const ReaderStyleState &style, Callbacks callbacks,
                          QWidget *parent = nullptr);

    // The newer style: theme always, brightness unless a drag is on.
    void setStyle(const ReaderStyleState &style);

    double minBrightness() const { return _look.minBrightness; }
    double draftBrightness() const { return _draftBrightness; }
    ReaderThemePreset draftThemePreset() const { return _draftThemePreset; }
    bool isDragging() const { return _dragging; }
    QSlider *brightnessSlider() const;
    QLabel *brightnessValueLabel() const;
    // The value the brightness thumb stands at.
    double brightnessThumbValue() const;
    SharedAppearanceSheet *appearance() const { return _appearance; }
    ReaderColors sheetColors() const;

    double _normalizeBrightness(double value) const;

private:
    void _moveBrightness(double value);
    void _endBrightnessDrag();
    void _showBrightness();
    void _restyle();
    SharedPanelColors _panel() const;
    SharedAppearanceSheetConfig _appearanceConfig() const;

    ReaderBrightnessLook _look;
    ReaderStyleState _style;
    Callbacks _callbacks;
    double _draftBrightness;
    ReaderThemePreset _draftThemePreset;
    bool _dragging = false;
    bool _appearanceUpdateQueued = false;
    ReaderSettingSlider *_chipSlider = nullptr;
    ReaderEditorSliderRow *_labelledRow = nullptr;
    QWidget *_brightnessCard = nullptr;
    SharedAppearanceSheet *_appearance = nullptr;
};

} // namespace inkvale
