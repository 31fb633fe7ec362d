#pragma once

#include "features/cover/presentation/cover_online_sheet.h"
#include "shared/data/photo_search_config.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AppAssetBundle;
class AppFilePicker;

// Draws a small picture of a preset or of the current background; called each time a sheet
// shows it, so one item can be shown in several places.
using CoverPickerPreviewFactory = std::function<QWidget *()>;

enum class CoverPresetLayout { swatches, grid };

struct CoverPickerPresetItem {
    // Unique within the sheet.
    QString id;
    CoverPickerPreviewFactory preview;
    // Choosing the item returns it; opaque to the sheet.
    std::optional<QString> token;
    // A picture among the application's assets, uploaded when chosen (and there is no token).
    std::optional<QString> assetPath;
    // What a screen reader calls the tile; the id when empty.
    QString label;
};

struct CoverPickerPresetGroup {
    QString title;
    CoverPresetLayout layout = CoverPresetLayout::grid;
    QList<CoverPickerPresetItem> items;
};

struct CoverPickerConfig {
    QString title;
    CoverUploadCallback onUpload;
    std::optional<QString> description;
    QList<CoverPickerPresetGroup> presetGroups;
    std::optional<QString> presetsHint;
    CoverPickerPreviewFactory preview;
    std::optional<QString> selectedPresetToken;
    bool allowReset = false;
    std::optional<QString> resetLabel;

    // Where the photo choice picks its file (the system's file dialog when not given), the
    // online sheet's photo services (the installation's when not given) and the assets preset
    // pictures are read from (the application's when not given).
    std::shared_ptr<AppFilePicker> filePicker;
    std::optional<PhotoSearchConfig> photoSearch;
    std::shared_ptr<AppAssetBundle> assets;
};

// Exactly one of the three is set.
struct CoverPickerResult {
    std::optional<QString> presetToken;
    std::optional<QString> imageUrl;
    bool reset = false;

    bool operator==(const CoverPickerResult &) const = default;
};

// Lets the user choose a picture: a preset of the caller's lists, a local photo or an online
// photo, the last two (and preset pictures) stored through the caller's upload. Nothing when
// the user leaves a sheet, the calling screen is gone, or nothing could be stored; upload
// failures are shown, never raised.
QCoro::Task<std::optional<CoverPickerResult>> showCoverPickerSheet(QWidget *context, CoverPickerConfig config);

// The MIME type a preset picture is uploaded with, by its path's lower-cased ending.
QString coverPickerAssetMimeType(const QString &assetPath);

} // namespace inkvale
