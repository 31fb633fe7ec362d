/*
 * Builds a document tree from a seeded generator and returns it as Markdown. All lengths, text
 * offsets and to-do ticks come from one stream of draws, so adding, removing or reordering a draw
 * changes all the text after it, and timings no longer compare with earlier ones.
 */
#pragma once

#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/domain/editor_keys.h"

#include <random>

namespace inkvale::bench {

// Fixture F6: a document-profile chapter of about 50,000 characters in 50 sections, each a
// heading, paragraphs with bold, italic and links, and lists (nested, numbered, to-do); 20
// images and 5 tables among them. Written by the document encoder, as the app saves it.
inline QString documentChapterF6(unsigned seed = 11) {
    std::mt19937 random(seed);
    // Both ends are included. The standard leaves the distribution's algorithm open, so one seed
    // can give different text with another standard library.
    const auto number = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const QString prose = QStringLiteral(
        "本章介绍写作工具的基本用法，包括结构、版本与导出。The outline keeps every chapter in order, "
        "and notes stay beside the text. 段落之间保持简洁，例子放在列表里，表格用来对照选项。");
    // Joins 28-character pieces of the prose and cuts the result to length: 50 takes two pieces,
    // 56 characters, and drops 6. Starting no later than 30 before the end keeps each piece whole.
    const auto sentence = [&](int length) {
        QString out;
        while (out.size() < length) out += prose.mid(number(0, static_cast<int>(prose.size()) - 30), 28);
        return out.left(length);
    };
    // Comes out 18 characters longer than asked when length divides by four: 120 gives 60 + 8 + 30
    // + 2 + 8 + 30 = 138.
    const auto paragraph = [&](int length) {
        TextDelta delta(sentence(length / 2));
        delta.append(sentence(8), {{InlineAttributes::bold, true}});
        delta.append(sentence(length / 4));
        delta.append(QStringLiteral("链接"), {{InlineAttributes::href, QStringLiteral("https://example.com/doc")}});
        delta.append(sentence(8), {{InlineAttributes::italic, true}});
        delta.append(sentence(length / 4));
        return DocumentNode::textBlock(BlockTypes::paragraph, delta);
    };
    const auto item = [&](QLatin1String type) {
        DocumentNode node = DocumentNode::textBlock(type, sentence(number(20, 50)));
        // Only to-do items make this extra draw.
        if (type == BlockTypes::todoList) node.attributes.insert(BlockAttributes::checked, number(0, 1) == 1);
        return node;
    };

    EditorDocument document;
    auto &blocks = document.root().children;
    int images = 0;
    for (int section = 0; section < 50; ++section) {
        DocumentNode heading = DocumentNode::textBlock(BlockTypes::heading, QStringLiteral("第%1节 ").arg(section + 1) + sentence(12));
        heading.attributes.insert(BlockAttributes::level, 1 + section % 3);
        blocks.push_back(heading);
        for (int k = 0; k < 3; ++k) blocks.push_back(paragraph(number(110, 170)));
        const QLatin1String listType = section % 3 == 0 ? BlockTypes::bulletedList
                                       : section % 3 == 1 ? BlockTypes::numberedList
                                                          : BlockTypes::todoList;
        for (int k = 0; k < 4; ++k) {
            DocumentNode node = item(listType);
            // The second item carries the nesting, bulleted whatever the outer list is. A braced
            // list is evaluated left to right, so the order of draws is fixed.
            if (k == 1) node.children = {item(BlockTypes::bulletedList), item(BlockTypes::bulletedList)};
            blocks.push_back(node);
        }
        // Two sections in five, 0, 3, 5, 8 and so on, which makes 20 images over 50 sections.
        if (section % 5 == 0 || section % 5 == 3) {
            DocumentNode image(BlockTypes::image);
            image.attributes.insert(BlockAttributes::url, QStringLiteral("/images/figure-%1.png").arg(++images));
            blocks.push_back(image);
        }
        // Sections 4, 14, 24, 34 and 44, hence five tables.
        if (section % 10 == 4) {
            DocumentNode table(BlockTypes::table, {{BlockAttributes::columnCount, 4}, {BlockAttributes::rowCount, 5}});
            // Cells go in column by column: column 2, row 3 is child 2 * 5 + 3 = 13. The position
            // attributes have to agree with the two counts above.
            for (int column = 0; column < 4; ++column) {
                for (int row = 0; row < 5; ++row) {
                    DocumentNode cell(BlockTypes::tableCell, {{BlockAttributes::columnPosition, column}, {BlockAttributes::rowPosition, row}});
                    cell.children.push_back(DocumentNode::paragraph(sentence(10)));
                    table.children.push_back(cell);
                }
            }
            blocks.push_back(table);
        }
        blocks.push_back(paragraph(number(70, 120)));
    }
    return encodeEditorDocumentToMarkdown(document, EditorProfile::document);
}

} // namespace inkvale::bench
