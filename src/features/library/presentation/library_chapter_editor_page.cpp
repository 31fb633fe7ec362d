/*
 * Hosts the editor of one chapter: it resolves the work, lets a content object load the chapter,
 * and shows a progress, failure or editor page to match. The content holds the text and its saving
 * and the body displays it, so the body is deleted before the content is let go. Content signals
 * update the header and the save flags, while the open-editor registry can ask for a flush, hold
 * input or start a restore. Since loading runs in coroutines, results are checked against a
 * guarded page pointer and a generation number or the current content before use.
 */
#include "features/library/presentation/library_chapter_editor_page.h"

#include "app/desktop/desktop_typing_sound_engine.h"
#include "app/navigation/app_router.h"
#include "app/theme_service.h"
#include "app/app_theme_tokens.h"
#include "app/desktop/desktop_writing_mode_scope.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/ai/data/ai_access.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/editor_context_menu.h"
#include "features/editor/presentation/editor_find_replace.h"
#include "features/editor/presentation/editor_find_replace_bar.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/application/chapter_editor_repository.h"
#include "features/library/application/story_character_name_source.h"
#include "features/editor/presentation/document_editor_config.h"
#include "features/library/presentation/chapter_editor_body.h"
#include "features/library/presentation/desktop_chapter_editor_header.h"
#include "features/library/presentation/library_widgets.h"
#include "features/reader/application/reader_editor_style_store.h"
#include "features/reader/application/reader_style_controller.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace inkvale {

namespace {

constexpr QLatin1StringView chapterPageTaskSource{"LibraryChapterEditorPage"};

QString chapterPageText(QLatin1StringView key) { return appText(QString(key)); }

// Lets a task with a result be detached like one without. The bool can be dropped because the
// recovery flows update the bar and show their notices themselves.
QCoro::Task<> chapterPageDropResult(QCoro::Task<bool> task) { co_await std::move(task); }

// The area under the editor: the theme's surface, as the desktop layout paints the page.
// The styled reader background replaces it.
class LibraryChapterEditorSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The colour is looked up at each paint and not stored, so a repaint after a theme change
    // already uses the new surface.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), SharedSchemeColors::current().surface);
    }
};

// Ends a content the page let go of: its unsaved edits are written (a failure keeps a
// recovery draft and is reported through its signal), then it goes.
QCoro::Task<> closeReleasedChapterContent(QPointer<ChapterEditorContent> content) {
    if (!content) co_return;
    try {
        co_await content->close();
    } catch (...) {
        // Already reported through teardownSaveFailed, with the recovery draft's path.
    }
    // Deferred to the event loop, so the content is not destroyed in the middle of its own code if
    // that code is what resumed this coroutine.
    if (content) content->deleteLater();
}

} // namespace

// The later initialisers read _arguments and not the parameter, which has been moved from by then,
// so _arguments must stay declared ahead of them in the class. A missing editor repository is
// built from the route's repository, and a missing clock becomes the system clock.
LibraryChapterEditorPage::LibraryChapterEditorPage(LibraryChapterRouteArguments arguments,
                                                   std::shared_ptr<ChapterEditorRepository> editorRepository,
                                                   std::shared_ptr<AppClock> clock, QWidget *parent)
    : QWidget(parent),
      _arguments(std::move(arguments)),
      _editorRepository(editorRepository ? std::move(editorRepository)
                                         : std::make_shared<ChapterEditorRepository>(_arguments.repository)),
      _clock(clock ? std::move(clock) : AppClock::system()),
      _settings(_arguments.settings) {
    setObjectName(QStringLiteral("libraryChapterEditorPage"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);

    // The desktop chapter header takes this place; until then a back button, the title and
    // the save state.
    _headerSlot = new QWidget(this);
    _headerSlot->setObjectName(QStringLiteral("libraryChapterEditorHeader"));
    auto *header = new QHBoxLayout(_headerSlot);
    header->setContentsMargins(12, 8, 16, 8);
    _back = new QPushButton(_headerSlot);
    _back->setObjectName(QStringLiteral("libraryChapterEditorBack"));
    _back->setFlat(true);
    connect(_back, &QPushButton::clicked, this, [this] { _goBack(); });
    header->addWidget(_back);
    _title = new QLabel(_headerSlot);
    _title->setObjectName(QStringLiteral("libraryChapterEditorTitle"));
    _title->setFont(sharedTextFont(SharedTextRole::titleMedium));
    // A chapter title is free text; the plain format keeps anything that looks like markup in it
    // from being interpreted.
    _title->setTextFormat(Qt::PlainText);
    header->addWidget(_title, 1);
    _status = new QLabel(_headerSlot);
    _status->setObjectName(QStringLiteral("libraryChapterEditorSaveStatus"));
    _status->setFont(sharedTextFont(SharedTextRole::bodySmall));
    header->addWidget(_status);
    // The desktop header shows the title and save state; the labels above keep their texts.
    _title->hide();
    _status->hide();
    // Replaces the margins set above: the desktop header fills the row to its right edge, and only
    // the back button keeps a gap on the left.
    header->setContentsMargins(12, 0, 0, 0);
    _desktopHeader = _buildDesktopHeader();
    header->addWidget(_desktopHeader, 1);
    _column->addWidget(_headerSlot);

    _recoveryBar = new QWidget(this);
    _recoveryBar->setObjectName(QStringLiteral("libraryChapterRecoveryDraftBar"));
    auto *recovery = new QHBoxLayout(_recoveryBar);
    recovery->setContentsMargins(16, 6, 16, 6);
    _recoveryText = new QLabel(_recoveryBar);
    _recoveryText->setWordWrap(true);
    recovery->addWidget(_recoveryText, 1);
    _recoveryView = new QPushButton(_recoveryBar);
    _recoveryApply = new QPushButton(_recoveryBar);
    _recoveryDiscard = new QPushButton(_recoveryBar);
    for (QPushButton *button : {_recoveryView, _recoveryApply, _recoveryDiscard}) recovery->addWidget(button);
    connect(_recoveryView, &QPushButton::clicked, this, [this] { detachTask(viewRecoveryDraft(), chapterPageTaskSource); });
    connect(_recoveryApply, &QPushButton::clicked, this, [this] {
        detachTask(chapterPageDropResult(applyRecoveryDraft()), chapterPageTaskSource);
    });
    connect(_recoveryDiscard, &QPushButton::clicked, this, [this] {
        detachTask(chapterPageDropResult(discardRecoveryDraft()), chapterPageTaskSource);
    });
    _recoveryBar->hide();
    _column->addWidget(_recoveryBar);

    _bodySlot = new LibraryChapterEditorSurface(this);
    _bodySlot->setObjectName(QStringLiteral("libraryChapterEditorBodySlot"));
    auto *bodyLayout = new QVBoxLayout(_bodySlot);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    _bodyStack = new QStackedWidget(_bodySlot);
    bodyLayout->addWidget(_bodyStack);
    auto *progressPage = new QWidget(_bodyStack);
    auto *progressLayout = new QVBoxLayout(progressPage);
    _progress = new QProgressBar(progressPage);
    _progress->setObjectName(QStringLiteral("libraryChapterEditorProgress"));
    // An empty range makes Qt draw a busy bar, as there is no known amount of work to measure
    // against.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setMaximumWidth(160);
    progressLayout->addStretch();
    progressLayout->addWidget(_progress, 0, Qt::AlignCenter);
    progressLayout->addStretch();
    // The order in which the three pages are added matters: _setBodyState() selects them by
    // number, 0 for progress, 1 for failure and 2 for the editor.
    _bodyStack->addWidget(progressPage);
    auto *failedPage = new QWidget(_bodyStack);
    auto *failedLayout = new QVBoxLayout(failedPage);
    failedLayout->setContentsMargins(24, 24, 24, 24);
    _loadFailed = new LibraryEmptyState(QString(), failedPage);
    failedLayout->addWidget(_loadFailed);
    auto *failedActions = new QHBoxLayout();
    failedActions->addStretch();
    _openPlainText = new QPushButton(failedPage);
    _openPlainText->setObjectName(QStringLiteral("libraryChapterEditorOpenPlainText"));
    connect(_openPlainText, &QPushButton::clicked, this, [this] { detachTask(openAsPlainText(), chapterPageTaskSource); });
    _restoreVersion = new QPushButton(failedPage);
    _restoreVersion->setObjectName(QStringLiteral("libraryChapterEditorRestoreVersion"));
    connect(_restoreVersion, &QPushButton::clicked, this,
            [this] { detachTask(showHistoryVersionsSheet(), chapterPageTaskSource); });
    failedActions->addWidget(_openPlainText);
    failedActions->addWidget(_restoreVersion);
    failedActions->addStretch();
    failedLayout->addLayout(failedActions);
    _plainText = new QPlainTextEdit(failedPage);
    _plainText->setObjectName(QStringLiteral("libraryChapterEditorPlainText"));
    // This view shows the stored text of a chapter that could not be opened properly. It has no
    // link to saving, so it must not take edits.
    _plainText->setReadOnly(true);
    _plainText->hide();
    failedLayout->addWidget(_plainText, 1);
    failedLayout->addStretch();
    _bodyStack->addWidget(failedPage);
    _editorHost = new QWidget(_bodyStack);
    auto *editorLayout = new QVBoxLayout(_editorHost);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    // One bar for the page; it follows the view of each shell the body builds.
    _findBar = new EditorFindReplaceBar(nullptr, _editorHost);
    editorLayout->addWidget(_findBar);
    // Made before any body exists. That works because the inputs look the editor view up when they
    // are called and not now.
    _writingAids = new ChapterEditorWritingAids(_writingAidsInputs(), this);
    _bodyStack->addWidget(_editorHost);
    _column->addWidget(_bodySlot, 1);

    // The registry first, so a flush asked for while the work is read already finds the page.
    _register();
    // The live style of the page; the stored reader editor style is loaded into it by its store.
    _styleController = new ReaderStyleController(nullptr, this);
    // The stored style is in the controller before any body reads it.
    _styleStore = std::make_unique<ReaderEditorStyleStore>();
    _styleStore->bindController(*_styleController);
    connect(_styleController, &ReaderStyleController::changed, this, [this] { _refreshHeader(); });
    if (_settings) connect(_settings.get(), &AppSettingsNotifier::changed, this, [this] { _applySettings(); });
    connectRetranslate(this, [this] { _retranslate(); });
    // The body follows the theme itself; the page area's colour it is given does not.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _refreshBodyParameters(); });
    _startWork();
}

LibraryChapterEditorPage::~LibraryChapterEditorPage() {
    // Leaves the registry and the chapter tools first, so that neither goes on offering a page
    // that is being taken down.
    _unregister();
    if (_toolsController) _toolsController->unregisterChapterTools(this);
    // The body goes first: it lets go of the content's viewport.
    delete _body;
    _body = nullptr;
    if (_content) {
        // The content outlives the page until its unsaved edits are written; a failure
        // still reaches the author through the window.
        ChapterEditorContent *content = _content;
        // The order of these steps matters: the viewport is let go, then the page's connections
        // are cut so that no signal reaches a half-destroyed page, then the parent is cleared.
        // With the parent still set, the base class destructor would delete the content together
        // with its unsaved edits.
        content->attachViewport(nullptr);
        content->disconnect(this);
        content->setParent(nullptr);
        // A page that is its own window is itself going away, so there is no window left to show
        // the notice and the pointer stays null.
        QPointer<QWidget> window(this->window() != this ? this->window() : nullptr);
        // The content is also the receiver here, so this connection lasts as long as the content
        // does and not only as long as the page.
        connect(content, &ChapterEditorContent::teardownSaveFailed, content, [window](const QString &, const QString &,
                                                                                       const QString &) {
            // Told on the window's next turn: a save that fails at once runs inside this
            // destructor, perhaps while the window itself is being destroyed, and nothing may be
            // added to a window then. A window gone by its turn drops the call.
            if (!window) return;
            QMetaObject::invokeMethod(
                window.data(),
                [window] {
                    if (window) AppSnackBar::show(window, chapterPageText(MessageKeys::editorTeardownSaveFailed));
                },
                Qt::QueuedConnection);
        });
        detachTask(closeReleasedChapterContent(QPointer<ChapterEditorContent>(content)), chapterPageTaskSource);
    }
}

// ---- Registry

void LibraryChapterEditorPage::_register() {
    // Without a registry the page still edits and saves; it just takes no part in restores, input
    // holds or flushes asked for from outside.
    const std::shared_ptr<OpenEditorRegistry> registry = _arguments.openEditorRegistry;
    if (!registry) return;
    QPointer<LibraryChapterEditorPage> self(this);
    // The registry may call these at any time, so they go through a guarded pointer. A page that
    // has gone answers with no unsaved edits, no draft and a clean state.
    _cloudBackupRegistration = registry->registerEditor(
        _arguments.workId, [self] { return _flushPage(self); },
        [self] {
            if (!self) return false;
            return self->_hasUnsavedChanges || (self->_content && self->_content->isDirty());
        },
        [self]() -> std::optional<QString> {
            if (!self || !self->_content) return std::nullopt;
            return self->_content->currentDraftMarkdown();
        },
        [self] { return self ? self->_saveStatus() : OpenEditorSaveStatus::clean; },
        [self](const QString &chapterId) {
            // The body changed on disk behind the editor (an applied AI suggestion).
            if (self && self->_arguments.chapterId == chapterId) self->_reloadEditorContent();
        });
    // The registry and the work id are remembered apart from _arguments, because setArguments()
    // replaces the arguments before _unregister() runs, and the old entry has to be removed under
    // its old id.
    _registeredRegistry = registry;
    _registeredWorkId = _arguments.workId;
    _cloudBackupChangesSubscription =
        connect(registry.get(), &OpenEditorRegistry::changes, this, [this] { _onRegistryChanged(); });
}

// Works from the remembered registry and id, and clears them afterwards, so a second call finds
// nothing to remove.
void LibraryChapterEditorPage::_unregister() {
    disconnect(_cloudBackupChangesSubscription);
    if (_registeredRegistry && _cloudBackupRegistration) {
        _registeredRegistry->unregister(_registeredWorkId, _cloudBackupRegistration);
    }
    _cloudBackupRegistration.reset();
    _registeredRegistry.reset();
    _registeredWorkId.clear();
}

// The order of the tests is the order of importance: while a retry runs after a failed save, both
// the failed and the saving flag are set and the answer is failed. The content is asked as well,
// so edits it has not yet reported still count as dirty.
OpenEditorSaveStatus LibraryChapterEditorPage::_saveStatus() const {
    if (_saveFailed) return OpenEditorSaveStatus::failed;
    if (_isSaving) return OpenEditorSaveStatus::saving;
    if (_hasUnsavedChanges || (_content && _content->isDirty())) return OpenEditorSaveStatus::dirty;
    return OpenEditorSaveStatus::clean;
}

// Static, with the guarded pointer as a parameter, so the coroutine keeps its own copy of it and
// does not depend on the lambda that started it.
QCoro::Task<> LibraryChapterEditorPage::_flushPage(QPointer<LibraryChapterEditorPage> page) {
    if (!page) co_return;
    co_await page->_flushForCloudBackup();
}

// Succeeds only when the content has nothing left to write. The caller learns of a failed save or
// of edits still waiting through an exception, so a normal return means that the stored chapter is
// up to date.
QCoro::Task<> LibraryChapterEditorPage::_flushForCloudBackup() {
    QPointer<LibraryChapterEditorPage> self(this);
    QPointer<ChapterEditorContent> content = _content;
    if (content) {
        try {
            co_await content->flushPendingSave();
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            // Only the failed flag changes; the other two keep what the content last reported. The
            // error is then passed on, since the caller must not take this flush for a success.
            if (self) self->_setSaveFlags(self->_isSaving, self->_hasUnsavedChanges, true);
            std::rethrow_exception(error);
        }
    }
    if (!self) co_return;
    // Looks again after the wait: text typed while the flush was running makes the page dirty once
    // more, and the file then lacks it.
    if (_isSaving || _hasUnsavedChanges || (_content && _content->isDirty())) {
        throw StateError(QStringLiteral("cloud_backup_editor_save_pending"));
    }
    // Everything is written by now, so a failure noted earlier no longer holds.
    if (_saveFailed) _setSaveFlags(_isSaving, _hasUnsavedChanges, false);
}

void LibraryChapterEditorPage::_onRegistryChanged() {
    // A local shared pointer keeps the registry alive to the end of this method, whatever happens
    // to the member meanwhile.
    const std::shared_ptr<OpenEditorRegistry> registry = _registeredRegistry;
    if (!registry) return;
    if (_content) _content->setInputHeld(registry->isInputHeld());
    if (registry->isRestoring(_arguments.workId)) {
        // The registry can announce several changes during one restore; the content is dropped at
        // the first and later ones are ignored.
        if (_bodyState == BodyState::restoring) return;
        _dropContent();
        _setBodyState(BodyState::restoring);
        return;
    }
    // The restore is over: the work and its chapter are read again by a fresh content.
    if (_bodyState == BodyState::restoring) _startWork();
}

// ---- Work set-up and content

void LibraryChapterEditorPage::_startWork() {
    // A new number makes every set-up or AI-flag read still under way stale: each carries the
    // number it was started with and drops its result when the two differ.
    ++_generation;
    _setup.reset();
    _setupError.reset();
    // While the work is being restored nothing is read from it. _onRegistryChanged() calls this
    // method again once the restore has ended.
    if (_registeredRegistry && _registeredRegistry->isRestoring(_arguments.workId)) {
        _setBodyState(BodyState::restoring);
    } else {
        _setBodyState(BodyState::resolving);
        detachTask(_resolveSetup(QPointer<LibraryChapterEditorPage>(this), _generation), chapterPageTaskSource);
    }
    detachTask(_loadAiEnabled(QPointer<LibraryChapterEditorPage>(this), _generation), chapterPageTaskSource);
}

// The page must exist when this is called, as its members are read before the first wait; from
// there on it is tested before each use.
QCoro::Task<> LibraryChapterEditorPage::_resolveSetup(QPointer<LibraryChapterEditorPage> page, int generation) {
    std::shared_ptr<ChapterEditorRepository> repository = page->_editorRepository;
    const QString workId = page->_arguments.workId;
    try {
        const ChapterEditorWorkSetup setup = co_await ChapterEditorWorkSetup::resolve(repository, workId);
        // For example, a read started as generation 3 that ends after _startWork() has moved on to
        // 4 stops here, so the set-up of the former work cannot reach the page.
        if (!page || page->_generation != generation) co_return;
        page->_setup = setup;
        page->_createContent();
    } catch (...) {
        const QString error = describeException(std::current_exception());
        AppDiagnostics::debugConsole(
            QStringLiteral("[LibraryChapterEditor] work set-up failed workId=%1 error=%2").arg(workId, error));
        if (!page || page->_generation != generation) co_return;
        // Without its work the chapter is not opened at all: no guessed profile, no edits.
        page->_setupError = error;
        page->_showLoadFailed(error);
    }
}

// Runs beside the work set-up and may end before or after it. A body made later picks the flag up
// from _bodyParameters(), and one that already exists is refreshed here.
QCoro::Task<> LibraryChapterEditorPage::_loadAiEnabled(QPointer<LibraryChapterEditorPage> page, int generation) {
    const std::shared_ptr<AiPromptConfigStore> store =
        AiAccess::settingsOf(page->_arguments.repository->sharedStoryRepository());
    bool enabled = true;
    try {
        enabled = co_await store->loadAiEnabled();
    } catch (...) {
        // An unreadable flag leaves AI on, as a missing one does.
    }
    // An unchanged flag also ends here, which spares the body a new set of parameters.
    if (!page || page->_generation != generation || page->_aiEnabled == enabled) co_return;
    page->_aiEnabled = enabled;
    page->_refreshBodyParameters();
    emit page->pageStateChanged();
}

ChapterEditorContentOptions LibraryChapterEditorPage::_contentOptions() const {
    ChapterEditorContentOptions options;
    if (_settings) {
        const AppSettingsState settings = _settings->value();
        options.autosaveEnabled = settings.autosaveEnabled;
        // The stored delay has 64 bits and is clamped before the cast: 5,000,000,000 becomes
        // 2,147,483,647, where a bare cast to a 32-bit int would wrap to 705,032,704. The debounce
        // function then applies its own rule to the result.
        options.autosaveDelayMillis = ChapterEditorContent::_autosaveDebounceDuration(
            static_cast<int>(std::clamp<qint64>(settings.autosaveDelayMillis, INT_MIN, INT_MAX)));
    }
    options.restoreLastPosition = _arguments.restoreLastPosition();
    if (_arguments.repository) {
        options.characterNames =
            std::make_shared<StoryCharacterNameSource>(_arguments.repository->sharedStoryRepository());
    }
    return options;
}

// Brings changed settings to an open content without a reload. When there is no content, nothing
// is lost, because _contentOptions() reads the same settings for the next one.
void LibraryChapterEditorPage::_applySettings() {
    _refreshBodyParameters();
    if (!_content || !_settings) return;
    const AppSettingsState settings = _settings->value();
    _content->setAutosaveEnabled(settings.autosaveEnabled);
    // The stored delay is not bounded; a zero, negative or huge one must never reach the
    // debounce as it is (a busy save loop, or a wrapped integer).
    _content->setAutosaveDelayMillis(ChapterEditorContent::_autosaveDebounceDuration(
        static_cast<int>(std::clamp<qint64>(settings.autosaveDelayMillis, INT_MIN, INT_MAX))));
}

void LibraryChapterEditorPage::_createContent() {
    // A page has at most one content at a time, and none before its work is known. Callers may
    // therefore ask without testing first.
    if (!_setup || _content) return;
    // A restore may have begun while the set-up was being read, so the registry is asked once more
    // before the chapter is opened.
    if (_registeredRegistry && _registeredRegistry->isRestoring(_arguments.workId)) {
        _setBodyState(BodyState::restoring);
        return;
    }
    auto *content = new ChapterEditorContent(_editorRepository, *_setup, _arguments.chapterId, _contentOptions(),
                                             _clock, this);
    _content = content;
    // A hold that began before this content existed was announced without it, so the present state
    // is handed over here.
    if (_registeredRegistry) content->setInputHeld(_registeredRegistry->isInputHeld());
    // Connected before the load starts, so the signals sent during loading already reach the page.
    _connectContent(content);
    // Set before the load is started: a coroutine runs at once up to its first wait, and a load
    // that ends that early must not have its result overwritten by the loading state.
    _setBodyState(BodyState::loading);
    detachTask(_loadContent(QPointer<LibraryChapterEditorPage>(this), QPointer<ChapterEditorContent>(content)),
               chapterPageTaskSource);
}

QCoro::Task<> LibraryChapterEditorPage::_loadContent(QPointer<LibraryChapterEditorPage> page,
                                                     QPointer<ChapterEditorContent> content) {
    try {
        co_await content->load();
    } catch (...) {
        // The content shows its load-failed state; the page follows it.
    }
    // The content may have been replaced during the load by a restore or a change of work.
    // Comparing it with the current one keeps an old load from changing what the page shows.
    if (!page || !content || page->_content != content) co_return;
    page->_syncBody();
    if (content->loadState() == ChapterEditorContent::LoadState::loaded) {
        co_await _checkRecoveryDraft(page, content->setup().workId(), content->chapterId());
    }
}

void LibraryChapterEditorPage::_connectContent(ChapterEditorContent *content) {
    _writingAids->setContent(content);
    // The title, label and count handlers return early on an equal value, so a repeated signal
    // does not rebuild the header.
    connect(content, &ChapterEditorContent::titleChanged, this, [this](const QString &title) {
        if (title == _chapterTitle) return;
        _chapterTitle = title;
        _refreshHeader();
    });
    connect(content, &ChapterEditorContent::chapterNumberLabelChanged, this, [this](const QString &label) {
        if (label == _chapterNumberLabel) return;
        _chapterNumberLabel = label;
        _refreshHeader();
    });
    connect(content, &ChapterEditorContent::wordCountChanged, this, [this](int count) {
        if (count == _wordCount) return;
        _wordCount = count;
        _refreshHeader();
    });
    connect(content, &ChapterEditorContent::saveStateChanged, this, &LibraryChapterEditorPage::_onSaveStateChanged);
    connect(content, &ChapterEditorContent::saveFailed, this, [this](const QString &) {
        // Read before the flag is set, as afterwards the first failure could not be told from a
        // repeated one.
        const bool first = !_saveFailed;
        _setSaveFlags(_isSaving, _hasUnsavedChanges, true);
        // Retries fail every two seconds; the author hears of it once.
        if (first) _showSnack(chapterPageText(MessageKeys::editorSaveFailedNotice));
    });
    connect(content, &ChapterEditorContent::saveRefused, this, [this](const QString &text) { _showSnack(text); });
    connect(content, &ChapterEditorContent::chapterRenameFailed, this,
            [this](const QString &, const QString &message) {
                _showSnack(appText(QString(MessageKeys::editorRenameFailed),
                                   {{QStringLiteral("error"), message}}));
            });
    connect(content, &ChapterEditorContent::teardownSaveFailed, this,
            [this](const QString &, const QString &, const QString &) {
                _showSnack(chapterPageText(MessageKeys::editorTeardownSaveFailed));
            });
    // Both signals lead to the same place: _syncBody() reads the content's state anew each time,
    // so it does not matter which of them comes first or whether both come.
    connect(content, &ChapterEditorContent::changed, this, [this] { _syncBody(); });
    connect(content, &ChapterEditorContent::editorStateReplaced, this, [this] { _syncBody(); });
}

// Lets go of the present content without waiting for it: its edits are written in a detached task,
// and the page can open another content at once.
void LibraryChapterEditorPage::_dropContent() {
    _writingAids->setContent(nullptr);
    // The find bar and the writing aids point into the editor, so they are released before the
    // body that holds the view is deleted.
    _findBar->setView(nullptr);
    delete _body;
    _body = nullptr;
    if (!_content) return;
    ChapterEditorContent *content = _content;
    // Cleared before the content is touched, so that any code run by the next steps, and any load
    // still waiting, sees that this is no longer the page's content.
    _content = nullptr;
    content->attachViewport(nullptr);
    // Cuts all of the page's connections, so the old content cannot alter the header or the flags
    // of the next one. Only the notice of a failed last save is connected again.
    content->disconnect(this);
    connect(content, &ChapterEditorContent::teardownSaveFailed, this,
            [this](const QString &, const QString &, const QString &) {
                _showSnack(chapterPageText(MessageKeys::editorTeardownSaveFailed));
            });
    detachTask(closeReleasedChapterContent(QPointer<ChapterEditorContent>(content)), chapterPageTaskSource);
}

// ---- Save state

void LibraryChapterEditorPage::_onSaveStateChanged(bool saving, bool pending) {
    // (false, true) says edits wait (the first edit after a clean state, or after a failed
    // save): the page is dirty at once, and failed only when the content said the save
    // failed. A clean report ends a failure.
    const bool failed = !saving && !pending ? false : _saveFailed;
    // After a failed save, a report of (true, true) or (false, true) keeps the failed flag set;
    // (false, false) clears all three.
    _setSaveFlags(saving, pending, failed);
}

// The signal and the registry notice go out only when one of the three flags really changes. Since
// the content may report often while the author types, the first test keeps the listeners quiet in
// between.
void LibraryChapterEditorPage::_setSaveFlags(bool saving, bool pending, bool failed) {
    if (saving == _isSaving && pending == _hasUnsavedChanges && failed == _saveFailed) return;
    // All three are stored before anything is announced, so a listener that asks for the save
    // state gets one consistent answer.
    _isSaving = saving;
    _hasUnsavedChanges = pending;
    _saveFailed = failed;
    _refreshHeader();
    emit pageStateChanged();
    if (_registeredRegistry) _registeredRegistry->notifyEditorStateChanged(_arguments.workId);
}

// Empties what the page shows of the former chapter before the next one is loaded. The flags are
// set directly and not through _setSaveFlags(), so the registry is not told here; setArguments()
// does that right after.
void LibraryChapterEditorPage::_resetChapterState() {
    _isSaving = false;
    _hasUnsavedChanges = false;
    _saveFailed = false;
    _wordCount = 0;
    _chapterTitle.clear();
    _chapterNumberLabel.clear();
    // The draft belongs to the chapter being left. If it stayed, the apply button would put its
    // text into the next chapter.
    _recoveryDraft.reset();
    _recoveryBar->hide();
    _refreshHeader();
    emit pageStateChanged();
}

// ---- Chapter and work switches

void LibraryChapterEditorPage::setArguments(LibraryChapterRouteArguments arguments) {
    // The old arguments are kept for the comparisons below, while _arguments already holds the new
    // ones for every method called from here.
    const LibraryChapterRouteArguments previous = std::exchange(_arguments, std::move(arguments));
    _settings = _arguments.settings;
    const bool workChanged = previous.workId != _arguments.workId;
    const bool chapterChanged = previous.chapterId != _arguments.chapterId;
    if (workChanged || chapterChanged) {
        _resetChapterState();
        if (_arguments.openEditorRegistry) {
            _arguments.openEditorRegistry->notifyEditorStateChanged(_arguments.workId);
        }
    }
    // Registrations are kept per work, so a change of chapter alone leaves the entry in place; its
    // callbacks read the chapter id when they are called.
    if (workChanged || previous.openEditorRegistry != _arguments.openEditorRegistry) {
        _unregister();
        _register();
    }
    // Returns after starting the work anew, without a chapter switch: the new content takes its
    // chapter id from _arguments, which is already the new one.
    if (workChanged || previous.repository != _arguments.repository) {
        // Another work has its own set-up: its chapters are opened by a new content.
        _dropContent();
        _startWork();
        return;
    }
    if (!chapterChanged) {
        // The same chapter with other route targets reveals them.
        if (previous.initialAnnotationId != _arguments.initialAnnotationId ||
            previous.initialBookmarkId != _arguments.initialBookmarkId ||
            previous.initialSearchQuery != _arguments.initialSearchQuery ||
            previous.initialSearchOffset != _arguments.initialSearchOffset) {
            _startRouteReveals();
        }
        return;
    }
    // Within one work the content is kept and moves to the other chapter itself. If there is
    // neither content nor set-up, the set-up is still being read, and _resolveSetup() will open
    // the chapter that is current by then.
    if (_content) {
        detachTask(_switchChapter(QPointer<LibraryChapterEditorPage>(this), _content, _arguments.chapterId),
                   chapterPageTaskSource);
    } else if (_setup) {
        _createContent();
    }
    detachTask(_loadAiEnabled(QPointer<LibraryChapterEditorPage>(this), _generation), chapterPageTaskSource);
}

// Asks the content to move to another chapter and afterwards brings the page in line with where
// the content really stands, which after a failure may be either chapter.
QCoro::Task<> LibraryChapterEditorPage::_switchChapter(QPointer<LibraryChapterEditorPage> page,
                                                       QPointer<ChapterEditorContent> content, QString chapterId) {
    bool switched = true;
    try {
        co_await content->showChapter(chapterId);
    } catch (...) {
        switched = false;
    }
    // Another change of work or a restore may have replaced the content during the wait; its
    // outcome then no longer concerns the page.
    if (!page || !content || page->_content != content) co_return;
    page->_syncBody();
    // A failure alone is not enough. If the content did move, the new chapter failed to load, and
    // _syncBody() has already shown that; only a content still on the old chapter makes the page
    // go back.
    if (!switched && content->chapterId() != chapterId) {
        // The edits of the chapter being left could not be saved: the content stays on it
        // (the author was told, a recovery draft is kept), and so does the page.
        page->_arguments.chapterId = content->chapterId();
        // setArguments() had cleared these for the new chapter, so they are filled in again from
        // the content. A local title comes before the stored one, and with no chapter at all the
        // title is empty.
        page->_chapterTitle = content->localTitle().value_or(
            content->chapter() ? TextRules::trim(content->chapter()->title) : QString());
        page->_wordCount = content->wordCount();
        // The edits that blocked the switch are still waiting, hence pending and failed are both
        // set.
        page->_setSaveFlags(content->reportedSaving(), true, true);
        co_return;
    }
    if (content->loadState() == ChapterEditorContent::LoadState::loaded) {
        co_await _checkRecoveryDraft(page, content->setup().workId(), content->chapterId());
    }
}

// ---- Body

void LibraryChapterEditorPage::_syncBody() {
    // Runs at each change the content reports, so a repeated call with the same state has to end
    // quickly; the body is built only if there is none.
    if (!_content) return;
    switch (_content->loadState()) {
    case ChapterEditorContent::LoadState::idle:
    case ChapterEditorContent::LoadState::loading:
        _setBodyState(BodyState::loading);
        return;
    case ChapterEditorContent::LoadState::failed:
        _showLoadFailed(_content->loadError().value_or(QString()));
        return;
    case ChapterEditorContent::LoadState::loaded:
        break;
    }
    EditorState *state = _content->editorState();
    // A loaded content without an editor state has nothing to draw yet, so the progress page stays
    // until a later signal brings the page here again.
    if (!state) {
        _setBodyState(BodyState::loading);
        return;
    }
    // One body serves its content through chapter switches, and this branch is passed over while
    // it exists.
    if (!_body) {
        // The body follows the content from here on (a replaced editor state, a new style);
        // the page keeps showing its own progress and failure states.
        _body = new ChapterEditorBody(_content, _bodyParameters(), _editorHost);
        _body->setObjectName(QStringLiteral("libraryChapterEditorBody"));
        _editorHost->layout()->addWidget(_body);
        connect(_body, &ChapterEditorBody::shellRebuilt, this, [this] { _onShellRebuilt(); });
        // Called once by hand, because a shell built inside the body's constructor comes too early
        // for the connection above.
        _onShellRebuilt();
    }
    _setBodyState(BodyState::editor);
    _onEditorShown();
}

SlateworkEditorShell *LibraryChapterEditorPage::editorShell() const { return _body ? _body->shell() : nullptr; }

// Builds the full set from the present state on each call. A value that changes later reaches an
// existing body only through another call of _refreshBodyParameters().
ChapterEditorBodyParameters LibraryChapterEditorPage::_bodyParameters() const {
    ChapterEditorBodyParameters parameters;
    parameters.styleController = _styleController;
    parameters.desktopLayout = true;
    parameters.writingModeController = DesktopWritingModeScope::maybeOf(this);
    // Without a content the page counts as editable here; the set-up of the content decides as
    // soon as there is one.
    parameters.readOnly = _content && _content->setup().readOnly();
    parameters.aiEnabled = _aiEnabled;
    // Only works with the document profile get this configuration and the image sources; the novel
    // profile gets its additions from _addWritingAids() further down.
    if (_content && _content->setup().profile() == EditorProfile::document) {
        parameters.editorConfig = DocumentEditorConfig::build(_aiEnabled, _arguments.chapterId,
                                                              _arguments.repository->sharedStoryRepository(),
                                                              _arguments.workId);
        parameters.documentImages = {_arguments.clipboardService, _arguments.filePicker, PhotoSearchConfig::load()};
    }
    if (_settings) {
        const AppSettingsState settings = _settings->value();
        parameters.keySoundEnabled = settings.editorKeySoundEnabled;
        parameters.keySoundStyle = settings.editorKeySoundStyle;
        parameters.keySoundVolume = settings.editorKeySoundVolume;
    }
    parameters.typingSoundEngine = &DesktopTypingSoundEngine::instance();
    parameters.findAndReplaceCommands = buildEditorFindReplaceCommands(_findBar);
    // Annotations drawn in the text, and the selection's menus.
    const QPointer<LibraryChapterEditorPage> page(const_cast<LibraryChapterEditorPage *>(this));
    parameters.readerAnnotations = _readerAnnotations;
    parameters.onOpenAnnotation = [page](const QString &annotationId) {
        if (page) detachTask(page, page->_openReaderAnnotationEditorFromText(annotationId), chapterPageTaskSource);
    };
    // Returns no menu once the page has gone, so the body has to accept a null result.
    parameters.contextMenuBuilder = [page](QWidget *parent, const QPoint &at, EditorState &state,
                                           std::function<void()> close) -> QMenu * {
        return page ? page->_buildSelectionMenu(parent, state, std::move(close), at) : nullptr;
    };
    parameters.desktopSelectionToolbarItems = _desktopSelectionToolbarItems();
    // Must come after the menu builder and the toolbar items are set: it adds to that item list,
    // provides a menu builder only where none is set, and reads the read-only flag.
    _addWritingAids(parameters);
    parameters.plainPage = true;
    return parameters;
}

// Gives the writing aids functions in place of fixed pointers for the view, the writing mode and
// the AI flag, since each of these can change while the aids stay the same object.
ChapterEditorWritingAids::Inputs LibraryChapterEditorPage::_writingAidsInputs() {
    const QPointer<LibraryChapterEditorPage> page(this);
    ChapterEditorWritingAids::Inputs inputs;
    // The shell can be rebuilt and the body deleted, so the view is looked up at each call and may
    // be null.
    inputs.view = [page]() -> BlockEditorView * {
        SlateworkEditorShell *shell = page ? page->editorShell() : nullptr;
        return shell ? shell->editorView() : nullptr;
    };
    inputs.writingModes = [page]() -> DesktopWritingModeController * {
        return page ? DesktopWritingModeScope::maybeOf(page) : nullptr;
    };
    inputs.storyRepository = _arguments.repository ? _arguments.repository->sharedStoryRepository() : nullptr;
    inputs.launcher = _arguments.aiPanelLauncher;
    inputs.aiEnabled = [page] { return page && page->_aiEnabled; };
    inputs.context = this;
    return inputs;
}

void LibraryChapterEditorPage::_addWritingAids(ChapterEditorBodyParameters &parameters) const {
    // These aids belong to the novel profile; for other works the parameters are left as they are.
    if (!_content || _content->setup().profile() != EditorProfile::novel) return;
    const QPointer<ChapterEditorWritingAids> aids(_writingAids);
    parameters.desktopTypingShortcutEvents = _writingAids->desktopTypingShortcuts(parameters.readOnly);
    // The slash items are asked for when the menu needs them, through a guarded pointer, and the
    // list is empty once the aids have gone.
    parameters.desktopSlashItems = [aids] { return aids ? aids->desktopSlashItems() : QList<EditorSlashMenuItem>(); };
    parameters.desktopSelectionToolbarItems << _writingAids->desktopAiToolbarItems();
    if (!parameters.contextMenuBuilder) {
        const QPointer<const LibraryChapterEditorPage> page(this);
        parameters.contextMenuBuilder = [page, aids](QWidget *parent, const QPoint &, EditorState &state,
                                                     std::function<void()> close) -> QMenu * {
            SlateworkEditorShell *shell = page ? page->editorShell() : nullptr;
            BlockEditorView *view = shell ? shell->editorView() : nullptr;
            if (!view) return nullptr;
            QMenu *menu = buildDefaultEditorContextMenu(parent, *view);
            if (aids) aids->addAiContextAction(menu, state, std::move(close), true);
            return menu;
        };
    }
}

void LibraryChapterEditorPage::_refreshBodyParameters() {
    if (_body) _body->setParameters(_bodyParameters());
}

void LibraryChapterEditorPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The writing mode is looked up from the page itself, and the answer may have changed since
    // the body was given its parameters. They are built again only when the controller differs.
    if (_body && _body->parameters().writingModeController != DesktopWritingModeScope::maybeOf(this)) {
        _refreshBodyParameters();
    }
    _registerDesktopChapterTools();
    // A request for focus made while the page was hidden could not be met then, so it is tried
    // again now.
    _applyPendingEditorFocus();
}

// Stores the request and tries it at once. If the editor is not ready, showEvent() and
// _setBodyState() try again, so callers need not know how far the loading has come.
void LibraryChapterEditorPage::focusEditorWhenReady() {
    _editorFocusPending = true;
    _applyPendingEditorFocus();
}

void LibraryChapterEditorPage::_applyPendingEditorFocus() {
    // Until the editor page is shown and its view is visible the request stays pending; it is
    // cleared just before the focus is given, so it is met once.
    if (!_editorFocusPending || _bodyState != BodyState::editor) return;
    SlateworkEditorShell *shell = editorShell();
    BlockEditorView *view = shell ? shell->editorView() : nullptr;
    if (!view || !view->isVisible()) return;
    _editorFocusPending = false;
    // Keys type only where the text has a caret: without a remembered place it stands at the
    // end, where writing goes on.
    EditorState *state = _content ? _content->editorState() : nullptr;
    // A selection that is already there, such as a restored place, is left alone. A document
    // without any text position gets the focus but no caret.
    if (state && !state->selection()) {
        if (const std::optional<TextPosition> end = state->document().lastTextPosition()) {
            state->updateSelection(TextSelection::collapsed(*end));
        }
    }
    view->setFocus(Qt::OtherFocusReason);
}

// Offers the page's actions to the writing mode controller found around it, and may be repeated.
// When the controller has changed, the page is first taken off the old one, which would otherwise
// keep its callbacks.
void LibraryChapterEditorPage::_registerDesktopChapterTools() {
    DesktopWritingModeController *controller = DesktopWritingModeScope::maybeOf(this);
    if (_toolsController && _toolsController != controller) _toolsController->unregisterChapterTools(this);
    _toolsController = controller;
    if (!controller) return;
    const QPointer<LibraryChapterEditorPage> page(this);
    DesktopChapterTools tools;
    tools.onMoreActions = [page](std::optional<QRect> anchor) {
        if (page) page->openMoreActions(anchor);
    };
    tools.infoPanelBuilder = [page](QWidget *parent) -> QWidget * {
        return page ? page->_buildReaderEditorDrawer(true, ReaderDrawer::bookmarks, false, parent) : nullptr;
    };
    tools.openSummary = [page] {
        if (page) detachTask(page->openChapterSummarySheet(), chapterPageTaskSource);
    };
    tools.chapterId = _arguments.chapterId;
    tools.focusEditor = [page] {
        if (page) page->focusEditorWhenReady();
    };
    controller->registerChapterTools(this, std::move(tools));
}

// A rebuilt shell brings a new view that knows nothing of the page, so the paste profile and the
// find bar are set up again each time.
void LibraryChapterEditorPage::_onShellRebuilt() {
    SlateworkEditorShell *shell = _body ? _body->shell() : nullptr;
    BlockEditorView *view = shell ? shell->editorView() : nullptr;
    if (view && _content) {
        // Any profile other than document pastes by the rules for novels.
        view->setPasteProfile(_content->setup().profile() == EditorProfile::document ? EditorProfile::document
                                                                                     : EditorProfile::novel);
    }
    // Also called with null when there is no shell, which makes the bar let go of the view it had.
    _findBar->setView(view);
}

// The one place that chooses the visible page. The recovery bar and the header are adjusted even
// if the state stays the same; only the focus attempt and the signal are kept for a real change.
void LibraryChapterEditorPage::_setBodyState(BodyState state) {
    // The body is dropped only if its content has gone too. During a chapter switch the state is
    // loading while the content lives on, and the same body then shows the next chapter.
    if (state != BodyState::editor && state != BodyState::loadFailed && _body && !_content) {
        _findBar->setView(nullptr);
        delete _body;
        _body = nullptr;
    }
    // Every edit passes here: clearing an already empty text document is not free.
    if (state != BodyState::loadFailed && (_plainText->isVisible() || !_plainText->document()->isEmpty())) {
        _plainText->hide();
        _plainText->clear();
    }
    switch (state) {
    case BodyState::resolving:
    case BodyState::restoring:
    case BodyState::loading:
        _bodyStack->setCurrentIndex(0);
        break;
    case BodyState::loadFailed:
        _bodyStack->setCurrentIndex(1);
        break;
    case BodyState::editor:
        _bodyStack->setCurrentIndex(2);
        break;
    }
    // While a restore runs only the progress shows.
    _headerSlot->setVisible(state != BodyState::restoring);
    // Stands before the test for an equal state, because a draft can be found or removed while the
    // editor remains on screen.
    _recoveryBar->setVisible(state == BodyState::editor && _recoveryDraft.has_value());
    if (_bodyState == state) return;
    // Stored before the focus is tried, since _applyPendingEditorFocus() reads it and would
    // otherwise still see the former state.
    _bodyState = state;
    _applyPendingEditorFocus();
    emit pageStateChanged();
}

// Serves two cases: a work whose set-up failed, where there is no content and both buttons stay
// hidden, and a chapter that the content could not load.
void LibraryChapterEditorPage::_showLoadFailed(const QString &error) {
    AppDiagnostics::debugConsole(QStringLiteral("[LibraryChapterEditor] build chapterId=%1 rendering load-failed state, error=%2")
                                 .arg(_arguments.chapterId, error));
    _loadFailed->setText(chapterPageText(MessageKeys::editorChapterLoadFailed));
    // Only a file that was read but not faithfully has a text to show and may be replaced.
    const bool unfaithful = _content && _content->documentParseIntegrityFailed();
    _openPlainText->setVisible(unfaithful);
    // Restoring a version replaces the chapter, so a read-only work offers the plain text alone.
    _restoreVersion->setVisible(unfaithful && _setup && !_setup->readOnly());
    _setBodyState(BodyState::loadFailed);
}

QCoro::Task<> LibraryChapterEditorPage::openAsPlainText() {
    return _openAsPlainText(QPointer<LibraryChapterEditorPage>(this));
}

QCoro::Task<> LibraryChapterEditorPage::_openAsPlainText(QPointer<LibraryChapterEditorPage> page) {
    if (!page || page->_bodyState != BodyState::loadFailed) co_return;
    // The repository and the chapter id are copied before the wait, so the read goes on with its
    // own chapter even if the page moves on or closes.
    std::shared_ptr<ChapterEditorRepository> repository = page->_editorRepository;
    const QString chapterId = page->_arguments.chapterId;
    try {
        const ChapterBodyRead body = co_await repository->readChapterBody(chapterId);
        // During the read the chapter may have been switched or loaded after all. The text is
        // shown only if the page is still in the failed state for the same chapter.
        if (!page || page->_bodyState != BodyState::loadFailed || page->_arguments.chapterId != chapterId) co_return;
        page->_plainText->setPlainText(body.text);
        page->_plainText->show();
        page->_plainText->setFocus();
    } catch (...) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, chapterPageTaskSource);
        if (page) page->_showSnack(chapterPageText(MessageKeys::editorChapterLoadFailed));
    }
}

QString LibraryChapterEditorPage::loadFailureText() const {
    // The label keeps its last text after the failure page is left, so the state decides whether
    // that text still counts.
    return _bodyState == BodyState::loadFailed ? _loadFailed->text() : QString();
}

// ---- Header

void LibraryChapterEditorPage::_refreshHeader() {
    QString title = TextRules::trim(_chapterTitle);
    if (title.isEmpty()) title = chapterPageText(MessageKeys::writerCurrentChapterTitle);
    const QString label = TextRules::trim(_chapterNumberLabel);
    // The label is put in front unless the title already begins with it: label "Chapter 3" and
    // title "Rain" give "Chapter 3 Rain", while the title "Chapter 3 Rain" stays as it is.
    _title->setText(!label.isEmpty() && !title.startsWith(label) ? label + QLatin1Char(' ') + title : title);
    // The tests follow the same order as _saveStatus(). While the chapter is still loading, or
    // there is none, the text stays empty and does not claim that anything was saved.
    QString status;
    if (_saveFailed) {
        status = chapterPageText(MessageKeys::editorSaveStatusFailed);
    } else if (_isSaving) {
        status = chapterPageText(MessageKeys::saveSaving);
    } else if (_hasUnsavedChanges) {
        status = chapterPageText(MessageKeys::saveDirty);
    } else if (_content && _content->loadState() == ChapterEditorContent::LoadState::loaded) {
        status = chapterPageText(MessageKeys::saveSaved);
    }
    _status->setText(status);
    _status->setAccessibleName(status);
    if (!_desktopHeader) return;
    DesktopChapterEditorHeader::Inputs inputs;
    // The desktop header receives the title and the label apart, so the joined text made above is
    // not used here.
    inputs.title = title;
    inputs.labelLine = label;
    if (_styleController) {
        // The insets follow the margins of the reader style, rounded to whole pixels, which is why
        // a style change also refreshes the header.
        inputs.leftInset = qRound(_styleController->state().marginLeft);
        inputs.rightInset = qRound(_styleController->state().marginRight);
    }
    inputs.wordCount = _wordCount;
    inputs.saving = _isSaving;
    inputs.dirty = _hasUnsavedChanges;
    inputs.saveFailed = _saveFailed;
    // The title stays locked until the set-up is known, because before that it cannot be told
    // whether the work may be edited.
    inputs.titleReadOnly = !_setup || _setup->readOnly();
    // No colour of its own: the header paints the surface of the theme in force.
    _desktopHeader->setInputs(inputs);
}

// Sets the page's texts anew in the interface language. The accessible names are copied from the
// visible ones, so they have to be set after them.
void LibraryChapterEditorPage::_retranslate() {
    _back->setText(chapterPageText(MessageKeys::editorBackAction));
    _back->setAccessibleName(_back->text());
    _recoveryText->setText(chapterPageText(MessageKeys::editorRecoveryDraftNotice));
    _recoveryView->setText(chapterPageText(MessageKeys::editorRecoveryDraftView));
    _recoveryApply->setText(chapterPageText(MessageKeys::editorRecoveryDraftApply));
    _recoveryDiscard->setText(chapterPageText(MessageKeys::editorRecoveryDraftDiscard));
    for (QPushButton *button : {_recoveryView, _recoveryApply, _recoveryDiscard}) {
        button->setAccessibleName(button->text());
    }
    _progress->setAccessibleName(chapterPageText(MessageKeys::saveSaving));
    if (_bodyState == BodyState::loadFailed) _loadFailed->setText(chapterPageText(MessageKeys::editorChapterLoadFailed));
    _openPlainText->setText(chapterPageText(MessageKeys::editorChapterOpenPlainText));
    _restoreVersion->setText(chapterPageText(MessageKeys::editorChapterRestoreVersion));
    _plainText->setAccessibleName(_openPlainText->text());
    for (QPushButton *button : {_openPlainText, _restoreVersion}) button->setAccessibleName(button->text());
    // The page keeps only the label it was last given, so the content is asked for it again before
    // the header is drawn.
    if (_content) _chapterNumberLabel = _content->chapterNumberLabel();
    _refreshHeader();
}

void LibraryChapterEditorPage::_showSnack(const QString &text) {
    if (!text.isEmpty()) AppSnackBar::show(this, text);
}

// ---- Going back

void LibraryChapterEditorPage::_goBack() {
    // The save is asked for, but leaving does not wait for it. Edits still unwritten when the page
    // is destroyed are handled by the destructor's release of the content.
    if (_content) _content->saveDocument();
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    // A page opened directly has nothing beneath it to return to, so the page of its work is
    // opened in its place.
    if (router->canPop()) {
        router->maybePop();
        return;
    }
    router->goNamed(QStringLiteral("library-work"), {{QStringLiteral("workId"), _arguments.workId}});
}

// ---- Recovery draft

QCoro::Task<> LibraryChapterEditorPage::_checkRecoveryDraft(QPointer<LibraryChapterEditorPage> page, QString workId,
                                                            QString chapterId) {
    // A read-only work could not take the draft in, so none is offered.
    if (!page || !page->_content || page->_content->setup().readOnly()) co_return;
    std::shared_ptr<ChapterEditorRepository> repository = page->_editorRepository;
    std::optional<QString> draft;
    try {
        draft = co_await repository->readRecoveryDraft(chapterId, workId);
    } catch (...) {
        // A draft that cannot be read is only logged: the chapter itself is open and can be worked
        // on without it.
        AppDiagnostics::debugConsole(QStringLiteral("[LibraryChapterEditor] recovery draft unreadable chapterId=%1 error=%2")
                                     .arg(chapterId, describeException(std::current_exception())));
        co_return;
    }
    // The read may end after a switch to another chapter, whose bar must not offer this draft.
    if (!page || !page->_content || page->_content->chapterId() != chapterId) co_return;
    // A blank draft holds nothing to offer; it stays where it is all the same.
    if (!draft || TextRules::isBlank(*draft)) co_return;
    page->_recoveryDraft = draft;
    // If the editor is not on screen at this moment the bar stays hidden; the draft is kept, and
    // _setBodyState() shows the bar when the editor appears.
    page->_recoveryBar->setVisible(page->_bodyState == BodyState::editor);
    emit page->pageStateChanged();
}

// Puts the draft into the chapter, saves, and only then deletes the draft. The result is true when
// all three steps worked; after any failure the draft and its bar remain.
QCoro::Task<bool> LibraryChapterEditorPage::applyRecoveryDraft() {
    // The busy flag is shared with discardRecoveryDraft(), so a second press, or a discard during
    // an apply, returns false without doing anything.
    if (!_recoveryDraft || !_content || _recoveryBusy) co_return false;
    QPointer<LibraryChapterEditorPage> self(this);
    QPointer<ChapterEditorContent> content = _content;
    std::shared_ptr<ChapterEditorRepository> repository = _editorRepository;
    // The draft and both ids are copied because the page's fields may be reset during the waits,
    // and the deletion has to name the chapter the draft came from.
    const QString draft = *_recoveryDraft;
    const QString chapterId = content->chapterId();
    const QString workId = content->setup().workId();
    _recoveryBusy = true;
    // Separates two failures: before it is set the text never reached the editor and a notice is
    // shown; afterwards the text is there and only the save or the deletion failed, so no such
    // notice appears.
    bool applied = false;
    try {
        co_await content->applyRecoveryDraft(draft);
        applied = true;
        // The draft goes only once its text is stored in the chapter.
        co_await content->flushPendingSave();
        co_await repository->deleteRecoveryDraft(chapterId, workId);
    } catch (...) {
        AppDiagnostics::debugConsole(QStringLiteral("[LibraryChapterEditor] recovery draft not applied chapterId=%1 error=%2")
                                     .arg(chapterId, describeException(std::current_exception())));
        if (self) {
            // Released on failure as well, otherwise neither button of the bar would work again.
            self->_recoveryBusy = false;
            if (!applied) self->_showSnack(chapterPageText(MessageKeys::editorRecoveryDraftFailed));
        }
        co_return false;
    }
    // The work is done even if the page closed meanwhile, hence true; the lines below use members
    // and need the page.
    if (!self) co_return true;
    _recoveryBusy = false;
    _recoveryDraft.reset();
    _recoveryBar->hide();
    _showSnack(chapterPageText(MessageKeys::editorRecoveryDraftApplied));
    emit pageStateChanged();
    co_return true;
}

// Deletes the stored draft and leaves the chapter untouched. The bar goes only after the deletion
// worked, so a failed one can be tried again.
QCoro::Task<bool> LibraryChapterEditorPage::discardRecoveryDraft() {
    if (!_recoveryDraft || !_content || _recoveryBusy) co_return false;
    QPointer<LibraryChapterEditorPage> self(this);
    std::shared_ptr<ChapterEditorRepository> repository = _editorRepository;
    const QString chapterId = _content->chapterId();
    const QString workId = _content->setup().workId();
    _recoveryBusy = true;
    try {
        co_await repository->deleteRecoveryDraft(chapterId, workId);
    } catch (...) {
        AppDiagnostics::debugConsole(QStringLiteral("[LibraryChapterEditor] recovery draft not discarded chapterId=%1 error=%2")
                                     .arg(chapterId, describeException(std::current_exception())));
        if (self) {
            self->_recoveryBusy = false;
            // Here each failure is told, because the draft is still stored and the author asked
            // for it to go.
            self->_showSnack(chapterPageText(MessageKeys::editorRecoveryDraftDiscardFailed));
        }
        co_return false;
    }
    if (!self) co_return true;
    _recoveryBusy = false;
    _recoveryDraft.reset();
    _recoveryBar->hide();
    emit pageStateChanged();
    co_return true;
}

QCoro::Task<> LibraryChapterEditorPage::viewRecoveryDraft() {
    if (!_recoveryDraft) co_return;
    // The sheet shows its own copy, so it keeps its text even if the draft is applied, discarded
    // or reset while the sheet is open.
    const QString draft = *_recoveryDraft;
    AppSheetConfig config;
    config.title = chapterPageText(MessageKeys::editorRecoveryDraftTitle);
    config.maxHeightFraction = 0.78;
    // The draft is captured by value, so the builder does not depend on the page's field whenever
    // it is run.
    AppSheet::Builder builder = [draft](AppSheetFrame &frame) -> QWidget * {
        auto *text = new QPlainTextEdit(&frame);
        text->setObjectName(QStringLiteral("libraryChapterRecoveryDraftText"));
        text->setReadOnly(true);
        text->setPlainText(draft);
        text->setAccessibleName(chapterPageText(MessageKeys::editorRecoveryDraftTitle));
        text->setMinimumHeight(240);
        return text;
    };
    co_await AppSheet::show(this, config, builder);
}

} // namespace inkvale
