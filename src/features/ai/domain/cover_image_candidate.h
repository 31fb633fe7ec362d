#pragma once

#include "shared/data/json_support.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace inkvale {

// One picture the gateway drew for a cover. Pictures arrive inline as data URIs; a full
// picture elsewhere is only accepted over https.
struct CoverImageCandidate {
    QString candidateId;
    QString prompt;
    QString revisedPrompt;
    QString assetUri;
    QString thumbnailUri;
    QString mimeType = QStringLiteral("image/png");
    qint64 width = 0;
    qint64 height = 0;
    QString applicationMode = QStringLiteral("background_replace");

    // Text members are trimmed; a text member of another type raises "json_type_error". A
    // "thumbnailUri" that is neither a data URI nor https reads as empty.
    static CoverImageCandidate fromJson(const Json &json);
    Json toJson() const;

    // The bytes of the data URI in "assetUri", or nothing.
    std::optional<QByteArray> assetBytes() const;
    // The bytes of the data URI in "thumbnailUri", or in "assetUri" when there is no
    // thumbnail, or nothing.
    std::optional<QByteArray> previewBytes() const;

    bool operator==(const CoverImageCandidate &other) const;

    // The longest Base64 payload decoded: 20 MiB of picture.
    static constexpr qsizetype maxDataUriPayload = 27'962'028;
    static std::optional<QByteArray> decodeDataUri(const QString &uri);

private:
    struct Decoded {
        std::optional<std::optional<QByteArray>> asset;
        std::optional<std::optional<QByteArray>> thumbnail;
    };
    // Decoding is done once per candidate; copies share it.
    std::shared_ptr<Decoded> _decoded = std::make_shared<Decoded>();
};

struct CoverImageCandidateParser {
    // The candidates of a {"images": [...]} answer, in order: objects only, without an id,
    // without a data or https "assetUri", and without repeats of id and "assetUri".
    static QList<CoverImageCandidate> parse(const Json &response);
};

} // namespace inkvale
