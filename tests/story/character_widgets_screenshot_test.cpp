/*
 * Puts the grid, the list rows, the cards and the preview on one page for each pair of theme and
 * language, waits for the avatars and counts those showing a picture. The page is always grabbed,
 * but a PNG is written only when INKVALE_SCREENSHOT_DIR is set. Theme and localization are shared
 * global state: both are set before the page is built, and the default theme returns at the end.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/theme_service.h"
#include "features/story/data/character_avatar_binary.h"
#include "features/story/presentation/character_list_items.h"
#include "features/story/presentation/story_character_avatar.h"
#include "features/story/presentation/story_character_preview_sheet.h"
#include "l10n/localization_runtime.h"
#include "loopback_http_server.h"
#include "test_support.h"

#include <QDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Owns the localization runtime and lends it out as the current one. It has to be declared before
// the page, so that the page is destroyed first and its widgets do not outlive the texts they use.
// On destruction no runtime is current until another instance is made.
class ShotLocale {
public:
    explicit ShotLocale(const QString &locale)
        : _runtime(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()) {
        // The runtime is initialised and switched before it is published, each step being waited
        // for.
        blockingWait(_runtime.initialize(locale));
        blockingWait(_runtime.setLocale(locale));
        LocalizationRuntime::setCurrent(&_runtime);
    }
    ~ShotLocale() { LocalizationRuntime::setCurrent(nullptr); }

private:
    LocalizationRuntime _runtime;
};

// Fills the text fields of every character alike, so the pieces differ by name, tier and picture
// alone. The summary mixes Chinese and English to show both scripts in one text, and the seven
// tags are more than the four that a detailed row shows. Without an avatar argument the address is
// a null string, which the count below expects to give no picture.
StoryCharacterProfile cast(const QString &name, StoryCharacterRoleTier tier, const QString &avatar = {}) {
    StoryCharacterProfile profile;
    profile.characterBlockId = QStringLiteral("c-") + name;
    profile.characterName = name;
    profile.roleTier = tier;
    profile.avatarUri = avatar;
    profile.gender = QStringLiteral("female");
    profile.summary = QStringLiteral("剑修出身，性子冷，护短。A swordswoman of few words.");
    profile.story = QStringLiteral("幼年入山门，十年后下山寻仇。");
    profile.tags = {QStringLiteral("剑修"), QStringLiteral("冷静"), QStringLiteral("复仇"), QStringLiteral("护短"),
                    QStringLiteral("寒门"), QStringLiteral("天才"), QStringLiteral("孤独")};
    profile.powerStageName = QStringLiteral("筑基");
    return profile;
}

} // namespace

// The character pieces side by side, in both theme families and both languages; the local
// avatars show their pictures and the rest their glyphs.
TEST(CharacterWidgetsLookTest, ItemsAndPreviewInThemesAndLanguages) {
    test::TempDataRoot root;
    QDir().mkpath(characterAvatarDirectory());
    // A real file on disk, shared by the two characters that are to show a picture.
    const QString red = characterAvatarDirectory() + QStringLiteral("/avatar_1.png");
    test::writeFile(red, test::solidPng(QColor(200, 80, 60), 256, 256));
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = QString::fromLatin1(preset)}));
        for (const char *language : {"en", "zh"}) {
            SCOPED_TRACE(std::string(preset) + " " + language);
            const ShotLocale locale{QString::fromLatin1(language)};
            QWidget page;
            page.setAutoFillBackground(true);
            page.resize(760, 900);
            auto *column = new QVBoxLayout(&page);
            // Covers all four tiers and two unusual names: one of blanks only, which offers no
            // visible character, and one of a single character. Only the first and the last have a
            // picture.
            const QList<StoryCharacterProfile> people = {
                cast(QStringLiteral("林风"), StoryCharacterRoleTier::lead, red),
                cast(QStringLiteral("苏晴雪"), StoryCharacterRoleTier::secondaryLead),
                cast(QStringLiteral("Old Zhou"), StoryCharacterRoleTier::supporting),
                cast(QStringLiteral("店小二"), StoryCharacterRoleTier::temporary),
                cast(QStringLiteral("   "), StoryCharacterRoleTier::supporting),
                cast(QStringLiteral("月"), StoryCharacterRoleTier::lead, red),
            };
            auto *grid = new CharacterGridList(people, {}, {}, {}, 56);
            column->addWidget(grid);
            column->addWidget(new CharacterListTile(people[0], QStringLiteral("主角 · 筑基"), nullptr, true, {}));
            column->addWidget(new CharacterListTile(people[1], QStringLiteral("次主角"), nullptr, false, {}));
            column->addWidget(new CharacterDetailedListItem(people[1], nullptr, {}, true, 64));
            auto *cards = new QHBoxLayout;
            cards->addWidget(new CharacterCompactGridItem(people[0], {}));
            cards->addWidget(new CharacterCompactGridItem(people[2], {}));
            cards->addWidget(new CharacterMiniGridItem(people[3], QStringLiteral("99+"), {}, 44));
            cards->addWidget(new CharacterMiniGridItem(people[1], QStringLiteral("3"), {}, 44));
            column->addLayout(cards);
            // The factor of 1 gives the preview the height that the rows above leave over. It
            // shows the second character, who has no picture, and so adds nothing to the count.
            column->addWidget(new StoryCharacterPreviewSheet(people[1]), 1);
            page.show();
            // The count below needs settled avatars: one still loading would not yet show its
            // picture.
            ASSERT_TRUE(test::waitUntil([&] {
                const auto avatars = page.findChildren<StoryCharacterAvatar *>();
                return std::all_of(avatars.begin(), avatars.end(), [](auto *a) { return a->isSettled(); });
            }));
            int pictures = 0;
            for (auto *avatar : page.findChildren<StoryCharacterAvatar *>()) {
                // The comparison adds 1 for a picture and 0 otherwise. The first character appears
                // in the grid, the selected row and one compact card, the last only in the grid,
                // which makes 3 + 1 = 4.
                pictures += avatar->shown() == StoryCharacterAvatar::Shown::picture;
            }
            // Two grid tiles, the selected row and the compact card show the local picture.
            EXPECT_EQ(pictures, 4);
            const QImage image = page.grab().toImage();
            // Checked whether or not a folder is given, so a page that cannot be rendered also
            // fails in runs that save nothing.
            ASSERT_FALSE(image.isNull());
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                image.save(QStringLiteral("%1/character-widgets-%2-%3.png")
                               .arg(folder, QString::fromLatin1(preset), QString::fromLatin1(language)));
            }
        }
    }
    // Tests that run later in the same process would otherwise start with the night_voyage preset.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}
