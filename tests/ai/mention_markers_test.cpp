/*
 * Pins how names after @ and tags after # are read from a text, and what plain text remains. Only
 * the sign of a recognized marker is removed; a sign that marks nothing stays as it was written.
 * Absent and empty input share one empty value.
 */
#include "ai_test_support.h"

#include "features/ai/domain/mention_markers.h"

#include <gtest/gtest.h>

using namespace inkvale;

TEST(MentionMarkersTest, FindsNamesAndTagsAndRemovesOnlyTheirSigns) {
    // One character more than a name may have. The name is cut to the first 20, but the plain text
    // keeps all 21, since only the sign is taken out.
    const QString twentyOne = QStringLiteral("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子");
    // Names are listed once, in order of first appearance, while signs are removed at each marker:
    // the second row has three @ signs, yields two names and keeps no sign in its plain text.
    const struct {
        const char *what;
        QString text;
        QStringList names;
        QStringList tags;
        QString plain;
    } cases[] = {
        {"after a CJK character", QStringLiteral("他见到@林舟。"), {QStringLiteral("林舟")}, {},
         QStringLiteral("他见到林舟。")},
        {"at the start and after punctuation, each name once",
         QStringLiteral("@林舟，@沈雁 与@林舟"), {QStringLiteral("林舟"), QStringLiteral("沈雁")}, {},
         QStringLiteral("林舟，沈雁 与林舟")},
        {"CJK run straight on belongs to the name and hides the next sign", QStringLiteral("@沈雁与@林舟"),
         {QStringLiteral("沈雁与")}, {}, QStringLiteral("沈雁与@林舟")},
        {"an e-mail address is no marker", QStringLiteral("写信给 lin@fog.cn #雾港"), {}, {QStringLiteral("雾港")},
         QStringLiteral("写信给 lin@fog.cn 雾港")},
        {"two signs in a row mark nothing", QStringLiteral("看@@林舟和##雾港"), {}, {},
         QStringLiteral("看@@林舟和##雾港")},
        {"a name stops at 20 characters", QStringLiteral("@") + twentyOne, {twentyOne.left(20)}, {}, twentyOne},
        {"middle dot, ASCII and digits belong to a name", QStringLiteral("(@阿·Q_2) 来了"),
         {QStringLiteral("阿·Q_2")}, {}, QStringLiteral("(阿·Q_2) 来了")},
        {"tabs and spaces collapse, line breaks stay", QStringLiteral("甲 \t @林舟\t\t乙\n\n丙  丁"),
         {QStringLiteral("林舟")}, {}, QStringLiteral("甲 林舟 乙\n\n丙 丁")},
        {"a tag directly after a letter is text", QStringLiteral("C#和#剑"), {}, {QStringLiteral("剑")},
         QStringLiteral("C#和剑")},
    };
    for (const auto &c : cases) {
        const MentionMarkers markers = MentionMarkers::parse(c.text);
        EXPECT_EQ(markers.names, c.names) << c.what;
        EXPECT_EQ(markers.tags, c.tags) << c.what;
        EXPECT_EQ(markers.plainText, c.plain) << c.what;
    }
}

TEST(MentionMarkersTest, AbsentAndEmptyTextGiveTheSharedEmptyValue) {
    // Compares addresses, not contents: both calls must return a reference to the same lasting
    // object.
    EXPECT_EQ(&MentionMarkers::empty(), &MentionMarkers::empty());
    EXPECT_EQ(MentionMarkers::parse(std::nullopt), MentionMarkers::empty());
    EXPECT_EQ(MentionMarkers::parse(QString()), MentionMarkers::empty());
    EXPECT_TRUE(MentionMarkers::empty().plainText.isEmpty());
    EXPECT_TRUE(MentionMarkers::empty().names.isEmpty());
}
