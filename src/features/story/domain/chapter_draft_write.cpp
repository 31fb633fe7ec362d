/*
 * A draft is trimmed, freed of its code fence, folded and trimmed again; the merge then sets it
 * after the existing text or lets it stand alone.
 */
#include "features/story/domain/chapter_draft_write.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

QString chapterDraftStripFence(const QString &text) {
    static const QString fence = QStringLiteral("```");
    if (!text.startsWith(fence)) return text;
    qsizetype start = fence.size();
    // The tag after the opening fence is a run of ASCII letters, possibly empty: for "```text" and
    // a line feed, the loop stops at the line feed, which is then dropped too.
    while (start < text.size()) {
        const char16_t c = text.at(start).unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) break;
        ++start;
    }
    if (start < text.size() && text.at(start) == QLatin1Char('\n')) ++start;
    QString inner = text.mid(start);
    if (inner.endsWith(fence)) {
        inner.chop(fence.size());
        if (inner.endsWith(QLatin1Char('\n'))) inner.chop(1);
    }
    return inner;
}

QString chapterDraftFoldLineFeeds(const QString &text) {
    QString out;
    out.reserve(text.size());
    int run = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            if (++run <= 2) out += c;
        } else {
            run = 0;
            out += c;
        }
    }
    return out;
}

} // namespace

QString normalizeChapterDraftText(const QString &text) {
    // Trimming comes first because the fence is recognised only at the very start and end of the
    // text. The second trim removes blank edges that lay inside the fence.
    const QString unfenced = chapterDraftStripFence(TextRules::trim(text));
    return TextRules::trim(chapterDraftFoldLineFeeds(unfenced));
}

QString mergeChapterDraft(const QString &draft, const QString &existing, ChapterDraftWriteMode mode) {
    const QString normalized = normalizeChapterDraftText(draft);
    const QString current = TextRules::trim(existing);
    if (!current.isEmpty() && mode != ChapterDraftWriteMode::replace) {
        return current + QStringLiteral("\n\n") + normalized;
    }
    return normalized;
}

} // namespace inkvale
