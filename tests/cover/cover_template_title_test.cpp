/*
 * Runs each stored template name through coverTemplateTitle() twice, once under an English locale
 * and once under a Chinese one. English may swap in a translated title, while Chinese must hand
 * the stored name back untouched.
 */
#include "features/cover/presentation/cover_template_title.h"

#include "shared_kit_test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

TEST(CoverTemplateTitleTest, EnglishTitlesForNamedTemplatesOnly) {
    struct Row {
        const char *name;
        const char *english;
    };
    // The image prefix is translated apart from the name behind it. "图片·无名" therefore becomes
    // "Image · 无名": the prefix changes and the unknown rest stays, even when that rest is empty.
    const Row rows[] = {
        {"极简文艺", "Minimal"},           {"都市轻甜", "Urban Sweet"},     {"玄门孤月", "Mystic Moon"},
        {"冷案档案", "Cold Case"},         {"深空坐标", "Deep Space"},      {"热血轻小说", "Shonen"},
        {"历史书卷", "Historical"},        {"黑曜裂隙", "Obsidian Rift"},   {"雨后河岸", "Riverside"},
        {"玻璃花园", "Glass Garden"},      {"冷峻剑主", "Cold Blade"},      {"月下妖姬", "Moonlit Muse"},
        {"通用极简·深", "Minimal · Dark"}, {"通用极简·浅", "Minimal · Light"},
        {"图片·玄门孤月", "Image · Mystic Moon"},
        {"图片·无名", "Image · 无名"},
        {"无名", "无名"},
        {"图片·", "Image · "},
    };
    for (const Row &row : rows) {
        const QString name = QString::fromUtf8(row.name);
        {
            // The braces end this locale's scope before the Chinese one is created, so the two
            // never overlap.
            const test::LocaleScope english(QStringLiteral("en"));
            EXPECT_EQ(coverTemplateTitle(name), QString::fromUtf8(row.english)) << row.name;
        }
        {
            const test::LocaleScope chinese(QStringLiteral("zh"));
            EXPECT_EQ(coverTemplateTitle(name), name) << row.name;
        }
    }
}
