/*
 * Turns an editor selection into an anchor that holds two sets of offsets, one in the block's
 * plain text and one in the chapter's reader text. The selection is first reduced to a single
 * block by withinOneBlock, then checked against that block's text, and only then mapped to the
 * reader text through ChapterReaderTextMap. A step that fails ends the work with nullopt, so a
 * partly filled anchor never comes out.
 */
#include "features/library/domain/chapter_annotation_selection.h"

#include "features/reader/domain/chapter_reader_text_map.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

// A selection that ends at the very start of the block after its own (what a triple click
// selects) is taken as ending at the end of its own block.
std::optional<TextSelection> withinOneBlock(const EditorDocument &document, const TextSelection &selection) {
    if (selection.isSingleBlock()) return selection;
    const TextSelection range = selection.normalized();
    if (range.end.offset != 0) return std::nullopt;
    bool afterStart = false;
    std::optional<NodePath> next;
    document.walk([&](const DocumentNode &node, const NodePath &path) {
        // Tested before afterStart is set below, so the start block cannot be taken as its own
        // successor. Nodes with children are passed over.
        if (afterStart && node.children.empty()) {
            next = path;
            return false;
        }
        if (path == range.start.path) afterStart = true;
        return true;
    });
    const DocumentNode *own = document.nodeAt(range.start.path);
    // When the start block is the last leaf, next stays empty and equals no path, which also
    // refuses the selection.
    if (!own || next != range.end.path) return std::nullopt;
    return TextSelection::inBlock(range.start.path, range.start.offset, int(own->plainText().size()));
}

} // namespace

std::optional<ChapterAnnotationSelection> ChapterAnnotationSelection::resolve(
    const EditorDocument &document, const std::optional<TextSelection> &chosen, const QString &chapterId) {
    if (!chosen || chosen->isCollapsed()) return std::nullopt;
    const std::optional<TextSelection> selection = withinOneBlock(document, *chosen);
    // Checked again because the reduction can empty the range: from offset 10 of a 10-unit block
    // to the start of the next gives 10 to 10.
    if (!selection || selection->isCollapsed()) return std::nullopt;
    const NodePath &path = selection->start.path;
    const DocumentNode *node = document.nodeAt(path);
    if (!node) return std::nullopt;
    const QString text = node->plainText();
    if (text.isEmpty()) return std::nullopt;
    // A single-block selection arrives here unnormalized, so a backward drag has its end before
    // its start.
    const int low = std::min(selection->start.offset, selection->end.offset);
    const int high = std::max(selection->start.offset, selection->end.offset);
    if (low < 0 || low >= high || high > text.size()) return std::nullopt;
    const QString selected = TextRules::trim(text.mid(low, high - low));
    if (selected.isEmpty()) return std::nullopt;
    const std::optional<ChapterReaderTextMap::ReaderSelectionSource> source =
        ChapterReaderTextMap::_buildReaderSelectionSource(document, low, high, path);
    if (!source) return std::nullopt;

    const QString &reader = source->text;
    const qsizetype start = std::clamp<qsizetype>(source->start, 0, reader.size());
    // Clamped from start rather than 0, so the lengths passed to mid below cannot be negative.
    const qsizetype end = std::clamp<qsizetype>(source->end, start, reader.size());
    // With start at 10 the cut is at 0 and the prefix holds 10 units; with start at 30 it begins
    // at 6, unless a surrogate pair moves it.
    const qsizetype prefixStart =
        ChapterReaderTextMap::surrogateSafeCut(reader, std::max<qsizetype>(0, start - contextLength), false);
    const qsizetype suffixEnd =
        ChapterReaderTextMap::surrogateSafeCut(reader, std::min<qsizetype>(reader.size(), end + contextLength), true);

    ReaderTextLocator locator;
    locator.chapterId = chapterId;
    locator.startOffset = start;
    locator.endOffset = end;
    locator.quote = reader.mid(start, end - start);
    locator.prefix = reader.mid(prefixStart, start - prefixStart);
    locator.suffix = reader.mid(end, suffixEnd - end);
    locator.contentHash = QString();
    locator.version = 1;

    ChapterAnnotationSelection resolved;
    resolved.selectedText = selected;
    resolved.anchor.chapterId = chapterId;
    resolved.anchor.paragraphIndex = source->paragraphIndex;
    // Offsets in the block's untrimmed text, unlike the locator's, which count from the start of
    // the reader text.
    resolved.anchor.selectionStart = low;
    resolved.anchor.selectionEnd = high;
    resolved.anchor.textOffset = low;
    resolved.anchor.locator = locator;
    return resolved;
}

} // namespace inkvale
