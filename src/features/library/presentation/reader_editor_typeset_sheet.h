#pragma once

#include "features/cover/application/cover_font_service.h"
#include "features/library/presentation/reader_editor_palette.h"
#include "features/reader/domain/reader_style_state.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace inkvale {

class ReaderStyleController;
class SharedFontSwiper;
class SharedPanelCompactSegmentPicker;
class SharedPanelQuickStepper;

struct ReaderEditorFontOption {
    QString id;
    QString label;
    QString family;
    bool isSystem = false;
    // `system` for a system font; none for a font loaded at run time.
    std::optional<ReaderFontFamilyPreset> preset;
    std::optional<QString> previewSvg;
    std::optional<QString> previewSvgZh;
    std::optional<QString> previewSvgEn;

    bool operator==(const ReaderEditorFontOption &) const = default;
};

// The catalogue order of the font strip: built-in fonts first (others cached before not
// cached), then the system font, "openkai", "fernhillshouxietiyi", the rest; then by name.
bool _readerEditorFontCatalogOrder(const CoverFontItem &a, const CoverFontItem &b);
QString _readerEditorFontDisplayLabel(const CoverFontItem &font);
// A font file the platform loads directly (".ttf", ".otf", ".ttc").
bool _supportsNativeFont(const std::optional<QString> &assetPath);
// The strip's fonts from the service's list: system fonts and native font files, ordered.
QList<ReaderEditorFontOption> readerEditorFontOptions(const QList<CoverFontItem> &fonts);

// Font, font size (14 to 32), line height and paragraph spacing of the editor's style.
class ReaderEditorTypesetSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr double minFontSize = 14;
    static constexpr double maxFontSize = 32;

    ReaderEditorTypesetSheet(ReaderStyleController *controller, const ReaderEditorPalette &palette,
                             std::shared_ptr<CoverFontService> fonts = nullptr, QWidget *parent = nullptr);

    // Resolves once the font list is loaded (empty when loading failed).
    QCoro::Task<QList<ReaderEditorFontOption>> fontOptions();
    const QList<ReaderEditorFontOption> &loadedFontOptions() const { return _options; }
    QString selectedFontId() const { return _selectedFontId; }
    const std::optional<QString> &loadingFontId() const { return _loadingFontId; }
    // The id the strip highlights, or none when no option matches.
    std::optional<QString> highlightedFontId() const;
    double draftFontSize() const { return _draftFontSize; }

    SharedFontSwiper *fontStrip() const { return _strip; }
    SharedPanelQuickStepper *fontSizeStepper() const { return _stepper; }
    SharedPanelCompactSegmentPicker *lineHeightPicker() const { return _lineHeight; }
    SharedPanelCompactSegmentPicker *paragraphSpacingPicker() const { return _paragraphSpacing; }

    QCoro::Task<> _selectFont(ReaderEditorFontOption option);
    void _adjustFontSize(int step);
    QString _selectedFontIdFromStyle() const;
    QString _resolveSelectedFontId() const;

signals:
    // The font strip was drawn again (options loaded, selection or loading changed).
    void stripRebuilt();

private:
    static QCoro::Task<> _loadFontOptions(QPointer<ReaderEditorTypesetSheet> self);
    void _rebuildStrip();

    QPointer<ReaderStyleController> _controller;
    ReaderEditorPalette _palette;
    std::shared_ptr<CoverFontService> _fonts;
    QList<ReaderEditorFontOption> _options;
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
