#pragma once

#include "features/editor/domain/editor_document.h"

#include <QString>

#include <memory>
#include <vector>

namespace inkvale {

class MarkdownEncoder;

// Where a block stands among its siblings (list numbering looks at the blocks before it).
struct MarkdownBlockContext {
    const std::vector<DocumentNode> &siblings;
    size_t index;
};

// Turns blocks of one type into Markdown. An encoder is chosen for a block when its
// identifier equals the block's type.
class MarkdownBlockEncoder {
public:
    virtual ~MarkdownBlockEncoder() = default;
    virtual QString identifier() const = 0;
    // The block's Markdown, ending with a line feed; `encoder` is the running encoder, which
    // encodes the block's children.
    virtual QString encode(const DocumentNode &node, const MarkdownEncoder &encoder,
                           const MarkdownBlockContext &context) const = 0;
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
    InlineStyle inlineStyle() const { return _style; }

    // Every non-empty line of `text` prefixed with `prefix`, joined by line feeds.
    static QString indentLines(const QString &text, const QString &prefix);

private:
    const MarkdownBlockEncoder *_encoderFor(const QString &type) const;

    std::vector<std::shared_ptr<const MarkdownBlockEncoder>> _encoders;
    InlineStyle _style;
};

} // namespace inkvale
