#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class CharacterAvatarRepository;

// The avatar library: the first page of the catalogue's first category as a grid of
// pictures ("story-avatar-picker-item-<n>"); a tap answers that picture's address.
class StoryCharacterAvatarPickerSheet {
public:
    // The chosen address, or nothing when the sheet was cancelled or the catalogue failed.
    static QCoro::Task<std::optional<QString>> show(std::shared_ptr<CharacterAvatarRepository> repository,
                                                    QWidget *context, std::optional<QString> currentAddress);
};

// Crops a picked picture. "story-avatar-crop-cancel" answers nothing, "story-avatar-crop-done"
// the centred cut of the aspect ratio, scaled to `outputSize`, as PNG.
class StoryCharacterAvatarCropSheet {
public:
    // Nothing when cancelled, or when the bytes are not a picture within the decoder's limits.
    static QCoro::Task<std::optional<QByteArray>> show(QWidget *context, QByteArray imageBytes, double aspectRatio,
                                                       QSize outputSize, QString title = {}, QString hint = {});

    // The largest centred rectangle of that width-to-height ratio, scaled to `outputSize`.
    static QImage centredCut(const QImage &image, double aspectRatio, QSize outputSize);
};

} // namespace inkvale
