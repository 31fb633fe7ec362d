/*
 * Checks the character preview sheet in two ways. The first test builds the sheet directly and
 * reads which gender chip and section titles it derives from a profile. The second opens it over a
 * real window, with and without a header, inspects the widgets by object name and then closes it.
 * Both hold a Chinese locale scope for their whole run, because the expected texts are Chinese.
 */
#include "app/shell/app_sheet.h"
#include "features/story/presentation/story_character_preview_sheet.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Name and tier are fixed, so the cases differ only in the content that decides which sections
// appear. An empty brace means no value for gender or story, and an empty string for summary.
StoryCharacterProfile previewed(std::optional<QString> gender, QString summary, std::optional<QString> story,
                                QStringList tags = {}) {
    StoryCharacterProfile profile;
    profile.characterName = QStringLiteral("苏晴");
    profile.roleTier = StoryCharacterRoleTier::lead;
    profile.gender = std::move(gender);
    profile.summary = std::move(summary);
    profile.story = std::move(story);
    profile.tags = std::move(tags);
    return profile;
}

} // namespace

TEST(StoryCharacterPreviewTest, ShowsOnlyTheSectionsThatHaveContent) {
    const test::LocaleScope chinese(QStringLiteral("zh"));
    const struct {
        const char *label;
        StoryCharacterProfile profile;
        // Empty when no chip is expected, as for an absent or unrecognised gender.
        QString genderChip;
        // Titles in display order. The empty string stands for an untitled section, which is
        // listed when the gender is recognised; an empty list means no section at all.
        QStringList sections;
    } cases[] = {
        {"known gender in any case and spacing", previewed(QStringLiteral("  FeMale "), {}, {}), QStringLiteral("性别 女"),
         {QString()}},
        {"unknown gender", previewed(QStringLiteral("robot"), {}, {}), {}, {}},
        {"blank summary and story", previewed(std::nullopt, QStringLiteral(" \u3000 "), QStringLiteral("\n")), {}, {}},
        {"everything", previewed(QStringLiteral("male"), QStringLiteral(" 剑修 "), QStringLiteral("出身寒门"), {QStringLiteral("冷静")}),
         QStringLiteral("性别 男"),
         {QString(), QStringLiteral("角色摘要"), QStringLiteral("背景故事"), QStringLiteral("标签")}},
    };
    for (const auto &c : cases) {
        StoryCharacterPreviewSheet sheet(c.profile);
        EXPECT_EQ(sheet.genderChipText(), c.genderChip) << c.label;
        EXPECT_EQ(sheet.sectionTitles(), c.sections) << c.label;
    }
}

TEST(StoryCharacterPreviewTest, OpensWithOrWithoutItsHeaderAndKeepsTheNameInTheCard) {
    const test::LocaleScope chinese(QStringLiteral("zh"));
    QWidget window;
    window.resize(1100, 800);
    window.show();
    for (const bool header : {true, false}) {
        // A story of 4000 characters gives the sheet far more text than fits, so the height limit
        // checked below matters.
        StoryCharacterProfile profile = previewed(std::nullopt, {}, QString(4000, QChar(u'长')));
        // Started without waiting: the sheet ends only when it is rejected further down, so
        // blocking here would never return.
        auto done = test::startDetached(showStoryCharacterPreviewSheet(&window, profile, header));
        QWidget *surface = nullptr;
        // A frame closed in the earlier round may still be a child of the window, so finished
        // frames are passed over.
        for (auto *frame : window.findChildren<AppSheetFrame *>()) {
            if (!frame->isFinished()) surface = frame->surface();
        }
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->objectName(), QStringLiteral("story-character-preview-surface"));
        auto *title = surface->findChild<QLabel *>(QStringLiteral("appSheetTitle"));
        // A title label that is missing and one that is hidden both count as no header.
        EXPECT_EQ(title != nullptr && title->isVisibleTo(surface), header);
        auto *name = surface->findChild<QLabel *>(QStringLiteral("story-character-preview-name"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), QStringLiteral("苏晴"));
        auto *scroll = surface->findChild<QScrollArea *>(QStringLiteral("story-character-preview-scroll"));
        ASSERT_TRUE(scroll);
        // A widget without a limit of its own has a huge default maximum, which would fail here.
        // For a 1055 pixel screen area the bound is 759, as int() drops the fraction.
        EXPECT_LE(scroll->maximumHeight(), int(QGuiApplication::primaryScreen()->availableGeometry().height() * 0.72));
        for (auto *frame : window.findChildren<AppSheetFrame *>()) {
            if (!frame->isFinished()) frame->reject();
        }
        // The sheet must be finished before the next round opens another one on the same window.
        ASSERT_TRUE(test::waitUntil([&] { return *done; }));
    }
}
