/*
 * Copies and pastes through an optional invoker, with the system clipboard behind it. Writing
 * tries the invoker first and stops there only when it confirms; reading takes the plain text from
 * the system clipboard and asks the invoker just for the HTML.
 */
#include "features/editor/presentation/slatework_clipboard.h"

#include "app/platform/method_channel.h"
#include "shared/domain/app_exception.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QVariantMap>

namespace inkvale {

SlateworkClipboard::SlateworkClipboard(ChannelInvoker invoker) : _invoke(std::move(invoker)) {}

std::shared_ptr<SlateworkClipboard> SlateworkClipboard::overChannel(std::shared_ptr<MethodChannel> channel) {
    // A null channel gives an object without an invoker, so both coroutines skip the channel call.
    if (!channel) return std::make_shared<SlateworkClipboard>();
    // The captured pointer keeps the channel alive as long as the invoker exists.
    ChannelInvoker invoker = [channel](const QString &method, const QVariant &arguments) {
        return channel->invokeMethod(method, arguments);
    };
    return std::make_shared<SlateworkClipboard>(std::move(invoker));
}

QCoro::Task<> SlateworkClipboard::setData(std::optional<QString> text, std::optional<QString> html) {
    if (!text) co_return;
    if (_invoke) {
        // Both arguments are locals of the coroutine frame: the invoker takes them by reference,
        // and they must outlive the suspension.
        const QString method = QStringLiteral("writeRichText");
        const QVariant arguments = QVariantMap{{QStringLiteral("text"), *text},
                                               {QStringLiteral("html"), html ? QVariant(*html) : QVariant()}};
        const MethodResult result = co_await _invoke(method, arguments);
        // A missing handler or a platform error falls through to plain text.
        if (result.isSuccess() && result.value.typeId() == QMetaType::Bool && result.value.toBool()) co_return;
    }
    writePlainText(*text);
}

QCoro::Task<SlateworkClipboardData> SlateworkClipboard::getData() {
    SlateworkClipboardData data;
    // Read before the wait, during which another program may change the clipboard.
    data.text = readPlainText(QClipboard::Clipboard);
    if (_invoke) {
        const QString method = QStringLiteral("readHtmlText");
        const QVariant none;
        const MethodResult result = co_await _invoke(method, none);
        // Any other result leaves the HTML absent and still delivers the text.
        if (result.isSuccess() && result.value.typeId() == QMetaType::QString) data.html = result.value.toString();
    }
    co_return data;
}

std::optional<QString> SlateworkClipboard::readPlainText(QClipboard::Mode mode) const {
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw StateError(QStringLiteral("clipboard unavailable"));
    // Not every platform has a selection clipboard; there it reads as absent, not as an error.
    if (mode == QClipboard::Selection && !clipboard->supportsSelection()) return std::nullopt;
    const QMimeData *data = clipboard->mimeData(mode);
    if (!data || !data->hasText()) return std::nullopt;
    return data->text();
}

void SlateworkClipboard::writePlainText(const QString &text) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw StateError(QStringLiteral("clipboard unavailable"));
    clipboard->setText(text, QClipboard::Clipboard);
}

} // namespace inkvale
