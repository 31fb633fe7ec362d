#pragma once

#include "features/cover/domain/cover_design_document.h"
#include "features/cover/domain/cover_text_measurer.h"
#include "features/cover/presentation/text_effects/cover_text_style_presets.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class CoverFontService;
struct GradientPreset;

enum class CoverDesignerLayerKind { background, text, image, node };
// "CoverDesignerLayerKind." followed by the value's name.
QString toString(CoverDesignerLayerKind kind);

// One entry of the designer's layer list: a filled page slot or a background item.
struct CoverDesignerLayerEntry {
    QString id;
    QString label;
    CoverDesignerLayerKind kind = CoverDesignerLayerKind::node;
    CoverLayerModel layer;
    std::optional<int> bgIndex;
};

// The text a new free text starts with: "文本 n" in Chinese, "Text n" otherwise.
QString coverNewTextPlaceholder(int number);

// The one owner of a cover's draft while it is edited: the selection, the active property
// menu, the history and every edit. Each edit is one commit (one undo step, one revision);
// a gesture (a drag) folds all its updates into one commit made when it ends. Listeners
// re-read the getters after changed().
class CoverDesignerController : public QObject {
    Q_OBJECT
public:
    static constexpr int historyLimit = 40;

    explicit CoverDesignerController(const CoverDesignDraft &draft,
                                     const CoverTextMeasurer &measurer = CoverTextMeasurer::qt(),
                                     std::shared_ptr<CoverFontService> fonts = nullptr, QObject *parent = nullptr);
    ~CoverDesignerController() override;

    // ---- state ----
    const CoverDesignDraft &draft() const { return _draft; }
    const QString &currentMenu() const { return _currentMenu; }
    const std::optional<QString> &selectedLayerId() const { return _selectedLayerId; }
    const QList<CoverDesignDraft> &undoStack() const { return _undoStack; }
    const QList<CoverDesignDraft> &redoStack() const { return _redoStack; }
    qint64 revision() const { return _revision; }
    const QHash<QString, QString> &layerLabels() const { return _layerLabels; }

    const CoverPageModel *page() const { return coverCurrentPage(_draft); }
    QSizeF pageSize() const { return coverPageSize(_draft); }
    const QList<CoverDesignerLayerEntry> &layers() const;
    const QList<CoverDesignerLayerEntry> &toolbarLayers() const;
    const CoverDesignerLayerEntry *selectedLayer() const;
    std::optional<QString> selectedText() const;
    bool selectedLocked() const;
    bool selectedHidden() const;
    bool backgroundHidden() const;
    bool canUndo() const { return !_undoStack.isEmpty(); }
    bool canRedo() const { return !_redoStack.isEmpty(); }

    std::optional<Json> getTextStyleValue(const QString &key) const;
    // The same for the text layer of another menu ("title").
    std::optional<Json> textStyleValueOf(const QString &menu, const QString &key) const;
    QRectF rectForLayer(const CoverDesignerLayerEntry &entry) const;

    // ---- selection and menu ----
    void selectLayer(const std::optional<QString> &id);
    void clearSelection() { selectLayer(std::nullopt); }
    void setCurrentMenu(const QString &menu);
    std::optional<QString> _layerIdToMenu(const QString &id) const;
    static std::optional<QString> _menuToLayerId(const QString &menu);

    // ---- history ----
    void _commitDraft(CoverDesignDraft next);
    void undo();
    void redo();

    // A drag: until endGesture every layer edit starts again from the draft the gesture began
    // with and replaces the draft without history; endGesture commits once, and not at all
    // when nothing changed. Any other commit, undo or redo ends the gesture first.
    void beginGesture();
    void endGesture();
    bool inGesture() const { return _gestureStart.has_value(); }

    // ---- sizes ----
    QSizeF _sizeForLayer(const CoverLayerModel &layer, QSizeF pageSize, CoverDesignerLayerKind kind) const;
    QSizeF _naturalTextSize(const CoverLayerModel &layer) const;

    // ---- edits of the selected layer ----
    void updateSelectedRotation(double degrees);
    void updateSelectedRect(const QRectF &pageRect);
    void updateTextContent(const QString &text);
    void updateLayerImage(const QString &path);
    void clearSelectedImage();
    void toggleSelectedVisibility();

    // ---- style edits of the menu's layer ----
    void updateOpacity(double value);
    void updateStrokeWidth(double value);
    void updateShadowBlur(double value);
    void updateLayerColor(const QString &color);
    void updateTextColor(const QString &color);
    void updateBold(bool value);
    void updateItalic(bool value);
    void updateUppercase(bool value);
    void updateTextAlign(const QString &alignment);
    void updateFontSize(double value);
    void updateLetterSpacing(double value);
    void updateLineHeight(double value);
    void updateTextStyleValue(const QString &key, double value);
    void updateTextShapePreset(CoverTextShapePreset preset);
    void updateTextEffectPreset(CoverTextEffectPreset preset);
    void updateTextLayoutPreset(CoverTextLayoutPreset preset);
    // Loads the font first; the family lands on the layer whose menu was active when asked.
    QCoro::Task<> updateFontFamily(QString fontId);

    // ---- the whole background ----
    void applyBackgroundImage(const QString &path, const std::optional<QString> &credit = std::nullopt,
                              const std::optional<QString> &creditUrl = std::nullopt);
    void applySolidColor(const QString &color);
    void applyGradientPreset(const GradientPreset &preset);

    // ---- page edits ----
    void addBgItem(const QString &shape);
    void addImage();
    void addText();
    void deleteSelectedBgItem();
    void moveSelectedBgItemUp();
    void moveSelectedBgItemDown();
    void ensureBanner();
    void renameLayerEntry(const QString &id, const QString &label);

    static double _normalizeDegrees(double degrees);
    static double _snapDegrees(double degrees);

signals:
    void changed();

private:
    using LayerChange = std::function<CoverLayerModel(const CoverLayerModel &)>;

    QList<CoverDesignerLayerEntry> _computeLayers() const;
    std::optional<double> _measureTextWidth(const CoverLayerModel &layer) const;
    void _updateLayer(const QString &id, const LayerChange &change);
    void _updateMenuLayerStyle(const std::function<void(Json &style)> &edit);
    void _pageEdit(const std::function<Json(Json page)> &edit);
    void _swapBgItems(int from, int to);
    QString _shapeOfBgItem(int index) const;
    void _dropVanishedSelection();
    void _traceSelection(const CoverDesignerLayerEntry &entry) const;

    const CoverTextMeasurer &_measurer;
    std::shared_ptr<CoverFontService> _fonts;
    CoverDesignDraft _draft;
    QString _currentMenu = QStringLiteral("background");
    std::optional<QString> _selectedLayerId;
    QList<CoverDesignDraft> _undoStack;
    QList<CoverDesignDraft> _redoStack;
    qint64 _revision = 0;
    QHash<QString, QString> _layerLabels;
    std::optional<CoverDesignDraft> _gestureStart;
    mutable QList<CoverDesignerLayerEntry> _layers;
    mutable QList<CoverDesignerLayerEntry> _toolbarLayers;
    mutable qint64 _layersStamp = -1;
    mutable qint64 _toolbarStamp = -1;
};

} // namespace inkvale
