/*
 * Tests the conversion of chapter Markdown into reading text, first with a table of inputs and
 * outputs, then by holding its hand-written scanners against plain regular expressions. The
 * ByPattern functions apply those expressions pass by pass and serve as the reference, so a
 * deliberate change to such a rule has to be made here as well. Inputs for the comparison are all
 * strings of a small alphabet up to some length, plus longer random ones from fixed seeds. The
 * last test feeds very long lines on which backtracking or repeated scanning would be slow.
 */
#include "features/reader/domain/reader_markdown_normalizer.h"
#include "features/reader/domain/reader_text_patterns.h"
#include "shared/domain/text_rules.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace inkvale {
namespace {

// The name is printed when a row fails, and the loop carries on with the next row. QString's ==
// treats null and empty as equal, so an expected QString() accepts either.
struct NormaliserCase {
    const char *name;
    QString input;
    QString expected;
};

// Every rule of the normaliser, input to output.
TEST(ReaderMarkdownNormalizerTest, TurnsChapterMarkdownIntoReadingText) {
    // Several rows differ in one respect only. "#客厅 #深夜" is a scene line joined with a full-width
    // comma, but "#a b" is prose because "b" has no mark. A fence with three metadata lines of
    // four vanishes, while one of two keeps the fence's text and loses only the metadata line. An
    // unclosed fence stays as text, yet its "title: A" line still goes. Metadata is judged by
    // shape, so "note: see above" disappears too, while a key with a capital letter stays.
    const QList<NormaliserCase> cases = {
        {"blank runs", QStringLiteral("A\nB\n\n\n\nC"), QStringLiteral("A\nB\n\nC")},
        {"line breaks of every kind", QStringLiteral("A\r\nB\rC"), QStringLiteral("A\nB\nC")},
        {"scene line", QStringLiteral("#客厅 #深夜"), QStringLiteral("客厅，深夜")},
        {"scene line with commas", QStringLiteral("#客厅，#深夜, #雨"), QStringLiteral("客厅，深夜，雨")},
        {"reference-only line", QStringLiteral("@主角 #长安"), QStringLiteral("主角、长安")},
        {"dialogue with a Latin speaker", QStringLiteral("@Hero (smiling) Hi"), QStringLiteral("HerosmilingHi")},
        {"dialogue with a Chinese speaker", QStringLiteral("@主角 （笑）你好"), QStringLiteral("主角笑你好")},
        {"Chinese mention", QStringLiteral("他看着 @主角 笑了"), QStringLiteral("他看着主角笑了")},
        {"Latin mention", QStringLiteral("ask @Hero now"), QStringLiteral("ask Hero now")},
        {"mention without spaces", QStringLiteral("看@主角"), QStringLiteral("看主角")},
        {"tag within prose", QStringLiteral("#a b"), QStringLiteral("a b")},
        {"double spaces", QStringLiteral("a  b   c"), QStringLiteral("a b c")},
        {"yaml metadata fence", QStringLiteral("A\n\n```yaml\ntitle: A\nauthor: B\n```\n\nB"), QStringLiteral("A\n\nB")},
        {"one-line json fence", QStringLiteral("```json\n{\"a\": 1}\n```"), QStringLiteral("{\"a\": 1}")},
        {"empty fence", QStringLiteral("A\n```\n\n```\nB"), QStringLiteral("A\n\nB")},
        {"prose fence", QStringLiteral("```\n第一行\n第二行\n```"), QStringLiteral("第一行\n第二行")},
        {"two lines, one metadata", QStringLiteral("```text\ntitle: A\nplain prose\n```"), QStringLiteral("plain prose")},
        {"four lines, three metadata", QStringLiteral("```yaml\na: 1\nb = 2\nc: 3\nprose here\n```"), QString()},
        {"placeholder block", QStringLiteral("```\nPlaceholder\nkey: v\n```"), QString()},
        {"unclosed fence", QStringLiteral("```yaml\ntitle: A"), QStringLiteral("```yaml")},
        {"metadata line in upper case stays", QStringLiteral("Title: Summary"), QStringLiteral("Title: Summary")},
        {"metadata line goes", QStringLiteral("title: summary\nprose"), QStringLiteral("prose")},
        {"prose shaped like metadata goes", QStringLiteral("note: see above"), QString()},
        {"placeholder and ::text lines", QStringLiteral("PLACEHOLDER\n::text\nA"), QStringLiteral("A")},
        {"heading", QStringLiteral("# Title\n\nBody"), QStringLiteral("Title\n\nBody")},
        {"heading after a blank line", QStringLiteral("A\n\n## Title"), QStringLiteral("A\n\nTitle")},
        {"quote", QStringLiteral("A\n\n> said"), QStringLiteral("A\n\nsaid")},
        {"inline markers", QStringLiteral("![alt](a.png) and [link](u) **b** *i* `c`"),
         QStringLiteral("alt and link b i c")},
        {"ideographic space lines", QStringLiteral("A\n\u3000\u3000\nB"), QStringLiteral("A\n\nB")},
        {"byte-order mark", QStringLiteral("\uFEFFA"), QStringLiteral("A")},
        {"empty", QString(), QString()},
    };
    for (const NormaliserCase &row : cases) {
        EXPECT_EQ(normalizeReaderMarkdown(row.input), row.expected) << row.name;
    }
}

TEST(ReaderMarkdownNormalizerTest, MetadataBlocksNeedAllButOneLine) {
    // Blank lines are not counted. Three metadata lines of four are enough and two of four are
    // not. One of one and one of two fail although at most one line is missing, so a block also
    // needs at least two metadata lines.
    EXPECT_FALSE(_looksLikeReaderMetadataBlock(QStringLiteral("title: A")));
    EXPECT_FALSE(_looksLikeReaderMetadataBlock(QStringLiteral("title: A\nplain prose")));
    EXPECT_TRUE(_looksLikeReaderMetadataBlock(QStringLiteral("title: A\n\nauthor: B")));
    EXPECT_TRUE(_looksLikeReaderMetadataBlock(QStringLiteral("a: 1\nb: 2\nc: 3\nprose")));
    EXPECT_FALSE(_looksLikeReaderMetadataBlock(QStringLiteral("a: 1\nb: 2\nprose\nmore prose")));
    EXPECT_FALSE(_looksLikeReaderMetadataBlock(QStringLiteral("\n \n")));
    // An identifier of more than 41 characters is no key.
    EXPECT_FALSE(_isReaderMetadataLine(QString(42, QLatin1Char('a')) + QStringLiteral(": v")));
    EXPECT_TRUE(_isReaderMetadataLine(QString(41, QLatin1Char('a')) + QStringLiteral(": v")));
}

// Every string of a small alphabet, up to a length.
QStringList everyString(const QString &alphabet, int maxLength) {
    // Starts with the empty string, so it is tested as well. level holds the strings of exactly
    // the previous length, and each round extends them by one character. The count grows as a
    // power of the alphabet: six characters up to length 6 give 55,987 strings, so raise maxLength
    // with care.
    QStringList out{QString()};
    QStringList level{QString()};
    for (int length = 1; length <= maxLength; ++length) {
        QStringList next;
        for (const QString &prefix : level) {
            for (const QChar c : alphabet) next << prefix + c;
        }
        out << next;
        level = next;
    }
    return out;
}

// The seed fixes the sequence, so a failing string turns up again on the next run. Repeating a
// character in the alphabet makes it more likely: "``\n\na y:" yields a backtick twice as often as
// an "a". The alphabet must not be empty, since a character is picked from it by index.
QStringList randomStrings(const QString &alphabet, int count, int maxLength, quint32 seed) {
    QRandomGenerator random(seed);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        QString text;
        // bounded excludes its upper limit, so the added 1 lets lengths run from 0 to maxLength
        // inclusive.
        const int length = int(random.bounded(maxLength + 1));
        for (int k = 0; k < length; ++k) text += alphabet.at(int(random.bounded(alphabet.size())));
        out << text;
    }
    return out;
}

// The scene test decides token by token what the written pattern decides by backtracking.
TEST(ReaderMarkdownNormalizerTest, SceneTokenCheckAgreesWithThePattern) {
    // \S also matches "#" and commas, so "#a,#a" can be read as one token or as two. That
    // ambiguity is what makes the pattern retry many splits on a long line that fails at its end.
    const QRegularExpression pattern(
        TextRules::scriptPattern(QStringLiteral(R"(^#\S+([,\uFF0C ]+#\S+)*[,\uFF0C ]*$)")));
    const QString alphabet = QStringLiteral("#a,\uFF0C \t");
    for (const QString &line : everyString(alphabet, 6)) {
        EXPECT_EQ(_looksLikeSceneParagraph(line), pattern.match(line).hasMatch()) << line.toStdString();
    }
    for (const QString &line : randomStrings(QStringLiteral("#a, "), 3000, 16, 7)) {
        EXPECT_EQ(_looksLikeSceneParagraph(line), pattern.match(line).hasMatch()) << line.toStdString();
    }
}

// The written patterns, applied as they are: what the one-pass scanners must equal.
QString inlineMarkersByPattern(const QString &text) {
    // Alt texts and link labels are trimmed, but bold, italic and code text keep their inner
    // spaces: "[ a ](u)" gives "a", while "** a **" gives " a ".
    const auto trimmed1 = [](const QRegularExpressionMatch &m) { return TextRules::trim(m.captured(1)); };
    const auto group1 = [](const QRegularExpressionMatch &m) { return m.captured(1); };
    // The order of passes matters. Links before images would turn "![alt](a.png)" into "!alt", and
    // italics before bold would match inside "**b**" and leave "*b*".
    QString out = readerReplaceEach(text, readerPattern(QStringLiteral(R"(!\[([^\]]*)\]\(([^)]+)\))")), trimmed1);
    out = readerReplaceEach(out, readerPattern(QStringLiteral(R"(\[([^\]]+)\]\(([^)]+)\))")), trimmed1);
    out = readerReplaceEach(out, readerPattern(QStringLiteral(R"(\*\*([^*]+)\*\*)")), group1);
    out = readerReplaceEach(out, readerPattern(QStringLiteral(R"(\*([^*]+)\*)")), group1);
    return readerReplaceEach(out, readerPattern(QStringLiteral("`([^`]+)`")), group1);
}

QString fencesByPattern(const QString &text) {
    // The text after the opening backticks may hold no backtick, and the lazy body stops at the
    // first line break followed by three backticks. Opening and closing each need their own line
    // break, so "```\n```" is not a fence.
    const QRegularExpression fence(QStringLiteral("```([^\\n`]*)\\n([\\s\\S]*?)\\n```"));
    return readerReplaceEach(text, fence, [](const QRegularExpressionMatch &m) {
        const QString body = TextRules::trim(m.captured(2));
        // The drop decision gets the trimmed body and the lower-cased tag, so "YAML" and "yaml"
        // count alike. A kept block loses its fence lines and outer blanks.
        return _shouldDropFencedBlock(body, TextRules::trim(m.captured(1)).toLower()) ? QString() : body;
    });
}

QString inlineReferencesByPattern(const QString &text) {
    // Mentions with whitespace on both sides come first, because the next pass removes the "@" and
    // with it the only sign of where spacing depends on the name: "ask @Hero now" keeps its
    // spaces, "他看着 @主角 笑了" loses them.
    QString out = readerReplaceEach(text, readerPattern(QStringLiteral(R"(\s+@([\u4e00-\u9fff\w]+)\s+)")),
                                    [](const QRegularExpressionMatch &m) {
                                        return _readerMentionSpacingReplacement(m.captured(1), true);
                                    });
    out = readerReplaceEach(out, readerPattern(QStringLiteral(R"(@([\u4e00-\u9fff\w]+))")),
                            [](const QRegularExpressionMatch &m) { return m.captured(1); });
    out = readerReplaceEach(out, readerPattern(QStringLiteral(R"(#([\u4e00-\u9fff\w]+))")),
                            [](const QRegularExpressionMatch &m) { return m.captured(1); });
    // Picks up a mark left over from doubled ones. "##a" becomes "#a" in the pass before and "a"
    // here, but "x##a" ends as "x#a", since this pattern needs whitespace or a line edge on both
    // sides.
    out = readerReplaceEach(out, readerPattern(QStringLiteral(R"((?<!\S)[#@]([\u4e00-\u9fff\w]+)(?!\S))")),
                            [](const QRegularExpressionMatch &m) { return m.captured(1); });
    // Collapses runs of the plain space only; tabs are left as they are.
    out = readerReplaceEach(out, readerPattern(QStringLiteral(" {2,}")),
                            [](const QRegularExpressionMatch &) { return QStringLiteral(" "); });
    return TextRules::trim(out);
}

QString dialogueByPattern(const QString &line) {
    QString out = line;
    // The speaker is settled before the brackets go. In "@Hero (smiling) Hi" each bracket then
    // takes the whitespace around it along, which gives "HerosmilingHi".
    const QRegularExpressionMatch head = readerPattern(QStringLiteral(R"(^@([\u4e00-\u9fff\w]+)\s+)")).match(out);
    if (head.hasMatch()) out = _readerMentionSpacingReplacement(head.captured(1), false) + out.mid(head.capturedEnd());
    out = readerRemoveAll(out, readerPattern(QStringLiteral(R"(\s*[\uFF08(]\s*)")));
    out = readerRemoveAll(out, readerPattern(QStringLiteral(R"(\s*[)\uFF09]\s*)")));
    return inlineReferencesByPattern(out);
}

// The scanners that keep hostile text linear give what the written patterns give.
TEST(ReaderMarkdownNormalizerTest, OnePassScannersAgreeWithTheWrittenPatterns) {
    // The shortest link, "[a](a)", has six characters, so the strings of up to five check
    // incomplete markers, which must stay unchanged. Whole ones can arise among the random strings
    // of up to 18.
    for (const QString &text : everyString(QStringLiteral("![]()a"), 5) +
                                   randomStrings(QStringLiteral("![]()a *`"), 4000, 18, 11)) {
        EXPECT_EQ(_stripReaderInlineMarkers(text), inlineMarkersByPattern(text)) << text.toStdString();
    }
    // Eight is the length of the shortest fence, three backticks, two line breaks and three
    // backticks; a smaller limit would leave complete fences to the random strings.
    for (const QString &text : everyString(QStringLiteral("`\na"), 8) +
                                   randomStrings(QStringLiteral("``\n\na y:"), 4000, 24, 13)) {
        EXPECT_EQ(_replaceReaderFencedBlocks(text), fencesByPattern(text)) << text.toStdString();
    }
    const QRegularExpression reference = readerPattern(QStringLiteral(R"(([@#])([\u4e00-\u9fff\w]+))"));
    const QRegularExpression separators = readerPattern(QStringLiteral(R"([\s,\uFF0C\u3001]+)"));
    // Unlike the separators above, this token does not end at U+3001 or at another "#", so "#a、#a"
    // is a single scene token with the name "a、#a".
    const QRegularExpression sceneToken = readerPattern(QStringLiteral(R"(#([^\s,\uFF0C]+))"));
    // Reference for both joining functions: collects one group from each match, trims it, skips
    // empty names and joins the rest with the given character.
    const auto groupsJoined = [](const QRegularExpression &pattern, const QString &text, int group, QChar glue) {
        QStringList names;
        QRegularExpressionMatchIterator it = pattern.globalMatch(text);
        while (it.hasNext()) {
            const QString name = TextRules::trim(it.next().captured(group));
            if (!name.isEmpty()) names << name;
        }
        return names.join(glue);
    };
    for (const QString &text : everyString(QStringLiteral("@#a,\u3001 "), 5)) {
        // A line qualifies if it has at least one reference and nothing but separators besides.
        // "@a #a" passes, "@a a" leaves an "a" behind, and a lone comma has no reference.
        const bool byPattern = reference.match(text).hasMatch() &&
                               readerRemoveAll(readerRemoveAll(text, reference), separators).isEmpty();
        EXPECT_EQ(_looksLikeStoryReferenceOnlyLine(text), byPattern) << text.toStdString();
        // Both joining functions are compared on lines that do not qualify too, so they must match
        // the patterns on any of these inputs.
        EXPECT_EQ(_normalizeReferenceOnlyLine(text), groupsJoined(reference, text, 2, QChar(0x3001))) << text.toStdString();
        EXPECT_EQ(_normalizeSceneParagraph(text), groupsJoined(sceneToken, text, 1, QChar(0xFF0C))) << text.toStdString();
    }
    for (const QString &text : randomStrings(QStringLiteral("@@a中  (（)）#"), 4000, 14, 17)) {
        // The leading "@" puts each line in the form of dialogue, though a name need not follow
        // it; the inline check below takes the same text without it.
        const QString line = QLatin1Char('@') + text;
        EXPECT_EQ(_normalizeDialogueParagraph(line), dialogueByPattern(line)) << line.toStdString();
        EXPECT_EQ(_normalizeInlineStoryReferences(text), inlineReferencesByPattern(text)) << text.toStdString();
    }
}

// Lines that make the written patterns backtrack read as plain text, and quickly.
TEST(ReaderMarkdownNormalizerTest, HostileLinesNeverStall) {
    // Nothing here measures time, so a scanner that has become slow shows up as a test that drags
    // on. The final "b" has no mark, so the scene check fails only at the very end of 2,001
    // tokens.
    QString scene;
    for (int i = 0; i < 2000; ++i) scene += QStringLiteral("#a,");
    scene += QStringLiteral("#a b");
    EXPECT_FALSE(_looksLikeSceneParagraph(scene));
    // As prose the line loses its marks but keeps its ASCII commas; a scene line would have been
    // joined with full-width ones.
    EXPECT_TRUE(normalizeReaderMarkdown(scene).startsWith(QStringLiteral("a,a,")));

    // A metadata-shaped line whose value backtracks over a long blank run (the value cannot
    // cross the line separator): the match limit stops it, and the line counts as prose.
    const QString backtracking = QStringLiteral("a:") + QString(100000, QLatin1Char(' ')) + QStringLiteral("b") +
                                 QChar(0x2028) + QStringLiteral("c");
    EXPECT_FALSE(_isReaderMetadataLine(backtracking));

    QString fences;
    // An "x" stands between each line break and the next backticks, so none of the 20,000 openers
    // has a closing fence. Searching to the end of the text for each would take quadratic time;
    // the result must be the input unchanged.
    for (int i = 0; i < 20000; ++i) fences += QStringLiteral("```a\nx");
    EXPECT_EQ(_replaceReaderFencedBlocks(fences), fences);

    QString brackets;
    for (int i = 0; i < 50000; ++i) brackets += QStringLiteral("![");
    // The only closing bracket comes last and is followed by "x" instead of "(", so each of the
    // 50,000 openers could be scanned to the end without forming an image or link.
    brackets += QStringLiteral("]x");
    EXPECT_EQ(_stripReaderInlineMarkers(brackets), brackets);

    const QString longLine = QStringLiteral("@a b") + QString(200000, QLatin1Char(' ')) + QStringLiteral("(c");
    // The space after the speaker "a" survives, while the long blank run is removed along with the
    // bracket, which joins "b" and "c".
    EXPECT_EQ(normalizeReaderMarkdown(longLine), QStringLiteral("a bc"));
}

} // namespace
} // namespace inkvale
