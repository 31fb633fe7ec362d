#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "shared/data/cover_legacy_catalog.h"
#include "features/cover/domain/cover_design_document.h"

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace inkvale {

class CoverRouteWorkflow;
class CoverStaticPreview;

// The kinds of collection, in route order.
enum class CoverCollectionKind { picture, color, font, icon, layout };

// "picture", "color", "font", "icon", "layout": used in route names, control keys and sources.
QString coverCollectionKindName(CoverCollectionKind kind);
// The kind's title ("coverRouteCollectionPictureTitle" …) in the current language.
QString coverCollectionTitle(CoverCollectionKind kind);

// One catalogue item as a tile: its preview picture (or its name) above its name.
class CollectionTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit CollectionTile(const CoverLegacyCatalogItem &item, QWidget *parent = nullptr);

    bool hasPicture() const { return !_picture.isNull(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static UiTask<> _loadPicture(QPointer<CollectionTile> self, QString path);

    QString _name;
    QImage _picture;
};

// The sample of the draft next to the items: the title above the cover.
class CollectionPreviewPanel : public QWidget {
    Q_OBJECT
public:
    explicit CollectionPreviewPanel(QWidget *parent = nullptr);

    CoverStaticPreview *preview() const { return _preview; }
    void setTitle(const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *_title = nullptr;
    CoverStaticPreview *_preview = nullptr;
};

// Applies items of the built-in catalogue of one kind to a work's cover, one tap at a time,
// saving after each; "done" opens the work's cover designer.
class CoverCollectionPage : public QWidget {
    Q_OBJECT
public:
    enum class Phase { loading, missing, failed, ready };

    // The solid colours of the colour collection, in their order.
    static const QStringList &solidColors();

    CoverCollectionPage(CoverCollectionKind kind, std::shared_ptr<CoverRouteWorkflow> workflow,
                        CoverLegacyCatalog catalog = CoverLegacyCatalog(), QWidget *parent = nullptr);
    ~CoverCollectionPage() override;

    CoverCollectionKind kind() const { return _kind; }
    Phase phase() const { return _phase; }
    bool saving() const { return _saving; }
    bool itemsLoaded() const { return _itemsLoaded; }
    const std::optional<CoverDesignDraft> &draft() const { return _draft; }
    const CoverRouteWorkflow &workflow() const { return *_workflow; }

    // The draft (again after a failure).
    UiTask<> _load();
    UiTask<> _applyCatalogItem(CoverLegacyCatalogItem item);
    UiTask<> _applySolidColor(QString color);
    UiTask<> _saveNextDraft(CoverDesignDraft next, QString id);
    // Goes to the work's cover designer, in place of this page's stack.
    void done();

    // The kind's edit of the draft; the draft unchanged when the item does not apply.
    static CoverDesignDraft editFor(CoverCollectionKind kind, const CoverDesignDraft &draft,
                                    const CoverLegacyCatalogItem &item);

signals:
    // After each save, whether it stored the cover.
    void saveFinished(bool stored);

private:
    static UiTask<> _runLoad(QPointer<CoverCollectionPage> self, std::shared_ptr<CoverRouteWorkflow> workflow,
                                  qint64 generation);
    static UiTask<> _runLoadItems(QPointer<CoverCollectionPage> self, CoverCollectionKind kind,
                                       CoverLegacyCatalog catalog);
    UiTask<QList<CoverLegacyCatalogItem>> _loadItems() const;
    static QCoro::Task<QList<CoverLegacyCatalogItem>> _loadItemsOf(CoverCollectionKind kind, CoverLegacyCatalog catalog);

    void _setPhase(Phase phase);
    void _buildReady();
    void _showItems(const QList<CoverLegacyCatalogItem> &items);
    void _showItemsFailed(const QString &error);
    void _refreshEnabled();

    CoverCollectionKind _kind;
    std::shared_ptr<CoverRouteWorkflow> _workflow;
    CoverLegacyCatalog _catalog;

    Phase _phase = Phase::loading;
    QString _loadError;
    AppGeneration _loadGeneration;
    std::optional<CoverDesignDraft> _draft;
    bool _saving = false;
    bool _itemsLoaded = false;
    bool _itemsRequested = false;
    QList<CoverLegacyCatalogItem> _items;

    QVBoxLayout *_root = nullptr;
    QWidget *_content = nullptr;
    QVBoxLayout *_itemColumn = nullptr;
    QWidget *_itemGrid = nullptr;
    CollectionPreviewPanel *_previewPanel = nullptr;
    QList<QPointer<QAbstractButton>> _choices;
};

} // namespace inkvale
