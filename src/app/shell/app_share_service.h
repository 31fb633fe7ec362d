#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

enum class SharePayloadType { text, link, file };
enum class ShareResult { success, dismissed, unavailable };

struct SharePayload {
    std::optional<QString> text;
    SharePayloadType type = SharePayloadType::text;
    std::optional<QString> subject;
    std::optional<QString> url;
    QStringList filePaths;
    // The media type of the shared files, when known.
    std::optional<QString> mimeType;
};

class AppShareService {
public:
    virtual ~AppShareService() = default;
    virtual QCoro::Task<ShareResult> share(SharePayload payload) = 0;
    // Whether a file share can reach anyone; screens offer no file share without it.
    virtual bool canShareFiles() const { return true; }
    virtual bool supportsWeChatSessionShare() const { return false; }
    virtual QCoro::Task<std::optional<ShareResult>> shareToWeChatSession(SharePayload payload);
};

// This desktop has no share sheet: every share answers `unavailable`, and callers fall back
// to their own means (copying the link).
class SystemShareService final : public AppShareService {
public:
    QCoro::Task<ShareResult> share(SharePayload payload) override;
    bool canShareFiles() const override { return false; }

    // The text a link share hands over.
    static QString composeLinkText(const std::optional<QString> &text, const std::optional<QString> &url);
};

} // namespace inkvale
