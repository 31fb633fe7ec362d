#pragma once

#include "shared/domain/community_header_background.h"
#include "features/cover/presentation/cover_online_sheet.h"
#include "features/cover/presentation/cover_picker_sheet.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class AppFilePicker;

// The picker of an academy's header look: the tints, gradients and built-in pictures, a photo
// from the computer or an online photo (both stored through `upload`), or the default look.
// Nothing when nothing was chosen. The file picker is the system's file dialog when none is
// given.
QCoro::Task<std::optional<CommunityHeaderBackground>> showCommunityHeaderBackgroundSheet(
    QWidget *context, CommunityHeaderBackground current, CoverUploadCallback upload,
    std::shared_ptr<AppFilePicker> filePicker = nullptr);

// The cover picker's configuration for that current look.
CoverPickerConfig communityHeaderBackgroundPickerConfig(const CommunityHeaderBackground &current, CoverUploadCallback upload);

// The look a picker result names: the default look for the reset, an online picture for an
// address, a preset for a "color:", "gradient:" or "image:" token; nothing for no result and
// for any other token.
std::optional<CommunityHeaderBackground> communityHeaderBackgroundFromResult(const std::optional<CoverPickerResult> &result);

// The preset token the picker marks as chosen for a look: "color:tint3", "gradient:…",
// "image:…"; nothing for the other kinds.
std::optional<QString> communityHeaderBackgroundToken(const CommunityHeaderBackground &background);

} // namespace inkvale
