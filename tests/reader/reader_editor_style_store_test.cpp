/*
 * Checks how the reading style is loaded from one JSON text in the preferences and written back
 * through a controller. loadStyle() alone gives a style or none, while bindController() also
 * applies a loaded style and saves the controller's later changes. The tests use a real
 * preferences file and open it anew for each access, so what they compare has passed through that
 * file. A record that cannot be loaded is copied to a second key when the first change replaces
 * it.
 */
#include "app/platform/app_preferences.h"
#include "features/reader/application/reader_editor_style_store.h"
#include "features/reader/application/reader_style_controller.h"
#include "shared/data/json_support.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace inkvale {
namespace {

class ReaderEditorStyleStoreTest : public ::testing::Test {
protected:
    // Each call opens the same path with a new object, so a value set through one must reach the
    // file before another can read it.
    std::shared_ptr<AppPreferences> preferences() {
        return std::make_shared<FileAppPreferences>(root.file(QStringLiteral("preferences.ini")));
    }
    void store(const QString &text) { preferences()->setValue(ReaderEditorStyleStore::storageKey, text); }
    std::optional<QString> stored(const QString &key = ReaderEditorStyleStore::storageKey) {
        return preferences()->getString(key);
    }

    test::TempDataRoot root;
};

struct StyleLoadCase {
    const char *name;
    std::optional<QString> text;
    std::function<void(const std::optional<ReaderStyleState> &)> check;
};

TEST_F(ReaderEditorStyleStoreTest, LoadTableOverARealPreferencesFile) {
    // Text that is not a JSON object, or a number given for textAlign or backgroundImagePath,
    // yields no style at all, while other bad values fall back field by field. Paragraph spacing
    // is converted: 18 becomes 1.5 and 12 becomes 1.0, a twelfth of the number, while 3 gives 2.0
    // and -1 gives 0.0. The column count must be written as a JSON integer, so 3 loads as 3 but
    // 3.0 falls back to 2.
    const QList<StyleLoadCase> cases = {
        {"nothing stored", std::nullopt, [](const auto &style) { EXPECT_FALSE(style); }},
        {"empty text", QString(), [](const auto &style) { EXPECT_FALSE(style); }},
        {"malformed", QStringLiteral("{\"fontSize\": "), [](const auto &style) { EXPECT_FALSE(style); }},
        {"not an object", QStringLiteral("[1,2]"), [](const auto &style) { EXPECT_FALSE(style); }},
        {"empty object", QStringLiteral("{}"),
         [](const auto &style) {
             // An empty object still counts as a record, and its fields take the load defaults.
             // Some differ from the start style checked in the next test: sepia and no background
             // path here, followApp and followAppBackground there. The two sets must not be
             // merged.
             ASSERT_TRUE(style);
             EXPECT_EQ(style->themePreset, ReaderThemePreset::sepia);
             EXPECT_EQ(style->fontFamilyPreset, ReaderFontFamilyPreset::readingSerif);
             EXPECT_EQ(style->customFontFamily, QStringLiteral("openkai"));
             EXPECT_EQ(style->backgroundImagePath, std::nullopt);
             EXPECT_EQ(style->fontSize, 24);
             EXPECT_EQ(style->lineHeight, 1.6);
             EXPECT_EQ(style->maxColumnCount, 2);
             EXPECT_EQ(style->textAlign, ReaderTextAlign::justify);
             EXPECT_EQ(style->backgroundOpacity, 0.15);
             EXPECT_EQ(style->marginLeft, 28);
             EXPECT_EQ(style->footerFontSize, 11);
         }},
        {"custom font null", QStringLiteral("{\"customFontFamily\": null}"),
         [](const auto &style) { ASSERT_TRUE(style); EXPECT_EQ(style->customFontFamily, std::nullopt); }},
        {"custom font system id", QStringLiteral("{\"customFontFamily\": \" system-default \"}"),
         [](const auto &style) { ASSERT_TRUE(style); EXPECT_EQ(style->customFontFamily, std::nullopt); }},
        {"custom font trimmed", QStringLiteral("{\"customFontFamily\": \" openkai \"}"),
         [](const auto &style) { ASSERT_TRUE(style); EXPECT_EQ(style->customFontFamily, QStringLiteral("openkai")); }},
        {"paragraph spacing 18", QStringLiteral("{\"paragraphSpacing\": 18}"),
         [](const auto &style) { ASSERT_TRUE(style); EXPECT_EQ(style->paragraphSpacing, 1.5); }},
        {"paragraph spacing 3", QStringLiteral("{\"paragraphSpacing\": 3}"),
         [](const auto &style) { ASSERT_TRUE(style); EXPECT_EQ(style->paragraphSpacing, 2.0); }},
        {"paragraph spacing 12", QStringLiteral("{\"paragraphSpacing\": 12}"),
         [](const auto &style) { ASSERT_TRUE(style); EXPECT_EQ(style->paragraphSpacing, 1.0); }},
        {"paragraph spacing negative", QStringLiteral("{\"paragraphSpacing\": -1}"),
         [](const auto &style) { ASSERT_TRUE(style); EXPECT_EQ(style->paragraphSpacing, 0.0); }},
        {"columns 3.0", QStringLiteral("{\"maxColumnCount\": 3.0}"),
         [](const auto &style) { ASSERT_TRUE(style); EXPECT_EQ(style->maxColumnCount, 2); }},
        {"columns 3", QStringLiteral("{\"maxColumnCount\": 3}"),
         [](const auto &style) { ASSERT_TRUE(style); EXPECT_EQ(style->maxColumnCount, 3); }},
        {"legacy theme", QStringLiteral("{\"themePreset\": \"warm\"}"),
         [](const auto &style) { ASSERT_TRUE(style); EXPECT_EQ(style->themePreset, ReaderThemePreset::warmPaper); }},
        {"unknown theme", QStringLiteral("{\"themePreset\": \"lagoon\"}"),
         [](const auto &style) { ASSERT_TRUE(style); EXPECT_EQ(style->themePreset, ReaderThemePreset::sepia); }},
        {"align as number", QStringLiteral("{\"textAlign\": 2, \"fontSize\": 30}"),
         [](const auto &style) { EXPECT_FALSE(style); }},
        {"background path as number", QStringLiteral("{\"backgroundImagePath\": 1}"),
         [](const auto &style) { EXPECT_FALSE(style); }},
        {"unknown align", QStringLiteral("{\"textAlign\": \"middle\", \"fontSize\": 30}"),
         [](const auto &style) {
             // An unknown name costs only its own field, so the font size of 30 survives; a number
             // in the same place drops the whole record.
             ASSERT_TRUE(style);
             EXPECT_EQ(style->textAlign, ReaderTextAlign::justify);
             EXPECT_EQ(style->fontSize, 30);
         }},
        {"no clamp at load", QStringLiteral("{\"fontSize\": 40}"),
         [](const auto &style) { ASSERT_TRUE(style); EXPECT_EQ(style->fontSize, 40); }},
        {"wrongly typed number and flag fall back alone",
         QStringLiteral("{\"fontSize\": \"big\", \"immersive\": 0, \"lineHeight\": 1.8}"),
         [](const auto &style) {
             ASSERT_TRUE(style);
             // The text "big" falls back to 24, and the 0 for `immersive` falls back to true
             // instead of being read as false. The valid line height beside them is kept.
             EXPECT_EQ(style->fontSize, 24);
             EXPECT_TRUE(style->immersive);
             EXPECT_EQ(style->lineHeight, 1.8);
         }},
    };
    for (const StyleLoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one file, so the key is cleared first; otherwise a case without text
        // would load the record of the case before.
        preferences()->remove(ReaderEditorStyleStore::storageKey);
        if (c.text) store(*c.text);
        ReaderEditorStyleStore styles(preferences());
        c.check(styles.loadStyle());
    }
}

TEST_F(ReaderEditorStyleStoreTest, NothingStoredKeepsTheStartStyleAndWritesNothing) {
    ReaderStyleController controller;
    ReaderEditorStyleStore styles(preferences());
    styles.bindController(controller);
    const ReaderStyleState &style = controller.state();
    EXPECT_EQ(style.themePreset, ReaderThemePreset::followApp);
    EXPECT_EQ(style.fontFamilyPreset, ReaderFontFamilyPreset::system);
    EXPECT_EQ(style.customFontFamily, QStringLiteral("openkai"));
    EXPECT_EQ(style.backgroundImagePath, ReaderStyleState::followAppBackground);
    EXPECT_EQ(style.fontSize, 24);
    EXPECT_EQ(style.lineHeight, 1.6);
    EXPECT_EQ(style.maxColumnCount, 2);
    // Binding alone does not write the start style out, so a later start still finds that nothing
    // was stored.
    EXPECT_FALSE(stored());
}

TEST_F(ReaderEditorStyleStoreTest, ALoadedRecordIsWrittenBackAtOnceWithAll31KeysInOrder) {
    store(QStringLiteral("{\"fontSize\": 20, \"paragraphSpacing\": 18, \"maxColumnCount\": 3}"));
    ReaderStyleController controller;
    ReaderEditorStyleStore styles(preferences());
    // Binding applies the record and saves the full style in the same call; nothing is changed
    // through the controller before the text is read back.
    styles.bindController(controller);
    EXPECT_EQ(controller.state().fontSize, 20);

    const std::optional<QString> text = stored();
    ASSERT_TRUE(text);
    const Json written = json::parse(*text);
    QStringList keys;
    // Keys are collected in the order the parsed object yields them, so the comparison depends on
    // Json keeping the order of the text.
    for (auto it = written.begin(); it != written.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"themePreset", "fontFamilyPreset", "customFontFamily", "fontSize", "lineHeight",
                                 "paragraphSpacing", "horizontalPadding", "immersive", "marginTop", "marginBottom",
                                 "marginLeft", "marginRight", "letterSpacing", "wordSpacing", "fontWeight",
                                 "textAlign", "textIndent", "textIndentEnabled", "maxColumnCount",
                                 "backgroundTexture", "backgroundImagePath", "backgroundOpacity", "pageBrightness",
                                 "showHeader", "showFooter", "progressMode", "ttsRate", "ttsVoiceName",
                                 "ttsHighlightEnabled", "headerFontSize", "footerFontSize"}));
    // The raw text is searched because the form of a number matters: sizes carry a decimal point,
    // while the column count must stay an integer. The comma after 3 rules out 3.0, which would
    // load as 2 columns.
    EXPECT_TRUE(text->contains(QStringLiteral("\"fontSize\":20.0")));
    EXPECT_TRUE(text->contains(QStringLiteral("\"paragraphSpacing\":1.5")));
    EXPECT_TRUE(text->contains(QStringLiteral("\"maxColumnCount\":3,")));
    // The record named no theme, so the load default is written and not the followApp the
    // controller started with.
    EXPECT_TRUE(text->contains(QStringLiteral("\"themePreset\":\"sepia\"")));
    EXPECT_TRUE(text->contains(QStringLiteral("\"backgroundImagePath\":null")));
}

TEST_F(ReaderEditorStyleStoreTest, AStyleSetThroughTheControllerSurvivesARestart) {
    {
        // The inner block destroys the first controller and store before the second pair exists,
        // so only the file can carry the style over.
        ReaderStyleController controller;
        ReaderEditorStyleStore styles(preferences());
        styles.bindController(controller);
        controller.updateFontFamily(ReaderFontFamilyPreset::readingSerif);
        controller.updateLineHeight(1.8);
        controller.updateTextAlign(ReaderTextAlign::justify);
        controller.updateMaxColumnCount(3);
        controller.updateTheme(ReaderThemePreset::nightVoyage);
    }
    ReaderStyleController controller;
    ReaderEditorStyleStore styles(std::make_shared<FileAppPreferences>(root.file(QStringLiteral("preferences.ini"))));
    styles.bindController(controller);
    EXPECT_EQ(controller.state().fontFamilyPreset, ReaderFontFamilyPreset::readingSerif);
    EXPECT_EQ(controller.state().lineHeight, 1.8);
    EXPECT_EQ(controller.state().maxColumnCount, 3);
    EXPECT_EQ(controller.state().themePreset, ReaderThemePreset::nightVoyage);
}

TEST_F(ReaderEditorStyleStoreTest, AChangeBeforeTheFirstPaintIsNotReplacedByTheLoad) {
    store(QStringLiteral("{\"fontSize\": 20}"));
    ReaderStyleController controller;
    ReaderEditorStyleStore styles(preferences());
    styles.bindController(controller);
    // The change comes straight after the binding and must win over the loaded 20, both in the
    // controller and in the file.
    controller.updateFontSize(26);
    EXPECT_EQ(controller.state().fontSize, 26);
    EXPECT_EQ(ReaderEditorStyleStore::styleFromText(*stored())->fontSize, 26);
}

TEST_F(ReaderEditorStyleStoreTest, ADroppedRecordIsCopiedOnceBeforeTheFirstSaveReplacesIt) {
    // The number in textAlign makes the record unusable as a whole, so its valid font size of 30
    // is not applied either and the controller stays at 24.
    const QString dropped = QStringLiteral("{\"fontSize\": 30, \"textAlign\": 2}");
    store(dropped);
    ReaderStyleController controller;
    ReaderEditorStyleStore styles(preferences());
    styles.bindController(controller);
    EXPECT_EQ(styles.lastRejectedKey(), QStringLiteral("textAlign"));
    EXPECT_EQ(controller.state().fontSize, 24);
    // Until something is changed, the rejected text stays in place and no copy exists.
    EXPECT_EQ(stored(), dropped);
    EXPECT_FALSE(stored(ReaderEditorStyleStore::rejectedKey));

    controller.updateFontSize(22);
    // The save must copy the old text before overwriting it, or the user's record would be gone.
    EXPECT_EQ(stored(ReaderEditorStyleStore::rejectedKey), dropped);
    EXPECT_EQ(ReaderEditorStyleStore::styleFromText(*stored())->fontSize, 22);
    // Later saves leave the copy alone.
    preferences()->setValue(ReaderEditorStyleStore::rejectedKey, QStringLiteral("kept"));
    // The marker put under the rejected key would be overwritten if this save made a copy again.
    controller.updateFontSize(23);
    EXPECT_EQ(stored(ReaderEditorStyleStore::rejectedKey), QStringLiteral("kept"));
}

} // namespace
} // namespace inkvale
