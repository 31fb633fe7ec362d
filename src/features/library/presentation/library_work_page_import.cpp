/*
 * Brings a picked EPUB or text book into the work as draft text, and shows and exports the work's
 * current published revision. importDraft picks, checks and parses the file, then hands pairs of
 * title and body to _storeImportedChapters, which writes them as chapters or into the single body,
 * depending on the genre. _busy is held from the pick until actionFinished, so a second import
 * returns at once. On the published side _loadPublishedEntry reads the revision and gives the
 * chapter list the card from _buildPublishedEntry, whose buttons push routes or start
 * exportPublishedRevision. Services and ids are copied into locals before an await where they are
 * needed after it.
 */
#include "features/library/presentation/library_work_page.h"
#include "features/story/domain/chapter_text_views.h"
#include "features/library/presentation/library_theme.h"

#include "app/app_theme_tokens.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "data/database/app_database.h"
#include "data/database/story_published_revisions_table.h"
#include "data/database/story_published_units_table.h"
#include "features/story/domain/word_count_calculator.h"
#include "features/library/presentation/library_new_work_page.h"
#include "features/library/presentation/library_widgets.h"
#include "features/library/presentation/library_long_text_view.h"
#include "features/library/presentation/library_work_chapter_list.h"
#include "features/story/application/book_import_coordinator.h"
#include "features/story/data/book_importer_service.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_published_revision_created.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView workImportSource{"library_work_page"};

QString workImportText(QLatin1StringView key, const QHash<QString, QString> &named = {}) {
    return appText(QString(key), named);
}

// The outlined card of the published revision; painted in its paint event and again after a
// theme change (painting from the constructor draws nothing).
class PublishedEntryCard : public QWidget {
public:
    explicit PublishedEntryCard(QWidget *parent = nullptr) : QWidget(parent) {
        libraryFollowTheme(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override { libraryPaintOutlinedCard(this, 22); }
};

// Adds the single body with its text. Plain work: a failed save removes the empty body also
// once the page went.
QCoro::Task<> addImportedBody(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId, QString title,
                              QString text, std::optional<qint64> words) {
    // Stands outside the try block: when the add itself fails there is no body to remove, and the
    // error goes straight to the caller. The id it returns is needed by both the save and the
    // delete.
    const PlumetChapter added = co_await repository->addChapter(title, workId);
    std::exception_ptr failure;
    try {
        co_await repository->saveChapterMarkdownDocument(added.id, text, text, words, workId);
    } catch (...) {
        // Kept instead of handled here, because C++ allows no co_await inside a catch handler and
        // the delete has to be awaited.
        failure = std::current_exception();
    }
    if (!failure) co_return;
    try {
        co_await repository->deleteChapter(added.id);
    } catch (...) {
        // A failed delete is logged and not thrown, so the caller still learns of the save error,
        // which is the one that explains the failed import. The empty body then stays in the work.
        reportDetachedFailure(std::current_exception(), workImportSource);
    }
    // Passes the save error on, so that importDraft reports a failure and not a success.
    std::rethrow_exception(failure);
}

} // namespace

// The position counts from 1. A title that trims to nothing at position 3 becomes "第 3 章"; any
// other title is kept in its trimmed form.
QString LibraryWorkPage::importedChapterTitle(const QString &title, int position) {
    const QString trimmed = TextRules::trim(title);
    return trimmed.isEmpty() ? QStringLiteral("第 %1 章").arg(position) : trimmed;
}

// The day follows the reader's time zone: 0 ms gives 1970/01/01 in UTC but 1969/12/31 five hours
// west of it.
QString LibraryWorkPage::publishedDate(qint64 createdAtMs) {
    return QDateTime::fromMSecsSinceEpoch(createdAtMs).toLocalTime().date().toString(QStringLiteral("yyyy/MM/dd"));
}

// ---- Draft import

UiTask<> LibraryWorkPage::importDraft() {
    // The local copy keeps the picker alive for as long as the pick is awaited.
    const std::shared_ptr<AppFilePicker> picker = _services.filePicker;
    // These refusals leave without actionFinished, since no action was begun.
    if (_busy || !picker || isReadOnly()) co_return;
    // Set before the first await, so a second press that arrives while the picker is open is
    // turned away above.
    _busy = true;
    // Each return below calls this first; a new one must do the same, or _busy stays set and no
    // further import can start. The flag is cleared before the signal, so a slot may begin another
    // action straight away.
    const auto finish = [this] {
        _busy = false;
        emit actionFinished();
    };
    std::optional<FilePickResult> picked;
    try {
        // The path only: the size is checked before anything is read.
        const QStringList extensions{QStringLiteral("epub"), QStringLiteral("txt"), QStringLiteral("text")};
        picked = co_await picker->pickFilePath(extensions);
    } catch (...) {
        // The failure goes to the log and leaves picked empty, so the import ends quietly, just
        // like a cancelled pick.
        reportDetachedFailure(std::current_exception(), workImportSource);
    }
    if (!picked || picked->files.isEmpty()) {
        finish();
        co_return;
    }
    // A pick of several files imports the first one and leaves the others alone.
    const PickedFile file = picked->files.constFirst();
    // Bytes delivered by the picker decide the size; without them the file on disk is asked. With
    // neither bytes nor path the size is 0, and QFileInfo also gives 0 for a file that does not
    // exist, so these cases end in the same message as an empty file.
    const qint64 size = file.bytes ? file.bytes->size() : (file.path.isEmpty() ? 0 : QFileInfo(file.path).size());
    if (size <= 0) {
        _showMessage(workImportText(MessageKeys::libraryImportDraftFailed));
        finish();
        co_return;
    }
    // Worked out from the picked name and path and checked again here, so that the choice of
    // parser below rests on a known extension and not on the filter handed to the picker.
    const QString extension = LibraryNewWorkPage::importExtension(file.name, file.path);
    if (extension != QLatin1String("epub") && extension != QLatin1String("txt") && extension != QLatin1String("text")) {
        _showMessage(workImportText(MessageKeys::libraryUnsupportedFileType, {{QStringLiteral("ext"), extension}}));
        finish();
        co_return;
    }
    // A file of exactly the maximum size still passes. The message shows whole megabytes by
    // integer division: a limit of 52428800 bytes would read "50 MB".
    if (size > BookImporterService::maxImportFileBytes) {
        const QString limit = QString::number(BookImporterService::maxImportFileBytes / (1024 * 1024)) + QStringLiteral(" MB");
        _showMessage(workImportText(MessageKeys::libraryImportFileTooLarge, {{QStringLiteral("limit"), limit}}));
        finish();
        co_return;
    }
    _showMessage(workImportText(MessageKeys::libraryImportPreparing));
    std::optional<ImportedBook> book;
    std::exception_ptr failure;
    try {
        // Parsed off the UI thread.
        const QString name = file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
        // Empty when the picker gave just a path; the branches that use it are entered only when
        // file.bytes is set.
        const QByteArray bytes = file.bytes.value_or(QByteArray());
        const ImportProgressCallback noProgress;
        // Bytes in hand win over the path, for both formats. The EPUB tests come first, so "txt"
        // and "text" share the last two branches. The text parser gets the name along with bytes,
        // which carry none themselves.
        if (extension == QLatin1String("epub") && file.bytes) {
            book = co_await BookImportCoordinator::parseEpubBytes(bytes, noProgress);
        } else if (extension == QLatin1String("epub")) {
            book = co_await BookImportCoordinator::parseEpubFile(file.path, noProgress);
        } else if (file.bytes) {
            book = co_await BookImportCoordinator::parseTxtBytes(bytes, name);
        } else {
            book = co_await BookImportCoordinator::parseTxtFile(file.path);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Past this check book holds a value, because the try block either assigned it or stored a
    // failure; the dereferences below depend on that.
    if (failure) {
        reportDetachedFailure(failure, workImportSource);
        _showMessage(workImportText(MessageKeys::libraryImportDraftFailed));
        finish();
        co_return;
    }
    if (book->chapters.isEmpty()) {
        _showMessage(workImportText(MessageKeys::libraryImportDraftEmpty));
        finish();
        co_return;
    }
    QList<std::pair<QString, QString>> chapters;
    // Titles and bodies are brought into stored form before anything is written. An untitled
    // second chapter gets the number 2, its place in the book, whether or not the first one had a
    // title.
    if (PlumetGenreCapabilities::of(_genre).multipleChapters) {
        for (int i = 0; i < book->chapters.size(); ++i) {
            chapters << std::pair{importedChapterTitle(book->chapters.at(i).title, i + 1),
                                  ChapterTextViews::storedImportedBody(book->chapters.at(i).content, _genre)};
        }
    } else {
        // A genre with one body gets the whole book merged into one text. The list then holds a
        // single pair, and a missing title falls back to the one for position 1.
        const ImportedChapter merged = BookImporterService::mergeChaptersToSingleBody(book->chapters);
        chapters << std::pair{importedChapterTitle(merged.title, 1), ChapterTextViews::storedImportedBody(merged.content, _genre)};
    }
    // Counts the chapters of the parsed book, not the pairs stored: a book of three chapters
    // merged into one body is still reported as 3.
    const qsizetype count = book->chapters.size();
    // Stays false without a failure when _storeImportedChapters refused the text. That method has
    // then shown its own message, so nothing more is said below.
    bool stored = false;
    try {
        stored = co_await _storeImportedChapters(chapters);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportDetachedFailure(failure, workImportSource);
        _showMessage(workImportText(MessageKeys::libraryImportDraftFailed));
    } else if (stored) {
        _showMessage(workImportText(count == 1 ? MessageKeys::libraryImportDraftSuccessOne
                                               : MessageKeys::libraryImportDraftSuccess,
                                    {{QStringLiteral("count"), QString::number(count)}}));
    }
    finish();
}

// Returns false when the single body is already taken; errors leave as exceptions. The list must
// not be empty for a single body genre, as constFirst needs an element; importDraft returns early
// for a book without chapters.
UiTask<bool> LibraryWorkPage::_storeImportedChapters(QList<std::pair<QString, QString>> chapters) {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const QString workId = _workId;
    if (PlumetGenreCapabilities::of(_genre).multipleChapters) {
        // One step: every chapter or none.
        QList<StoryChapterImport> imports;
        for (const std::pair<QString, QString> &chapter : chapters) imports << StoryChapterImport{chapter.first, chapter.second};
        const StoryImportBodyProgress noProgress;
        co_await repository->importChapters(workId, imports, noProgress);
        co_return true;
    }
    // A single body takes the text only while it is empty.
    const QString title = chapters.constFirst().first;
    // The list holds one merged pair on this path, so reading the first one loses nothing.
    const QString text = chapters.constFirst().second;
    const QList<PlumetChapter> existing = co_await repository->listChapters(workId);
    const std::optional<qint64> words = countMixedLanguageWords(text);
    const std::optional<QString> owner = workId;
    // The title is used on this branch alone. A body that already exists gets the text, while the
    // save call below passes no title for it.
    if (existing.isEmpty()) {
        QCoro::Task<> adding = addImportedBody(repository, workId, title, text, words);
        co_await std::move(adding);
        co_return true;
    }
    const PlumetChapter body = existing.constFirst();
    const std::optional<QString> stored = co_await repository->getChapterMarkdownDocument(body.id);
    // More than one chapter is refused even when all are empty, since the text would have no clear
    // place. With a single chapter, a missing document or one of blanks counts as empty and may be
    // overwritten.
    if (existing.size() > 1 || (stored && !TextRules::isBlank(*stored))) {
        _showMessage(workImportText(MessageKeys::libraryImportDraftBodyNotEmpty));
        co_return false;
    }
    co_await repository->saveChapterMarkdownDocument(body.id, text, text, words, owner);
    co_return true;
}

// ---- Published revision

UiTask<> LibraryWorkPage::_loadPublishedEntry() {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    std::optional<StoryPublishedRevision> revision;
    try {
        // When this throws, revision stays empty, and the code below then hands the list no card.
        revision = co_await repository->storyRepository().getCurrentPublishedRevisionForWork(_workId);
    } catch (...) {
        // No entry for a revision that cannot be read.
        reportDetachedFailure(std::current_exception(), workImportSource);
    }
    // Checked after the await, because the page may have changed its content while the revision
    // was read.
    if (!_chapterList) co_return;
    // Also taken after the await, so the section that counts is the one on show now and not the
    // one from when the load began.
    const LibraryWorkSection shown = libraryWorkNormalizeSection(_currentSection, _genre);
    // The card needs a revision, the read section and a work that is no model essay. Otherwise
    // null is passed, so a card from an earlier load is not asked for again.
    _chapterList->setLeadingWidget(revision && shown == LibraryWorkSection::read && !_isModelEssay
                                       ? _buildPublishedEntry(*revision)
                                       : nullptr);
    emit refreshed();
}

// The card is returned without a parent, for the caller to hand on. Labels and buttons are made as
// its children and are deleted with it.
QWidget *LibraryWorkPage::_buildPublishedEntry(const StoryPublishedRevision &revision) {
    auto *card = new PublishedEntryCard;
    card->setObjectName(QStringLiteral("published-preview-entry"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(14);
    auto *eye = new QLabel(card);
    eye->setFixedSize(42, 42);
    eye->setAlignment(Qt::AlignCenter);
    eye->setText(QStringLiteral("👁"));

    row->addWidget(eye);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *heading = new QLabel(workImportText(MessageKeys::readerPublishedPreview), card);
    auto *title = new QLabel(revision.title, card);
    title->setObjectName(QStringLiteral("published-preview-title"));
    // The title is free text, so markup in it must show as typed and not be rendered.
    title->setTextFormat(Qt::PlainText);
    auto *line = new QLabel(card);
    line->setObjectName(QStringLiteral("published-preview-line"));
    const QString date = publishedDate(revision.createdAt);
    line->setText(workImportText(MessageKeys::publishedRevisionLine,
                                 {{QStringLiteral("number"), QString::number(revision.revisionNumber)},
                                  {QStringLiteral("date"), date}}));
    // Colours are read inside the callback, not once while building, so a theme change gives the
    // labels the new ones. The title takes no colour of its own here.
    libraryFollowTheme(card, [eye, heading, line] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        eye->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;").arg(AppColors::css(colors.primaryContainer)));
        heading->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(AppColors::css(colors.primary)));
        line->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(colors.onSurfaceVariant)));
    });
    texts->addWidget(heading);
    texts->addWidget(title);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    // revision is a reference that need not outlive this call, so the click handlers below capture
    // copies of the ids along with a guarded pointer to the page.
    const QPointer<LibraryWorkPage> self(this);
    const QString workId = _workId;
    const QString revisionId = revision.id;
    auto *submit = sharedAppButton(workImportText(MessageKeys::communityActionSubmit),
                                   QStringLiteral("submit-published-reader-") + revisionId, QStringLiteral("outlined"), card);
    // Submitting concerns the work, so this route gets the work id; the other two buttons act on
    // the revision id.
    connect(submit, &QPushButton::clicked, this, [self, workId] {
        if (self) self->_pushRoute(QStringLiteral("social-submit-work"), {{QStringLiteral("workId"), workId}});
    });
    auto *exportButton = sharedAppButton(workImportText(MessageKeys::markdownExport),
                                         QStringLiteral("export-published-reader-") + revisionId, QStringLiteral("outlined"), card);
    connect(exportButton, &QPushButton::clicked, this, [self, revisionId] {
        if (self) detachTask(self, self->exportPublishedRevision(revisionId), workImportSource);
    });
    auto *read = sharedAppButton(workImportText(MessageKeys::readerOpenReader),
                                 QStringLiteral("open-published-reader-") + revisionId, QStringLiteral("tonal"), card);
    // The reader gets a work id built from the revision: revision "r7" opens with workId
    // "published:r7" and revisionId "r7".
    connect(read, &QPushButton::clicked, this, [self, revisionId] {
        if (!self) return;
        self->_pushRoute(QStringLiteral("reader-published-revision"),
                         {{QStringLiteral("workId"), QStringLiteral("published:") + revisionId}, {QStringLiteral("revisionId"), revisionId}});
    });
    row->addWidget(submit);
    row->addWidget(exportButton);
    row->addWidget(read);
    return card;
}

// The id comes by value because a coroutine may run on after its caller has returned; a reference
// parameter could dangle by then.
UiTask<> LibraryWorkPage::exportPublishedRevision(QString revisionId) {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const std::shared_ptr<AppClipboardService> clipboard = _services.clipboard;
    QString markdown;
    // Units whose text came out empty export a bare heading: the dialog names them.
    QStringList emptyUnits;
    std::exception_ptr failure;
    try {
        StoryPublishedRevisionExport exported = co_await repository->storyRepository().exportPublishedRevision(revisionId);
        // Moved out, as the text may be a whole book and the export result is not used again.
        markdown = std::move(exported.markdown);
        emptyUnits = std::move(exported.emptyUnitTitles);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        _showActionError(workImportText(MessageKeys::markdownExport), failure);
        co_return;
    }
    AppSheetConfig config;
    config.title = workImportText(MessageKeys::markdownExportTitle);
    config.maxWidth = 620;
    config.showDragHandle = false;
    config.contentKey = QStringLiteral("published-markdown-export-dialog");
    const QPointer<LibraryWorkPage> self(this);
    // Everything is captured by value, so the widgets and their handlers do not lean on the locals
    // of this coroutine. Copying markdown is cheap, since QString shares its data until one copy
    // is changed.
    AppSheet::Builder builder = [self, markdown, emptyUnits, clipboard](AppSheetFrame &frame) -> QWidget * {
        const QPointer<AppSheetFrame> owner(&frame);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 0, 20, 20);
        column->setSpacing(12);
        // The warning stands above the text and appears when at least one title is listed.
        if (!emptyUnits.isEmpty()) {
            const QString separator = workImportText(MessageKeys::aiFlowListSeparator);
            auto *warning = new QLabel(workImportText(MessageKeys::markdownExportEmptyUnits,
                                                      {{QStringLiteral("titles"), emptyUnits.join(separator)}}),
                                       content);
            warning->setObjectName(QStringLiteral("published-export-empty-units"));
            warning->setTextFormat(Qt::PlainText);
            warning->setWordWrap(true);
            warning->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(SharedSchemeColors::current().primary)));
            column->addWidget(warning);
        }
        // A book runs to millions of characters: the view takes them in after it shows.
        auto *text = new LibraryLongTextView(markdown, content);
        text->setObjectName(QStringLiteral("published-export-text"));
        text->setAccessibleName(workImportText(MessageKeys::markdownExportTitle));
        text->setMinimumHeight(320);
        column->addWidget(text, 1);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *done = sharedAppButton(workImportText(MessageKeys::done), QStringLiteral("published-export-done"),
                                     QStringLiteral("text"), content);
        // With content as context the connection ends together with the sheet's content; owner
        // covers a frame that went before the click.
        QObject::connect(done, &QPushButton::clicked, content, [owner] {
            if (owner) owner->pop(true);
        });
        auto *copy = sharedAppButton(workImportText(MessageKeys::copy), QStringLiteral("published-export-copy"),
                                     QStringLiteral("filled"), content);
        // Lets the copy task find out, after its await, whether the sheet is still there.
        const QPointer<QWidget> dialog(content);
        QObject::connect(copy, &QPushButton::clicked, content, [self, dialog, markdown, clipboard] {
            if (!self || !clipboard) return;
            // This lambda is a coroutine and captures nothing on purpose. Its parameters are
            // copied into the coroutine frame, whereas captures would live in the closure, which
            // is gone once the click handler returns while the copy may still be waiting.
            const auto copyText = [](QPointer<LibraryWorkPage> page, QPointer<QWidget> shown, QString value,
                                     std::shared_ptr<AppClipboardService> service) -> UiTask<> {
                std::exception_ptr failed;
                try {
                    co_await service->copyText(value);
                } catch (...) {
                    failed = std::current_exception();
                }
                // When the sheet was closed during the copy, neither the success nor the error is
                // shown.
                if (!shown) co_return;
                if (failed) {
                    page->_showActionError(workImportText(MessageKeys::copy), failed);
                    co_return;
                }
                AppSnackBar::show(shown, workImportText(MessageKeys::copied));
            };
            detachTask(self, copyText(self, dialog, markdown, clipboard), workImportSource);
        });
        // Without a clipboard service the button stays visible but disabled, and the handler above
        // checks for the same case.
        copy->setEnabled(clipboard != nullptr);
        row->addWidget(done);
        row->addWidget(copy);
        column->addLayout(row);
        return content;
    };
    co_await AppSheet::show(this, config, std::move(builder));
}

} // namespace inkvale
