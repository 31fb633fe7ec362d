#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/desktop/desktop_typing_sound_engine.h"
#include "app/platform/app_tasks.h"
#include "features/cover/application/cover_font_service.h"
#include "features/library/presentation/reader_editor_brightness_sheet.h"
#include "features/reader/presentation/reader_editor_sheet_controls.h"
#include "features/library/presentation/reader_editor_typeset_sheet.h"
#include "features/library/presentation/reader_editor_writing_settings_sheet.h"
#include "features/reader/application/reader_style_controller.h"
#include "shared/data/app_font_catalog.h"
#include "shared/data/runtime_font_loader.h"
#include "shared/presentation/shared_appearance_sheet.h"
#include "shared/presentation/shared_font_picker.h"
#include "shared/presentation/shared_panels.h"
#include "shared/domain/app_exception.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Takes the place of real sound output. Preparing and playing are recorded apart, so a test can
// tell that choosing a style loads it and that the preview button plays it.
struct RecordingSoundEngine : DesktopTypingSoundEngine {
    QList<EditorKeySoundStyle> prepared;
    QList<std::pair<EditorKeySoundStyle, double>> played;
    void prepare(EditorKeySoundStyle style) override { prepared << style; }
    void play(EditorKeySoundStyle style, double volume) override { played.append({style, volume}); }
};

// What the writing sheet's callbacks were handed, in order.
struct StoredSettings {
    // Lists rather than last values, so that a callback that never ran can be told from one that
    // ran once or twice.
    QList<bool> autosaveEnabled;
    QList<int> delays;
    QList<bool> keySoundEnabled;
    QList<EditorKeySoundStyle> styles;
    QList<double> volumes;
};

// The callbacks hold a reference to the record and the inputs a pointer to the engine. Both must
// outlive the sheet, so the tests declare them before it.
ReaderEditorWritingSettingsInputs writingInputs(StoredSettings &stored, RecordingSoundEngine &engine) {
    ReaderEditorWritingSettingsInputs inputs;
    inputs.keySoundsOffered = true;
    inputs.soundEngine = &engine;
    // The body appends without suspending first. A lambda's captures live in the lambda object and
    // not in the coroutine, so a co_await put before the append would make it depend on that
    // object still being there.
    inputs.onAutosaveEnabledChanged = [&stored](bool value) -> QCoro::Task<> {
        stored.autosaveEnabled << value;
        co_return;
    };
    inputs.onAutosaveDelayChanged = [&stored](int value) -> QCoro::Task<> {
        stored.delays << value;
        co_return;
    };
    inputs.onKeySoundEnabledChanged = [&stored](bool value) -> QCoro::Task<> {
        stored.keySoundEnabled << value;
        co_return;
    };
    inputs.onKeySoundStyleChanged = [&stored](EditorKeySoundStyle value) -> QCoro::Task<> {
        stored.styles << value;
        co_return;
    };
    inputs.onKeySoundVolumeChanged = [&stored](double value) -> QCoro::Task<> {
        stored.volumes << value;
        co_return;
    };
    return inputs;
}

// Built during static initialisation, normally before main runs, so resolving a palette from a
// default style must not rely on anything that main sets up.
const ReaderEditorPalette sheetPalette = ReaderEditorPalette::resolve(ReaderStyleState());

// Moves the slider as one key press would and lets its value signal do the rest. The slider counts
// in whole steps, not in the setting's unit: one step of the autosave delay is 100 ms. Qt keeps
// the value in range, and a step that changes nothing sends no signal.
void stepSlider(ReaderEditorSliderRow *row, int step) { row->slider()->setValue(row->slider()->value() + step); }

// The defaults describe an ordinary TrueType font that is not the system font, so the catalogue
// below spells out just the exceptions.
CoverFontItem fontItem(const QString &id, const QString &family, const QString &name, CoverFontSource source,
                       bool cached, std::optional<QString> asset = QStringLiteral("f.ttf"), bool system = false) {
    CoverFontItem item;
    item.id = id;
    item.family = family;
    item.name = name;
    item.source = source;
    item.cached = cached;
    item.assetPath = std::move(asset);
    item.isSystem = system;
    return item;
}

} // namespace

// A stored value outside a slider's range shows the thumb at the nearest end and the value
// itself in the text; one step from there moves inside the range.
TEST(ReaderEditorWritingSettings, SlidersShowStoredValuesAndStepInsideTheirRange) {
    // The expected description text below is English, so the language is fixed for the whole test.
    const LocaleScope locale(QStringLiteral("en"));
    const struct {
        const char *name;
        qint64 delay;
        double volume;
        ReaderStyleChanges style;
        // Picks the slider under test from the sheet, so that one loop can serve settings of quite
        // different kinds.
        std::function<ReaderEditorSliderRow *(ReaderEditorWritingSettingsSheet &)> row;
        double thumb;
        QString text;
        int step;
        // Reads the value back from where it was stored: delay and volume from the callbacks'
        // lists, the rest from the controller's state.
        std::function<double(const StoredSettings &, const ReaderStyleState &)> stored;
        double after;
    } cases[] = {
        {"delay 2500", 2500, 0.35, {}, [](auto &s) { return s.autosaveDelaySlider(); }, 2000, "2500ms", -1,
         [](const StoredSettings &st, const ReaderStyleState &) { return double(st.delays.last()); }, 1900},
        {"delay 0", 0, 0.35, {}, [](auto &s) { return s.autosaveDelaySlider(); }, 300, "0ms", 1,
         [](const StoredSettings &st, const ReaderStyleState &) { return double(st.delays.last()); }, 400},
        {"volume 1.0", 800, 1.0, {}, [](auto &s) { return s.keySoundVolumeSlider(); }, 0.8, "100%", -1,
         [](const StoredSettings &st, const ReaderStyleState &) { return st.volumes.last(); }, 0.75},
        {"font weight", 800, 0.35, {.fontWeight = 400.0}, [](auto &s) { return s.fontWeightSlider(); }, 400, "400", 1,
         [](const StoredSettings &, const ReaderStyleState &st) { return st.fontWeight; }, 500},
        {"letter spacing", 800, 0.35, {.letterSpacing = 1.0}, [](auto &s) { return s.letterSpacingSlider(); }, 1.0, "1.0",
         1, [](const StoredSettings &, const ReaderStyleState &st) { return st.letterSpacing; }, 1.25},
        {"content width 5", 800, 0.35, {.maxColumnCount = 5}, [](auto &s) { return s.contentWidthSlider(); }, 3, "5", -1,
         [](const StoredSettings &, const ReaderStyleState &st) { return double(st.maxColumnCount); }, 2},
        {"top margin 100", 800, 0.35, {.marginTop = 100.0}, [](auto &s) { return s.topMarginSlider(); }, 88, "100", -1,
         [](const StoredSettings &, const ReaderStyleState &st) { return st.marginTop; }, 84},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReaderStyleController controller;
        // Has to come before the sheet is built, since the sheet is expected to open on these
        // values.
        controller.update(c.style);
        StoredSettings stored;
        RecordingSoundEngine engine;
        ReaderEditorWritingSettingsInputs inputs = writingInputs(stored, engine);
        inputs.autosaveDelayMillis = c.delay;
        inputs.keySoundVolume = c.volume;
        // Key sounds are switched on so that the volume row has a working slider.
        inputs.keySoundEnabled = true;
        ReaderEditorWritingSettingsSheet sheet(&controller, inputs, sheetPalette);
        ReaderEditorSliderRow *row = c.row(sheet);
        EXPECT_DOUBLE_EQ(row->thumbValue(), c.thumb);
        EXPECT_EQ(row->valueLabel()->text(), c.text);
        // The delay appears in two places. The switch's description must also show the stored
        // value, such as 2500ms, and not the thumb's 2000.
        if (row == sheet.autosaveDelaySlider()) {
            EXPECT_EQ(sheet.autosaveSwitch()->descriptionLabel()->text(), QStringLiteral("Autosave delay: ") + c.text);
        }
        // The step starts from the thumb, not from the stored value. A delay of 2500 shows its
        // thumb at 2000 and goes to 1900, not 2400; a volume of 1.0 shows at 0.8 and goes to 0.75.
        stepSlider(row, c.step);
        // Read without waiting, so the sheet must call back or update the controller before
        // setValue returns. The tolerance is for fractional steps such as 0.05.
        EXPECT_NEAR(c.stored(stored, controller.state()), c.after, 1e-9);
    }
}

// The side margin moves both margins, one update each per step.
TEST(ReaderEditorWritingSettings, TheSideMarginSetsLeftThenRight) {
    ReaderStyleController controller;
    StoredSettings stored;
    RecordingSoundEngine engine;
    ReaderEditorWritingSettingsSheet sheet(&controller, writingInputs(stored, engine), sheetPalette);
    QSignalSpy changes(&controller, &ReaderStyleController::changed);
    QList<std::pair<double, double>> seen;
    // Notes both margins at the moment of each signal, which a count alone cannot show. The sheet
    // is the context object, so the connection ends with it.
    QObject::connect(&controller, &ReaderStyleController::changed, &sheet,
                     [&] { seen.append({controller.state().marginLeft, controller.state().marginRight}); });
    stepSlider(sheet.horizontalMarginSlider(), 1);
    EXPECT_EQ(changes.size(), 2);
    // Both margins start at 28 and one step adds 2. Listeners see the uneven pair 30 and 28 once,
    // before the right margin follows.
    EXPECT_EQ(seen, (QList<std::pair<double, double>>{{30, 28}, {30, 30}}));
}

// Key sounds: absent where not offered; with them off only the switch shows; the chips
// store and prepare a style, the preview plays the chosen style at the chosen volume.
// Autosave off dims the delay slider and makes it deaf.
TEST(ReaderEditorWritingSettings, KeySoundAndAutosaveVisibility) {
    const LocaleScope locale(QStringLiteral("en"));
    ReaderStyleController controller;
    StoredSettings stored;
    RecordingSoundEngine engine;
    ReaderEditorWritingSettingsInputs notOffered = writingInputs(stored, engine);
    notOffered.keySoundsOffered = false;
    {
        // The block destroys this sheet before the next one is built on the same controller.
        ReaderEditorWritingSettingsSheet sheet(&controller, notOffered, sheetPalette);
        // The section is not created at all, which is more than being hidden.
        EXPECT_EQ(sheet.keySoundSection(), nullptr);
    }

    ReaderEditorWritingSettingsInputs inputs = writingInputs(stored, engine);
    inputs.keySoundEnabled = false;
    inputs.autosaveEnabled = false;
    ReaderEditorWritingSettingsSheet sheet(&controller, inputs, sheetPalette);
    sheet.resize(640, 900);
    // A widget counts as visible only while its window is shown. Without this call the checks for
    // hidden controls would pass whatever the sheet did.
    sheet.show();
    ASSERT_TRUE(sheet.keySoundSection());
    EXPECT_TRUE(sheet.keySoundSwitch()->isVisible());
    EXPECT_FALSE(sheet.keySoundVolumeSlider()->isVisible());
    EXPECT_FALSE(sheet.keySoundPreviewButton()->isVisible());
    for (QAbstractButton *chip : sheet.keySoundStyleChips()) EXPECT_FALSE(chip->isVisible());

    EXPECT_FALSE(sheet.autosaveDelaySlider()->isEnabled());
    // The pointer is kept and read again after autosave is switched on. The sheet must therefore
    // change the opacity of this same effect; setting a new effect would make Qt delete this one.
    auto *dim = qobject_cast<QGraphicsOpacityEffect *>(sheet.autosaveDelaySlider()->graphicsEffect());
    ASSERT_TRUE(dim);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.55);
    // A disabled widget gets no mouse input from Qt, so the click must leave the list of stored
    // delays empty.
    QTest::mouseClick(sheet.autosaveDelaySlider()->slider(), Qt::LeftButton);
    EXPECT_TRUE(stored.delays.isEmpty());
    sheet.autosaveSwitch()->toggle()->click();
    EXPECT_TRUE(sheet.autosaveDelaySlider()->isEnabled());
    EXPECT_DOUBLE_EQ(dim->opacity(), 1.0);

    sheet.keySoundSwitch()->toggle()->click();
    // The wait gives the callback up to two seconds before its record is compared.
    ASSERT_TRUE(waitUntil([&] { return !stored.keySoundEnabled.isEmpty(); }, 2000));
    EXPECT_EQ(stored.keySoundEnabled, QList<bool>{true});
    EXPECT_TRUE(sheet.keySoundVolumeSlider()->isVisible());
    // The order of the chips matters below: index 3 is the wood style and index 0 the typewriter.
    const QList<QAbstractButton *> chips = sheet.keySoundStyleChips();
    QStringList labels;
    for (QAbstractButton *chip : chips) labels << chip->text();
    EXPECT_EQ(labels, (QStringList{"Typewriter", "Mechanical", "Soft", "Wood", "Retro"}));
    chips.at(3)->click();
    // Waiting for the engine is enough for both checks, provided that the style has been stored by
    // the time it is prepared.
    ASSERT_TRUE(waitUntil([&] { return !engine.prepared.isEmpty(); }, 2000));
    EXPECT_EQ(stored.styles, QList<EditorKeySoundStyle>{EditorKeySoundStyle::wood});
    EXPECT_EQ(engine.prepared, QList<EditorKeySoundStyle>{EditorKeySoundStyle::wood});
    // The chips exclude one another, so choosing the fourth must leave the first unchecked.
    EXPECT_TRUE(chips.at(3)->isChecked());
    EXPECT_FALSE(chips.at(0)->isChecked());
    // One step adds 0.05 to the starting volume of 0.35, which gives the 0.4 expected from the
    // preview.
    stepSlider(sheet.keySoundVolumeSlider(), 1);
    // The inputs still hold the old style and volume at this point, so the preview has to use what
    // was chosen in the sheet.
    sheet.keySoundPreviewButton()->click();
    ASSERT_EQ(engine.played.size(), 1);
    EXPECT_EQ(engine.played.at(0).first, EditorKeySoundStyle::wood);
    EXPECT_NEAR(engine.played.at(0).second, 0.4, 1e-9);
}

// Labels are looked up on each call in the language then active, without a sheet. The inner block
// ends the English setting before the Chinese one begins.
TEST(ReaderEditorWritingSettings, KeySoundLabelsFollowTheLanguage) {
    {
        const LocaleScope english(QStringLiteral("en"));
        EXPECT_EQ(ReaderEditorWritingSettingsSheet::_keySoundStyleLabel(EditorKeySoundStyle::soft), QStringLiteral("Soft"));
    }
    const LocaleScope chinese(QStringLiteral("zh"));
    EXPECT_EQ(ReaderEditorWritingSettingsSheet::_keySoundStyleLabel(EditorKeySoundStyle::retro), QStringLiteral("电子"));
    EXPECT_EQ(ReaderEditorWritingSettingsSheet::_keySoundStyleLabel(EditorKeySoundStyle::typewriter), QStringLiteral("打字机"));
}

// Only system fonts and font files the platform reads directly are offered, built-in fonts
// first, then the system font, "openkai", the handwriting font and the rest by name.
TEST(ReaderEditorTypeset, FontOrderOverACatalogue) {
    // The entries are out of order and each tests a rule. Of nine, the ".woff2" file and the font
    // without a file drop out; the system font also has no file but stays because it is marked as
    // the system font. "Hand.OTF" stays, so the case of the ending does not matter.
    const QList<CoverFontItem> fonts = {
        fontItem("zeta", "zeta", "Zeta", CoverFontSource::builtIn, true),
        fontItem("remote-cached", "rc", "Remote cached", CoverFontSource::other, true),
        fontItem("remote", "r", "Remote", CoverFontSource::other, false),
        fontItem("fernhillshouxietiyi", "fernhillshouxietiyi", "Hand", CoverFontSource::builtIn, true,
                 QStringLiteral("Hand.OTF")),
        fontItem("woff", "woff", "Web font", CoverFontSource::builtIn, true, QStringLiteral("a.woff2")),
        fontItem("noasset", "noasset", "No file", CoverFontSource::builtIn, false, std::nullopt),
        fontItem("alpha", "alpha", "Alpha", CoverFontSource::builtIn, true, QStringLiteral("a.ttc")),
        fontItem("openkai", "openkai", "Kai", CoverFontSource::builtIn, true),
        fontItem("system-default", "system-default", "System", CoverFontSource::builtIn, true, std::nullopt, true),
    };
    QStringList ids;
    for (const ReaderFontOption &option : readerFontOptions(fonts, ReaderFontCatalogue::editor)) ids << option.id;
    // Alpha moves ahead of Zeta by name. The cached remote font comes before the uncached one
    // although its name sorts after it, so being cached counts before the name.
    EXPECT_EQ(ids, (QStringList{"system-default", "openkai", "fernhillshouxietiyi", "alpha", "zeta", "remote-cached",
                                "remote"}));
    const QList<ReaderFontOption> options = readerFontOptions(fonts, ReaderFontCatalogue::editor);
    // The system font is chosen through a preset. The other fonts have none and are chosen by
    // their family name.
    EXPECT_EQ(options.at(0).preset, ReaderFontFamilyPreset::system);
    EXPECT_EQ(options.at(1).preset, std::nullopt);
}

// The stepper stays within 14 to 32 and replaces the record on every press, even at a
// bound; a stored size outside shows as it is until the first press.
TEST(ReaderEditorTypeset, FontSizeStepsAndLineHeightSegments) {
    // A step from 40 lands on 32 in either direction, because the result is cut to the range:
    // neither 41 nor 39 is kept.
    const struct {
        double stored;
        int step;
        QString shown;
        double after;
    } cases[] = {{32, 1, "32", 32}, {14, -1, "14", 14}, {40, 1, "40", 32}, {40, -1, "40", 32}, {20, 1, "20", 21}};
    for (const auto &c : cases) {
        // The product tells the rows apart in a failure message, since 40 occurs twice and gives
        // 40 and -40.
        SCOPED_TRACE(c.stored * c.step);
        ReaderStyleController controller;
        controller.updateFontSize(c.stored);
        auto fonts = std::make_shared<CoverFontService>();
        // The factory returns a plain pointer and gets no parent here, so the test has to own the
        // sheet. Being declared after the controller, the sheet is destroyed before it.
        const std::unique_ptr<ReaderTypesetSheet> owned(readerEditorTypesetSheet(&controller, sheetPalette, fonts));
        ReaderTypesetSheet &sheet = *owned;
        QStringList texts;
        // Gathers the texts of all labels inside the stepper, so the test does not depend on which
        // of them shows the number.
        for (QLabel *label : sheet.fontSizeStepper()->findChildren<QLabel *>()) texts << label->text();
        EXPECT_TRUE(texts.contains(c.shown)) << texts.join(QLatin1Char('|')).toStdString();
        QSignalSpy changes(&controller, &ReaderStyleController::changed);
        (c.step > 0 ? sheet.fontSizeStepper()->increaseButton() : sheet.fontSizeStepper()->decreaseButton())->click();
        // Exactly one signal, also for 32 plus one, where the size stays the same.
        EXPECT_EQ(changes.size(), 1);
        EXPECT_DOUBLE_EQ(controller.state().fontSize, c.after);
        // The sheet keeps a draft of the size, which must follow the cut value and not the uncut
        // one.
        EXPECT_DOUBLE_EQ(sheet.draftFontSize(), c.after);
    }
    ReaderStyleController controller;
    // A height between two segments, to show that the picker selects none of them rather than the
    // nearest.
    controller.updateLineHeight(1.7);
    const std::unique_ptr<ReaderTypesetSheet> owned(
        readerEditorTypesetSheet(&controller, sheetPalette, std::make_shared<CoverFontService>()));
    ReaderTypesetSheet &sheet = *owned;
    EXPECT_FALSE(QVariantList({1.4, 1.6, 1.8}).contains(sheet.lineHeightPicker()->selected()));
    // The third segment is 1.8, and choosing it replaces the odd stored value.
    sheet.lineHeightPicker()->segments().at(2)->click();
    EXPECT_DOUBLE_EQ(controller.state().lineHeight, 1.8);
}

namespace {

// A catalogue with the system font, a font that loads and one whose file is broken; the
// loader registers only the first file.
struct TypesetFonts {
    // The order of these members matters. The service gets plain pointers to the catalogue and the
    // loader, and members are destroyed from last to first, so the service gives up its share
    // before they go. A sheet that shares the service must not outlive this struct.
    std::shared_ptr<MapAssetBundle> bundle = std::make_shared<MapAssetBundle>();
    std::unique_ptr<AppFontCatalog> catalog;
    std::unique_ptr<RuntimeFontLoader> loader;
    std::shared_ptr<CoverFontService> service;

    TypesetFonts() {
        bundle->put(AppFontCatalog::assetPath, QByteArray(R"([
            {"id": "system-default", "name": "系统字体", "englishName": "System font", "family": "none", "isSystem": true},
            {"id": "good", "name": "好", "englishName": "Good", "family": "goodfamily", "asset": "fonts/good.ttf"},
            {"id": "broken", "name": "坏", "englishName": "Broken", "family": "brokenfamily", "asset": "fonts/broken.ttf"}
        ])"));
        // The contents are plain words, not font data. The registering function below merely
        // compares them, so no font is really installed.
        bundle->put(QStringLiteral("fonts/good.ttf"), QByteArray("good"));
        bundle->put(QStringLiteral("fonts/broken.ttf"), QByteArray("broken"));
        catalog = std::make_unique<AppFontCatalog>(bundle);
        // Stands in for registering a font: the good file yields a family name and the other file
        // yields nothing, which is how a failed load looks. The name it returns differs from the
        // catalogue's "goodfamily" on purpose, so the test can tell which of the two is stored.
        loader = std::make_unique<RuntimeFontLoader>(catalog.get(), bundle, [](const QByteArray &bytes) {
            return bytes == "good" ? std::optional<QString>(QStringLiteral("Good Real")) : std::nullopt;
        });
        service = std::make_shared<CoverFontService>(catalog.get(), loader.get());
    }
};

} // namespace

// Choosing the system font sets the preset and drops the custom family; a font that loads
// becomes the custom family; one that fails changes nothing. A custom family matching no
// font highlights nothing.
TEST(ReaderEditorTypeset, ChoosingFonts) {
    const LocaleScope locale(QStringLiteral("en"));
    TypesetFonts fonts;
    ReaderStyleController controller;
    // A family that no font in the catalogue has, so the sheet opens with nothing highlighted.
    controller.updateCustomFontFamily(QStringLiteral("somethingelse"));
    const std::unique_ptr<ReaderTypesetSheet> owned(readerEditorTypesetSheet(&controller, sheetPalette, fonts.service));
    ReaderTypesetSheet &sheet = *owned;
    // The options arrive through a task, so the test runs it to its end before counting them.
    const QList<ReaderFontOption> options = blockingWait(sheet.fontOptions());
    ASSERT_EQ(options.size(), 3);
    EXPECT_EQ(sheet.highlightedFontId(), std::nullopt);
    EXPECT_EQ(sheet.fontStrip()->cards().size(), 3);

    // Finds an option by id. An unknown id is reported as a failure, and an empty option is
    // returned so that the lambda still has a value to give.
    const auto option = [&](const QString &id) {
        for (const ReaderFontOption &candidate : options) {
            if (candidate.id == id) return candidate;
        }
        ADD_FAILURE() << id.toStdString();
        return ReaderFontOption{};
    };
    QSignalSpy changes(&controller, &ReaderStyleController::changed);
    // The failing font goes first, while the earlier family is still set, so any trace it left
    // would show in the checks below.
    blockingWait(sheet._selectFont(option(QStringLiteral("broken"))));
    EXPECT_EQ(changes.size(), 0);
    // The loading mark must be cleared after a failure too, or the card would go on showing as
    // busy.
    EXPECT_EQ(sheet.loadingFontId(), std::nullopt);
    EXPECT_EQ(controller.state().customFontFamily, QStringLiteral("somethingelse"));
    EXPECT_EQ(sheet.highlightedFontId(), std::nullopt);

    blockingWait(sheet._selectFont(option(QStringLiteral("good"))));
    EXPECT_EQ(changes.size(), 1);
    // The catalogue's family name is stored, not the "Good Real" name given when the file was
    // registered.
    EXPECT_EQ(controller.state().customFontFamily, QStringLiteral("goodfamily"));
    EXPECT_EQ(sheet.highlightedFontId(), QStringLiteral("good"));

    blockingWait(sheet._selectFont(option(QStringLiteral("system-default"))));
    EXPECT_EQ(controller.state().fontFamilyPreset, ReaderFontFamilyPreset::system);
    // The custom family has to be cleared along with setting the preset; left in place, it would
    // still name the font chosen before.
    EXPECT_EQ(controller.state().customFontFamily, std::nullopt);
    EXPECT_EQ(sheet.highlightedFontId(), QStringLiteral("system-default"));
    // Counts the selected cards over the whole strip, which catches an earlier card that kept its
    // highlight. Each true adds one.
    int highlighted = 0;
    for (SharedFontCard *card : sheet.fontStrip()->cards()) highlighted += card->isSelected();
    EXPECT_EQ(highlighted, 1);
}

namespace {

// Plays the part of the image picker and the image store. The callbacks hold a pointer to this
// object, so it must stay where it is and outlive the sheet that uses them.
struct BrightnessImages {
    // No value means that the user closed the picker without choosing.
    std::optional<QByteArray> picked;
    bool storeFails = false;
    std::optional<QString> storedPath = QStringLiteral("/tmp/editor_covers/cover_1.png");
    ReaderEditorBackgroundImageSource source() {
        ReaderEditorBackgroundImageSource images;
        images.pick = [this]() -> QCoro::Task<std::optional<QByteArray>> { co_return picked; };
        images.store = [this](QByteArray) -> QCoro::Task<std::optional<QString>> {
            // Thrown inside a coroutine, so the exception is kept in the task and reaches the
            // sheet when it awaits the result, not at the call.
            if (storeFails) throw AppException(QStringLiteral("image_unreadable"), QStringLiteral("not an image"));
            co_return storedPath;
        };
        return images;
    }
};

} // namespace

TEST(ReaderEditorBrightness, BrightnessThemesAndBackgrounds) {
    const LocaleScope locale(QStringLiteral("en"));
    ReaderStyleController controller;
    // Below the slider's lowest value. The sheet must open with both its draft and its thumb at
    // 0.35.
    controller.updatePageBrightness(0.2);
    BrightnessImages images;
    const std::unique_ptr<ReaderBrightnessSheet> owned(readerEditorBrightnessSheet(&controller, sheetPalette, images.source()));
    ReaderBrightnessSheet &sheet = *owned;
    EXPECT_DOUBLE_EQ(sheet.draftBrightness(), 0.35);
    EXPECT_DOUBLE_EQ(sheet.brightnessThumbValue(), 0.35);
    // The top of the slider stands for full brightness, and the move goes straight into the
    // controller.
    sheet.brightnessSlider()->setValue(sheet.brightnessSlider()->maximum());
    EXPECT_DOUBLE_EQ(controller.state().pageBrightness, 1.0);

    const QStringList themes = {"follow_app", "classic_light", "warm_paper", "fresh_morning", "green_field",
                                "cherry_rain", "sky_note", "night_voyage", "high_contrast", "reader_gray",
                                "reader_sepia", "reader_solarized", "reader_gruvbox"};
    // Looks each theme up by id, so a theme missing from the sheet is named in the failure.
    for (const QString &id : themes) EXPECT_TRUE(sheet.appearance()->themeCard(id)) << id.toStdString();
    EXPECT_EQ(sheet.appearance()->themeCard(QStringLiteral("reader_gray"))->toolTip(), QStringLiteral("Gray"));
    // A theme without a label of its own falls back to the general word.
    EXPECT_EQ(sheet.appearance()->themeCard(QStringLiteral("warm_paper"))->toolTip(), QStringLiteral("Theme"));
    // Parchment and scrapbook share one label on purpose, so a tooltip does not identify a
    // background; the id does.
    const struct {
        const char *id;
        const char *tooltip;
    } backgrounds[] = {{"follow_app_background", "Follow app"}, {"none", "None"}, {"concrete", "Concrete"},
                       {"paper", "Paper"}, {"sand", "Sand"}, {"parchment", "Parchment"}, {"scrapbook", "Parchment"},
                       {"leaves", "Leaves"}, {"moon", "Moonlight"}, {"night_sky", "Night sky"},
                       {"custom", "Choose local image"}};
    for (const auto &b : backgrounds) {
        QWidget *card = sheet.appearance()->backgroundCard(QString::fromLatin1(b.id));
        // The card is used on the next line, so a missing one has to end the test here.
        ASSERT_TRUE(card) << b.id;
        EXPECT_EQ(card->toolTip(), QString::fromLatin1(b.tooltip)) << b.id;
    }
    // An id that is not known gets the general label instead of an empty one.
    EXPECT_EQ(_writerSharedBackgroundLabel(QStringLiteral("whatever")), QStringLiteral("Background"));

    // The follow-app background leaves nothing to fade.
    EXPECT_FALSE(sheet.appearance()->isOpacityEnabled());
    QTest::mouseClick(sheet.appearance()->themeCard(QStringLiteral("night_voyage")), Qt::LeftButton);
    EXPECT_EQ(controller.state().themePreset, ReaderThemePreset::nightVoyage);
}

// A custom image is stored and selected, enabling the opacity; cancelling or an image that
// cannot be stored changes nothing (the latter says so).
TEST(ReaderEditorBrightness, CustomBackgroundImages) {
    const LocaleScope locale(QStringLiteral("en"));
    const struct {
        const char *name;
        std::optional<QByteArray> picked;
        bool storeFails;
        std::optional<QString> storedPath;
        // Whether the style is expected to change. The text after it is the message to be shown,
        // empty where the sheet should stay silent, as it does when the user cancels.
        bool changed;
        QString snack;
    } cases[] = {
        {"stored", QByteArray("png"), false, QStringLiteral("/tmp/editor_covers/cover_1.png"), true, {}},
        {"cancelled", std::nullopt, false, std::nullopt, false, {}},
        {"store fails", QByteArray("png"), true, std::nullopt, false, QStringLiteral("Choose local image")},
        {"store gives nothing", QByteArray("png"), false, QStringLiteral(" "), false, QStringLiteral("Choose local image")},
    };
    // The last row returns a path of one space. It counts as a failed store, just like an
    // exception, and shows the same message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet needs a window around it, because the message bar is looked for among the
        // window's children. As the parent, the window also owns the sheet.
        QWidget window;
        window.resize(900, 800);
        ReaderStyleController controller;
        BrightnessImages images;
        images.picked = c.picked;
        images.storeFails = c.storeFails;
        images.storedPath = c.storedPath;
        ReaderBrightnessSheet *sheet = readerEditorBrightnessSheet(&controller, sheetPalette, images.source(), &window);
        sheet->resize(860, 760);
        window.show();
        QSignalSpy changes(&controller, &ReaderStyleController::changed);
        QTest::mouseClick(sheet->appearance()->backgroundCard(QStringLiteral("custom")), Qt::LeftButton);
        // Lets work queued by the click run before the wait begins.
        QCoreApplication::processEvents();
        // The result is not used, because the next line checks the spy. A row that expects a
        // change returns as soon as it comes, within five seconds; the others wait 300 ms so that
        // an unwanted change has time to show up.
        waitUntil([&] { return !changes.isEmpty(); }, c.changed ? 5000 : 300);
        EXPECT_EQ(!changes.isEmpty(), c.changed);
        if (c.changed) {
            EXPECT_EQ(controller.state().backgroundImagePath, c.storedPath);
            EXPECT_TRUE(sheet->appearance()->selectedBackgroundIds().contains(QStringLiteral("custom")));
            EXPECT_TRUE(sheet->appearance()->isOpacityEnabled());
            // Going back to the app's background must disable the opacity again, since there is no
            // picture of the sheet's own left to fade.
            QTest::mouseClick(sheet->appearance()->backgroundCard(QStringLiteral("follow_app_background")), Qt::LeftButton);
            EXPECT_FALSE(sheet->appearance()->isOpacityEnabled());
        } else {
            // Compared with a fresh state, so a half-applied path would also be noticed.
            EXPECT_EQ(controller.state().backgroundImagePath, ReaderStyleState().backgroundImagePath);
        }
        auto *snack = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        // A missing bar and a hidden one both count as no message, so one comparison serves all
        // the rows.
        EXPECT_EQ(snack && snack->isVisible() ? snack->text() : QString(), c.snack);
    }
}
