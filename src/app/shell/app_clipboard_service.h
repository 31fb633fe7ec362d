#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace inkvale {

class MethodChannel;

struct AppClipboardContent {
    std::optional<QString> plainText;
    std::optional<QString> htmlText;

    bool hasContent() const {
        return (plainText && !plainText->isEmpty()) || (htmlText && !htmlText->isEmpty());
    }
    bool operator==(const AppClipboardContent &) const = default;
};

class AppClipboardService {
public:
    virtual ~AppClipboardService() = default;
    virtual QCoro::Task<> copyText(QString text) = 0;
    virtual QCoro::Task<AppClipboardContent> readContent() = 0;
    QCoro::Task<std::optional<QString>> readText();
};

// Plain text through the system clipboard; HTML through the "inkvale/clipboard" channel,
// which no desktop host serves, so HTML is absent on the desktop.
class LoomAppClipboardService final : public AppClipboardService {
public:
    using PlainTextWriter = std::function<void(const QString &)>;
    using PlainTextReader = std::function<std::optional<QString>()>;
    using HtmlReader = std::function<QCoro::Task<std::optional<QString>>()>;

    LoomAppClipboardService(PlainTextWriter writer, PlainTextReader reader, HtmlReader htmlReader);
    // Over the system clipboard and the given channel (no channel: no HTML).
    static std::shared_ptr<LoomAppClipboardService> system(std::shared_ptr<MethodChannel> htmlChannel);

    QCoro::Task<> copyText(QString text) override;
    QCoro::Task<AppClipboardContent> readContent() override;

private:
    QCoro::Task<std::optional<AppClipboardContent>> _readWithNativeClipboard();
    AppClipboardContent _readPlainText();

    PlainTextWriter _writePlainText;
    PlainTextReader _readPlain;
    HtmlReader _readHtml;
};

} // namespace inkvale
