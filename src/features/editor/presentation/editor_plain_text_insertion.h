#pragma once

#include "features/editor/domain/editor_profile.h"
#include "features/editor/domain/editor_transaction.h"

#include <QStringList>

namespace inkvale {

class EditorDocument;

// Plain text that arrives as a whole (paste, drop) turned into one transaction.
class EditorPlainTextInsertion {
public:
    // The paragraphs the text becomes, control characters dropped (`ControlCharacters`) and
    // line ends normalised: in the novel profile one per
    // non-blank line; in the document profile split at blank lines, single line breaks kept
    // inside a paragraph. Empty when nothing but white space is left.
    static QStringList paragraphs(const QString &text, EditorProfile profile);

    // Replaces `selection` with `paragraphs`: the first joins the block where the selection
    // begins, the others become new "paragraph" blocks after it, the last one followed by the
    // text that followed the selection. One undo step; the caret ends after the inserted text.
    // Empty when the selection does not start in text or there is nothing to insert.
    static EditorTransaction replace(const EditorDocument &document, const TextSelection &selection,
                                     const QStringList &paragraphs);
};

} // namespace inkvale
