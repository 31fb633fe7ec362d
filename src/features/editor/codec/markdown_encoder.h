#pragma once

#include "features/editor/domain/editor_document.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace inkvale {

class MarkdownEncoder;

// Where a block stands among its siblings (list numbering looks at the blocks before it).
struct MarkdownBlockContext {
    const std::vector<DocumentNode> &siblings;
    size_t index;
};

// The text of an encoding, line by line. Containers (quotes, list items, the tab-indented
// children of a novel paragraph) push a prefix that every line written inside them receives
// when it starts; each prefix is composed once, when its container opens, so writing costs
// time linear in the output however deeply the blocks are nested. Re-prefixing the finished
// text of each container instead costs the depth times the output.
class MarkdownWriter {
public:
    // `onEmpty`: what an empty line receives; none leaves it empty for the containers outside.
    void push(const QString &prefix, const std::optional<QString> &onEmpty = std::nullopt);
    void pop();

    // Text of the current line and the lines after it; every "\n" ends a line.
    void write(const QString &text);
    void write(QChar c) { write(QString(c)); }
    bool atLineStart() const { return _atLineStart; }
    qsizetype size() const { return _out.size(); }

    QString take() { return std::move(_out); }

private:
    struct Level {
        QString nonEmpty; // what a line with text starts with
        QString empty;    // what an empty line is written as
    };

    const Level *_top() const { return _levels.empty() ? nullptr : &_levels.back(); }

    std::vector<Level> _levels;
    QString _out;
    bool _atLineStart = true;
};

// Turns blocks of one type into Markdown. An encoder is chosen for a block when its
// identifier equals the block's type.
class MarkdownBlockEncoder {
public:
    virtual ~MarkdownBlockEncoder() = default;
    virtual QString identifier() const = 0;
    // Writes the block's Markdown, ending with a line feed; `encoder` is the running encoder,
    // which writes the block's children.
    virtual void encode(const DocumentNode &node, const MarkdownEncoder &encoder, const MarkdownBlockContext &context,
                        MarkdownWriter &out) const = 0;
};

// Writes a document as Markdown with a list of block encoders, tried in order. A text block
// of a type without an encoder is written by the paragraph encoder, so no text is ever lost;
// other blocks without an encoder contribute nothing. A line feed follows every encoded
// block but the last, so blocks stand apart by one empty line.
class MarkdownEncoder {
public:
    // `raw`: rich text is written with markers and no escaping (the novel dialect);
    // `escaped`: written so that a Markdown parser reads back the same text (document profile).
    enum class InlineStyle { raw, escaped };

    MarkdownEncoder(std::vector<std::shared_ptr<const MarkdownBlockEncoder>> encoders, InlineStyle style);

    // The novel profile: scene and dialogue encoders, then the standard ones, raw inline text.
    static const MarkdownEncoder &novel();
    // The document profile: the standard encoders, escaped inline text.
    static const MarkdownEncoder &document();

    QString encodeDocument(const EditorDocument &document) const;
    QString convertNodes(const std::vector<DocumentNode> &nodes) const;
    void writeNodes(const std::vector<DocumentNode> &nodes, MarkdownWriter &out) const;
    InlineStyle inlineStyle() const { return _style; }

private:
    const MarkdownBlockEncoder *_encoderFor(const QString &type) const;

    std::vector<std::shared_ptr<const MarkdownBlockEncoder>> _encoders;
    InlineStyle _style;
};

} // namespace inkvale
