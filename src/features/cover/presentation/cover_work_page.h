#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/cover/presentation/cover_action_coordinator.h"
#include "shared/data/png_device_export.h"
#include "features/cover/domain/cover_design_document.h"
#include "features/cover/presentation/cover_page_painter.h"
#include "features/cover/presentation/cover_work_page_menus.h"
#include "features/story/domain/plumet_work.h"

#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace inkvale {

class CoverDesignerCanvas;
class CoverDesignerController;

// The cover designer of one work: loads the work's design (or its default cover), keeps title
// and author in step with the work, and saves picture, thumbnail and design together from one
// snapshot. Two modes: "refine" (property panel and layer toolbar) and "quick" (three actions).
class CoverWorkPage : public QWidget {
    Q_OBJECT
public:
    // Opens the cover display settings and completes once they are closed.
    using SettingsOpener = std::function<QCoro::Task<>(QWidget *context)>;
    enum class Phase { loading, failed, notFound, ready };

    CoverWorkPage(CoverActionServices services, QString workId, SettingsOpener onOpenSettings = {},
                  QWidget *parent = nullptr);
    ~CoverWorkPage() override;

    Phase phase() const { return _phase; }
    bool saving() const { return _saving; }
    int canvasRevision() const { return _canvasRevision; }
    const QString &mode() const { return _mode; }
    void setMode(const QString &mode);
    CoverDesignerController *controller() const { return _controller.get(); }
    const std::optional<PlumetWork> &work() const { return _work; }
    const std::optional<QString> &editingCoverId() const { return _editingCoverId; }
    const QString &workId() const { return _workId; }
    CoverDesignerCanvas *canvas() const { return _canvas; }
    CoverWorkPageMenuContext &menuContext() { return _menuContext; }

    // Going back in a host without a router (the desktop panel finishes itself).
    void setBackHandler(std::function<void()> handler) { _onBack = std::move(handler); }
    // Where an export asks for its file; the file picker's save dialog by default.
    void setExportPathPicker(PngSavePathPicker picker) { _exportPathPicker = std::move(picker); }
    // How long a save waits for pictures still loading.
    void setResourceWaitBounds(CoverResourceWaitBounds bounds) { _waitBounds = bounds; }

    // The load (again after a failure).
    UiTask<> load();
    UiTask<> save();
    UiTask<> exportCover();
    UiTask<> openSettings();
    // "settings" or "download"; anything else does nothing.
    UiTask<> topMenuAction(QString value);
    // Stores picked image bytes; the absolute path (already in the picture cache), or none.
    QCoro::Task<std::optional<QString>> _persistImageBytes(QByteArray bytes, QString mimeType = QStringLiteral("image/jpeg"),
                                                           bool forBackground = true);
    void goBack();

    // The three quick sheets.
    UiTask<> openQuickTemplateSheet();
    UiTask<> openQuickFontSheet();
    UiTask<> openQuickTextStyleSheet();

    // Empty, "匿名", "anonymous" in any case, or the catalogue's anonymous name (trimmed).
    static bool isAnonymousPlaceholder(const QString &name);
    // The stored design's title and author brought in step with the work.
    static CoverDesignDraft synchronizeWithWork(const CoverDesignDraft &draft, const QString &title,
                                                const QString &authorToUse, bool workAuthorReal);
    // Side insets 16, or 24 from a width of 900; 12 above and below.
    static QMargins _coverPageBodyPadding(int width);

signals:
    // After a save stored the cover.
    void saved();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct LoadResult;
    static UiTask<> _runLoad(QPointer<CoverWorkPage> self, CoverActionServices services, QString workId);
    static UiTask<> _runSave(QPointer<CoverWorkPage> self);
    UiTask<QString> _resolveEditingCoverId();
    static QString _errorCode(std::exception_ptr error);

    void _showSnack(const QString &text);
    void _setPhase(Phase phase);
    void _clearBody();
    void _buildLoading();
    void _buildFailed();
    void _buildNotFound();
    void _buildReady();
    void _buildCanvas();
    void _refreshChrome();
    void _refreshPropertyPanel();
    void _refreshMode();
    void _applyInsets();
    bool _designerReady();
    void _openMoreMenu();

    CoverActionServices _services;
    QString _workId;
    SettingsOpener _onOpenSettings;
    std::function<void()> _onBack;
    PngSavePathPicker _exportPathPicker;
    CoverResourceWaitBounds _waitBounds;

    Phase _phase = Phase::loading;
    QString _loadError;
    AppGeneration _loadGeneration;
    std::optional<PlumetWork> _work;
    std::unique_ptr<CoverDesignerController> _controller;
    std::optional<QString> _editingCoverId;
    bool _saving = false;
    int _canvasRevision = 0;
    QString _mode = QStringLiteral("refine");
    CoverWorkPageMenuContext _menuContext;

    QVBoxLayout *_root = nullptr;
    QWidget *_body = nullptr;
    QWidget *_content = nullptr;
    QToolButton *_saveButton = nullptr;
    QWidget *_saveSpinner = nullptr;
    QToolButton *_moreButton = nullptr;
    QToolButton *_quickSegment = nullptr;
    QToolButton *_refineSegment = nullptr;
    QWidget *_workspaceCard = nullptr;
    QWidget *_topArea = nullptr;
    QWidget *_quickBar = nullptr;
    QWidget *_propertyPanel = nullptr;
    QWidget *_propertyMenu = nullptr;
    QString _propertyMenuKey;
    QWidget *_canvasArea = nullptr;
    CoverDesignerCanvas *_canvas = nullptr;
    QToolButton *_undoButton = nullptr;
    QToolButton *_redoButton = nullptr;
    QWidget *_dock = nullptr;
    QWidget *_toolbar = nullptr;
};

// The page of "/cover/:workId" without a work id: a card naming the route, no controls.
class CoverPlaceholderPage : public QWidget {
    Q_OBJECT
public:
    CoverPlaceholderPage(std::function<QString()> title, QString routePath, QWidget *parent = nullptr);
};

} // namespace inkvale
