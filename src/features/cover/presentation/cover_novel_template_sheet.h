#pragma once

#include "app/platform/ui_task.h"
#include "shared/data/cover_legacy_catalog.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;

namespace inkvale {

class CoverDesignerController;
class CoverPageImageLoads;
class CoverSegmentedChoice;
class NovelTemplateSheet;

// One template: the author's cover laid out after it, and its title.
class NovelTemplateCard : public QAbstractButton {
    Q_OBJECT
public:
    NovelTemplateCard(NovelTemplateSheet *sheet, int index, QWidget *parent = nullptr);
    int index() const { return _index; }
    // The preview area inside the card.
    QRect previewRect() const;
    QString title() const { return text(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NovelTemplateSheet *_sheet;
    int _index;
};

// Restyles the cover after one of the catalogue's novel templates: one kind at a time, as a
// two-column grid of previews of the author's own cover. A tap applies the template as one
// undo step and hands over to onDone.
class NovelTemplateSheet : public QWidget {
    Q_OBJECT
public:
    NovelTemplateSheet(CoverLegacyCatalog catalog, CoverDesignerController *controller, std::function<void()> onDone,
                       QWidget *parent = nullptr);
    ~NovelTemplateSheet() override;

    static constexpr double cellAspect = 0.58;
    static constexpr int columns = 2;
    static constexpr int spacing = 12;

    // "image" for an item whose data says so, "vector" for every other.
    static QString _templateKindOf(const CoverLegacyCatalogItem &item);

    enum class LoadState { loading, failed, loaded };
    LoadState loadState() const { return _state; }
    int loads() const { return _loads; }
    const QString &selectedKind() const { return _selectedKind; }
    void setSelectedKind(const QString &kind);
    CoverSegmentedChoice *kindChoice() const { return _kindChoice; }
    QLabel *errorLabel() const { return _error; }
    QScrollArea *grid() const { return _scroll; }
    // The items of the selected kind, in catalogue order.
    const QList<CoverLegacyCatalogItem> &shownItems() const { return _shown; }
    // The cards built so far (only those that came into view).
    QList<NovelTemplateCard *> builtCards() const;
    NovelTemplateCard *card(int index) const;

    // The preview of one shown item at a size, from the cache while the draft is unchanged.
    QImage previewImage(int index, QSize size, double pixelRatio);
    int renderedPreviews() const { return _rendered; }
    void _tap(int index);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static UiTask<> _load(QPointer<NovelTemplateSheet> self, CoverLegacyCatalog catalog);
    void _showState();
    void _layoutCards();
    QSize _cellSize() const;

    CoverLegacyCatalog _catalog;
    QPointer<CoverDesignerController> _controller;
    std::function<void()> _onDone;
    bool _started = false;
    int _loads = 0;
    LoadState _state = LoadState::loading;
    QString _selectedKind = QStringLiteral("image");
    QList<CoverLegacyCatalogItem> _items;
    QList<CoverLegacyCatalogItem> _shown;
    QHash<int, NovelTemplateCard *> _cards;
    QHash<QString, QImage> _previews;
    int _rendered = 0;
    CoverPageImageLoads *_imageLoads;

    CoverSegmentedChoice *_kindChoice = nullptr;
    QWidget *_spinner = nullptr;
    QLabel *_error = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_canvas = nullptr;
};

} // namespace inkvale
