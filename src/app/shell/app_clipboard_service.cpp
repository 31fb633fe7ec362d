/*
 * Reads and writes the clipboard through three injected functions: a plain-text writer, a
 * plain-text reader and an asynchronous HTML reader. A read first runs both readers together; if
 * that throws or finds nothing, plain text is read again alone. system() supplies functions built
 * on the Qt clipboard and a method channel.
 */
#include "app/shell/app_clipboard_service.h"

#include "app/platform/method_channel.h"
#include "shared/domain/app_exception.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace inkvale {

QCoro::Task<std::optional<QString>> AppClipboardService::readText() {
    const AppClipboardContent content = co_await readContent();
    co_return content.plainText;
}

LoomAppClipboardService::LoomAppClipboardService(PlainTextWriter writer, PlainTextReader reader, HtmlReader htmlReader)
    : _writePlainText(std::move(writer)), _readPlain(std::move(reader)), _readHtml(std::move(htmlReader)) {}

std::shared_ptr<LoomAppClipboardService> LoomAppClipboardService::system(std::shared_ptr<MethodChannel> htmlChannel) {
    auto writer = [](const QString &text) {
        auto *clipboard = QGuiApplication::clipboard();
        if (!clipboard) throw StateError(QStringLiteral("clipboard unavailable"));
        clipboard->setText(text, QClipboard::Clipboard);
    };
    auto reader = []() -> std::optional<QString> {
        auto *clipboard = QGuiApplication::clipboard();
        if (!clipboard) throw StateError(QStringLiteral("clipboard unavailable"));
        const QMimeData *data = clipboard->mimeData(QClipboard::Clipboard);
        // No text on the clipboard gives nullopt, while text that is present but empty comes back
        // as an empty string.
        if (!data || !data->hasText()) return std::nullopt;
        return data->text();
    };
    // The coroutine reads htmlChannel from the closure, so the closure must outlive the call; the
    // service keeps it in _readHtml.
    auto html = [htmlChannel]() -> QCoro::Task<std::optional<QString>> {
        if (!htmlChannel) co_return std::nullopt;
        const QString method = QStringLiteral("readHtmlText");
        const MethodResult result = co_await htmlChannel->invokeMethod(method);
        switch (result.kind) {
        case MethodResult::Kind::notImplemented:
            co_return std::nullopt; // no plug-in: no HTML
        case MethodResult::Kind::error:
            // readContent() catches this, so a channel error costs the HTML but not the plain
            // text.
            throw AppException(result.errorCode, result.errorMessage);
        case MethodResult::Kind::success:
            if (result.value.typeId() == QMetaType::QString) co_return result.value.toString();
            co_return std::nullopt;
        }
        co_return std::nullopt;
    };
    return std::make_shared<LoomAppClipboardService>(writer, reader, html);
}

QCoro::Task<> LoomAppClipboardService::copyText(QString text) {
    _writePlainText(text);
    co_return;
}

QCoro::Task<std::optional<AppClipboardContent>> LoomAppClipboardService::_readWithNativeClipboard() {
    AppClipboardContent content;
    content.plainText = _readPlain();
    content.htmlText = co_await _readHtml();
    const bool plainEmpty = !content.plainText || content.plainText->isEmpty();
    const bool htmlEmpty = !content.htmlText || content.htmlText->isEmpty();
    // Empty strings count as absent here, so plain "" with no HTML is reported as nothing.
    if (plainEmpty && htmlEmpty) co_return std::nullopt;
    co_return content;
}

AppClipboardContent LoomAppClipboardService::_readPlainText() {
    AppClipboardContent content;
    content.plainText = _readPlain();
    return content;
}

QCoro::Task<AppClipboardContent> LoomAppClipboardService::readContent() {
    std::optional<AppClipboardContent> native;
    try {
        native = co_await _readWithNativeClipboard();
    } catch (...) {
        // The failure may have come from either reader. If the plain one threw, the fallback below
        // calls it again, and a second exception reaches the caller.
        native.reset();
    }
    if (native && native->hasContent()) co_return *native;
    co_return _readPlainText();
}

} // namespace inkvale
