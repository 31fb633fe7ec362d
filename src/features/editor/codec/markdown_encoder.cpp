#include "features/editor/codec/markdown_encoder.h"

#include "features/editor/codec/novel_markdown_parsers.h"
#include "features/editor/codec/novel_plain_text.h"
#include "features/editor/codec/standard_markdown_encoders.h"
#include "features/editor/domain/editor_keys.h"

namespace inkvale {

void MarkdownWriter::push(const QString &prefix, const std::optional<QString> &onEmpty) {
    const Level *outer = _top();
    Level level;
    level.nonEmpty = (outer ? outer->nonEmpty : QString()) + prefix;
    // An empty line stays empty up to the first container that writes something for it; from
    // there outwards it is a line with text.
    level.empty = onEmpty ? (outer ? outer->nonEmpty : QString()) + *onEmpty : (outer ? outer->empty : QString());
    _levels.push_back(std::move(level));
}

void MarkdownWriter::pop() {
    if (!_levels.empty()) _levels.pop_back();
}

void MarkdownWriter::write(const QString &text) {
    const Level *top = _top();
    qsizetype from = 0;
    const qsizetype n = text.size();
    while (from <= n) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0) end = n;
        if (end > from) {
            if (_atLineStart && top) _out += top->nonEmpty;
            _out += QStringView(text).mid(from, end - from);
            _atLineStart = false;
        }
        if (end == n) break;
        if (_atLineStart && top) _out += top->empty;
        _out += QLatin1Char('\n');
        _atLineStart = true;
        from = end + 1;
    }
}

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
    const QString markdown = convertNodes(document.root().children);
    // Raw text has no escapes: a line that the loader would take for a leftover "placeholder"
    // line is written in a form it keeps.
    return _style == InlineStyle::raw ? PlaceholderLines::escapeNovelLines(markdown) : markdown;
}

QString MarkdownEncoder::convertNodes(const std::vector<DocumentNode> &nodes) const {
    MarkdownWriter out;
    writeNodes(nodes, out);
    return out.take();
}

void MarkdownEncoder::writeNodes(const std::vector<DocumentNode> &nodes, MarkdownWriter &out) const {
    for (size_t k = 0; k < nodes.size(); ++k) {
        const MarkdownBlockEncoder *encoder = _encoderFor(nodes[k].type);
        // A text block of a type this profile cannot write keeps its text as a paragraph.
        if (!encoder && nodes[k].delta) encoder = _encoderFor(BlockTypes::paragraph);
        if (!encoder) continue;
        encoder->encode(nodes[k], *this, MarkdownBlockContext{nodes, k}, out);
        if (k + 1 != nodes.size()) out.write(QLatin1Char('\n'));
    }
}

} // namespace inkvale
