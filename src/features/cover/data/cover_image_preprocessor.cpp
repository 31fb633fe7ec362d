/*
 * Re-encodes an uploaded picture as a JPEG that meets a pixel box and a byte budget. The blocking
 * method does all the work in order: check the input and its header, decode, fit, then trade
 * quality and finally size for fewer bytes. The coroutine runs that same method on a worker with a
 * copy of the settings and raises its failure again for the awaiting caller. The settings are
 * plain fields, so the two presets differ only in their values.
 */
#include "features/cover/data/cover_image_preprocessor.h"

#include "shared/data/image_header_check.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <variant>

namespace inkvale {

namespace {

constexpr int coverImageMaxSide = 20000;
// Shrinking goes on only while the picture is wider than this, so the last step may end below it.
constexpr int coverImageShrinkFloor = 640;
constexpr int coverImageShrinkQuality = 72;

[[noreturn]] void coverImageFail(const QString &message) { throw CoverImageProcessingException(message); }

QByteArray coverJpeg(const QImage &image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // JPEG has no alpha: transparent parts become white rather than black.
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        // The opaque copy has the same size, and the picture is blended over the white with its
        // own alpha.
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    if (!writer.write(opaque)) coverImageFail(QStringLiteral("Cover image could not be encoded."));
    return bytes;
}

int coverRound(double value) { return int(std::round(value)); }

} // namespace

CoverImagePreprocessor CoverImagePreprocessor::submissionCover() { return {}; }

// Input limit, starting quality and reduced decoding keep their defaults.
CoverImagePreprocessor CoverImagePreprocessor::communityCover() {
    CoverImagePreprocessor preprocessor;
    preprocessor.targetBytes = 2 * 1024 * 1024;
    preprocessor.maxWidth = 800;
    preprocessor.maxHeight = 450;
    return preprocessor;
}

QString CoverImagePreprocessor::baseName(const QString &fileName) {
    QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "a.b.png" gives "a.b", while ".png" leaves nothing and so ends
    // as "cover".
    if (dot >= 0) name.truncate(dot);
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // The test runs per UTF-16 unit, so a character outside the basic plane, such as an emoji,
        // becomes two underscores.
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                          u == '_' || u == '-';
        safe.append(kept ? c : QLatin1Char('_'));
    }
    safe = safe.trimmed();
    return safe.isEmpty() ? QStringLiteral("cover") : safe;
}

QSize CoverImagePreprocessor::fittedSize(QSize size) const {
    // The tighter side sets the scale: 4000 by 3000 in a 1200 by 1200 box gives 0.3 and 1200 by
    // 900. For 5000 by 2 the height rounds to 0, and the clamp makes it 1.
    const double s = std::min(double(maxWidth) / size.width(), double(maxHeight) / size.height());
    if (s >= 1) return size;
    return {std::clamp(coverRound(size.width() * s), 1, maxWidth), std::clamp(coverRound(size.height() * s), 1, maxHeight)};
}

ProcessedCoverImage CoverImagePreprocessor::prepareBlocking(const QByteArray &bytes, const QString &fileName) const {
    if (bytes.isEmpty()) coverImageFail(QStringLiteral("Cover image is empty."));
    if (bytes.size() > maxInputBytes) coverImageFail(QStringLiteral("Cover image exceeds 20 MB."));
    // The declared size is checked before a single pixel is decoded.
    const std::optional<ImageHeader> header = checkImageHeader(bytes, {100'000'000, coverImageMaxSide});
    if (!header) coverImageFail(QStringLiteral("Cover image could not be decoded."));

    const QSize fitted = fittedSize(header->size);
    QSize decodeSize;
    // With a 1200 by 1200 box, a 6000 by 4000 JPEG fits as 1200 by 800 and is decoded at 2400 by
    // 1600, leaving the smooth scaling below enough detail. A 2000 by 1500 one is not more than
    // twice its fitted 1200 by 900, so decodeSize stays unset.
    if (reducedScaleDecode && header->format == "jpeg" && fitted != header->size &&
        header->size.width() > 2 * fitted.width() && header->size.height() > 2 * fitted.height()) {
        decodeSize = QSize(2 * fitted.width(), 2 * fitted.height());
    }
    QImage image = decodeImageBounded(bytes, decodeSize);
    if (image.isNull()) coverImageFail(QStringLiteral("Cover image could not be decoded."));
    // The fitted size already carries the proportions, so the aspect ratio is ignored here to land
    // on exactly those pixels.
    if (image.size() != fitted) image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    int currentQuality = quality;
    QByteArray output = coverJpeg(image, currentQuality);
    // From 82 the qualities tried are 74, 66 and 58: the test comes before the step, so the last
    // one falls below 60. Each attempt encodes the same picture, so JPEG losses do not add up.
    while (output.size() > targetBytes && currentQuality > 60) {
        currentQuality -= 8;
        output = coverJpeg(image, currentQuality);
    }
    // Each step shrinks the previous step's picture, not the decoded one.
    while (output.size() > targetBytes && image.width() > coverImageShrinkFloor) {
        const int width = std::clamp(coverRound(image.width() * 0.8), 1, maxWidth);
        const int height = std::max(1, coverRound(double(width) * image.height() / image.width()));
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        output = coverJpeg(image, coverImageShrinkQuality);
    }
    if (output.size() > targetBytes) {
        coverImageFail(QStringLiteral("Cover image exceeds %1 MB after resizing.").arg(targetBytes / (1024 * 1024)));
    }
    return {output, baseName(fileName) + QStringLiteral(".jpg"), QStringLiteral("image/jpeg")};
}

QCoro::Task<ProcessedCoverImage> CoverImagePreprocessor::prepare(QByteArray bytes, QString fileName) const {
    using Outcome = std::variant<ProcessedCoverImage, QString>;
    // The worker gets copies of the settings and arguments, so it does not depend on this object
    // outliving the wait.
    const CoverImagePreprocessor settings = *this;
    // The worker hands back either the picture or the message of its failure.
    QFuture<Outcome> future = QtConcurrent::run([settings, bytes, fileName]() -> Outcome {
        // Returning the message as a value keeps the exception from having to cross the QFuture.
        // Other exception types are not translated here.
        try {
            return settings.prepareBlocking(bytes, fileName);
        } catch (const CoverImageProcessingException &error) {
            return error.message();
        }
    });
    Outcome outcome = co_await future;
    if (const QString *message = std::get_if<QString>(&outcome)) throw CoverImageProcessingException(*message);
    co_return std::get<ProcessedCoverImage>(std::move(outcome));
}

} // namespace inkvale
