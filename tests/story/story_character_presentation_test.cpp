/*
 * Exercises how a story character is shown: its translated texts, avatar glyphs, tier colours, and
 * the badge that tells AI records from manual ones. Expected values sit in small tables that a
 * loop walks through. Two pieces of process-wide state matter: the current localization runtime,
 * which CharacterLocale installs and clears, and the theme held by ThemeService. Both must be set
 * before a text or colour is read, and the badge test puts the default theme back at its end.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/story/presentation/record_origin_badge.h"
#include "features/story/presentation/story_character_strings.h"
#include "features/story/presentation/story_character_visuals.h"
#include "l10n/localization_runtime.h"

#include <QDir>
#include <functional>
#include <QImage>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The real message tables in the given language, for the life of the object.
class CharacterLocale {
public:
    // Memory-backed preferences keep the language choice out of any settings file.
    explicit CharacterLocale(const QString &locale)
        : _runtime(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()) {
        // Both asynchronous steps are waited for before the runtime becomes current, so no lookup
        // can meet half-loaded tables.
        blockingWait(_runtime.initialize(locale));
        blockingWait(_runtime.setLocale(locale));
        LocalizationRuntime::setCurrent(&_runtime);
    }
    // The body runs before _runtime is destroyed, so the global pointer never dangles. It resets
    // to null and not to the earlier runtime, so these objects must follow one another and not
    // nest.
    ~CharacterLocale() { LocalizationRuntime::setCurrent(nullptr); }

private:
    LocalizationRuntime _runtime;
};

// Sets just the two fields that powerStageName and compactLabels are checked on; the rest keep
// their defaults.
StoryCharacterProfile profileWith(QStringList tags, std::optional<QString> stage) {
    StoryCharacterProfile profile;
    profile.tags = std::move(tags);
    profile.powerStageName = std::move(stage);
    return profile;
}

} // namespace

TEST(StoryCharacterTexts, FollowTheInstalledCatalogue) {
    using Scope = StoryCharacterReferenceScope;
    // Taken once, before the loop installs a language, yet expected to answer in both. The lookup
    // therefore has to happen when a text is asked for, not when this object is made.
    const StoryCharacterStrings strings = StoryCharacterStrings::of();
    const struct {
        // A function and not a ready string, so the text is fetched inside the loop under the
        // installed language.
        std::function<QString()> text;
        const char *english;
        const char *chinese;
    } cases[] = {
        {[&] { return strings.tierLabel(StoryCharacterRoleTier::secondaryLead); }, "Secondary Lead", "次主角"},
        {[&] { return strings.pickerSubtitle(Scope::core, 3); }, "3 core characters selected", "已选 3 个核心角色"},
        {[&] { return strings.pickerSubtitle(Scope::core, 1); }, "1 core character selected", "已选 1 个核心角色"},
        {[&] { return strings.pickerSubtitle(Scope::formal, 0); }, "0 formal characters selected", "已选 0 个正式角色"},
        // Names are inserted as they are, even when they look like a placeholder.
        {[&] { return strings.saveSuccess(QStringLiteral("{name}林")); }, "Saved character \"{name}林\"",
         "已保存角色“{name}林”"},
        {[&] { return strings.deleteConfirmTitle(QStringLiteral("Lin")); }, "Delete character \"Lin\"?", "删除角色“Lin”？"},
        {[&] { return strings.powerStageLabel(QStringLiteral("筑基")); }, "Current stage: 筑基", "当前境界 筑基"},
        {[&] { return strings.batchGeneratedCount(4); }, "4 drafts generated", "已生成 4 个角色草稿"},
        {[&] { return strings.batchGeneratedCount(1); }, "1 draft generated", "已生成 1 个角色草稿"},
        {[&] { return strings.removeTag(QStringLiteral("剑修")); }, "Remove tag 剑修", "移除标签 剑修"},
        {[&] { return StoryCharacterLibraryStrings::of().sectionSecondary(); }, "Secondary", "次主"},
    };
    for (const bool chinese : {false, true}) {
        // Scoped to one round: the English runtime is cleared and destroyed before the Chinese one
        // is built.
        const CharacterLocale locale(chinese ? QStringLiteral("zh") : QStringLiteral("en"));
        for (const auto &c : cases) {
            EXPECT_EQ(c.text(), QString::fromUtf8(chinese ? c.chinese : c.english));
        }
    }
    // Runs after the loop has cleared the runtime: joining a given title and a count needs no
    // message table.
    EXPECT_EQ(StoryCharacterLibraryStrings::sectionCount(QStringLiteral("次主"), 2), QStringLiteral("次主 · 2"));
}

TEST(StoryCharacterVisualsTest, FallbackGlyphsStageNamesAndLabels) {
    // Three emoji joined by two zero-width joiners: eight UTF-16 units that readers see as one
    // glyph. Cutting by QChar would split it.
    const QString family = QStringLiteral("👨\u200D👩\u200D👧");
    const struct {
        QString name;
        // The two glyphs expected in the avatar. A blank name gives "?" and nothing; otherwise
        // they are the first two visible characters with whitespace skipped, so " 林 小 " gives 林
        // and 小. A combining accent stays with its letter.
        StoryCharacterAvatarFallback fallback;
    } cases[] = {
        {QStringLiteral("  "), {QStringLiteral("?"), QString()}},
        {QString(), {QStringLiteral("?"), QString()}},
        {QStringLiteral("林"), {QStringLiteral("林"), QString()}},
        {QStringLiteral(" 林 小 "), {QStringLiteral("林"), QStringLiteral("小")}},
        {QStringLiteral("林\u3000\u3000小雨"), {QStringLiteral("林"), QStringLiteral("小")}},
        {family + QStringLiteral("林"), {family, QStringLiteral("林")}},
        {QStringLiteral("e\u0301va"), {QStringLiteral("e\u0301"), QStringLiteral("v")}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StoryCharacterVisuals::buildFallback(c.name), c.fallback) << c.name.toStdString();
    }

    // A stage of spaces counts as no stage, just like a missing one, so callers need to test only
    // for nullopt.
    EXPECT_EQ(StoryCharacterVisuals::powerStageName(profileWith({}, QStringLiteral("  "))), std::nullopt);
    EXPECT_EQ(StoryCharacterVisuals::powerStageName(profileWith({}, std::nullopt)), std::nullopt);
    EXPECT_EQ(StoryCharacterVisuals::powerStageName(profileWith({}, QStringLiteral(" 金丹 "))), QStringLiteral("金丹"));
    // Seven tags against a limit of four: a to d remain, in their order. A shorter list comes back
    // whole.
    const QStringList seven{"a", "b", "c", "d", "e", "f", "g"};
    EXPECT_EQ(StoryCharacterVisuals::compactLabels(profileWith(seven, std::nullopt)), seven.mid(0, 4));
    EXPECT_EQ(StoryCharacterVisuals::compactLabels(profileWith({"a"}, std::nullopt)), QStringList{"a"});

    // Each role gets its own red value, so a tier mapped to the wrong role cannot match by
    // accident.
    AppColorScheme scheme;
    scheme.primary = QColor(1, 0, 0);
    scheme.tertiary = QColor(2, 0, 0);
    scheme.secondary = QColor(3, 0, 0);
    scheme.outline = QColor(4, 0, 0);
    EXPECT_EQ(StoryCharacterVisuals::tierColor(scheme, StoryCharacterRoleTier::lead), scheme.primary);
    EXPECT_EQ(StoryCharacterVisuals::tierColor(scheme, StoryCharacterRoleTier::secondaryLead), scheme.tertiary);
    EXPECT_EQ(StoryCharacterVisuals::tierColor(scheme, StoryCharacterRoleTier::supporting), scheme.secondary);
    EXPECT_EQ(StoryCharacterVisuals::tierColor(scheme, StoryCharacterRoleTier::temporary), scheme.outline);
    const StoryCharacterCompactDecoration box =
        StoryCharacterGraphTokens::compactDecoration(scheme, StoryCharacterRoleTier::secondaryLead);
    EXPECT_EQ(box.border, scheme.tertiary);
    // rgb() leaves transparency out, so this compares the hue alone; the alpha is checked on the
    // next line.
    EXPECT_EQ(box.fill.rgb(), scheme.tertiary.rgb());
    // The tolerance leaves room for alpha rounded to 8 bits: 20/255 is about 0.0784, which is
    // 0.0016 away from 0.08.
    EXPECT_NEAR(box.fill.alphaF(), 0.08, 0.005);
    EXPECT_EQ(box.borderWidth, 1);
    EXPECT_EQ(box.radius, 14);
}

TEST(StoryCharacterVisualsTest, RecordOrigin) {
    // An exact "ai" decides for AI and "manual", even padded with spaces, against it. With an
    // origin that is neither, such as "AI" or the number 1, a non-blank text in sourceSuggestionId
    // decides. A numeric or blank id does not count, and an array payload reads as not AI.
    const struct {
        const char *payload;
        bool ai;
    } cases[] = {
        {R"({"origin": "ai"})", true},
        {R"({"origin": " manual ", "sourceSuggestionId": "s1"})", false},
        {R"({"origin": "AI"})", false},
        {R"({"origin": "AI", "sourceSuggestionId": "s1"})", true},
        {R"({"sourceSuggestionId": "  "})", false},
        {R"({"sourceSuggestionId": 7})", false},
        {R"({"origin": 1, "sourceSuggestionId": "s"})", true},
        {R"({})", false},
        {R"([])", false},
    };
    for (const auto &c : cases) EXPECT_EQ(storyRecordIsAi(Json::parse(c.payload)), c.ai) << c.payload;
}

// The badge in both languages and the two theme families; its pill is tinted with its ink.
TEST(RecordOriginBadgeTest, TextsColoursAndLook) {
    // Unset or empty means no pictures are written; the checks run either way.
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = QString::fromLatin1(preset)}));
        // Read after apply, so the expected colours belong to the preset of this round.
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        for (const char *language : {"en", "zh"}) {
            SCOPED_TRACE(std::string(preset) + " " + language);
            // Declared ahead of the badge, so the language is installed before the badge asks for
            // its text and outlives it.
            const CharacterLocale locale{QString::fromLatin1(language)};
            const bool zh = QLatin1String(language) == QLatin1String("zh");
            for (const bool ai : {true, false}) {
                RecordOriginBadge badge(ai);
                // No layout or window sizes the badge here, so it takes its preferred size before
                // being drawn.
                badge.resize(badge.sizeHint());
                const QString expected = ai ? (zh ? QStringLiteral("AI 生成") : QStringLiteral("AI generated"))
                                            : (zh ? QStringLiteral("手动创建") : QStringLiteral("Manual"));
                EXPECT_EQ(badge.text(), expected);
                EXPECT_EQ(badge.accessibleName(), expected);
                // A scheme may leave onSurfaceVariant unset; an invalid QColor then makes
                // onSurface the expected ink.
                EXPECT_EQ(badge.color(), ai ? scheme.primary : (scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface));
                // Renders the widget into a pixmap without it ever being shown on screen.
                const QImage image = badge.grab().toImage();
                ASSERT_FALSE(image.isNull());
                // Ink somewhere in the text.
                bool inked = false;
                // Both loop conditions look at the flag, so the scan ends at the first matching
                // pixel.
                for (int y = 0; y < image.height() && !inked; ++y) {
                    for (int x = 0; x < image.width() && !inked; ++x) {
                        const QColor pixel = image.pixelColor(x, y);
                        // Smoothed glyph edges blend ink with background, so each channel may
                        // differ by up to 23: an ink red of 100 accepts 77 to 123. The alpha bound
                        // rules out mostly transparent pixels.
                        inked = qAbs(pixel.red() - badge.color().red()) < 24 && qAbs(pixel.green() - badge.color().green()) < 24 &&
                                qAbs(pixel.blue() - badge.color().blue()) < 24 && pixel.alpha() > 200;
                    }
                }
                EXPECT_TRUE(inked);
                if (!folder.isEmpty()) {
                    QDir().mkpath(folder);
                    // One call fills all four places in a single pass, so a "%2" inside the folder
                    // path is not replaced. A name reads record_origin_badge-warm_paper-en-ai.png;
                    // the three loops give eight pictures.
                    image.save(QStringLiteral("%1/record_origin_badge-%2-%3-%4.png")
                                   .arg(folder, QString::fromLatin1(preset), QString::fromLatin1(language),
                                        ai ? QStringLiteral("ai") : QStringLiteral("manual")));
                }
            }
        }
    }
    // The service is shared by the whole process, so later tests would otherwise run under the
    // last preset.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}
