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
class AppToastService;

// The appearance sheet of the settings page: the application's theme, page background and
// its opacity, each choice written at once through the settings notifier. A custom
// background is picked with the file picker and kept as a copy in the application's folder,
// so moving or deleting the original changes nothing. A picture that cannot be kept is
// reported through the toasts; a cancelled pick says nothing. Restoring the defaults stores
// the whole default appearance (font and high contrast included) and, once it is saved, says so.
SharedAppearanceSheetConfig settingsAppearanceSheetConfig(AppSettingsNotifier *notifier,
                                                          std::shared_ptr<AppFilePicker> picker,
                                                          std::shared_ptr<AppToastService> toast = nullptr);
QCoro::Task<> showSettingsAppearanceSheet(QWidget *context, AppSettingsNotifier *notifier,
                                          std::shared_ptr<AppFilePicker> picker,
                                          std::shared_ptr<AppToastService> toast = nullptr);

// The tooltip of a theme option (by its preset id, else its own id) and of a background option.
QString settingsThemeOptionLabel(const SharedAppearanceThemeOption &option);
QString settingsBackgroundOptionLabel(const SharedAppearanceBackgroundOption &option);

// Copies a picked picture into "<app support>/appearance/backgrounds" under a name made of
// its content hash and its real type; nothing when the bytes are not a picture or too large.
QCoro::Task<std::optional<QString>> importAppearanceBackgroundImage(QByteArray bytes);

} // namespace inkvale
