/*
 * Turns the gateway's picture answer into checked cover candidates and decodes their inline
 * pictures on demand. The parser reads each array element through fromJson, then drops those
 * without usable identity or address and those already seen. Decoding waits until bytes are asked
 * for, and its outcome, including failure, is kept in a cache shared between copies. The cache is
 * not keyed by address, so both URIs have to be in place before the first request for bytes.
 */
#include "features/ai/domain/cover_image_candidate.h"

#include "shared/domain/app_exception.h"

#include <QSet>

namespace inkvale {

namespace {

bool isDataUri(const QString &uri) { return uri.startsWith(QLatin1String("data:")); }
bool isHttpsUri(const QString &uri) { return uri.startsWith(QLatin1String("https://"), Qt::CaseInsensitive); }

// Unlike the text members, a size of the wrong type never raises. 1024.9 is cut to 1024 and the
// text "1024" is read as 1024, while "1024px", null or a missing key gives 0, the same value as an
// unset size.
qint64 candidateDimension(const Json &json, const char *key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return 0;
    if (it->is_number_integer()) return it->get<qint64>();
    if (it->is_number()) return static_cast<qint64>(it->get<double>());
    const QString text = it->is_string() ? json::toQString(it->get<std::string>()) : json::dump(*it);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

CoverImageCandidate CoverImageCandidate::fromJson(const Json &json) {
    CoverImageCandidate candidate;
    auto text = [&json](const char *key, const QString &fallback) { return json::strictString(json, key, fallback).trimmed(); };
    candidate.candidateId = text("candidateId", {});
    candidate.prompt = text("prompt", {});
    candidate.revisedPrompt = text("revisedPrompt", {});
    candidate.assetUri = text("assetUri", {});
    candidate.thumbnailUri = text("thumbnailUri", {});
    if (!isDataUri(candidate.thumbnailUri) && !isHttpsUri(candidate.thumbnailUri)) candidate.thumbnailUri.clear();
    candidate.mimeType = text("mimeType", QStringLiteral("image/png"));
    candidate.width = candidateDimension(json, "width");
    candidate.height = candidateDimension(json, "height");
    candidate.applicationMode = text("applicationMode", QStringLiteral("background_replace"));
    return candidate;
}

Json CoverImageCandidate::toJson() const {
    Json json = Json::object();
    json["candidateId"] = json::toStd(candidateId);
    json["prompt"] = json::toStd(prompt);
    json["revisedPrompt"] = json::toStd(revisedPrompt);
    json["assetUri"] = json::toStd(assetUri);
    json["thumbnailUri"] = json::toStd(thumbnailUri);
    json["mimeType"] = json::toStd(mimeType);
    json["width"] = width;
    json["height"] = height;
    json["applicationMode"] = json::toStd(applicationMode);
    return json;
}

std::optional<QByteArray> CoverImageCandidate::decodeDataUri(const QString &uri) {
    if (!isDataUri(uri)) return std::nullopt;
    const qsizetype comma = uri.indexOf(QLatin1Char(','));
    // The comma is -1 when missing, and one in the last position leaves no payload; both count as
    // undecodable.
    if (comma <= 0 || comma >= uri.size() - 1) return std::nullopt;
    const QStringView payload = QStringView(uri).mid(comma + 1);
    // 20 MiB is 20,971,520 bytes, which Base64 writes as 6,990,507 groups of four, or 27,962,028
    // characters. Checking the length first avoids copying and decoding a longer payload.
    if (payload.size() > maxDataUriPayload) return std::nullopt;
    for (const QChar c : payload) {
        if (c.unicode() > 0x7F) return std::nullopt;
    }
    // The aborting mode refuses the whole payload at the first invalid character; the default mode
    // would skip it and return damaged picture bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

std::optional<QByteArray> CoverImageCandidate::assetBytes() const {
    // The outer optional says whether decoding was tried, the inner one whether it worked, so a
    // bad URI is not decoded again on each call.
    if (!_decoded->asset) _decoded->asset = decodeDataUri(assetUri);
    return *_decoded->asset;
}

std::optional<QByteArray> CoverImageCandidate::previewBytes() const {
    if (thumbnailUri.isEmpty()) return assetBytes();
    // An https thumbnail is not fetched and gives nothing here; the full picture stands in only
    // when the thumbnail is empty.
    if (!_decoded->thumbnail) _decoded->thumbnail = decodeDataUri(thumbnailUri);
    return *_decoded->thumbnail;
}

// Comparing the JSON forms leaves out the cache pointer, which would make two separately parsed
// but equal candidates differ.
bool CoverImageCandidate::operator==(const CoverImageCandidate &other) const { return toJson() == other.toJson(); }

QList<CoverImageCandidate> CoverImageCandidateParser::parse(const Json &response) {
    QList<CoverImageCandidate> candidates;
    if (!response.is_object() || !response.contains("images") || !response["images"].is_array()) return candidates;
    QSet<QString> seen;
    for (const Json &element : response["images"]) {
        // An element that is not an object is skipped, but a wrongly typed text member makes
        // fromJson raise, which ends the whole parse.
        if (!element.is_object()) continue;
        CoverImageCandidate candidate = CoverImageCandidate::fromJson(element);
        if (candidate.candidateId.isEmpty() || candidate.assetUri.isEmpty()) continue;
        // Anything else would send the cover designer to fetch a file or a plain-http address.
        if (!isDataUri(candidate.assetUri) && !isHttpsUri(candidate.assetUri)) continue;
        const QString key = candidate.candidateId + QLatin1Char('|') + candidate.assetUri;
        if (seen.contains(key)) continue;
        seen.insert(key);
        candidates.append(std::move(candidate));
    }
    return candidates;
}

} // namespace inkvale
