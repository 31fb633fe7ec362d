#pragma once

#include "shared/domain/app_exception.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

namespace inkvale {

class CoverImageProcessingException : public AppException {
public:
    explicit CoverImageProcessingException(QString message)
        : AppException(QStringLiteral("cover_image_processing"), std::move(message)) {}

    QString toString() const override { return QStringLiteral("CoverImageProcessingException: ") + message(); }
};

struct ProcessedCoverImage {
    QByteArray bytes;
    QString fileName;
    QString mimeType = QStringLiteral("image/jpeg");

    bool operator==(const ProcessedCoverImage &) const = default;
};

// Turns an uploaded picture into a JPEG within a byte budget and a pixel box: fitted into the
// box, then lower qualities, then smaller sizes until it fits. Decoding and encoding run on a
// worker thread; the result comes back on the calling thread.
class CoverImagePreprocessor {
public:
    qint64 maxInputBytes = 20LL * 1024 * 1024;
    qint64 targetBytes = 1024 * 1024;
    int maxWidth = 1200;
    int maxHeight = 1200;
    int quality = 82;
    // A JPEG much larger than the box is decoded at reduced scale (never below twice the
    // fitted size) before the fit; off only to measure what it saves.
    bool reducedScaleDecode = true;

    // Submission covers: 1 MiB, 1200 by 1200.
    static CoverImagePreprocessor submissionCover();
    // Community covers, header backgrounds and author covers: 2 MiB, 800 by 450.
    static CoverImagePreprocessor communityCover();

    // Fails with CoverImageProcessingException and one of its four messages.
    QCoro::Task<ProcessedCoverImage> prepare(QByteArray bytes, QString fileName) const;
    // The same work on the calling thread.
    ProcessedCoverImage prepareBlocking(const QByteArray &bytes, const QString &fileName) const;

    // "C:\photos\My Photo.PNG" gives "My_Photo"; nothing left gives "cover".
    static QString baseName(const QString &fileName);
    // The box fit of a size: unchanged inside the box, else scaled, rounded and clamped.
    QSize fittedSize(QSize size) const;
};

} // namespace inkvale
