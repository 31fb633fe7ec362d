#include "features/library/domain/chapter_annotation_selection.h"

#include "features/library/domain/chapter_reader_text_map.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

std::optional<ChapterAnnotationSelection> ChapterAnnotationSelection::resolve(
    const EditorDocument &document, const std::optional<TextSelection> &selection, const QString &chapterId) {
    if (!selection || selection->isCollapsed() || !selection->isSingleBlock()) return std::nullopt;
    const NodePath &path = selection->start.path;
    const DocumentNode *node = document.nodeAt(path);
    if (!node) return std::nullopt;
    const QString text = node->plainText();
    if (text.isEmpty()) return std::nullopt;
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
    const qsizetype end = std::clamp<qsizetype>(source->end, start, reader.size());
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
    resolved.anchor.selectionStart = low;
    resolved.anchor.selectionEnd = high;
    resolved.anchor.textOffset = low;
    resolved.anchor.locator = locator;
    return resolved;
}

} // namespace inkvale
