/*
 * Turns the text of a novel block into spans that say which characters are hidden, dotted or drawn
 * as heading. decorateNovelBlock walks the runs of the block's delta with a running offset and
 * gives each run to the builder for the block's kind. The builders search in run coordinates and
 * add the offset as `base`, so their results are block coordinates. Names are searched run by run
 * and are not found across a run border, while the heading is judged on the text of the whole
 * block.
 */
#include "features/editor/domain/novel_text_decorations.h"

#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/novel_text_patterns.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

#include <algorithm>

namespace inkvale {

namespace {

QRegularExpression novelDecorationPattern(const char *script) {
    return QRegularExpression(TextRules::scriptPattern(QString::fromUtf8(script)));
}

void novelDecorationAdd(QList<NovelTextSpan> &spans, int start, int end, NovelTextSpan::Role role) {
    // Empty ranges are dropped here, so callers can pass equal ends, for instance when no blank
    // follows a name.
    if (end > start) spans.append({start, end, role});
}

// Plain spaces (U+0020 only) from `at` on.
int novelDecorationSpacesAfter(const QString &text, int at) {
    int end = at;
    while (end < text.size() && text.at(end) == QLatin1Char(' ')) ++end;
    return end;
}

// A letter or digit of a script that puts blanks between words. Next to one, the blank beside
// a name is a word break the reader needs ("Elder @Hanzhi rose" must not read "ElderHanzhirose");
// between Chinese or Japanese characters it is only the marker's terminator and vanishes.
bool novelDecorationSpacedWordChar(QChar c) {
    // Punctuation is not a word character, so in "@Li , then" the blank before the comma is
    // hidden.
    if (!c.isLetterOrNumber()) return false;
    switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return false;
    default:
        return true;
    }
}

bool novelDecorationSpacedBefore(const QString &text, int at) {
    return at > 0 && novelDecorationSpacedWordChar(text.at(at - 1));
}

// The next word starts at `at`, after one marker sign if there is one ("#Arena").
bool novelDecorationSpacedAfter(const QString &text, int at) {
    // Looking past one sign keeps the blank in "@Ann @Bob", since the next visible character will
    // be the "B".
    if (at < text.size() && (text.at(at) == QLatin1Char('@') || text.at(at) == QLatin1Char('#'))) ++at;
    return at < text.size() && novelDecorationSpacedWordChar(text.at(at));
}

// Where the hidden part before a name starts: the leading blank and the marker sign, or the
// sign alone when the blank separates the name from a spaced word.
int novelDecorationHiddenFrom(const QString &text, const QRegularExpressionMatch &match) {
    const int start = int(match.capturedStart());
    const int blank = int(match.capturedLength(1));
    // In "Elder @Hanzhi" the match starts at the blank, offset 5, and the "r" before it moves the
    // start to 6, so only the sign is hidden. In "他看向 @张三" the blank is hidden together with the
    // sign.
    return blank > 0 && novelDecorationSpacedBefore(text, start) ? start + blank : start;
}

// Where the hidden spaces after a name end: none are hidden before a spaced word.
int novelDecorationHiddenTo(const QString &text, int nameEnd) {
    const int end = novelDecorationSpacesAfter(text, nameEnd);
    // Only the character after the blanks counts, not the name: the blank in "@张三 rose" stays, the
    // one in "@张三 说" goes.
    return end > nameEnd && novelDecorationSpacedAfter(text, end) ? nameEnd : end;
}

} // namespace

std::optional<NovelHeading> resolveNovelHeading(const QString &text) {
    if (text.isEmpty() || !text.startsWith(QLatin1Char('#'))) return std::nullopt;
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    const QString line = lineEnd < 0 ? text : text.left(lineEnd);
    // The pattern sees the first line only, so text on a later line cannot turn a bare "# " into a
    // heading.
    const QRegularExpressionMatch match = novelHeadingPrefixPattern().match(line);
    if (!match.hasMatch()) return std::nullopt;
    if (TextRules::trim(line.mid(match.capturedEnd())).isEmpty()) return std::nullopt;
    // "## Title" gives level 2 and prefix length 3: group 1 holds the marks alone, the whole match
    // includes the blanks.
    return NovelHeading{std::clamp(int(match.capturedLength(1)), 1, 6), int(match.capturedLength())};
}

double novelHeadingFontScale(int level) {
    static constexpr double scales[] = {1.5, 1.35, 1.2, 1.1, 1.05, 1.0};
    return scales[std::clamp(level, 1, 6) - 1];
}

QList<NovelTextSpan> decorateHeadingSpanTree(int textLength, int prefixLength) {
    QList<NovelTextSpan> spans;
    // The clamp keeps both spans inside the text: length 10 and prefix 3 give 0 to 3 hidden and 3
    // to 10 heading.
    const int hidden = std::clamp(prefixLength, 0, textLength);
    novelDecorationAdd(spans, 0, hidden, NovelTextSpan::Role::hiddenMarker);
    novelDecorationAdd(spans, hidden, textLength, NovelTextSpan::Role::heading);
    return spans;
}

QList<NovelTextSpan> buildMentionDecoratedTextSpan(const QString &text, int base) {
    QList<NovelTextSpan> spans;
    if (!text.contains(QLatin1Char('@')) && !text.contains(QLatin1Char('#'))) return spans;
    QRegularExpressionMatchIterator matches = novelMarkerPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // In "他看向 @张三 说" this yields hidden 3 to 5, name 5 to 7 and hidden 7 to 8, each shifted by
        // `base`. Between two names the same blank can be covered twice, as the end of one marker
        // and the start of the next.
        const int start = novelDecorationHiddenFrom(text, match);
        const int nameStart = int(match.capturedStart(2));
        const int nameEnd = int(match.capturedEnd(2));
        novelDecorationAdd(spans, base + start, base + nameStart, NovelTextSpan::Role::hiddenMarker);
        novelDecorationAdd(spans, base + nameStart, base + nameEnd, NovelTextSpan::Role::markerName);
        novelDecorationAdd(spans, base + nameEnd, base + novelDecorationHiddenTo(text, nameEnd),
                           NovelTextSpan::Role::hiddenMarker);
    }
    return spans;
}

QList<NovelTextSpan> buildSceneTagDecoratedTextSpan(const QString &text, int base) {
    QList<NovelTextSpan> spans;
    if (!text.contains(QLatin1Char('#'))) return spans;
    // A "#" next to another "#" is no tag, so "##A" gives nothing. Unlike the inline marker, a tag
    // needs no blank before it. Commas stay outside the match and remain visible: "#客厅，#夜晚" gives
    // names at 1 to 3 and 5 to 7.
    static const QRegularExpression tag = novelDecorationPattern(R"((?<!#)#(?!#)([^\s#，,]+))");
    QRegularExpressionMatchIterator matches = tag.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const int start = int(match.capturedStart());
        novelDecorationAdd(spans, base + start, base + start + 1, NovelTextSpan::Role::hiddenMarker);
        novelDecorationAdd(spans, base + start + 1, base + int(match.capturedEnd()), NovelTextSpan::Role::markerName);
    }
    return spans;
}

QList<NovelTextSpan> buildDialogueDecoratedTextSpan(const QString &text, int base) {
    QList<NovelTextSpan> spans;
    // This is tested for each run, so a later run of the same block gets spans only when it starts
    // with "@" too.
    if (!text.startsWith(QLatin1Char('@'))) return spans;
    static const QRegularExpression speakerPattern =
        novelDecorationPattern(R"(^@([\u4e00-\u9fff\w]+)(?=\s|[(（]))");
    static const QRegularExpression openPattern = novelDecorationPattern(R"(\s*[(\uFF08]\s*)");
    static const QRegularExpression closePattern = novelDecorationPattern(R"(\s*[)\uFF09]\s*)");
    QList<NovelTextSpan> hidden;
    QList<NovelTextSpan> names;
    std::optional<std::pair<int, int>> speaker;
    // The speaker is a name at the very start, followed by whitespace or an opening parenthesis of
    // either width. The lookahead does not consume that character, which leaves the parenthesis to
    // openPattern.
    if (const QRegularExpressionMatch match = speakerPattern.match(text); match.hasMatch()) {
        speaker = std::pair{int(match.capturedStart(1)), int(match.capturedEnd(1))};
        novelDecorationAdd(hidden, 0, 1, NovelTextSpan::Role::hiddenMarker);
        novelDecorationAdd(names, speaker->first, speaker->second, NovelTextSpan::Role::markerName);
    }
    for (const QRegularExpression *pattern : {&openPattern, &closePattern}) {
        QRegularExpressionMatchIterator matches = pattern->globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // The parenthesis goes; a blank between it and a spaced word stays ("Li (quietly)"
            // reads "Li quietly").
            int from = int(match.capturedStart());
            int to = int(match.capturedEnd());
            // Both trims stop at the parenthesis, which is in every match of these patterns, so
            // the range never becomes empty.
            if (from < to && text.at(from) == QLatin1Char(' ') && novelDecorationSpacedBefore(text, from)) {
                while (from < to && text.at(from) == QLatin1Char(' ')) ++from;
            }
            // The mirror case: in "(quietly) said" the closing match covers the parenthesis and
            // the blank, and the blank is given back because "said" follows.
            if (from < to && text.at(to - 1) == QLatin1Char(' ') && novelDecorationSpacedAfter(text, to)) {
                while (to > from && text.at(to - 1) == QLatin1Char(' ')) --to;
            }
            novelDecorationAdd(hidden, from, to, NovelTextSpan::Role::hiddenMarker);
        }
    }
    QRegularExpressionMatchIterator markers = novelMarkerPattern().globalMatch(text);
    while (markers.hasNext()) {
        const QRegularExpressionMatch match = markers.next();
        // The name starts after the optional whitespace of group 1 and the one-character sign.
        const int s = int(match.capturedStart()) + int(match.capturedLength(1)) + 1;
        const int e = int(match.capturedEnd());
        // The marker pattern finds the speaker again at the start of the text; without this test
        // its spans would be collected twice. Blanks after a speaker are therefore hidden only as
        // part of a parenthesis match, as in "@张三 （低声）".
        if (speaker && speaker->first == s && speaker->second == e) continue;
        novelDecorationAdd(hidden, novelDecorationHiddenFrom(text, match), s, NovelTextSpan::Role::hiddenMarker);
        novelDecorationAdd(names, s, e, NovelTextSpan::Role::markerName);
        novelDecorationAdd(hidden, e, novelDecorationHiddenTo(text, e), NovelTextSpan::Role::hiddenMarker);
    }
    QList<NovelTextSpan> sorted = hidden + names;
    // Parentheses, names and signs come from separate scans, so they must be put in text order
    // before overlaps can be dropped. On equal starts the stable sort keeps hidden ranges ahead of
    // names.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const NovelTextSpan &a, const NovelTextSpan &b) { return a.start < b.start; });
    // `c` is the end of the last span kept, in run coordinates; the spans returned are ordered and
    // do not overlap.
    int c = 0;
    for (const NovelTextSpan &span : std::as_const(sorted)) {
        // A range that starts inside one already drawn is left out whole.
        if (span.start < c) continue;
        spans.append({base + span.start, base + span.end, span.role});
        c = span.end;
    }
    return spans;
}

NovelBlockDecoration decorateNovelBlock(NovelBlockKind kind, const DocumentNode &node) {
    NovelBlockDecoration decoration;
    // A node without a delta has no text to draw and yields neither heading nor spans.
    if (!node.delta) return decoration;
    const QString text = node.plainText();
    if (kind == NovelBlockKind::paragraph) decoration.heading = resolveNovelHeading(text);
    const int prefix = decoration.heading ? decoration.heading->prefixLength : 0;
    // The heading spans cover the whole text and come first; name spans are appended after them
    // and can lie inside the heading span.
    if (decoration.heading) decoration.spans = decorateHeadingSpanTree(int(text.size()), prefix);
    int offset = 0;
    for (const TextInsert &insert : node.delta->inserts()) {
        const int runStart = offset;
        const int runEnd = offset + int(insert.text.size());
        offset = runEnd;
        switch (kind) {
        case NovelBlockKind::paragraph: {
            // The heading splits a run at its prefix; each piece is its own run.
            const int cut = std::clamp(prefix, runStart, runEnd);
            // With prefix 3, a run from 0 to 10 is cut at 3, while for a run from 10 to 14 the
            // clamp gives 10 and only the second piece remains. Because the piece after the prefix
            // is searched on its own, the name in "# @Li" matches at its start and does not claim
            // the prefix's blank.
            if (cut > runStart) {
                decoration.spans += buildMentionDecoratedTextSpan(insert.text.left(cut - runStart), runStart);
            }
            if (runEnd > cut) decoration.spans += buildMentionDecoratedTextSpan(insert.text.mid(cut - runStart), cut);
            break;
        }
        case NovelBlockKind::scene:
            decoration.spans += buildSceneTagDecoratedTextSpan(insert.text, runStart);
            break;
        case NovelBlockKind::dialogue:
            decoration.spans += buildDialogueDecoratedTextSpan(insert.text, runStart);
            break;
        }
    }
    return decoration;
}

std::optional<NovelBlockKind> novelBlockKindOf(const QString &type) {
    if (type == BlockTypes::paragraph) return NovelBlockKind::paragraph;
    if (type == BlockTypes::sceneParagraph) return NovelBlockKind::scene;
    if (type == BlockTypes::dialogueParagraph) return NovelBlockKind::dialogue;
    return std::nullopt;
}

} // namespace inkvale
