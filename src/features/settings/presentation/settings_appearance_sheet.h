#pragma once

#include "shared/presentation/shared_appearance_sheet.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class AppFilePicker;
class AppSettingsNotifier;

// The appearance sheet of the settings page: the application's theme, page background and
// its opacity, each choice written at once through the settings notifier. A custom
// background is picked with the file picker and kept as a copy in the application's folder,
// so moving or deleting the original changes nothing.
SharedAppearanceSheetConfig settingsAppearanceSheetConfig(AppSettingsNotifier *notifier,
                                                          std::shared_ptr<AppFilePicker> picker);
QCoro::Task<> showSettingsAppearanceSheet(QWidget *context, AppSettingsNotifier *notifier,
                                          std::shared_ptr<AppFilePicker> picker);

// Copies a picked picture into "<app support>/appearance/backgrounds" under a name made of
// its content hash and its real type; nothing when the bytes are not a picture or too large.
QCoro::Task<std::optional<QString>> importAppearanceBackgroundImage(QByteArray bytes);

} // namespace inkvale
