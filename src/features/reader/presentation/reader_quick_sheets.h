#pragma once

#include "app/platform/ui_task.h"
#include "features/cover/application/cover_font_service.h"
#include "features/reader/domain/reader_style_state.h"
#include "features/reader/presentation/reader_colors.h"
#include "shared/presentation/shared_appearance_sheet.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace inkvale {

class SharedAppearanceSheet;
class SharedFontSwiper;
struct SharedFontSwiperOption;
class SharedPanelCompactSegmentPicker;
class SharedPanelQuickStepper;
class ReaderSettingSlider;

// One font of the reader's font strip.
struct ReaderQuickFontOption {
    QString id;
    QString displayName;
    QString family;
    bool isSystem = false;
    std::optional<QString> previewImage;
    std::optional<QString> previewImageZh;
    std::optional<QString> previewImageEn;
    // `system` for the system font; none for a font loaded at run time.
    std::optional<ReaderFontFamilyPreset> preset;

    SharedFontSwiperOption swiperOption() const;
    bool operator==(const ReaderQuickFontOption &) const = default;
};

// The system font, "openkai", the catalogue's handwriting font, then the rest (100).
int _readerQuickFontRank(const QString &code);
// The strip's fonts: the system font and font files the platform loads directly, by rank and
// then by catalogue label.
QList<ReaderQuickFontOption> _readerQuickFontOptions(const QList<CoverFontItem> &fonts);

// Typeface, font size (13 to 32), line height and paragraph spacing. The sheet keeps its own
// copies of the numbers; each change goes to its callback at once.
class ReaderQuickTypesetSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr double minFontSize = 13;
    static constexpr double maxFontSize = 32;

    struct Callbacks {
        std::function<void(double)> fontSize;
        std::function<void(double)> lineHeight;
        std::function<void(double)> paragraphSpacing;
        std::function<void(ReaderFontFamilyPreset)> fontFamilyPreset;
        std::function<void(std::optional<QString>)> customFontFamily;
    };

    ReaderQuickTypesetSheet(const ReaderColors &colors, const ReaderStyleState &style, Callbacks callbacks,
                            std::shared_ptr<CoverFontService> fonts, QWidget *parent = nullptr);

    // The page's newer style: the selection follows its custom family.
    void setStyle(const ReaderStyleState &style);

    // Resolves once the options are loaded (empty when the catalogue could not be read).
    UiTask<QList<ReaderQuickFontOption>> fontOptions();
    const QList<ReaderQuickFontOption> &loadedFontOptions() const { return _options; }
    const QString &selectedFontId() const { return _selectedFontId; }
    const std::optional<QString> &loadingFontId() const { return _loadingFontId; }
    double draftFontSize() const { return _draftFontSize; }
    double draftLineHeight() const { return _draftLineHeight; }
    SharedFontSwiper *fontStrip() const { return _strip; }
    SharedPanelQuickStepper *fontSizeStepper() const { return _stepper; }
    SharedPanelCompactSegmentPicker *lineHeightPicker() const { return _lineHeight; }
    SharedPanelCompactSegmentPicker *paragraphSpacingPicker() const { return _paragraphSpacing; }

    UiTask<> _selectQuickFont(ReaderQuickFontOption option);
    void _adjustFontSize(int step);
    QString _selectedQuickFontId() const;
    QString _resolveSelectedFontIdForOptions() const;

signals:
    // The font strip was drawn again (options loaded, selection or loading changed).
    void stripRebuilt();

private:
    static UiTask<> _loadFontOptions(QPointer<ReaderQuickTypesetSheet> self);
    void _rebuildStrip();

    ReaderColors _colors;
    ReaderStyleState _style;
    Callbacks _callbacks;
    std::shared_ptr<CoverFontService> _fonts;
    QList<ReaderQuickFontOption> _options;
    bool _optionsLoaded = false;
    double _draftFontSize;
    double _draftLineHeight;
    double _draftParagraphSpacing;
    QString _selectedFontId;
    std::optional<QString> _loadingFontId;

    QVBoxLayout *_stripHost = nullptr;
    SharedFontSwiper *_strip = nullptr;
    SharedPanelQuickStepper *_stepper = nullptr;
    SharedPanelCompactSegmentPicker *_lineHeight = nullptr;
    SharedPanelCompactSegmentPicker *_paragraphSpacing = nullptr;
};

// The reader's labels of the shared appearance sheet's theme and background options (the
// cards' tooltips); an unknown background is "Background".
QString _readerSharedThemeLabel(const SharedAppearanceThemeOption &option);
QString _readerSharedBackgroundLabel(const SharedAppearanceBackgroundOption &option);

// Page brightness (0.1 to 1) above the shared appearance sheet in its reader scene: theme,
// background and its opacity. The sheet draws itself in the theme chosen last.
class ReaderBrightnessSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr double minBrightness = 0.1;

    struct Callbacks {
        std::function<void(ReaderThemePreset)> theme;
        std::function<void(double)> brightness;
        std::function<void(std::optional<QString>)> backgroundImagePath;
        std::function<void(double)> backgroundOpacity;
        // A stored image's path, or none.
        std::function<QCoro::Task<std::optional<QString>>()> pickCustomImage;
    };

    ReaderBrightnessSheet(const ReaderStyleState &style, Callbacks callbacks, QWidget *parent = nullptr);

    // The page's newer style: theme always, brightness unless a drag is on.
    void setStyle(const ReaderStyleState &style);

    double draftBrightness() const { return _draftBrightness; }
    ReaderThemePreset draftThemePreset() const { return _draftThemePreset; }
    bool isDragging() const { return _dragging; }
    ReaderSettingSlider *brightnessSlider() const { return _brightness; }
    SharedAppearanceSheet *appearance() const { return _appearance; }
    ReaderColors sheetColors() const;

    static double _normalizeBrightness(double value);

private:
    void _moveBrightness(double value);
    void _endBrightnessDrag();
    void _restyle();
    SharedAppearanceSheetConfig _appearanceConfig() const;

    ReaderStyleState _style;
    Callbacks _callbacks;
    double _draftBrightness;
    ReaderThemePreset _draftThemePreset;
    bool _dragging = false;
    bool _appearanceUpdateQueued = false;
    ReaderSettingSlider *_brightness = nullptr;
    QWidget *_brightnessCard = nullptr;
    SharedAppearanceSheet *_appearance = nullptr;
};

// "42%", "5/10 pages", "6 pages left" of a position in the chapter.
QString _buildDraftProgressLabel(double progress, ReaderProgressMode mode, int pageCount);

// The position in the chapter and the neighbouring chapters. The slider moves only the label;
// the end of a drag reports the position.
class ReaderReadingControlsSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int sliderSteps = 1000;

    ReaderReadingControlsSheet(const ReaderColors &colors, double progress, ReaderProgressMode mode, int pageCount,
                               std::function<void(double)> onDragEnd, std::function<void()> previousChapter,
                               std::function<void()> nextChapter, QWidget *parent = nullptr);

    double draftProgress() const { return _draftProgress; }
    QLabel *progressLabel() const { return _label; }
    QSlider *slider() const { return _slider; }
    QPushButton *previousButton() const { return _previous; }
    QPushButton *nextButton() const { return _next; }

private:
    ReaderProgressMode _mode;
    int _pageCount;
    double _draftProgress;
    std::function<void(double)> _onDragEnd;
    QLabel *_label = nullptr;
    QSlider *_slider = nullptr;
    QPushButton *_previous = nullptr;
    QPushButton *_next = nullptr;
};

} // namespace inkvale
