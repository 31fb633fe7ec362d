/*
 * Times the Markdown codecs on about 1 MB of generated text, and the editor state on a chapter of
 * about 300,000 characters: single-character insertions, undoing and redoing them, and swapping
 * the whole document. All text comes from novelChapter, whose fixed default seed gives the
 * benchmarks the same prose. The editing benchmarks decode that prose into an EditorState first
 * and keep this preparation out of the timing.
 */
#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/editor_state.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

using namespace inkvale;

namespace {

// A deterministic novel chapter: CJK prose in paragraphs of 40 to 240 characters with an
// occasional line feed, 5 % dialogue lines, 2 % scene lines, indented first lines.
QString novelChapter(qsizetype targetUtf8Bytes, unsigned seed = 7) {
    // The generator's sequence is fixed by the C++ standard but the distributions' results are
    // not, so the text is the same from run to run yet may differ between standard libraries.
    std::mt19937 random(seed);
    const QString prose = QStringLiteral(
        "夜色沉沉雨声渐密他推开木门走进客厅灯火在风里摇晃墙上的旧钟停在三点一刻桌上放着半杯冷茶与一封没有署名的信"
        "她说过会回来可是院子里的梧桐叶落了一地也没有等到脚步声远处传来犬吠像是某种迟到的回答");
    QString out;
    // The target is in UTF-8 bytes and the string holds UTF-16 units. The Chinese characters here
    // take three bytes but one unit, so half the target is more than enough: about 350,000 units
    // for 1 MB, against 524,288 reserved.
    out.reserve(targetUtf8Bytes / 2);
    qsizetype bytes = 0;
    while (bytes < targetUtf8Bytes) {
        const int roll = std::uniform_int_distribution<int>(1, 100)(random);
        QString paragraph;
        // Rolls 1 and 2 give a scene line, 3 to 7 a dialogue line and 8 to 100 prose.
        if (roll <= 2) {
            paragraph = QStringLiteral("#客厅，#夜晚");
        } else if (roll <= 7) {
            paragraph = QStringLiteral("@张三（低声）：“") + prose.mid(std::uniform_int_distribution<int>(0, 60)(random), 24) +
                        QStringLiteral("。”");
        } else {
            const int length = std::uniform_int_distribution<int>(40, 240)(random);
            paragraph = QStringLiteral("　　");
            // The drawn length is a lower bound. Each pass adds 19 units, so a draw of 100 goes
            // from the indent of 2 to 116 in six passes, and the full stop makes it 117.
            while (paragraph.size() < length) {
                // The last possible start is 20 before the end, so 18 characters are always there
                // to take.
                paragraph += prose.mid(std::uniform_int_distribution<int>(0, static_cast<int>(prose.size()) - 20)(random), 18);
                // One time in thirty the piece ends in a single line feed, which stays within the
                // paragraph; only the empty line added below separates paragraphs.
                paragraph += std::uniform_int_distribution<int>(1, 30)(random) == 1 ? QStringLiteral("\n") : QStringLiteral("，");
            }
            paragraph += QStringLiteral("。");
        }
        out += paragraph;
        out += QStringLiteral("\n\n");
        // The two extra bytes are the line feeds after the paragraph. The result passes the target
        // by less than one paragraph and its separator.
        bytes += paragraph.toUtf8().size() + 2;
    }
    return out;
}

EditorDocument documentOfLength(qsizetype characters) {
    // Three bytes for each Chinese character: 300,000 characters ask for 900,000 bytes. Line feeds
    // take one byte and separators are not block text, so the length is approximate and the
    // insertion benchmark measures it with documentLength.
    return decodeEditorDocumentFromMarkdown(novelChapter(characters * 3), EditorProfile::novel);
}

qsizetype documentLength(const EditorDocument &document) {
    qsizetype length = 0;
    for (const DocumentNode &node : document.root().children) length += node.textLength();
    return length;
}

void BM_NovelDecode1MB(benchmark::State &state) {
    const QString markdown = novelChapter(1024 * 1024);
    for (auto _ : state) {
        EditorDocument document = decodeEditorDocumentFromMarkdown(markdown, EditorProfile::novel);
        benchmark::DoNotOptimize(document);
    }
    // Counts UTF-8 bytes, not the UTF-16 units that size() of the string would give.
    state.SetBytesProcessed(state.iterations() * markdown.toUtf8().size());
    // This extra decode runs after the loop has ended, so it is not timed.
    state.counters["blocks"] = static_cast<double>(decodeEditorDocumentFromMarkdown(markdown, EditorProfile::novel).root().children.size());
}
BENCHMARK(BM_NovelDecode1MB)->Unit(benchmark::kMillisecond);

void BM_NovelEncode1MB(benchmark::State &state) {
    const QString markdown = novelChapter(1024 * 1024);
    const EditorDocument document = decodeEditorDocumentFromMarkdown(markdown, EditorProfile::novel);
    for (auto _ : state) {
        QString encoded = encodeEditorDocumentToMarkdown(document, EditorProfile::novel);
        benchmark::DoNotOptimize(encoded);
    }
    state.SetBytesProcessed(state.iterations() * markdown.toUtf8().size());
}
BENCHMARK(BM_NovelEncode1MB)->Unit(benchmark::kMillisecond);

// A document-profile body of about 1 MB through md4c and back, for comparison.
void BM_DocumentRoundTrip1MB(benchmark::State &state) {
    QString markdown;
    // Splitting at the empty lines gives back the generated paragraphs, and skipping empty parts
    // drops the one after the final separator.
    const QStringList prose = novelChapter(1024 * 1024).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    for (qsizetype k = 0; k < prose.size(); ++k) {
        // Paragraphs 0, 40 and 80 are preceded by headings numbered 1, 2 and 3.
        if (k % 40 == 0) markdown += QStringLiteral("## 第%1节\n\n").arg(k / 40 + 1);
        // Every ninth paragraph becomes a list item and each one starts with bold text, so the
        // parser meets more than plain prose.
        markdown += (k % 9 == 0 ? QStringLiteral("- ") : QString()) + QStringLiteral("**重点** ") + prose.at(k) + QStringLiteral("\n\n");
    }
    for (auto _ : state) {
        const EditorDocument document = decodeEditorDocumentFromMarkdown(markdown, EditorProfile::document);
        QString encoded = encodeEditorDocumentToMarkdown(document, EditorProfile::document);
        benchmark::DoNotOptimize(encoded);
    }
    state.SetBytesProcessed(state.iterations() * markdown.toUtf8().size());
}
BENCHMARK(BM_DocumentRoundTrip1MB)->Unit(benchmark::kMillisecond);

// The same chapter as one block with single line feeds (a pasted web-novel chapter).
EditorDocument singleBlockOfLength(qsizetype characters) {
    QStringList lines;
    const EditorDocument blocks = documentOfLength(characters);
    for (const DocumentNode &node : blocks.root().children) lines.append(node.plainText());
    EditorDocument document;
    // The joined text goes straight into one paragraph node without passing through the decoder,
    // so its line feeds cannot split it into blocks.
    document.root().children.push_back(DocumentNode::paragraph(lines.join(QLatin1Char('\n'))));
    return document;
}

// 10,000 single-character insertions into a 300,000-character chapter, each its own
// transaction: at random places (0), as one typing burst (1), at random places of a chapter
// that is a single block (2). Reports the median and the 99th percentile.
void BM_InsertTransactions300K(benchmark::State &state) {
    const bool typingBurst = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        EditorState editor(state.range(0) == 2 ? singleBlockOfLength(300000) : documentOfLength(300000));
        // The first limit is twice the number of insertions, leaving room for a step for each of
        // them.
        editor.setHistoryLimits(20000, 64 * 1024 * 1024);
        const qsizetype length = documentLength(editor.document());
        const int blocks = static_cast<int>(editor.document().root().children.size());
        std::mt19937 random(11);
        std::vector<double> micros;
        micros.reserve(10000);
        // The burst starts at the beginning of the middle block and stays in that block; the
        // random cases draw a new place before each insertion.
        int block = blocks / 2;
        int offset = 0;
        editor.updateSelection(TextSelection::caret({block}, offset));
        state.ResumeTiming();
        for (int k = 0; k < 10000; ++k) {
            if (!typingBurst) {
                block = std::uniform_int_distribution<int>(0, blocks - 1)(random);
                // Read again every time because earlier insertions have lengthened the blocks. The
                // offset may equal the length, which appends at the end of the block.
                const int textLength = static_cast<int>(editor.document().root().children[static_cast<size_t>(block)].textLength());
                offset = std::uniform_int_distribution<int>(0, textLength)(random);
            }
            // Built before the clock starts, so the samples cover apply alone.
            EditorTransaction transaction;
            transaction.insertText({block}, offset, QStringLiteral("字"))
                .setHistory(typingBurst ? EditorTransaction::History::typing : EditorTransaction::History::newStep)
                .setSelectionAfter(TextSelection::caret({block}, offset + 1));
            const auto started = std::chrono::steady_clock::now();
            editor.apply(std::move(transaction));
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
            // Moves past the character just typed, so the next one lands right after it, where the
            // caret was left.
            if (typingBurst) ++offset;
        }
        state.PauseTiming();
        std::sort(micros.begin(), micros.end());
        // Entries 5000 and 9900 of the 10,000 sorted samples. Each pass overwrites the counters,
        // so the values shown are those of the last pass.
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
        // The length before the insertions, since it was measured ahead of them.
        state.counters["chars"] = static_cast<double>(length);
        state.counters["undo_steps"] = editor.history().undoCount();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_InsertTransactions300K)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// Undoing the 10,000 insertions above, one step at a time, then redoing them.
void BM_UndoAllThenRedoAll(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        EditorState editor(documentOfLength(300000));
        editor.setHistoryLimits(20000, 64 * 1024 * 1024);
        const int blocks = static_cast<int>(editor.document().root().children.size());
        // The same seed and the same order of draws, block first and then offset, repeat the
        // insertions of the random case above on the same chapter.
        std::mt19937 random(11);
        for (int k = 0; k < 10000; ++k) {
            const int block = std::uniform_int_distribution<int>(0, blocks - 1)(random);
            const int textLength = static_cast<int>(editor.document().root().children[static_cast<size_t>(block)].textLength());
            editor.apply(EditorTransaction().insertText({block}, std::uniform_int_distribution<int>(0, textLength)(random),
                                                        QStringLiteral("字")));
        }
        state.ResumeTiming();
        // The library's time covers both directions together; this clock splits it into the two
        // counters.
        const auto started = std::chrono::steady_clock::now();
        // Each loop runs until the editor reports that nothing is left to take back or repeat, so
        // the counts are the steps really made.
        int undone = 0;
        while (editor.undo()) ++undone;
        const auto undoneAt = std::chrono::steady_clock::now();
        int redone = 0;
        while (editor.redo()) ++redone;
        state.PauseTiming();
        state.counters["undo_all_ms"] = std::chrono::duration<double, std::milli>(undoneAt - started).count();
        state.counters["redo_all_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - undoneAt).count();
        state.counters["steps"] = undone;
        benchmark::DoNotOptimize(redone);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoAllThenRedoAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// Replacing a 300,000-character chapter by another (an import) and taking it back.
void BM_ReplaceDocumentUndoRedo(benchmark::State &state) {
    EditorState editor(documentOfLength(300000));
    const EditorDocument other = documentOfLength(300000);
    for (auto _ : state) {
        // The four calls end on an undo, so every pass starts from the original chapter and the
        // editor need not be rebuilt. One pass covers one replacement, two undos and one redo.
        editor.apply(EditorTransaction().replaceDocument(other));
        editor.undo();
        editor.redo();
        editor.undo();
    }
}
BENCHMARK(BM_ReplaceDocumentUndoRedo)->Unit(benchmark::kMillisecond);

} // namespace
