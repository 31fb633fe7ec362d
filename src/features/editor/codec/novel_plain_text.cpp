#include "features/editor/codec/novel_plain_text.h"

#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/novel_text_patterns.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

static void novelPlainTextAddPart(EditorDocument &document, const QString &text, qsizetype from, qsizetype to) {
    const QString part = TextRules::trimRight(text.mid(from, to - from));
    if (part.isEmpty() || TextRules::isBlank(part)) return;
    document.root().children.push_back(DocumentNode::paragraph(part));
}

EditorDocument novelPlainTextToDocument(const QString &input) {
    QString text = TextRules::replaceLoneSurrogates(input);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.remove(QChar(0xFEFF));

    EditorDocument document;
    const qsizetype n = text.size();
    qsizetype partStart = 0;
    qsizetype i = 0;
    // Splits at "\n[ \t]*\n+": a line feed, blanks, then one or more line feeds.
    while (i < n) {
        if (text.at(i) != u'\n') {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && (text.at(j) == u' ' || text.at(j) == u'\t')) ++j;
        if (j >= n || text.at(j) != u'\n') {
            ++i;
            continue;
        }
        while (j < n && text.at(j) == u'\n') ++j;
        novelPlainTextAddPart(document, text, partStart, i);
        partStart = j;
        i = j;
    }
    novelPlainTextAddPart(document, text, partStart, n);
    if (document.root().children.empty()) return EditorDocument::blank();
    return document;
}

void convertMatchedParagraphNodes(DocumentNode &node) {
    for (DocumentNode &child : node.children) {
        if (child.type == BlockTypes::paragraph) {
            const QString text = child.plainText();
            if (isSceneParagraphText(text)) {
                child.type = BlockTypes::sceneParagraph;
                continue;
            }
            if (isDialogueText(text)) {
                child.type = BlockTypes::dialogueParagraph;
                continue;
            }
        }
        // The children of a converted block keep their types.
        convertMatchedParagraphNodes(child);
    }
}

EditorDocument normalizeNovelEditorDocument(EditorDocument document) {
    if (document.root().children.empty()) return EditorDocument::blank();
    convertMatchedParagraphNodes(document.root());
    return document;
}

} // namespace inkvale
