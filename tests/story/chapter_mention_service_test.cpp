/*
 * Scans small in-memory documents for @ mentions and # tags and compares what the service reports
 * with the expected names, in order. A table covers where a mention or tag starts and ends. A
 * second test covers counting through nested blocks, replacing old results on a rescan, and the
 * separately held set of existing character names.
 */
#include "features/editor/domain/editor_document.h"
#include "features/story/domain/chapter_mention_service.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Puts each string in its own paragraph under one page node, so a case needs no nesting of its
// own.
EditorDocument mentionTestDocument(const QStringList &paragraphs) {
    DocumentNode root(QStringLiteral("page"));
    for (const QString &text : paragraphs) root.children.push_back(DocumentNode::paragraph(text));
    return EditorDocument(root);
}

} // namespace

TEST(ChapterMentionServiceTest, MentionsAndTagsTable) {
    const struct {
        QString text;
        QStringList names;
        QStringList tags;
    } cases[] = {
        {QStringLiteral("见到@林默"), {}, {}},
        {QStringLiteral("见到@林默 之后"), {QStringLiteral("林默")}, {}},
        {QStringLiteral("@A，B 来了"), {QStringLiteral("A，B")}, {}},
        {QStringLiteral("@甲\u3000@乙\t"), {QStringLiteral("甲"), QStringLiteral("乙")}, {}},
        {QStringLiteral("##标题 #a,b #标签，后 a#b"), {}, {QStringLiteral("a"), QStringLiteral("标签"), QStringLiteral("b")}},
        {QStringLiteral("#x#y #夜晚 #夜晚"), {}, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("夜晚")}},
        {QStringLiteral("@@名 #"), {QStringLiteral("@名")}, {}},
    };
    for (const auto &c : cases) {
        ChapterMentionService service;
        service.scanDocument(mentionTestDocument({c.text}));
        // The lists are compared in order, and the keys come back by first appearance, each name
        // once however often it occurs.
        EXPECT_EQ(service.characterMentionCounts().keys(), c.names) << c.text.toStdString();
        EXPECT_EQ(service.tagCounts().keys(), c.tags) << c.text.toStdString();
    }
}

TEST(ChapterMentionServiceTest, CountsAcrossTheTreeAndRescans) {
    ChapterMentionService service({QStringLiteral("林默")});
    DocumentNode root(QStringLiteral("page"));
    root.children.push_back(DocumentNode::paragraph(QStringLiteral("@林默 走进 #夜晚")));
    DocumentNode quote(QStringLiteral("quote"));
    // This paragraph sits one level below the page, so the count of two for 林默 is reached only if
    // the scan descends into the quote. 苏晴 is counted without being among the names given to the
    // constructor.
    quote.children.push_back(DocumentNode::paragraph(QStringLiteral("@苏晴 看着 @林默 说")));
    root.children.push_back(quote);
    root.children.push_back(DocumentNode::paragraph(QStringLiteral("#夜晚 #雨")));
    service.scanDocument(EditorDocument(root));
    EXPECT_EQ(service.characterMentionCounts().keys(), (QStringList{QStringLiteral("林默"), QStringLiteral("苏晴")}));
    EXPECT_EQ(service.characterMentionCounts().count(QStringLiteral("林默")), 2);
    EXPECT_EQ(service.tagCounts().count(QStringLiteral("夜晚")), 2);
    EXPECT_EQ(service.tagCounts().keys(), (QStringList{QStringLiteral("夜晚"), QStringLiteral("雨")}));

    // A rescan starts from nothing: a mention that is gone is no longer counted.
    service.scanDocument(mentionTestDocument({QStringLiteral("@苏晴 独自")}));
    EXPECT_EQ(service.characterMentionCounts().keys(), QStringList{QStringLiteral("苏晴")});
    EXPECT_FALSE(service.characterMentionCounts().contains(QStringLiteral("林默")));
    EXPECT_TRUE(service.tagCounts().isEmpty());

    // The new set replaces the constructor's: 林默 is gone afterwards, not merged with 甲.
    service.replaceExistingCharacterNames({QStringLiteral("甲")});
    EXPECT_EQ(service.existingCharacterNames(), QSet<QString>{QStringLiteral("甲")});
}
