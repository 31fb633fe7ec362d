#pragma once

#include "app/platform/ui_task.h"
#include "features/cover/application/cover_font_service.h"
#include "features/reader/domain/reader_style_state.h"
#include "shared/presentation/shared_panel_colors.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace inkvale {

class ReaderStyleController;
class SharedFontSwiper;
struct SharedFontSwiperOption;
class SharedPanelCompactSegmentPicker;
class SharedPanelQuickStepper;

// Which fonts the strip offers and in what order. The reader keeps the system font and font
// files, ranked by code; the editor also keeps fonts the runtime provides, built-in and cached
// ones first, then ranked by family.
enum class ReaderFontCatalogue { reader, editor };

// One font of the typeset sheet's strip.
struct ReaderFontOption {
    QString id;
    QString label;
    QString family;
    bool isSystem = false;
    // `system` for the system font; none for a font loaded at run time.
    std::optional<ReaderFontFamilyPreset> preset;
    std::optional<QString> previewSvg;
    std::optional<QString> previewSvgZh;
    std::optional<QString> previewSvgEn;

    SharedFontSwiperOption swiperOption() const;
    bool operator==(const ReaderFontOption &) const = default;
};

// The reader's rank of a font code: the system font, "openkai", the catalogue's handwriting
// font, then the rest (100).
int _readerQuickFontRank(const QString &code);
// The editor's catalogue order: built-in fonts first (others cached before not cached), then
// the system font, "openkai", "fernhillshouxietiyi", the rest; then by name.
bool _readerEditorFontCatalogOrder(const CoverFontItem &a, const CoverFontItem &b);
QString _readerEditorFontDisplayLabel(const CoverFontItem &font);
// A font file the platform loads directly (".ttf", ".otf", ".ttc").
bool _supportsNativeFont(const std::optional<QString> &assetPath);
// The strip's fonts from the service's list under the catalogue's rules.
QList<ReaderFontOption> readerFontOptions(const QList<CoverFontItem> &fonts, ReaderFontCatalogue catalogue);

// Where the sheet stands: the reader's quick sheet or the chapter editor's.
struct ReaderTypesetLook {
    ReaderFontCatalogue catalogue = ReaderFontCatalogue::reader;
    double minFontSize = 13;
    SharedPanelColors panel;
    // Paints the sheet's own surface.
    std::function<void(QWidget *)> dressSurface;
    QString heading;
    QString fontSizeLabel;
    // A bold label in the text colour rather than a section title.
    bool headingAsLabel = false;
    QString objectName;
    QString stripObjectName;
    // Choosing the system font clears the custom family through its own callback first.
    bool presetClearsCustomFirst = true;
};

// Typeface, font size, line height and paragraph spacing. The sheet keeps its own copies of
// the numbers; each change goes to its callback at once.
class ReaderTypesetSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr double maxFontSize = 32;

    struct Callbacks {
        std::function<void(double)> fontSize;
        std::function<void(double)> lineHeight;
        std::function<void(double)> paragraphSpacing;
        std::function<void(ReaderFontFamilyPreset)> fontFamilyPreset;
        std::function<void(std::optional<QString>)> customFontFamily;

        // Each change as the style controller's own, handed to `apply`.
        static Callbacks forController(std::function<void(const std::function<void(ReaderStyleController &)> &)> apply);
    };

    ReaderTypesetSheet(ReaderTypesetLook look, const ReaderStyleState &style, Callbacks callbacks,
                       std::shared_ptr<CoverFontService> fonts, QWidget *parent = nullptr);

    // The newer style: the selection follows its custom family.
    void setStyle(const ReaderStyleState &style);

    // Resolves once the options are loaded (empty when the catalogue could not be read).
    UiTask<QList<ReaderFontOption>> fontOptions();
    const QList<ReaderFontOption> &loadedFontOptions() const { return _options; }
    const QString &selectedFontId() const { return _selectedFontId; }
    const std::optional<QString> &loadingFontId() const { return _loadingFontId; }
    // The id the strip highlights, or none when no option matches.
    std::optional<QString> highlightedFontId() const;
    double minFontSize() const { return _look.minFontSize; }
    double draftFontSize() const { return _draftFontSize; }
    double draftLineHeight() const { return _draftLineHeight; }
    SharedFontSwiper *fontStrip() const { return _strip; }
    SharedPanelQuickStepper *fontSizeStepper() const { return _stepper; }
    SharedPanelCompactSegmentPicker *lineHeightPicker() const { return _lineHeight; }
    SharedPanelCompactSegmentPicker *paragraphSpacingPicker() const { return _paragraphSpacing; }

    UiTask<> _selectFont(ReaderFontOption option);
    void _adjustFontSize(int step);
    QString _selectedFontIdFromStyle() const;
    QString _resolveSelectedFontId() const;

signals:
    // The font strip was drawn again (options loaded, selection or loading changed).
    void stripRebuilt();

private:
    static UiTask<> _loadFontOptions(QPointer<ReaderTypesetSheet> self);
    void _rebuildStrip();

    ReaderTypesetLook _look;
    ReaderStyleState _style;
    Callbacks _callbacks;
    std::shared_ptr<CoverFontService> _fonts;
    QList<ReaderFontOption> _options;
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

} // namespace inkvale
