/*
 * Runs the cover editor of one work, from loading through editing to saving and exporting. A load
 * collects everything in a local result, and only the newest load may hand it to the page, where
 * it becomes a new controller. Each phase change throws the body away and builds another, so the
 * widget pointers are null between views and helpers test them first. The controller's changed
 * signal drives the buttons and the property panel. Saving works on a snapshot, and sheets and
 * callbacks hold guarded pointers because the page or controller may go while they are open.
 */
#include "features/cover/presentation/cover_work_page.h"

#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_clock.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/cover/application/cover_font_service.h"
#include "shared/data/cover_session_image_cache.h"
#include "features/cover/data/cover_storage.h"
#include "features/cover/domain/cover_default_draft_factory.h"
#include "features/cover/domain/cover_draft_workflow.h"
#include "features/cover/domain/cover_json_coercion.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "features/cover/domain/cover_metadata.h"
#include "features/cover/presentation/cover_font_swiper_sheet.h"
#include "features/cover/presentation/cover_quick_sheets.h"
#include "features/cover/presentation/cover_stored_background.h"
#include "features/cover/presentation/designer/cover_designer_canvas.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/cover/presentation/designer/cover_property_menus.h"
#include "features/cover/presentation/designer/cover_text_menu.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QBuffer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QUuid>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace inkvale {

namespace {

// Cover and thumbnail have the same 2:3 shape, so the snapshot is laid out alike in both.
constexpr int coverWidth = 512;
constexpr int coverHeight = 768;
constexpr int thumbWidth = 256;
constexpr int thumbHeight = 384;

// Looked up at each call, so it follows the current language. It is both the name shown for a
// missing author and one of the names isAnonymousPlaceholder recognises.
QString anonymousName() { return appText(QStringLiteral("userAnonymousDisplayName")); }

QString errorText(std::exception_ptr error) { return describeException(std::move(error)); }

// True just for a non-empty string at image.image in the background's style. A load uses it to
// avoid laying the stored picture over one the design already names.
bool pageHasBackgroundImage(const CoverDesignDraft &draft) {
    const CoverPageModel *page = coverCurrentPage(draft);
    if (!page || !page->background) return false;
    const Json &image = jsonMember(jsonMember(page->background->style, "image"), "image");
    return image.is_string() && !QString::fromStdString(image.get<std::string>()).isEmpty();
}

// Returns an empty array when encoding fails, which _runSave turns into an exception. It runs on a
// pool thread, so it must not touch widgets or page state.
QByteArray encodePng(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}

QToolButton *iconButton(const QString &name, const QString &icon, QWidget *parent, int size = 22) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    // The colour is handed over as a function, not a value, so it can be read again from the
    // button's own scheme.
    sharedBindLineIcon(button, icon, [button] { return SharedSchemeColors::of(button).onSurface; }, size);
    return button;
}

// These buttons show an icon without text, so the tooltip's words also serve as the name a screen
// reader speaks.
void setTip(QAbstractButton *button, const QString &text) {
    button->setToolTip(text);
    button->setAccessibleName(text);
}

} // namespace

// What a load has gathered before it may touch the page. A load that was overtaken drops this
// value and leaves the page as it is.
struct CoverWorkPage::LoadResult {
    std::optional<PlumetWork> work;
    std::optional<QString> editingCoverId;
    CoverDesignDraft draft;
};

CoverWorkPage::CoverWorkPage(CoverActionServices services, QString workId, SettingsOpener onOpenSettings, QWidget *parent)
    : QWidget(parent), _services(std::move(services)), _workId(std::move(workId)),
      _onOpenSettings(std::move(onOpenSettings)) {
    setObjectName(QStringLiteral("cover-work-page"));
    if (!_services.clock) _services.clock = AppClock::system();
    // The callbacks below are kept by the menu context and may be called late, so they hold a
    // guarded pointer instead of `this`.
    const QPointer<CoverWorkPage> self(this);
    _menuContext.persistImageBytes = [self](QByteArray bytes, QString mimeType,
                                            bool forBackground) -> QCoro::Task<std::optional<QString>> {
        // The outer lambda is not a coroutine itself, so it has to return a task. The inner one
        // yields an empty result at once; it captures nothing, since captures of a temporary
        // lambda would be gone once the task resumes.
        if (!self) return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
        return self->_persistImageBytes(std::move(bytes), std::move(mimeType), forBackground);
    };
    _menuContext.filePicker = _services.filePicker;
    _menuContext.showSnackBar = [self](const QString &text) {
        if (self) self->_showSnack(text);
    };
    _menuContext.sheetContext = this;
    // A picker that is already set is kept. The default one shares ownership of the file picker
    // instead of reaching through the page, and answers with no path when there is no file picker.
    if (!_exportPathPicker) {
        const std::shared_ptr<AppFilePicker> picker = _services.filePicker;
        _exportPathPicker = [picker](QString suggested) -> QCoro::Task<std::optional<QString>> {
            if (!picker) co_return std::nullopt;
            const QStringList extensions(QStringLiteral("png"));
            co_return co_await picker->pickSavePath(suggested, extensions);
        };
    }
    _root = new QVBoxLayout(this);
    _root->setContentsMargins(0, 0, 0, 0);
    _root->setSpacing(0);
    // The keys of undo and redo do what the canvas's buttons do; a text field that has the
    // keyboard keeps them for its own text.
    const std::pair<QKeySequence::StandardKey, bool> keys[] = {{QKeySequence::Undo, true}, {QKeySequence::Redo, false}};
    for (const auto &[key, undo] : keys) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        // The keys work while the page or one of its children has the focus, not for the whole
        // window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The init-capture gives the lambda a copy under a plain name, because a structured
        // binding cannot be captured directly before C++20.
        connect(shortcut, &QShortcut::activated, this, [this, undo = undo] {
            // The shortcuts exist from construction on, before the first controller does, and also
            // in the failed and not-found views, where there is nothing to undo.
            if (!_controller || _phase != Phase::ready) return;
            if (undo && _controller->canUndo()) _controller->undo();
            if (!undo && _controller->canRedo()) _controller->redo();
        });
    }
    // Gives the page a view whatever moment the task starts; load() enters the loading phase
    // itself and replaces this view.
    _buildLoading();
    detachTask(this, load(), QStringLiteral("platform"));
}

// Left to itself, C++ would destroy the member controller first and the child widgets later, in
// QWidget's destructor. Listing the direct children is enough, as each takes its own children
// along; a recursive list would contain widgets already deleted with their parents.
CoverWorkPage::~CoverWorkPage() {
    // The canvas and the menus read the controller; they go first.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    _content = nullptr;
}

// ---- anonymous placeholder and synchronising ----

bool CoverWorkPage::isAnonymousPlaceholder(const QString &name) {
    // Surrounding blanks and the case of the English word do not matter, and the whole name has to
    // match: " Anonymous " is a placeholder, "Anonymous Tales" is not. An empty name counts as one
    // too.
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() || trimmed == QStringLiteral("匿名") ||
           trimmed.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) == 0 || trimmed == anonymousName();
}

CoverDesignDraft CoverWorkPage::synchronizeWithWork(const CoverDesignDraft &draft, const QString &title,
                                                    const QString &authorToUse, bool workAuthorReal) {
    // Brings a stored design in line with the work's present title and author. A draft without a
    // page comes back unchanged, and a missing title or author node is skipped, not created.
    const CoverPageModel *page = coverCurrentPage(draft);
    if (!page) return draft;
    const QString author = authorToUse.isEmpty() ? anonymousName() : authorToUse;
    CoverDesignDraft next = draft;
    // The font size is worked out again just when the title text differs, so a size chosen by hand
    // stays as long as the title does.
    if (page->title && page->title->textItem() && page->title->textItem()->text != title) {
        const Json &style = page->title->style;
        const std::optional<double> base = asDouble(jsonMember(style, "fontSize"));
        const std::optional<CoverDesignInfo> &info = next.design;
        // Width and height are copied out of `next` before it is replaced below. A design without
        // a size is measured as 300 × 400.
        const double width = info && info->width ? *info->width : 300;
        const double height = info && info->height ? *info->height : 400;
        const Json &presetValue = jsonMember(style, "layoutPreset");
        const QString preset = presetValue.is_string() ? QString::fromStdString(presetValue.get<std::string>())
                                                       : QStringLiteral("horizontal");
        const double lineHeight = asDouble(jsonMember(style, "lineHeight")).value_or(1.1);
        const double size = CoverDefaultDraftFactory::calcTitleFontSizeForBounds(title, base, height, width, preset, lineHeight);
        next = CoverDraftWorkflow::updateNodeText(next, QStringLiteral("title"), title, size);
    }
    // Read from `next`, because `page` still points into the unchanged input draft and would not
    // show the updated title.
    const CoverPageModel *current = coverCurrentPage(next);
    const CoverTextItem *authorText = current && current->author ? current->author->textItem() : nullptr;
    const QString stored = authorText ? authorText->text.trimmed() : QString();
    // A name typed into the cover survives a work without a real author.
    if (!workAuthorReal && !stored.isEmpty() && !isAnonymousPlaceholder(stored)) return next;
    // Reached when the work has a real author, or when the cover holds no name or a placeholder.
    // The work's author then replaces whatever the cover says; without one it is the account name
    // or the anonymous name.
    if (authorText && authorText->text != author) {
        next = CoverDraftWorkflow::updateNodeText(next, QStringLiteral("author"), author);
    }
    return next;
}

QMargins CoverWorkPage::_coverPageBodyPadding(int width) {
    // The wide margin begins at exactly 900: a width of 899 gives 16 at the sides, 900 gives 24.
    const int side = width >= 900 ? 24 : 16;
    return {side, 12, side, 12};
}

// ---- loading ----

UiTask<> CoverWorkPage::load() {
    _setPhase(Phase::loading);
    // Services and id are handed over as copies, so the load does not read these members again
    // after a suspension.
    co_await _runLoad(this, _services, _workId);
}

UiTask<> CoverWorkPage::_runLoad(QPointer<CoverWorkPage> self, CoverActionServices services, QString workId) {
    // Each load takes a new generation, which makes earlier ones stale. If a retry starts while an
    // older load still waits, the older one finds its number out of date and leaves without
    // touching the page.
    const qint64 generation = self->_loadGeneration.next();
    const std::shared_ptr<StoryWorkspaceRepository> repository = services.repository;
    LoadResult result;
    try {
        if (!repository) throw StateError(QStringLiteral("The works library is not available."));
        const std::shared_ptr<CoverFontService> fonts = CoverFontService::shared();
        // Awaited before the draft is prepared and before the controller gets the same service. An
        // exception here ends in the failed view like any other in this block.
        if (fonts) co_await fonts->initialize();
        // A missing work does not stop the load: the steps below run with the title "Untitled",
        // and the phase chosen at the end shows the not-found view.
        result.work = co_await repository->getWork(workId);
        const std::optional<StoryWorkCover> index = co_await repository->getWorkCoverIndex(workId);
        if (index) result.editingCoverId = index->coverId;
        std::optional<QString> designJson;
        // The design is read just for a work with an index entry; without one the default draft is
        // used.
        if (index) designJson = co_await repository->readWorkCoverDesignJson(workId);

        // The stored background picture, warmed into the picture cache.
        std::optional<QString> warmed;
        CoverStorage *storage = repository->coverStorage();
        const QString caller = QStringLiteral("CoverWorkPage");
        if (storage && index) {
            // Warmed before the design is examined, because a design with its own page and a
            // default draft can both need the picture. None here is no error.
            warmed = co_await coverWarmStoredBackground(repository, workId, index->coverId, caller);
        }

        const QString title = result.work ? result.work->title : QStringLiteral("Untitled");
        const QString workAuthor = result.work ? result.work->author.trimmed() : QString();
        const bool workAuthorReal = !isAnonymousPlaceholder(workAuthor);
        QString authorToUse;
        // The author comes from the work if it names a real one, else from the signed-in account's
        // display name. If neither gives a name, it stays empty and the anonymous name is used in
        // its place.
        if (workAuthorReal) {
            authorToUse = workAuthor;
        } else if (const std::shared_ptr<UserSessionController> user = services.user.lock()) {
            const UserSessionState state = user->state();
            if (state.identity && state.identity->kind == UserIdentityKind::authenticated) {
                authorToUse = state.identity->displayName.trimmed();
            }
        }
        const QString fallback = anonymousName();
        // Captures by reference, which holds because it is called just inside this block, while
        // title, author and fallback are alive.
        const auto defaultDraft = [&] { return CoverDefaultDraftFactory::create(authorToUse, title, fallback); };

        // Set just for a design that parses but has no page. An absent or blank design, or one
        // that fails to parse, also gives the default draft, but the cover picture is not turned
        // into a background for it.
        bool flat = false;
        if (!designJson || designJson->trimmed().isEmpty()) {
            result.draft = defaultDraft();
        } else {
            // A design that cannot be read must not lock the author out of the page, so this inner
            // block replaces it with the default draft. Errors from the repository go to the outer
            // handler and show the failed view.
            try {
                const CoverDesignDraft parsed = CoverLegacyJsonAdapter::fromJsonString(*designJson);
                if (!coverCurrentPage(parsed)) {
                    // A flat cover (one picture, no design): the default cover over that picture.
                    flat = true;
                    result.draft = defaultDraft();
                } else {
                    result.draft = synchronizeWithWork(parsed, title, authorToUse, workAuthorReal);
                }
            } catch (...) {
                qCDebug(lcCover).noquote() << "CoverWorkPage: 旧封面设计稿解析失败，回退默认稿: "
                                           << errorText(std::current_exception());
                result.draft = defaultDraft();
            }
        }
        // The copy writes the cover's background file, so it is made just when no stored
        // background could be warmed.
        if (flat && !warmed && storage && index) {
            // The flat cover's picture becomes the background file of its cover.
            warmed = co_await coverFlatCoverBackground(repository, workId, index->coverId, caller);
        }
        // A background picture named in the design wins over the stored file; the file fills in
        // when the draft names none.
        if (warmed && !pageHasBackgroundImage(result.draft)) {
            result.draft = CoverDraftWorkflow::applyBackgroundImage(result.draft, *warmed);
        }
    } catch (...) {
        // An overtaken load must not replace the newer one's view with its own error, so its
        // failure is dropped here.
        if (!self->_loadGeneration.isCurrent(generation)) co_return;
        // Set before the phase changes, because _buildFailed puts this text into its label.
        self->_loadError = errorText(std::current_exception());
        reportDetachedFailure(std::current_exception(), QStringLiteral("platform"));
        self->_setPhase(Phase::failed);
        co_return;
    }
    // The same test on the success path, as another load may have begun during the last
    // suspension. From here on there is no further suspension, so the page is updated in one go.
    if (!self->_loadGeneration.isCurrent(generation)) co_return;
    self->_work = result.work;
    self->_editingCoverId = result.editingCoverId;
    // Views of an earlier load may still await their deferred deletion; the old controller
    // goes after them.
    if (self->_controller) self->_controller.release()->deleteLater();
    self->_controller = std::make_unique<CoverDesignerController>(result.draft, CoverTextMeasurer::qt(),
                                                                  CoverFontService::shared());
    // The raw page pointer is sound because the page is also the connection's context object: Qt
    // drops the connection when the page is destroyed.
    QObject::connect(self->_controller.get(), &CoverDesignerController::changed, self.data(),
                     [page = self.data()] { page->_refreshChrome(); });
    // The controller must be in place first, as _buildReady dereferences it. It is also created
    // for a missing work, where no editor is shown.
    self->_setPhase(result.work ? Phase::ready : Phase::notFound);
}

// ---- the editing cover id ----

UiTask<QString> CoverWorkPage::_resolveEditingCoverId() {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    if (!repository) throw StateError(QStringLiteral("The works library is not available."));
    const std::optional<StoryWorkCover> index = co_await repository->getWorkCoverIndex(_workId);
    QString id;
    // The stored index wins over the remembered id, and a new UUID is the last resort. Both saving
    // and storing a picture come through here.
    if (index) {
        id = index->coverId;
    } else if (_editingCoverId) {
        id = *_editingCoverId;
    } else {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    // Remembered so that the answer stays the same: a picture picked before the first save gets a
    // new id, and the save that follows uses that id for the cover.
    _editingCoverId = id;
    co_return id;
}

// ---- saving ----

UiTask<> CoverWorkPage::save() {
    // A second request during a running save is ignored, not queued.
    if (!_controller || _saving) co_return;
    co_await _runSave(this);
}

// Rethrowing is how the type behind an exception_ptr is found. An AppException with an empty code
// falls through to the general code, as does any other exception, so the message has a code in
// each case.
QString CoverWorkPage::_errorCode(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        if (!e.code().isEmpty()) return e.code();
    } catch (...) {
    }
    return QStringLiteral("cover_save_failed");
}

UiTask<> CoverWorkPage::_runSave(QPointer<CoverWorkPage> self) {
    // Stays set until the pictures, the encoding and the repository are done. _refreshChrome then
    // swaps the save button for the spinner.
    self->_saving = true;
    self->_refreshChrome();
    const std::shared_ptr<StoryWorkspaceRepository> repository = self->_services.repository;
    const std::shared_ptr<AppClock> clock = self->_services.clock;
    const QString workId = self->_workId;
    const QString title = self->_work ? self->_work->title : QString();
    // One snapshot: the pictures, the PNGs and the JSON all come from it; later edits wait for
    // the next save.
    const CoverDesignDraft snapshot = self->_controller->draft();
    // The failure is carried out of the block, so the flag and the buttons are reset in one place
    // for both outcomes before the author hears of it.
    std::exception_ptr failure;
    try {
        const QPointer<QObject> owner(self.data());
        // Comes before the rendering, so that pictures still loading have a chance to be in the
        // saved image. The owner lets the wait end when the page goes.
        co_await CoverStaticPreviewCapture::waitForResourcesReady(snapshot, owner, self->_waitBounds);
        if (!repository) throw StateError(QStringLiteral("The works library is not available."));
        const QString coverId = co_await self->_resolveEditingCoverId();
        const QImage cover = CoverStaticPreviewCapture::renderSizedImage(snapshot, coverWidth, coverHeight);
        const QImage thumbnail = CoverStaticPreviewCapture::renderSizedImage(snapshot, thumbWidth, thumbHeight);
        const bool pretty = true;
        const QString designJson = CoverLegacyJsonAdapter::toJsonString(snapshot, pretty);
        // PNG encoding is the slow part; it runs off the UI thread.
        const auto encode = [cover, thumbnail] { return std::make_pair(encodePng(cover), encodePng(thumbnail)); };
        // The images are captured by value and the repository is used again after the wait, so
        // nothing on the pool thread touches the page.
        QFuture<std::pair<QByteArray, QByteArray>> encoding = QtConcurrent::run(encode);
        const std::pair<QByteArray, QByteArray> pngs = co_await encoding;
        // Tested before anything is stored, so a failed encoding leaves the earlier cover in
        // place.
        if (pngs.first.isEmpty() || pngs.second.isEmpty()) {
            throw AppException(QStringLiteral("cover_export_failed"), QStringLiteral("Cover export failed."));
        }
        // The stored metadata is extended, not replaced: keys of the new stamp overwrite theirs
        // and the others stay. With {a: 1, b: 2} stored and {b: 3} stamped, {a: 1, b: 3} is
        // written. Anything but an object starts out empty.
        Json metadata = co_await repository->readWorkCoverMetadata(workId);
        if (!metadata.is_object()) metadata = Json::object();
        const QString manual = QStringLiteral("manual");
        const Json stamp = coverMetadata(manual, manual, clock, title);
        for (auto it = stamp.begin(); it != stamp.end(); ++it) metadata[it.key()] = it.value();
        // Written after the merge, so the work's title holds whatever the stamp contained; it is
        // empty when no work is loaded.
        metadata["title"] = json::string(title);
        WorkCoverSave request;
        request.workId = workId;
        request.coverId = coverId;
        request.designJson = designJson;
        request.imagePng = pngs.first;
        request.thumbnailPng = pngs.second;
        request.metadata = metadata;
        co_await repository->saveWorkCover(request);
    } catch (...) {
        failure = std::current_exception();
    }
    self->_saving = false;
    self->_refreshChrome();
    if (failure) {
        // Still recorded; the author is told and keeps the edits.
        reportDetachedFailure(failure, QStringLiteral("platform"));
        // The message shows the short code, while the report above receives the whole exception.
        const QString code = _errorCode(failure);
        self->_showSnack(appText(QStringLiteral("coverWorkSaveFailed"), {{QStringLiteral("code"), code}}));
        co_return;
    }
    self->_showSnack(appText(QStringLiteral("coverPageSaved")));
    // Sent just after the repository has finished without an exception, so listeners can read the
    // new cover.
    emit self->saved();
}

// ---- export ----

UiTask<> CoverWorkPage::exportCover() {
    if (!_controller) co_return;
    // Taken from the controller's present draft and not from storage, so unsaved edits are part of
    // the exported picture.
    const QByteArray png = CoverStaticPreviewCapture::capturePngBytes(_controller->draft(), 2.0);
    const QString name = QStringLiteral("cover_") + _workId + QStringLiteral(".png");
    // The picker is copied into the coroutine frame: what a lambda has captured lives in the
    // function object, which must last until its coroutine ends.
    const PngSavePathPicker picker = _exportPathPicker;
    bool written = false;
    try {
        written = co_await exportPngToDeviceImpl(png, name, picker);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        _showSnack(appText(QStringLiteral("coverWorkExportFailed"), {{QStringLiteral("error"), error}}));
        co_return;
    }
    // Nothing was written and nothing failed, so the page stays silent.
    if (!written) co_return;
    _showSnack(appText(QStringLiteral("coverPageExported"), {{QStringLiteral("bytes"), QString::number(png.size())}}));
}

// ---- settings, menu and going back ----

UiTask<> CoverWorkPage::openSettings() {
    if (_onOpenSettings) {
        // Copied for the same reason as the path picker: the callable must outlive its own
        // suspension.
        const SettingsOpener opener = _onOpenSettings;
        co_await opener(this);
    } else {
        const QString location = QStringLiteral("/cover-settings-simple");
        co_await AppRouteResult::push(AppRouter::of(this), location);
    }
    // Counted up in any phase, but the canvas is rebuilt at once just when the editor is shown. In
    // another phase the next _buildReady makes the canvas with the new number.
    ++_canvasRevision;
    if (_phase == Phase::ready) _buildCanvas();
}

// A value other than the two known ones does nothing.
UiTask<> CoverWorkPage::topMenuAction(QString value) {
    if (value == QLatin1String("settings")) {
        co_await openSettings();
    } else if (value == QLatin1String("download")) {
        co_await exportCover();
    }
}

void CoverWorkPage::goBack() {
    // A handler that was set takes over completely. Otherwise the page returns to the one before
    // it; when there is none to return to, for example if this route was opened directly, it goes
    // to the work's own page.
    if (_onBack) {
        _onBack();
        return;
    }
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    if (router->canPop()) {
        router->pop();
    } else {
        router->go(QStringLiteral("/library/work/") + _workId);
    }
}

// ---- storing a picked picture ----

QCoro::Task<std::optional<QString>> CoverWorkPage::_persistImageBytes(QByteArray bytes, QString mimeType, bool forBackground) {
    Q_UNUSED(mimeType);
    // A plain task: the file it stores is the caller's, and is finished also when the page
    // closed meanwhile.
    const QPointer<CoverWorkPage> self(this);
    // Repository, storage and id are taken as locals, so the final write needs nothing from the
    // page.
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    CoverStorage *storage = repository ? repository->coverStorage() : nullptr;
    if (!storage) {
        qCDebug(lcCover).noquote() << "CoverWorkPage: CoverStorage 不可用，图片无法落盘";
        co_return std::nullopt;
    }
    // The plain pointer above serves for the null test; this shared one keeps the storage alive
    // through the suspensions below.
    const std::shared_ptr<CoverStorage> held = repository->sharedCoverStorage();
    const QString workId = _workId;
    try {
        const QString editing = co_await _resolveEditingCoverId();
        // Tested after each wait up to the choice of the file name. Once the write itself has
        // begun, a closed page no longer stops it.
        if (!self) co_return std::nullopt;
        // The editing cover's own picture file takes only the background, and only while no
        // saved design names it: a banner or item picture, or a new background over a saved
        // one, gets a file of its own so no other layer's picture is replaced.
        bool own = !forBackground;
        if (!own) {
            const std::optional<QString> saved = co_await repository->readWorkCoverDesignJson(workId);
            if (!self) co_return std::nullopt;
            // The design is searched as text for the cover id followed by the background suffix.
            // If the saved design names that file, overwriting it would change the saved cover
            // before the author saves again.
            own = saved && saved->contains(editing + suffixOf(CoverAssetKind::backgroundImage));
        }
        QString coverId = editing;
        if (own) {
            // A random 32-bit number as eight hex digits, padded with zeros: 0x1f gives
            // "-p0000001f". The id stays in front, so the file can still be told to belong to this
            // cover.
            coverId += QStringLiteral("-p") + QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, QLatin1Char('0'));
        }
        const CoverAssetRef ref = co_await held->saveBinaryAsset(workId, coverId, bytes, CoverAssetKind::backgroundImage);
        // The session cache holds the file's bytes and CoverPageImages the decoded picture, both
        // under the path. The second is replaced just if it has an entry; otherwise the picture is
        // decoded when a page first needs it.
        CoverSessionImageCache::put(ref.absolutePath, bytes);
        // A file written again must not keep drawing its earlier picture.
        if (CoverPageImages::find(ref.absolutePath)) CoverPageImages::put(ref.absolutePath, QImage::fromData(bytes));
        co_return ref.absolutePath;
    } catch (...) {
        qCDebug(lcCover).noquote() << "CoverWorkPage: 图片落盘失败: " << errorText(std::current_exception());
        // Callers see a failed write as no path, the same answer as without storage.
        co_return std::nullopt;
    }
}

// ---- the quick sheets ----

bool CoverWorkPage::_designerReady() {
    // Each quick sheet asks here first, because the sheets work on the controller and there is
    // none until the first load has finished.
    if (_controller) return true;
    _showSnack(appText(QStringLiteral("coverWorkDesignerNotReady")));
    return false;
}

namespace {

// The picked font for every text layer: loaded first; a font that fails to load changes nothing
// and says so.
QCoro::Task<> applyQuickFont(QPointer<CoverWorkPage> page, QPointer<CoverDesignerController> controller,
                             QPointer<AppSheetFrame> frame, CoverFontItem font) {
    // A guarded pointer again, as the page may close while the font is loading.
    const QPointer<QWidget> notice(page.data());
    QCoro::Task<bool> applying = coverApplyQuickFont(controller, CoverFontService::shared(), std::move(font), notice);
    const bool applied = co_await std::move(applying);
    // A font that was not applied leaves the sheet open, so another can be picked. The author may
    // also have closed the sheet during the load, hence the test before popping it.
    if (applied && frame && !frame->isFinished()) frame->pop();
}

} // namespace

UiTask<> CoverWorkPage::openQuickTemplateSheet() {
    if (!_designerReady()) co_return;
    const QPointer<CoverDesignerController> controller(_controller.get());
    const AppSheetConfig config = coverMenuSheetConfig(appText(QStringLiteral("coverWorkPickTemplate")));
    const AppSheet::Builder builder = [controller](AppSheetFrame &frame) -> QWidget * {
        const QPointer<AppSheetFrame> guarded(&frame);
        // The content calls this once a template is applied. By then the author may have dismissed
        // the sheet, and a finished frame must not be popped again.
        return buildCoverQuickTemplateContent(*controller, [guarded] {
            if (guarded && !guarded->isFinished()) guarded->pop();
        });
    };
    co_await AppSheet::show(this, config, builder);
}

UiTask<> CoverWorkPage::openQuickFontSheet() {
    if (!_designerReady()) co_return;
    const QPointer<CoverWorkPage> self(this);
    const QPointer<CoverDesignerController> controller(_controller.get());
    // The quick font goes to every text of the cover: with no text layer's menu open, the
    // title's font is the current one.
    const QString fontFamily = QStringLiteral("fontFamily");
    std::optional<Json> stored = _controller->getTextStyleValue(fontFamily);
    if (!stored) stored = _controller->textStyleValueOf(QStringLiteral("title"), fontFamily);
    // A missing or non-string value becomes an empty code.
    const QString code = stored && stored->is_string() ? QString::fromStdString(stored->get<std::string>()) : QString();
    // Stays empty when there is no font service or it does not know the code; the sheet then opens
    // without a current font.
    std::optional<QString> currentId;
    if (const std::shared_ptr<CoverFontService> service = CoverFontService::shared()) {
        if (const std::optional<CoverFontItem> font = service->getFontByCode(code)) currentId = font->id;
    }
    const AppSheetConfig config = coverMenuSheetConfig(appText(QStringLiteral("coverWorkPickFont")));
    const AppSheet::Builder builder = [self, controller, currentId](AppSheetFrame &frame) -> QWidget * {
        const QPointer<AppSheetFrame> guarded(&frame);
        return new CoverFontSwiperSheet(currentId, [self, controller, guarded](const CoverFontItem &font) {
            // Applying the font suspends, so it runs as a task of its own that holds guarded
            // pointers to page, controller and sheet.
            detachTask(applyQuickFont(self, controller, guarded, font), QStringLiteral("platform"));
        });
    };
    co_await AppSheet::show(this, config, builder);
}

UiTask<> CoverWorkPage::openQuickTextStyleSheet() {
    if (!_designerReady()) co_return;
    const QPointer<CoverDesignerController> controller(_controller.get());
    // The menu is borrowed: the studio is to work on the title, so the current menu is noted first
    // and given back when the sheet ends.
    const QString previous = _controller->currentMenu();
    _controller->setCurrentMenu(QStringLiteral("title"));
    const AppSheetConfig config = coverMenuSheetConfig(appText(QStringLiteral("coverWorkEffectsAction")));
    const AppSheet::Builder builder = [controller](AppSheetFrame &) -> QWidget * {
        return buildCoverQuickTextStyleContent(*controller);
    };
    try {
        co_await AppSheet::show(this, config, builder);
    } catch (...) {
        // Restored here too, then rethrown, so that the failure still reaches whoever runs the
        // task. The controller is tested because a new load may have replaced it while the sheet
        // was open.
        if (controller) controller->setCurrentMenu(previous);
        throw;
    }
    // However the sheet closed, the earlier menu (and its selection) comes back.
    if (controller) controller->setCurrentMenu(previous);
}

// ---- the screen ----

void CoverWorkPage::_showSnack(const QString &text) { AppSnackBar::show(this, text); }

void CoverWorkPage::_setPhase(Phase phase) {
    // Set before the body is built: _buildReady ends with _refreshChrome, which does nothing
    // unless the phase is already ready.
    _phase = phase;
    _clearBody();
    switch (phase) {
    case Phase::loading: _buildLoading(); break;
    case Phase::failed: _buildFailed(); break;
    case Phase::notFound: _buildNotFound(); break;
    case Phase::ready: _buildReady(); break;
    }
}

void CoverWorkPage::_clearBody() {
    // Deleted later, not at once, because a button inside this view may be what led here, as the
    // retry button does, and its click is still being handled. Hiding it keeps the old view from
    // showing beside the new one.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    _content = nullptr;
    // All of these are children of the old view. Setting them to null is what lets _refreshMode,
    // _refreshChrome, _buildCanvas and _applyInsets see that there is no editor to work on.
    _saveButton = nullptr;
    _saveSpinner = nullptr;
    _moreButton = nullptr;
    _quickSegment = _refineSegment = nullptr;
    _workspaceCard = _topArea = _quickBar = _propertyPanel = _propertyMenu = nullptr;
    _propertyMenuKey.clear();
    _canvasArea = nullptr;
    _canvas = nullptr;
    _undoButton = _redoButton = nullptr;
    _dock = _toolbar = nullptr;
    _body = nullptr;
}

void CoverWorkPage::_buildLoading() {
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("cover-work-loading"));
    auto *column = new QVBoxLayout(_content);
    auto *ring = new SharedProgressRing(32, SharedSchemeColors::of(this).primary, _content);
    // The ring shows no text, so it needs a name for screen readers.
    ring->setAccessibleName(appText(QStringLiteral("coverWorkDesignerNotReady")));
    column->addStretch(1);
    column->addWidget(ring, 0, Qt::AlignCenter);
    column->addStretch(1);
    _root->addWidget(_content);
}

namespace {

// The bar for views without an editor: a back button and nothing else, so a failed or missing work
// does not trap the reader. It has the same height and object names as the editor's bar.
QWidget *plainAppBar(QWidget *parent, const std::function<void()> &onBack) {
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("cover-work-app-bar"));
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    QToolButton *back = iconButton(QStringLiteral("cover-back-btn"), QStringLiteral("back"), bar);
    connectRetranslate(back, [back] { setTip(back, appText(QStringLiteral("appRouteStandInBack"))); });
    // The bar is the context object, so the handler is disconnected together with the view it
    // belongs to.
    QObject::connect(back, &QToolButton::clicked, bar, onBack);
    row->addWidget(back);
    row->addStretch(1);
    return bar;
}

} // namespace

void CoverWorkPage::_buildFailed() {
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("cover-work-failed"));
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(plainAppBar(_content, [this] { goBack(); }));
    column->addStretch(1);
    auto *message = new QLabel(appText(QStringLiteral("coverWorkOpenFailed"), {{QStringLiteral("error"), _loadError}}), _content);
    message->setObjectName(QStringLiteral("cover-work-open-failed"));
    // The message contains the error's own text, which can be longer than one line.
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    auto *retry = new QPushButton(appText(QStringLiteral("coverWorkRetry")), _content);
    retry->setObjectName(QStringLiteral("cover-work-retry"));
    retry->setAccessibleName(retry->text());
    retry->setProperty("appButton", QStringLiteral("outlined"));
    // Starting the load replaces this very view while the button's click is still running;
    // _clearBody allows for that by deleting it later.
    connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, load(), QStringLiteral("platform")); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    _root->addWidget(_content);
}

void CoverWorkPage::_buildNotFound() {
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("cover-work-not-found"));
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(plainAppBar(_content, [this] { goBack(); }));
    auto *text = new QLabel(appText(QStringLiteral("workNotFound")), _content);
    text->setObjectName(QStringLiteral("cover-work-not-found-text"));
    text->setAlignment(Qt::AlignCenter);
    // The label takes all the space below the bar and centres its text in it.
    column->addWidget(text, 1);
    _root->addWidget(_content);
}

// Needs a controller, since the layer toolbar is built on a reference to it. The widgets are made
// first and filled in by the calls at the end; the mode is not reset, so a reload comes back in
// the mode last chosen.
void CoverWorkPage::_buildReady() {
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("cover-work-ready"));
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // App bar: back, the mode switch, save and more.
    auto *bar = new QWidget(_content);
    bar->setObjectName(QStringLiteral("cover-work-app-bar"));
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    QToolButton *back = iconButton(QStringLiteral("cover-back-btn"), QStringLiteral("back"), bar);
    connect(back, &QToolButton::clicked, this, [this] { goBack(); });
    barRow->addWidget(back);
    barRow->addStretch(1);
    auto *modes = new QWidget(bar);
    modes->setObjectName(QStringLiteral("cover-work-mode-bar"));
    modes->setMaximumWidth(220);
    modes->setFixedWidth(144);
    auto *modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(0);
    const auto segment = [&](const QString &name, const QString &value) {
        auto *button = new QToolButton(modes);
        button->setObjectName(name);
        button->setCheckable(true);
        // Siblings under one parent exclude each other, so checking one segment unchecks the
        // other.
        button->setAutoExclusive(true);
        button->setProperty("appSegment", true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        // Toggled, not clicked: a screen reader toggles a segment without a click.
        connect(button, &QToolButton::toggled, this, [this, value](bool checked) {
            // A switch makes both segments report, one as unchecked and one as checked; reacting
            // to the checked one alone changes the mode once.
            if (checked) setMode(value);
        });
        modeRow->addWidget(button);
        return button;
    };
    _quickSegment = segment(QStringLiteral("cover-mode-quick"), QStringLiteral("quick"));
    _refineSegment = segment(QStringLiteral("cover-mode-refine"), QStringLiteral("refine"));
    // The chosen segment is filled; no check mark.
    modes->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid palette(mid); padding: 4px 2px; }"
                                        "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text); }"));
    barRow->addWidget(modes);
    barRow->addStretch(1);
    _saveButton = iconButton(QStringLiteral("cover-save-btn"), QStringLiteral("save"), bar);
    connect(_saveButton, &QToolButton::clicked, this, [this] { detachTask(this, save(), QStringLiteral("platform")); });
    barRow->addWidget(_saveButton);
    _saveSpinner = new SharedProgressRing(18, SharedSchemeColors::of(this).primary, bar);
    _saveSpinner->setObjectName(QStringLiteral("cover-save-spinner"));
    // Sits beside the save button and takes its place while a save runs.
    _saveSpinner->hide();
    barRow->addWidget(_saveSpinner);
    _moreButton = iconButton(QStringLiteral("cover-more-menu"), QStringLiteral("moreVertical"), bar);
    connect(_moreButton, &QToolButton::clicked, this, [this] { _openMoreMenu(); });
    barRow->addWidget(_moreButton);
    barRow->addSpacing(4);
    column->addWidget(bar);

    // Body: the workspace card (top strip, canvas), then the dock in refine mode.
    _body = new QWidget(_content);
    _body->setObjectName(QStringLiteral("cover-work-body"));
    auto *bodyColumn = new QVBoxLayout(_body);
    bodyColumn->setSpacing(12);
    auto *card = new QFrame(_body);
    _workspaceCard = card;
    card->setObjectName(QStringLiteral("cover-workspace-card"));
    card->setProperty("appCard", true);
    // The selector names this one widget, so the border and the round corners are not inherited by
    // the children.
    card->setStyleSheet(QStringLiteral("#cover-workspace-card { border: 1px solid palette(mid); border-radius: 28px; }"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    _topArea = new QWidget(card);
    _topArea->setObjectName(QStringLiteral("cover-top-tool-area"));
    // 56 high, taller when a narrow panel wraps the property chips onto a second line.
    _topArea->setMinimumHeight(56);
    auto *topRow = new QHBoxLayout(_topArea);
    topRow->setContentsMargins(12, 8, 12, 8);

    // Quick mode: three actions.
    _quickBar = new QWidget(_topArea);
    _quickBar->setObjectName(QStringLiteral("cover-quick-action-bar"));
    auto *quickRow = new QHBoxLayout(_quickBar);
    quickRow->setContentsMargins(0, 0, 0, 0);
    quickRow->setSpacing(6);
    struct Quick {
        const char *name;
        const char *label;
        const char *icon;
        // A pointer to member lets the table name each button's coroutine, so one loop can build
        // and connect all of them.
        UiTask<> (CoverWorkPage::*open)();
    };
    static const Quick quicks[] = {
        {"cover-quick-template", "coverWorkTemplateAction", "widgets", &CoverWorkPage::openQuickTemplateSheet},
        {"cover-quick-font", "coverWorkFontAction", "textFields", &CoverWorkPage::openQuickFontSheet},
        {"cover-quick-effects", "coverWorkEffectsAction", "autoAwesome", &CoverWorkPage::openQuickTextStyleSheet},
    };
    for (const Quick &quick : quicks) {
        auto *chip = new QToolButton(_quickBar);
        chip->setObjectName(QLatin1String(quick.name));
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        chip->setProperty("appChip", true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(40);
        sharedBindLineIcon(chip, QLatin1String(quick.icon), [chip] { return SharedSchemeColors::of(chip).onSurfaceVariant; }, 14);
        const QString label = appText(QLatin1String(quick.label));
        chip->setText(label);
        chip->setAccessibleName(label);
        const auto open = quick.open;
        // Each click starts a fresh task from the stored member pointer, with the page as its
        // owner.
        connect(chip, &QToolButton::clicked, this, [this, open] { detachTask(this, (this->*open)(), QStringLiteral("platform")); });
        quickRow->addWidget(chip);
    }
    quickRow->addStretch(1);
    topRow->addWidget(_quickBar);

    // Refine mode: the property panel for the current menu.
    _propertyPanel = new QWidget(_topArea);
    _propertyPanel->setObjectName(QStringLiteral("cover-inline-property-panel"));
    auto *panelRow = new QHBoxLayout(_propertyPanel);
    panelRow->setContentsMargins(0, 0, 0, 0);
    // Quick bar and property panel share this row; _refreshMode shows one and hides the other.
    topRow->addWidget(_propertyPanel);
    cardColumn->addWidget(_topArea);
    auto *rule = new QFrame(card);
    rule->setObjectName(QStringLiteral("cover-workspace-rule"));
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("#cover-workspace-rule { background: palette(mid); border: none; }"));
    cardColumn->addWidget(rule);

    _canvasArea = new QWidget(card);
    _canvasArea->setObjectName(QStringLiteral("cover-canvas-area"));
    auto *canvasLayout = new QGridLayout(_canvasArea);
    canvasLayout->setContentsMargins(14, 14, 14, 18);
    cardColumn->addWidget(_canvasArea, 1);
    bodyColumn->addWidget(card, 1);

    _undoButton = iconButton(QStringLiteral("cover-undo-btn"), QStringLiteral("undo"), _canvasArea, 20);
    _redoButton = iconButton(QStringLiteral("cover-redo-btn"), QStringLiteral("redo"), _canvasArea, 20);
    for (QToolButton *button : {_undoButton, _redoButton}) {
        button->setAutoRaise(false);
        button->setProperty("coverCanvasAction", true);
        // An alpha of 117 out of 255, about 46 percent, lets the cover show through the buttons
        // that lie on it.
        button->setStyleSheet(QStringLiteral("QToolButton { border-radius: 16px; padding: 6px; background: rgba(%1, %2, %3, 117); }")
                                  .arg(SharedSchemeColors::of(this).surface.red())
                                  .arg(SharedSchemeColors::of(this).surface.green())
                                  .arg(SharedSchemeColors::of(this).surface.blue()));
    }
    connect(_undoButton, &QToolButton::clicked, this, [this] {
        if (_controller) _controller->undo();
    });
    connect(_redoButton, &QToolButton::clicked, this, [this] {
        if (_controller) _controller->redo();
    });

    _dock = new QFrame(_body);
    _dock->setObjectName(QStringLiteral("cover-bottom-dock"));
    _dock->setFixedHeight(72);
    _dock->setStyleSheet(QStringLiteral("#cover-bottom-dock { border: 1px solid palette(mid); border-radius: 24px; }"));
    auto *dockRow = new QHBoxLayout(_dock);
    dockRow->setContentsMargins(12, 8, 12, 8);
    // The toolbar refers to the controller, which is one reason why views must be gone before
    // their controller is.
    _toolbar = buildCoverLayerToolbar(*_controller, _menuContext, _dock);
    dockRow->addWidget(_toolbar);
    bodyColumn->addWidget(_dock);
    column->addWidget(_body, 1);
    _root->addWidget(_content);

    // Labels, tooltips and accessible names of the bar and canvas buttons are set here and not
    // where the buttons are made, so one function can set them again in another language.
    connectRetranslate(_content, [this] {
        if (_quickSegment) _quickSegment->setText(appText(QStringLiteral("coverWorkModeQuick")));
        if (_refineSegment) _refineSegment->setText(appText(QStringLiteral("coverWorkModeRefine")));
        if (_saveButton) setTip(_saveButton, appText(QStringLiteral("coverPageSave")));
        if (_moreButton) setTip(_moreButton, appText(QStringLiteral("coverWorkMoreMenu")));
        if (_undoButton) setTip(_undoButton, appText(QStringLiteral("coverWorkUndo")));
        if (_redoButton) setTip(_redoButton, appText(QStringLiteral("coverWorkRedo")));
        if (auto *back = _content->findChild<QToolButton *>(QStringLiteral("cover-back-btn")))
            setTip(back, appText(QStringLiteral("appRouteStandInBack")));
        _saveSpinner->setAccessibleName(appText(QStringLiteral("coverPageSave")));
    });
    // The canvas needs the undo and redo buttons made above. _refreshMode fills the property
    // panel; _refreshChrome asks for it again, which costs nothing because the menu has not
    // changed in between.
    _buildCanvas();
    _refreshMode();
    _applyInsets();
    _refreshChrome();
}

void CoverWorkPage::_buildCanvas() {
    // Called when the editor is built and again after the settings were open; without an editor it
    // does nothing.
    if (!_canvasArea || !_controller) return;
    // The cast holds because _buildReady gives this area a grid layout.
    auto *grid = static_cast<QGridLayout *>(_canvasArea->layout());
    if (_canvas) {
        grid->removeWidget(_canvas);
        _canvas->hide();
        _canvas->deleteLater();
    }
    // Taken out of the grid so they can be added again over the new canvas. removeWidget neither
    // deletes them nor changes their parent, so their connections stay.
    grid->removeWidget(_undoButton);
    grid->removeWidget(_redoButton);
    // A new revision is a new canvas: it reads the display settings afresh.
    _canvas = new CoverDesignerCanvas(_controller.get(), nullptr, _canvasArea);
    _canvas->setObjectName(QStringLiteral("cover-canvas-%1").arg(_canvasRevision));
    // Canvas and both buttons share cell 0, 0, which is how the buttons come to lie on top of it.
    grid->addWidget(_canvas, 0, 0);
    // The undo and redo buttons sit on the canvas, at the middle of its left and right edges.
    grid->addWidget(_undoButton, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(_redoButton, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    // The new canvas is a younger sibling and would be stacked above the older buttons, hiding
    // them and taking their clicks.
    _undoButton->raise();
    _redoButton->raise();
}

void CoverWorkPage::setMode(const QString &mode) {
    // Unknown names leave the mode as it was. A valid one is stored even while no editor is shown
    // and takes effect when the next one is built.
    if (mode != QLatin1String("quick") && mode != QLatin1String("refine")) return;
    _mode = mode;
    _refreshMode();
}

void CoverWorkPage::_refreshMode() {
    if (!_quickBar) return;
    const bool quick = _mode == QLatin1String("quick");
    // Qt refuses to uncheck the checked button of an exclusive group, so it is the
    // setChecked(true) call that moves the choice. Its toggled signal comes back through setMode
    // with the same value; that inner pass finds both segments already set and goes no deeper.
    _quickSegment->setChecked(quick);
    _refineSegment->setChecked(!quick);
    _quickBar->setVisible(quick);
    _propertyPanel->setVisible(!quick);
    _dock->setVisible(!quick);
    _refreshPropertyPanel();
}

void CoverWorkPage::_refreshPropertyPanel() {
    if (!_propertyPanel || !_controller) return;
    const QString menu = _controller->currentMenu();
    // Every change of the controller leads here, so the menu widget is kept as long as the current
    // menu is the same. Rebuilding it on each edit would destroy a control while it is being used.
    if (_propertyMenu && menu == _propertyMenuKey) return;
    if (_propertyMenu) {
        _propertyPanel->layout()->removeWidget(_propertyMenu);
        // Hidden at once and deleted later, because the change may come from a control inside this
        // very menu.
        _propertyMenu->hide();
        _propertyMenu->deleteLater();
    }
    _propertyMenuKey = menu;
    // A menu without a property editor gets a muted label that names it, so the panel is not left
    // blank.
    if (const std::optional<CoverPropertyMenuKind> kind = coverPropertyMenuKindFor(menu)) {
        _propertyMenu = buildCoverPropertyMenu(*kind, *_controller, _menuContext, _propertyPanel);
    } else {
        auto *label = new QLabel(appText(QStringLiteral("coverWorkPropertyPlaceholder"), {{QStringLiteral("menu"), menu}}),
                                 _propertyPanel);
        label->setObjectName(QStringLiteral("coverWorkPropertyPlaceholder"));
        label->setProperty("textRole", QStringLiteral("muted"));
        _propertyMenu = label;
    }
    _propertyPanel->layout()->addWidget(_propertyMenu);
}

void CoverWorkPage::_refreshChrome() {
    // The signal and a running save can both arrive while another view is shown, when the buttons
    // are null. The ready view calls this itself once built, so it also picks up a save still in
    // progress.
    if (_phase != Phase::ready || !_saveButton || !_controller) return;
    _saveButton->setEnabled(!_saving);
    _saveButton->setVisible(!_saving);
    _saveSpinner->setVisible(_saving);
    _undoButton->setEnabled(_controller->canUndo());
    _redoButton->setEnabled(_controller->canRedo());
    // Placed here so that selecting another layer, which reaches the page as a change of the
    // controller, also switches the property panel.
    _refreshPropertyPanel();
}

void CoverWorkPage::_openMoreMenu() {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("cover-more-menu-popup"));
    // A new menu is made for each opening and deletes itself on closing, so its texts and the
    // state of the export entry are fresh each time.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *settings = menu->addAction(appText(QStringLiteral("coverSettingsSectionTitle")));
    settings->setObjectName(QStringLiteral("cover-settings-btn"));
    QAction *download = menu->addAction(appText(QStringLiteral("coverPageExport")));
    download->setObjectName(QStringLiteral("cover-export-btn"));
    // No export is offered while a save is running.
    download->setEnabled(!_saving);
    connect(settings, &QAction::triggered, this, [this] { detachTask(this, topMenuAction(QStringLiteral("settings")), QStringLiteral("platform")); });
    connect(download, &QAction::triggered, this, [this] { detachTask(this, topMenuAction(QStringLiteral("download")), QStringLiteral("platform")); });
    // Opens below the button's lower left corner and returns at once; the choice arrives through
    // the connections above.
    menu->popup(_moreButton->mapToGlobal(QPoint(0, _moreButton->height())));
}

void CoverWorkPage::_applyInsets() {
    // Resize events also arrive in the loading, failed and not-found views, which have no body.
    if (!_body) return;
    const QMargins inset = _coverPageBodyPadding(width());
    _body->layout()->setContentsMargins(inset);
}

void CoverWorkPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The side margins depend on the width, so they are set again on each resize; _buildReady sets
    // them for a body that has not been resized yet.
    _applyInsets();
}

// ---- the placeholder page ----

CoverPlaceholderPage::CoverPlaceholderPage(std::function<QString()> title, QString routePath, QWidget *parent)
    : QWidget(parent) {
    // The title comes as a function and not as text, so it can be asked for again when the
    // language changes. The route path is shown as given.
    setObjectName(QStringLiteral("cover-placeholder-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QLabel(this);
    bar->setObjectName(QStringLiteral("cover-placeholder-app-bar"));
    bar->setFixedHeight(56);
    bar->setContentsMargins(16, 0, 16, 0);
    bar->setProperty("textRole", QStringLiteral("title"));
    column->addWidget(bar);
    column->addStretch(1);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("cover-placeholder-card"));
    card->setMaximumWidth(560);
    card->setStyleSheet(QStringLiteral("#cover-placeholder-card { border: 1px solid palette(mid); border-radius: 24px; }"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(24, 24, 24, 24);
    auto *headline = new QLabel(card);
    headline->setObjectName(QStringLiteral("cover-placeholder-title"));
    headline->setProperty("textRole", QStringLiteral("headline"));
    auto *description = new QLabel(card);
    description->setObjectName(QStringLiteral("cover-placeholder-description"));
    description->setWordWrap(true);
    description->setProperty("textRole", QStringLiteral("muted"));
    auto *route = new QLabel(card);
    route->setObjectName(QStringLiteral("cover-placeholder-route"));
    // Lets the reader select and copy the route.
    route->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cardColumn->addWidget(headline);
    cardColumn->addWidget(description);
    cardColumn->addWidget(route);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // Stretches of 1, 10 and 1 give the card ten twelfths of the row up to its maximum: about 500
    // in a row of 600, but 560 in one of 1200, with the rest shared by the two sides.
    row->addWidget(card, 10);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    connectRetranslate(this, [bar, headline, description, route, title, routePath] {
        // The lambda owns copies of the title function and the path, since both parameters end
        // with the constructor. An empty function gives an empty title instead of throwing.
        const QString text = title ? title() : QString();
        bar->setText(text);
        headline->setText(text);
        description->setText(appText(QStringLiteral("coverPlaceholderDescription")));
        route->setText(appText(QStringLiteral("coverPlaceholderRouteLabel")) + QStringLiteral(": ") + routePath);
    });
}

} // namespace inkvale
