#pragma once

#include <QString>

#include <optional>

namespace inkvale {

// Where an uploaded file is used; its name is sent as the upload's "scene".
enum class UploadScene { avatar, community, cover, feedback };

// "avatar", "community", "cover" or "feedback".
QString uploadSceneName(UploadScene scene);

// The URL the next upload is posted to. Making one needs no request.
struct UploadTicket {
    QString uploadUrl;
    bool operator==(const UploadTicket &) const = default;
};

// A stored file as the back end described it.
struct RemoteObjectDescriptor {
    QString url;
    QString objectKey;
    std::optional<qint64> size;
    std::optional<QString> mimeType;
    bool operator==(const RemoteObjectDescriptor &) const = default;
};

struct UploadedAsset {
    QString url;
    std::optional<QString> objectKey;
    bool operator==(const UploadedAsset &) const = default;
};

} // namespace inkvale
