#pragma once

#include "features/editor/codec/markdown_encoder.h"

namespace inkvale {

// Scene and dialogue blocks are written exactly like paragraphs; only the identifier
// differs. They are tried before the standard encoders in the novel profile.
class SceneParagraphNodeParser : public MarkdownBlockEncoder {
public:
    QString identifier() const override;
    void encode(const DocumentNode &node, const MarkdownEncoder &encoder, const MarkdownBlockContext &context,
                MarkdownWriter &out) const override;
};

class DialogueParagraphNodeParser : public MarkdownBlockEncoder {
public:
    QString identifier() const override;
    void encode(const DocumentNode &node, const MarkdownEncoder &encoder, const MarkdownBlockContext &context,
                MarkdownWriter &out) const override;
};

} // namespace inkvale
