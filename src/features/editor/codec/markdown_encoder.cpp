#include "features/editor/codec/markdown_encoder.h"

#include "features/editor/codec/novel_markdown_parsers.h"
#include "features/editor/codec/standard_markdown_encoders.h"
#include "features/editor/domain/editor_keys.h"

#include <QStringList>

namespace inkvale {

MarkdownEncoder::MarkdownEncoder(std::vector<std::shared_ptr<const MarkdownBlockEncoder>> encoders, InlineStyle style)
    : _encoders(std::move(encoders)), _style(style) {}

const MarkdownEncoder &MarkdownEncoder::novel() {
    static const MarkdownEncoder encoder = [] {
        std::vector<std::shared_ptr<const MarkdownBlockEncoder>> encoders{
            std::make_shared<SceneParagraphNodeParser>(), std::make_shared<DialogueParagraphNodeParser>()};
        for (auto &standard : standardMarkdownBlockEncoders()) encoders.push_back(standard);
        return MarkdownEncoder(std::move(encoders), InlineStyle::raw);
    }();
    return encoder;
}

const MarkdownEncoder &MarkdownEncoder::document() {
    static const MarkdownEncoder encoder(standardMarkdownBlockEncoders(), InlineStyle::escaped);
    return encoder;
}

const MarkdownBlockEncoder *MarkdownEncoder::_encoderFor(const QString &type) const {
    for (const auto &encoder : _encoders) {
        if (encoder->identifier() == type) return encoder.get();
    }
    return nullptr;
}

QString MarkdownEncoder::encodeDocument(const EditorDocument &document) const {
    return convertNodes(document.root().children);
}

QString MarkdownEncoder::convertNodes(const std::vector<DocumentNode> &nodes) const {
    QString out;
    for (size_t k = 0; k < nodes.size(); ++k) {
        const MarkdownBlockEncoder *encoder = _encoderFor(nodes[k].type);
        // A text block of a type this profile cannot write keeps its text as a paragraph.
        if (!encoder && nodes[k].delta) encoder = _encoderFor(BlockTypes::paragraph);
        if (!encoder) continue;
        out += encoder->encode(nodes[k], *this, MarkdownBlockContext{nodes, k});
        if (k + 1 != nodes.size()) out += QLatin1Char('\n');
    }
    return out;
}

QString MarkdownEncoder::indentLines(const QString &text, const QString &prefix) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (!line.isEmpty()) line.prepend(prefix);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace inkvale
