#pragma once

#include "app/shell/app_file_picker.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace inkvale {

// One screenshot ready for upload: a JPEG of at most 800 pixels on the longer edge.
struct ProcessedFeedbackScreenshot {
    QString fileName;
    QString mimeType = QStringLiteral("image/jpeg");
    QByteArray bytes;
    int width = 0;
    int height = 0;
};

// Shrinks a picked screenshot and re-encodes it as JPEG at quality 82. Transparent pixels are
// laid on white (JPEG has no transparency); the picture is decoded as stored, not turned by
// its orientation tag.
class SettingsFeedbackImagePreprocessor {
public:
    // Larger picked files are treated as having no contents.
    static constexpr qint64 maxSourceBytes = 25LL * 1024 * 1024;
    // Pictures declaring more pixels cannot be decoded: 128 MiB at the four bytes a pixel
    // the resampling works in, the reader's own default limit.
    static constexpr qint64 maxSourcePixels = 32LL * 1024 * 1024;
    static constexpr int jpegQuality = 82;

    explicit SettingsFeedbackImagePreprocessor(int maxEdge = 800) : _maxEdge(maxEdge) {}

    int maxEdge() const { return _maxEdge; }
    // Fails with a StateError "Selected screenshot bytes are unavailable." or "Selected
    // screenshot could not be decoded.".
    ProcessedFeedbackScreenshot prepare(const PickedFile &file) const;

    // The picture unchanged when both edges are within the limit, else resampled (box
    // average) to the scaled size, each edge rounded half away from zero and held in 1..limit.
    QImage _resizeIfNeeded(const QImage &image) const;
    // The size `_resizeIfNeeded` gives.
    QSize _targetSize(QSize source) const;
    // The picked name without folders and its last extension, trimmed, "feedback-image" when
    // empty, then ".jpg".
    static QString _fileNameFor(const QString &pickedName);
    // Whether a picked file has usable contents: present, not empty, not above the limit.
    static bool hasContents(const PickedFile &file);
    // A square of `side` pixels: the picture scaled to cover it, centred and cropped; null when
    // the bytes are no picture. A codec that can decodes straight to about that size, so a
    // large JPEG is never decoded whole.
    static QImage thumbnail(const QByteArray &bytes, int side);

private:
    int _maxEdge;
};

} // namespace inkvale
