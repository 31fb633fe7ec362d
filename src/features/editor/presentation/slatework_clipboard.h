#pragma once

#include <QClipboard>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class MethodChannel;
struct MethodResult;

struct SlateworkClipboardData {
    std::optional<QString> text;
    std::optional<QString> html;

    bool operator==(const SlateworkClipboardData &) const = default;
};

// The editor's copy and paste: the rich clipboard channel first, the system clipboard's plain
// text otherwise. No desktop host serves the channel, so a missing handler is normal and
// never reported.
class SlateworkClipboard {
public:
    // Calls a method of the rich clipboard channel.
    using ChannelInvoker = std::function<QCoro::Task<MethodResult>(const QString &method, const QVariant &arguments)>;

    // Without an invoker only the system clipboard is used.
    explicit SlateworkClipboard(ChannelInvoker invoker = {});
    // Over the "inkvale/clipboard" channel (none: the system clipboard only).
    static std::shared_ptr<SlateworkClipboard> overChannel(std::shared_ptr<MethodChannel> channel);
    virtual ~SlateworkClipboard() = default;

    // Nothing without text. A channel without handler, or one reporting a platform error,
    // falls back to plain text (the HTML is dropped); other failures reach the caller.
    QCoro::Task<> setData(std::optional<QString> text, std::optional<QString> html = std::nullopt);
    // The plain text of the system clipboard and the channel's HTML. Callers insert only the
    // text: the HTML is markup, never prose.
    QCoro::Task<SlateworkClipboardData> getData();

    // The system clipboard's plain text in `mode` (the X11 selection for a middle click);
    // absent when it holds none.
    virtual std::optional<QString> readPlainText(QClipboard::Mode mode = QClipboard::Clipboard) const;
    virtual void writePlainText(const QString &text);

private:
    ChannelInvoker _invoke;
};

} // namespace inkvale
