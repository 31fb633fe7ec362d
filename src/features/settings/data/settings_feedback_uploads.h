#pragma once

#include "app/shell/app_file_picker.h"
#include "features/settings/data/settings_feedback_image_preprocessor.h"
#include "features/settings/data/settings_feedback_service.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppFilePicker;
class RemoteStorageRepository;

// Asks the picker for several images with their contents and keeps those that have usable
// contents; a cancelled or failed pick gives none.
QCoro::Task<QList<PickedFile>> pickFeedbackScreenshots(std::shared_ptr<AppFilePicker> picker);

// Prepares (off the UI thread) and uploads the screenshots one after another, in order, and gives their
// attachments. The list is the caller's copy taken when the submission starts, so a change of
// the screen's own list cannot reach it. Without storage: a StateError "Remote storage is
// unavailable for feedback uploads."; the first failure ends it unchanged (what was uploaded
// before stays on the server).
QCoro::Task<QList<SettingsFeedbackAttachment>> uploadFeedbackScreenshots(QList<PickedFile> files,
                                                                         std::shared_ptr<RemoteStorageRepository> storage,
                                                                         SettingsFeedbackImagePreprocessor preprocessor);

// Uploads the screenshots, then files the ticket with them: one run, which goes on also when the
// screen that sent it closes meanwhile.
QCoro::Task<> submitFeedbackWithScreenshots(std::shared_ptr<SettingsFeedbackService> service, QString title, QString content,
                                            SettingsFeedbackTag tag, QList<PickedFile> files,
                                            std::shared_ptr<RemoteStorageRepository> storage,
                                            SettingsFeedbackImagePreprocessor preprocessor);

} // namespace inkvale
