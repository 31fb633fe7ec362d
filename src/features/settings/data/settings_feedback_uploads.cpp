/*
 * Takes screenshots from the picker to a filed ticket: picked files are filtered, then prepared,
 * uploaded and turned into attachments one by one, and the ticket is submitted last. The
 * coroutines take their arguments by value, so these stay alive in the coroutine's frame while it
 * is suspended.
 */
#include "features/settings/data/settings_feedback_uploads.h"

#include "features/storage_remote/domain/remote_storage_repository.h"
#include "shared/data/file_task.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

QCoro::Task<QList<PickedFile>> pickFeedbackScreenshots(std::shared_ptr<AppFilePicker> picker) {
    QList<PickedFile> kept;
    if (!picker) co_return kept;
    std::optional<FilePickResult> result;
    try {
        result = co_await picker->pickFiles(FilePickType::image, true);
    } catch (...) {
        // A picker that throws ends like a cancelled one, with the empty list and no error for the
        // caller.
        result.reset();
    }
    if (!result) co_return kept;
    for (const PickedFile &file : result->files) {
        if (SettingsFeedbackImagePreprocessor::hasContents(file)) kept << file;
    }
    co_return kept;
}

QCoro::Task<QList<SettingsFeedbackAttachment>> uploadFeedbackScreenshots(QList<PickedFile> files,
                                                                         std::shared_ptr<RemoteStorageRepository> storage,
                                                                         SettingsFeedbackImagePreprocessor preprocessor) {
    QList<SettingsFeedbackAttachment> attachments;
    if (files.isEmpty()) co_return attachments;
    // Tested after the empty list, so feedback without pictures needs no storage.
    if (!storage) throw StateError(QStringLiteral("Remote storage is unavailable for feedback uploads."));
    for (const PickedFile &file : std::as_const(files)) {
        // Decoding and resampling a large picture takes a while: off the UI thread.
        const auto work = [preprocessor, file] { return preprocessor.prepare(file); };
        // The work holds its own copies of the preprocessor and the file, so the other thread uses
        // no reference into this frame.
        const ProcessedFeedbackScreenshot prepared = co_await runFileTask(work);
        const UploadTicket ticket = co_await storage->createUploadTicket(prepared.fileName, UploadScene::feedback);
        const RemoteObjectDescriptor stored = co_await storage->uploadFile(prepared.bytes, prepared.mimeType, ticket);
        SettingsFeedbackAttachment attachment;
        attachment.url = stored.url;
        attachment.objectKey = stored.objectKey;
        // What the storage reports about the object wins; the prepared type, and below the
        // prepared byte count, fill in when it reports none.
        attachment.mimeType = stored.mimeType.value_or(prepared.mimeType);
        attachment.fileName = prepared.fileName;
        attachment.size = stored.size.value_or(prepared.bytes.size());
        attachment.width = prepared.width;
        attachment.height = prepared.height;
        attachments << attachment;
    }
    co_return attachments;
}

QCoro::Task<> submitFeedbackWithScreenshots(std::shared_ptr<SettingsFeedbackService> service, QString title, QString content,
                                            SettingsFeedbackTag tag, QList<PickedFile> files,
                                            std::shared_ptr<RemoteStorageRepository> storage,
                                            SettingsFeedbackImagePreprocessor preprocessor) {
    // A failure here leaves before submit(), so no ticket is filed with a part of its screenshots.
    const QList<SettingsFeedbackAttachment> attachments =
        co_await uploadFeedbackScreenshots(std::move(files), std::move(storage), preprocessor);
    co_await service->submit(title, content, tag, attachments);
}

} // namespace inkvale
