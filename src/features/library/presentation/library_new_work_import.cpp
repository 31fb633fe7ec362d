/*
 * Imports a picked EPUB or text file as a new work. importFromFile() leads the whole run: pick,
 * check type and size, parse, ask about an existing work of the same title, store, remove the old
 * work, then save or generate a cover. The old work goes after the new one is stored, so a failure
 * before that leaves it in place. While it runs, _setImportProgress() keeps the overlay and
 * _importProgress in step, and the exits after the page is marked busy go through
 * _clearImportState().
 */
#include "features/library/presentation/library_new_work_page.h"

#include "shared/domain/library_open_work_closer.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "shared/domain/library_open_work_closer.h"
#include "features/story/domain/chapter_text_views.h"
#include "features/library/presentation/library_new_work_widgets.h"
#include "features/story/application/book_import_coordinator.h"
#include "features/story/data/book_importer_service.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The old work of the same title goes once the new one is stored, even if the page closed
// meanwhile. An editor still open on the old work would go on saving into it; when it cannot
// be closed the old work stays beside the new one.
QCoro::Task<> replaceOldWork(std::shared_ptr<LibraryOpenWorkCloser> closer,
                             std::shared_ptr<StoryWorkspaceRepository> repository, QString oldWorkId) {
    // Works on its own parameters and no page member. Standard exceptions end here, so a failed
    // deletion does not make importFromFile() report a failed import for a work that is already
    // stored.
    try {
        // With no closer the work counts as closed and is deleted directly.
        const bool closed = closer ? co_await closer->closeOpenWork(oldWorkId) : true;
        if (closed) {
            co_await repository->permanentlyDeleteWork(oldWorkId);
        } else {
            AppDiagnostics::log(QStringLiteral("[library_new_work_page] old work still open, kept: ") + oldWorkId);
        }
    } catch (const std::exception &error) {
        // The new work is stored; the old one merely stays beside it.
        AppDiagnostics::log(QStringLiteral("[library_new_work_page] 删除旧作品失败: ") + describeException(error));
    }
}

QString newWorkImportText(QLatin1StringView key, const QHash<QString, QString> &named = {}) {
    return appText(QString(key), named);
}

// "256 MB" for the import limit.
QString newWorkImportLimitText(qint64 bytes) { return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MB"); }

QByteArray newWorkImportPng(const QImage &image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding is thrown rather than returned as empty bytes; _saveEpubCover() catches it
    // and falls back to a generated cover.
    if (!image.save(&buffer, "PNG")) throw AppException(QStringLiteral("cover_encode_failed"), QStringLiteral("PNG"));
    return png;
}

} // namespace

// The counts are left out for stages without a measurable length, such as parsing, and given for
// the writing of chapters.
void LibraryNewWorkPage::_setImportProgress(const QString &message, std::optional<int> current,
                                            std::optional<int> total) {
    _importProgress = ImportProgressState{message, current, total};
    _overlay->setProgress(message, current, total);
    // Set on every report, so the overlay takes the parent's current size again if that changed
    // since the last one.
    _overlay->setGeometry(_overlay->parentWidget()->rect());
    // Raising and focusing happen when the overlay appears, not on each report, so a stream of
    // chapter counts does not keep pulling the focus back.
    if (!_overlay->isVisible()) {
        _overlay->show();
        _overlay->raise();
        _overlay->setFocus();
    }
    emit importProgressChanged();
}

void LibraryNewWorkPage::_clearImportState() {
    // Remembered before the reset, so the signal is sent only if there was progress to clear. A
    // cancelled file dialog therefore ends without one.
    const bool shown = _importProgress.has_value();
    _importProgress.reset();
    _overlay->hide();
    _setBusy(false);
    if (shown) emit importProgressChanged();
}

// Bytes win over the path when the picker delivered them. Extensions other than "epub" are read as
// text, so the caller must have turned away unsupported ones before.
QCoro::Task<ImportedBook> LibraryNewWorkPage::_parseBook(QString extension, QString path,
                                                         std::optional<QByteArray> bytes) {
    const QPointer<LibraryNewWorkPage> self(this);
    if (extension == QLatin1String("epub")) {
        // Whatever the importer reports, the overlay says it is parsing.
        const ImportProgressCallback onProgress = [self](const ImportProgress &) {
            // The parser may still report after the page has gone, so the callback holds a guarded
            // pointer and does nothing then.
            if (self) self->_setImportProgress(newWorkImportText(MessageKeys::libraryImportPreparing));
        };
        if (bytes) co_return co_await BookImportCoordinator::parseEpubBytes(*bytes, onProgress);
        co_return co_await BookImportCoordinator::parseEpubFile(path, onProgress);
    }
    // Text parsing reports no steps; the overlay keeps the preparing line that importFromFile()
    // set.
    if (bytes) co_return co_await BookImportCoordinator::parseTxtBytes(*bytes, QFileInfo(path).fileName());
    co_return co_await BookImportCoordinator::parseTxtFile(path);
}

UiTask<> LibraryNewWorkPage::importFromFile() {
    // There is no await between this test and _setBusy(true), so a second tap cannot start an
    // import in the gap.
    if (_busy) co_return;
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const std::shared_ptr<AppFilePicker> picker = _services.filePicker;
    _setBusy(true);
    // Drops leftover progress without a signal; the overlay first appears once the file has passed
    // its checks.
    _importProgress.reset();

    std::optional<FilePickResult> picked;
    if (picker) {
        // The path only: the size is checked before anything is read, and the parse reads.
        const QStringList extensions{QStringLiteral("epub"), QStringLiteral("txt"), QStringLiteral("text")};
        try {
            picked = co_await picker->pickFilePath(extensions);
        } catch (const std::exception &error) {
            // A dialog that fails is logged and then handled like a cancelled one, because picked
            // stays empty.
            AppDiagnostics::log(QStringLiteral("[library_new_work_page] file dialog failed: ") + describeException(error));
        }
    }
    if (!picked || picked->files.isEmpty()) {
        _clearImportState();
        co_return;
    }
    // One file per import: further files in the result are not looked at.
    const PickedFile file = picked->files.constFirst();
    // Either a path or some bytes will do; the message appears when the picker gave neither.
    if (file.path.isEmpty() && (!file.bytes || file.bytes->isEmpty())) {
        _clearImportState();
        _showMessage(newWorkImportText(MessageKeys::libraryImportMissingFileContent));
        co_return;
    }
    const QString extension = importExtension(file.name, file.path);
    // Tested again here, whatever the picker let through, because _parseBook() would read an
    // unknown type as text.
    if (extension != QLatin1String("epub") && extension != QLatin1String("txt") && extension != QLatin1String("text")) {
        _clearImportState();
        _showMessage(newWorkImportText(MessageKeys::libraryUnsupportedFileType, {{QStringLiteral("ext"), extension}}));
        co_return;
    }
    // Measured on the bytes in hand, or else on disk without opening the file. A file of exactly
    // the limit is still accepted.
    const qint64 size = file.bytes ? file.bytes->size() : QFileInfo(file.path).size();
    if (size > BookImporterService::maxImportFileBytes) {
        _clearImportState();
        _showMessage(newWorkImportText(MessageKeys::libraryImportFileTooLarge,
                                       {{QStringLiteral("limit"), newWorkImportLimitText(BookImporterService::maxImportFileBytes)}}));
        co_return;
    }

    // Fetched up front and copied into the callback below, so reporting a chapter needs no lookup
    // of its own.
    const QString creatingText = newWorkImportText(MessageKeys::libraryImportCreatingWork);
    const QString chaptersText = newWorkImportText(MessageKeys::libraryImportChapters);
    _setImportProgress(newWorkImportText(MessageKeys::libraryImportPreparing));
    // The form's settings as they stand now; the title and summary fields are not read.
    const PlumetGenre genre = _genre.value_or(PlumetGenre::longNovel);
    WorkDraftMetadataUpdate settings = _formSettings();
    // Written over the form's value so that the settings and the draft name the same genre,
    // including the long novel used when none was chosen.
    settings.primaryGenre = toStorage(genre);
    // Filled in the catch block and shown after the cleanup, so success and failure share one path
    // that hides the overlay.
    std::optional<QString> failure;
    std::optional<PlumetWork> created;
    std::optional<QByteArray> coverBytes;
    QString bookTitle;
    try {
        ImportedBook book = co_await _parseBook(extension, file.path, file.bytes);
        bookTitle = book.title;
        coverBytes = book.coverBytes;
        QList<ImportedChapter> chapters = book.chapters;
        // A genre without chapters gets one merged body. A book of 12 chapters then becomes one
        // entry, and the progress runs to 1 instead of 12.
        if (!PlumetGenreCapabilities::of(genre).multipleChapters) {
            chapters = {BookImporterService::mergeChaptersToSingleBody(book.chapters)};
        }

        // A work of that title is replaced only once the new one is fully stored.
        std::optional<PlumetWork> existing = co_await repository->findActiveWorkByTitle(book.title);
        // The title is known only after parsing, so the question comes this late, yet still before
        // anything is stored: declining leaves the library as it was.
        if (existing) {
            _setImportProgress(newWorkImportText(MessageKeys::libraryImportDuplicateWaiting));
            const bool confirmed = co_await _showOverwriteImportDialog(existing->title);
            if (!confirmed) {
                _clearImportState();
                co_return;
            }
        }

        // Counted after a possible merge, so it matches the number of bodies that are written.
        const int total = int(chapters.size());
        _setImportProgress(creatingText, 0, total);
        QList<StoryChapterImport> imports;
        imports.reserve(chapters.size());
        for (ImportedChapter &chapter : chapters) {
            imports << StoryChapterImport{chapter.title, ChapterTextViews::storedImportedBody(chapter.content, genre)};
        }
        PlumetWorkDraft draft;
        draft.title = book.title;
        draft.genre = genre;
        // A book that names no author gives an empty one.
        draft.author = book.author.value_or(QString());
        draft.sourceType = QStringLiteral("user");
        const QPointer<LibraryNewWorkPage> self(this);
        const StoryImportBodyProgress onBodyWritten = [self, chaptersText](qsizetype written, qsizetype all) {
            if (self) self->_setImportProgress(chaptersText, int(written), int(all));
        };
        created = co_await repository->importConfiguredWork(draft, settings, imports, onBodyWritten);

        // Reached only when the import above did not throw. Whether the old work could be deleted
        // or not, the cover step follows.
        if (existing) {
            _setImportProgress(newWorkImportText(MessageKeys::libraryImportOverwriting));
            co_await replaceOldWork(_services.closer, repository, existing->id);
        }

        // A cover from the book is preferred. If it turns out unusable, _saveEpubCover() generates
        // one itself.
        if (coverBytes) {
            _setImportProgress(newWorkImportText(MessageKeys::libraryImportSavingCover));
            co_await _saveEpubCover(created->id, bookTitle, *coverBytes);
        } else {
            _setImportProgress(newWorkImportText(MessageKeys::libraryImportGeneratingCover));
            co_await _generateCover(created->id, bookTitle, true);
        }
    } catch (const std::exception &error) {
        failure = describeException(error);
    }
    _clearImportState();
    if (failure) {
        _showMessage(newWorkImportText(MessageKeys::libraryImportFailed, {{QStringLiteral("error"), *failure}}));
        co_return;
    }
    // With no failure, created is set: the one way out of the try block without a work, the
    // declined overwrite, has already returned. A completion callback replaces the navigation
    // below.
    if (_onCompleted) {
        _onCompleted(created->id);
        co_return;
    }
    if (AppRouter *router = AppRouter::of(this)) {
        router->goNamed(QStringLiteral("library-work"), {{QStringLiteral("workId"), created->id}});
    }
}

QCoro::Task<bool> LibraryNewWorkPage::_showOverwriteImportDialog(QString existingTitle) {
    AppSheetConfig config;
    config.title = newWorkImportText(MessageKeys::libraryDuplicateWorkTitle);
    config.maxWidth = 420;
    config.showDragHandle = false;
    const QString body = newWorkImportText(MessageKeys::libraryDuplicateWorkBody, {{QStringLiteral("title"), existingTitle}});
    const QString cancel = newWorkImportText(MessageKeys::coverActionCancel);
    const QString overwrite = newWorkImportText(MessageKeys::libraryOverwriteAction);
    // The texts are captured by value, so the builder does not depend on the locals of this
    // coroutine.
    const AppSheet::Builder builder = [=](AppSheetFrame &frame) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("new-work-overwrite-dialog"));
        auto *column = new QVBoxLayout(content);
        auto *text = new QLabel(body, content);
        // The text contains a title taken from the stored work; as plain text, a title such as
        // "<b>One</b>" shows its characters instead of being rendered as markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        column->addWidget(text);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *no = new QPushButton(cancel, content);
        no->setObjectName(QStringLiteral("new-work-overwrite-cancel"));
        no->setAccessibleName(cancel);
        no->setProperty("appButton", QStringLiteral("outlined"));
        auto *yes = new QPushButton(overwrite, content);
        yes->setObjectName(QStringLiteral("new-work-overwrite-confirm"));
        yes->setAccessibleName(overwrite);
        yes->setProperty("appButton", QStringLiteral("filled"));
        // The content widget is the context of both connections, so they end with it and the
        // captured frame is not used afterwards.
        QObject::connect(no, &QPushButton::clicked, content, [&frame] { frame.pop(false); });
        QObject::connect(yes, &QPushButton::clicked, content, [&frame] { frame.pop(true); });
        row->addWidget(no);
        row->addWidget(yes);
        column->addLayout(row);
        return content;
    };
    const std::optional<QVariant> answer = co_await AppSheet::show(this, config, builder);
    // A sheet closed without either button gives no answer and counts as a refusal, so nothing is
    // overwritten by dismissing it.
    co_return answer && answer->toBool();
}

UiTask<> LibraryNewWorkPage::_saveEpubCover(QString workId, QString title, QByteArray bytes) {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const std::shared_ptr<WorkCoverDraftFacade> covers = _services.covers;
    const QString anonymous = _anonymousAuthor();
    const QString newCoverId = _newCoverId(workId);
    std::optional<QString> failure;
    try {
        // The book's bytes are not trusted as an image: decoded within limits and stored as
        // a PNG of our own making, with a thumbnail to match.
        const std::optional<QImage> decoded = BookImporterService::decodeCoverImage(bytes);
        // Bytes that do not decode end in the catch block below and so lead to a generated cover,
        // not to a failed import.
        if (!decoded || decoded->isNull()) {
            throw AppException(QStringLiteral("cover_image_unreadable"), QStringLiteral("The book's cover is no image"));
        }
        // One side over the limit is enough to refuse the image; a side of exactly maxCoverSide
        // passes.
        if (decoded->width() > maxCoverSide || decoded->height() > maxCoverSide) {
            throw AppException(QStringLiteral("cover_image_too_large"),
                               QStringLiteral("The book's cover is %1 × %2 pixels").arg(decoded->width()).arg(decoded->height()));
        }
        const QByteArray png = newWorkImportPng(*decoded);
        // Wider images are scaled down with their proportions kept: one of twice the thumbnail
        // width is halved in both directions. Narrower ones are used as they are, not enlarged.
        const QByteArray thumbnail = newWorkImportPng(
            decoded->width() > coverThumbnailWidth ? decoded->scaledToWidth(coverThumbnailWidth, Qt::SmoothTransformation)
                                                   : *decoded);
        const std::optional<StoryWorkCover> index = co_await repository->getWorkCoverIndex(workId);
        // A cover already recorded for the work keeps its id; the new id serves when there is
        // none.
        const QString coverId = index ? index->coverId : newCoverId;
        WorkCoverDraft draft = covers->defaultDraft(title, QString(), anonymous);
        if (CoverStorage *storage = repository->coverStorage()) {
            // The asset is stored first because the design refers to it by its path. Without a
            // cover storage the design stays at its default, and the PNG is still handed over in
            // the save below.
            const CoverAssetRef background = co_await storage->saveBinaryAsset(workId, coverId, png, CoverAssetKind::backgroundImage);
            draft = covers->withBackgroundImage(draft, background.absolutePath);
        }
        WorkCoverSave save;
        save.workId = workId;
        save.coverId = coverId;
        save.designJson = covers->toDesignJson(draft);
        save.imagePng = png;
        save.thumbnailPng = thumbnail;
        co_await repository->saveWorkCover(save);
    } catch (const std::exception &error) {
        failure = describeException(error);
    }
    // The fallback has to wait until after the catch block, since C++ does not allow co_await
    // inside a handler; failure carries the reason out.
    if (!failure) co_return;
    AppDiagnostics::log(QStringLiteral("_saveEpubCover failed: ") + *failure);
    // A generated image cover without title text stands in.
    co_await _generateCover(workId, QString(), true);
}

} // namespace inkvale
