/*
 * Remembers where the source of an AI request lay and later writes the answer there, provided the
 * document's text is still the same. Capturing stores the offsets, the text around them and a hash
 * of the document; applying compares all of this with the current state before it builds one
 * transaction. A plan wraps an anchor together with one write mode, strips control characters from
 * the answer and lets a single successful write through. A failed write leaves the plan usable for
 * another try.
 */
#include "features/editor/domain/editor_ai_text_anchor.h"

#include "features/editor/domain/editor_keys.h"
#include "shared/domain/control_characters.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

namespace inkvale {

namespace {

constexpr quint32 fnvOffsetBasis = 0x811c9dc5u;
constexpr quint32 fnvPrime = 16777619u;

// Mixes in whole UTF-16 units, not bytes. The XOR must come before the multiplication, and the
// product wraps at 32 bits by design of the hash.
void hashUnits(quint32 &hash, QStringView text) {
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= fnvPrime;
    }
}

void hashUnit(quint32 &hash, char16_t unit) {
    hash ^= unit;
    hash *= fnvPrime;
}

// The selection in document order: a selection made backwards is the same range. One that
// runs to the start of the next block only takes the first block's break with it (a
// triple-click selects a paragraph so): it is a selection within that block, to its end.
std::optional<TextSelection> orderedSelection(const EditorState &state) {
    if (!state.selection()) return std::nullopt;
    TextSelection selection = state.selection()->normalized();
    const NodePath &from = selection.start.path;
    const NodePath &to = selection.end.path;
    // Only siblings that directly follow each other qualify. A selection from [2] offset 0 to [3]
    // offset 0 becomes [2] from 0 to its text length; one that ends at [3] offset 1 stays across
    // two blocks, and capture refuses it.
    if (from != to && selection.end.offset == 0 && !from.isEmpty() && from.size() == to.size() &&
        from.mid(0, from.size() - 1) == to.mid(0, to.size() - 1) && to.last() == from.last() + 1) {
        if (const DocumentNode *node = state.document().nodeAt(from); node && node->hasText()) {
            selection.end = TextPosition{from, int(node->plainText().size())};
        }
    }
    return selection;
}

// Gathers context only for a top-level block, from the top-level blocks before it. Text in nested
// children is not included, and blank blocks leave no empty line.
QString earlierParagraphsText(const EditorDocument &document, const NodePath &path) {
    if (path.size() != 1 || path.first() == 0) return {};
    QStringList parts;
    const auto &children = document.root().children;
    for (int i = 0; i < path.first() && i < int(children.size()); ++i) {
        const QString text = TextRules::trim(children[size_t(i)].plainText());
        if (!text.isEmpty()) parts << text;
    }
    return parts.join(QLatin1Char('\n'));
}

// Cuts an answer into paragraphs at each run of line feeds: "A", two line feeds and " B " give "A"
// and "B". Blank pieces are dropped, so the list may be empty and callers must check for that.
QStringList normalizedParagraphs(const QString &result) {
    static const QRegularExpression lineFeeds(QStringLiteral("\n+"));
    QString text = result;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList paragraphs;
    for (const QString &piece : text.split(lineFeeds)) {
        const QString trimmed = TextRules::trim(piece);
        if (!trimmed.isEmpty()) paragraphs << trimmed;
    }
    return paragraphs;
}

// Spaced writing: Latin and most other scripts put a space between words; CJK text does not.
bool spacedCharacter(QChar c) { return !TextRules::isWhitespace(c.unicode()) && !TextRules::isCjkCharacter(c.unicode()); }

// Whether a text of spaced writing may start right here after a space: a word, a number or an
// opening quote or bracket; never a comma, full stop or closing mark.
bool startsSpacedWord(QChar c) {
    if (!spacedCharacter(c)) return false;
    if (c.isLetterOrNumber()) return true;
    const QChar::Category category = c.category();
    return category == QChar::Punctuation_Open || category == QChar::Punctuation_InitialQuote ||
           c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// The inserted sentence with the spaces that join it to spaced text around the caret: "sea."
// and "She ran." become "sea. She ran."; CJK text on either side takes none.
QString spacedForCaret(const QString &inserted, const QString &before, const QString &after) {
    QString text = inserted;
    if (!before.isEmpty() && spacedCharacter(before.back()) && startsSpacedWord(text.front())) {
        text.prepend(QLatin1Char(' '));
    }
    // Only a letter or digit after the caret calls for a space, so an inserted "She ran" before ",
    // then" stays joined to the comma.
    if (!after.isEmpty() && after.front().isLetterOrNumber() && spacedCharacter(after.front()) &&
        spacedCharacter(text.back())) {
        text.append(QLatin1Char(' '));
    }
    return text;
}

} // namespace

// Hashes text and position only. Formatting and block types do not enter, so changing them keeps
// the signature, whereas moving a text block to another path changes what is hashed. Blocks
// without text are skipped, but one inserted earlier still shifts the paths of its later siblings.
QString EditorAiTextAnchor::documentSignature(const EditorDocument &document) {
    quint32 hash = fnvOffsetBasis;
    QString pathText;
    document.walk([&](const DocumentNode &node, const NodePath &path) {
        if (!node.delta || node.delta->isEmpty()) return true;
        pathText.clear();
        for (qsizetype i = 0; i < path.size(); ++i) {
            if (i > 0) pathText += QLatin1Char('.');
            pathText += QString::number(path[i]);
        }
        hashUnits(hash, pathText);
        // The separator keeps path and text apart: without it, path 1 with text "2a" and path 12
        // with text "a" would feed the same units.
        hashUnit(hash, 0x0001);
        // Runs are hashed one after the other without a mark, so splitting a run by formatting
        // does not alter the result.
        for (const TextInsert &insert : node.delta->inserts()) hashUnits(hash, insert.text);
        hashUnit(hash, 0x0002);
        return true;
    });
    return QString::number(hash, 16);
}

QString EditorAiTextAnchor::chapterPlainText(const EditorDocument &document) {
    QStringList parts;
    document.walk([&](const DocumentNode &node, const NodePath &) {
        if (!node.delta) return true;
        const QString text = TextRules::trim(node.plainText());
        if (!text.isEmpty()) parts << text;
        return true;
    });
    return parts.join(QStringLiteral("\n\n"));
}

std::optional<EditorAiTextAnchor> EditorAiTextAnchor::capture(const QString &chapterId, const EditorState &state,
                                                              AiPanelInputScope scope) {
    const EditorDocument &document = state.document();
    EditorAiTextAnchor anchor;
    anchor.chapterId = chapterId;
    anchor.scope = scope;
    if (scope == AiPanelInputScope::chapter) {
        const QString text = chapterPlainText(document);
        if (text.isEmpty()) return std::nullopt;
        // For a chapter the offsets count units of the joined text, not of any node, and `path`
        // stays empty. Such an anchor serves as input only; apply() turns it down.
        anchor.endOffset = int(text.size());
        anchor.sourceText = text;
        anchor.signature = documentSignature(document);
        return anchor;
    }
    const std::optional<TextSelection> selection = orderedSelection(state);
    // A range must lie within one block, in the paragraph scope too, because an anchor holds a
    // single path.
    if (!selection || selection->start.path != selection->end.path) return std::nullopt;
    const DocumentNode *node = document.nodeAt(selection->start.path);
    if (!node || !node->hasText()) return std::nullopt;
    const QString text = node->plainText();
    const int start = scope == AiPanelInputScope::paragraph ? 0 : selection->start.offset;
    const int end = scope == AiPanelInputScope::paragraph ? int(text.size()) : selection->end.offset;
    // An empty range is refused, so a bare caret yields nothing in the selection scope. In "Hello
    // world", offsets 6 to 11 give the source "world", "Hello " before it and nothing after it.
    if (start < 0 || start >= end || end > text.size()) return std::nullopt;
    anchor.path = selection->start.path;
    anchor.startOffset = start;
    anchor.endOffset = end;
    anchor.sourceText = text.mid(start, end - start);
    anchor.textBefore = text.left(start);
    anchor.textAfter = text.mid(end);
    anchor.signature = documentSignature(document);
    return anchor;
}

std::optional<EditorAiTextAnchor> EditorAiTextAnchor::captureCaret(const QString &chapterId, const EditorState &state) {
    if (!state.selection()) return std::nullopt;
    // Over a selection the writing goes on after it: its later edge is the caret.
    const TextPosition at = state.selection()->normalized().end;
    const EditorDocument &document = state.document();
    const DocumentNode *node = document.nodeAt(at.path);
    // Children are ruled out because insertParagraph replaces the whole block with new childless
    // ones, which would lose them. _validateCaret repeats the same conditions at write time.
    if (!node || node->type != BlockTypes::paragraph || !node->children.empty() || !node->hasText()) {
        return std::nullopt;
    }
    const QString text = node->plainText();
    const int offset = at.offset;
    // An offset equal to the text length is valid: it is the caret at the end of the paragraph.
    if (offset < 0 || offset > text.size()) return std::nullopt;
    EditorAiTextAnchor anchor;
    anchor.chapterId = chapterId;
    anchor.path = at.path;
    anchor.startOffset = offset;
    // Equal offsets mark the anchor as a caret for isCaret(), and also make apply() refuse it.
    anchor.endOffset = offset;
    anchor.textBefore = text.left(offset);
    anchor.textAfter = text.mid(offset);
    anchor.priorParagraphText = earlierParagraphsText(document, anchor.path);
    anchor.signature = documentSignature(document);
    anchor.scope = AiPanelInputScope::selection;
    return anchor;
}

AiSelectionLocalContext EditorAiTextAnchor::localContext() const {
    AiSelectionLocalContext context;
    // The line feed is added only when there is earlier text, so the context never starts with an
    // empty line.
    context.before = priorParagraphText.isEmpty() ? textBefore : priorParagraphText + QLatin1Char('\n') + textBefore;
    context.after = textAfter;
    return context;
}

EditorAiApplyResult EditorAiTextAnchor::apply(const QString &chapterId, EditorState &state,
                                              const QString &result) const {
    using namespace EditorAiApplyMessages;
    if (scope == AiPanelInputScope::chapter) return EditorAiApplyResult::failure(chapterScope);
    // `this->` is needed because the parameter hides the member of the same name. The signature
    // covers the whole document, so an edit in another paragraph also stops the write.
    if (this->chapterId != chapterId || signature != documentSignature(state.document())) {
        return EditorAiApplyResult::failure(chapterChanged);
    }
    const DocumentNode *node = state.document().nodeAt(path);
    if (!node || !node->hasText()) return EditorAiApplyResult::failure(sourceMismatch);
    const QString text = node->plainText();
    // The bounds are tested before the text is cut out and compared. This also refuses caret
    // anchors, whose range is empty.
    if (startOffset < 0 || endOffset > text.size() || startOffset >= endOffset ||
        text.mid(startOffset, endOffset - startOffset) != sourceText) {
        return EditorAiApplyResult::failure(sourceMismatch);
    }
    EditorTransaction transaction;
    transaction.replaceText(path, startOffset, endOffset - startOffset, result);
    // The caret lands behind the new text: replacing "world" at offset 6 with "sea" puts it at 9.
    transaction.setSelectionAfter(TextSelection::caret(path, startOffset + int(result.size())));
    if (!state.apply(std::move(transaction))) return EditorAiApplyResult::failure(sourceMismatch);
    return EditorAiApplyResult::success();
}

// Returns the caret's block, or null when anything differs from the capture. The type and children
// are checked again because the signature does not cover types or textless blocks. The pointer
// lies inside the state's document, so it must not be used once a transaction has been applied.
const DocumentNode *EditorAiTextAnchor::_validateCaret(const QString &chapterId, const EditorState &state) const {
    if (this->chapterId != chapterId || signature != documentSignature(state.document())) return nullptr;
    const DocumentNode *node = state.document().nodeAt(path);
    if (!node || !node->hasText() || node->type != BlockTypes::paragraph || !node->children.empty()) return nullptr;
    const QString text = node->plainText();
    if (startOffset < 0 || startOffset > text.size()) return nullptr;
    if (text.left(startOffset) != textBefore || text.mid(startOffset) != textAfter) return nullptr;
    return node;
}

EditorAiApplyResult EditorAiTextAnchor::insertInline(const QString &chapterId, EditorState &state,
                                                     const QString &result) const {
    using namespace EditorAiApplyMessages;
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    // Line breaks are removed first, since the sentence must stay inside the existing paragraph;
    // trimming then lets spacedForCaret alone decide on the outer spaces.
    const QString normalized = TextRules::trim(QString(result).remove(lineBreaks));
    if (!_validateCaret(chapterId, state)) return EditorAiApplyResult::failure(caretUnsafe);
    if (normalized.isEmpty()) return EditorAiApplyResult::failure(inlineEmpty);
    // The captured surroundings can be used here because _validateCaret has just found them equal
    // to the current text.
    const QString inserted = spacedForCaret(normalized, textBefore, textAfter);
    EditorTransaction transaction;
    transaction.insertText(path, startOffset, inserted);
    transaction.setSelectionAfter(TextSelection::caret(path, startOffset + int(inserted.size())));
    if (!state.apply(std::move(transaction))) return EditorAiApplyResult::failure(caretUnsafe);
    return EditorAiApplyResult::success();
}

// Splits the block at the caret by building its replacement: the text before, the new paragraphs,
// the text after. All of them take over the old block's attributes. The caret is validated before
// the answer is tested for emptiness, so an outdated anchor is reported first.
EditorAiApplyResult EditorAiTextAnchor::insertParagraph(const QString &chapterId, EditorState &state,
                                                        const QString &result) const {
    using namespace EditorAiApplyMessages;
    const QStringList paragraphs = normalizedParagraphs(result);
    const DocumentNode *node = _validateCaret(chapterId, state);
    if (!node) return EditorAiApplyResult::failure(caretUnsafe);
    if (paragraphs.isEmpty()) return EditorAiApplyResult::failure(continuationEmpty);
    const TextDelta delta = node->delta.value_or(TextDelta());
    std::vector<DocumentNode> nodes;
    // Empty halves are left out, so a caret at either edge creates no empty paragraph, and an
    // empty block is replaced by the new paragraphs alone.
    if (startOffset > 0) {
        nodes.push_back(DocumentNode::textBlock(QString(BlockTypes::paragraph), delta.slice(0, startOffset),
                                                node->attributes));
    }
    for (const QString &paragraph : paragraphs) {
        nodes.push_back(DocumentNode::textBlock(QString(BlockTypes::paragraph), paragraph, node->attributes));
    }
    if (startOffset < delta.length()) {
        nodes.push_back(DocumentNode::textBlock(QString(BlockTypes::paragraph),
                                                delta.slice(startOffset, delta.length()), node->attributes));
    }
    const int inserted = int(nodes.size());
    NodePath last = path;
    // Finds the last new paragraph. With block [2], a caret inside the text and two paragraphs,
    // the parts are [2] to [5] and the caret goes to [4]. At offset 0 there is no leading half, so
    // one is subtracted and it goes to [3].
    last.last() += int(paragraphs.size()) - (startOffset == 0 ? 1 : 0);
    EditorTransaction transaction;
    transaction.insertNodes(path, std::move(nodes));
    NodePath old = path;
    // The insertion pushed the old block down by the number of new nodes, so it must be deleted at
    // its shifted path: [2] becomes [6] after four nodes.
    old.last() += inserted;
    transaction.deleteNodes(old);
    transaction.setSelectionAfter(TextSelection::caret(last, int(paragraphs.last().size())));
    if (!state.apply(std::move(transaction))) return EditorAiApplyResult::failure(caretUnsafe);
    return EditorAiApplyResult::success();
}

EditorAiApplyPlan EditorAiApplyPlan::forReplacement(EditorAiTextAnchor anchor) {
    return {std::move(anchor), AiWritingApplyMode::replaceRange};
}

EditorAiApplyPlan EditorAiApplyPlan::forInsertion(EditorAiTextAnchor anchor, AiWritingApplyMode mode) {
    return {std::move(anchor), mode};
}

EditorAiApplyResult EditorAiApplyPlan::applyReplacement(const QString &chapterId, EditorState &state,
                                                        const QString &result) {
    return _applyOnce(AiWritingApplyMode::replaceRange, chapterId, state, result);
}

EditorAiApplyResult EditorAiApplyPlan::applyParagraphInsertion(const QString &chapterId, EditorState &state,
                                                               const QString &result) {
    return _applyOnce(AiWritingApplyMode::insertParagraph, chapterId, state, result);
}

EditorAiApplyResult EditorAiApplyPlan::applyInlineInsertion(const QString &chapterId, EditorState &state,
                                                            const QString &result) {
    return _applyOnce(AiWritingApplyMode::insertInline, chapterId, state, result);
}

// Runs the write that the plan was made for and guards against a second one. A call for the wrong
// mode returns before the flag is touched, so the right call can still follow.
EditorAiApplyResult EditorAiApplyPlan::_applyOnce(AiWritingApplyMode wanted, const QString &chapterId,
                                                  EditorState &state, const QString &result) {
    using namespace EditorAiApplyMessages;
    if (_mode != wanted) {
        return EditorAiApplyResult::failure(wanted == AiWritingApplyMode::replaceRange ? needsInsertionPlan
                                                                                        : otherMode);
    }
    if (_applying) return EditorAiApplyResult::failure(alreadyApplied);
    // Set before the write, so that a call arriving while the state is being changed is refused as
    // well. After success it stays set and serves as the applied mark that isApplied() reports.
    _applying = true;
    // A model's answer is outside text: control characters in it never reach the chapter.
    const QString text = ControlCharacters::removed(result);
    EditorAiApplyResult outcome;
    try {
        switch (_mode) {
        case AiWritingApplyMode::replaceRange:
            outcome = _anchor.apply(chapterId, state, text);
            break;
        case AiWritingApplyMode::insertParagraph:
            outcome = _anchor.insertParagraph(chapterId, state, text);
            break;
        case AiWritingApplyMode::insertInline:
            outcome = _anchor.insertInline(chapterId, state, text);
            break;
        }
    } catch (...) {
        // An exception must release the plan before it travels on, or every later try would be
        // answered as already applied.
        _applying = false;
        throw;
    }
    // A refused write frees the plan again. If the chapter had changed and its text is then
    // restored, the signature matches once more and the same answer can be applied.
    if (!outcome.applied) _applying = false;
    return outcome;
}

} // namespace inkvale
