/*
 * Exercises the text style studio in two setups. StudioHost wires the sheet to a real designer
 * controller, so a click or slider move can be followed into the title's JSON, the undo stack and
 * back to the controls. Other tests build the sheet alone with recording callbacks and feed it
 * styles through setInputs(), which shows what it reports and what it keeps to itself. Locale and
 * theme are process-wide inputs here, so tests that depend on them set them before the sheet is
 * built.
 */
#include "app/app_appearance.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/cover/presentation/text_effects/cover_text_effect_painter.h"
#include "features/cover/presentation/text_effects/cover_text_style_sheet.h"

#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// A cover whose title carries no effect key at all.
CoverDesignDraft plainTitleDraft(const char *titleStyle = R"({"fontSize":30,"fill":"#FF3300"})") {
    Json page = Json::parse(R"({"id":"p1",
        "background":{"layout":{"show":true},"style":{"color":{"hex":"#223344"}}},
        "title":{"layout":{"show":true,"transform":{"x":0,"y":-0.2,"scale":1,"rotation":0}},"text":"Night Tide"}})");
    // The style is parsed separately so that a test can vary it alone while the page around it
    // stays the same.
    page["title"]["style"] = Json::parse(titleStyle);
    Json root = Json::object();
    root["design"] = {{"width", 300}, {"height", 400}};
    root["pages"] = Json::array({page});
    return CoverDesignDraft::fromJson(root);
}

// The studio for the controller's title, in a sheet over a window of the given height.
struct StudioHost {
    QWidget window;
    CoverDesignerController controller;
    QPointer<AppSheetFrame> frame;
    QPointer<CoverTextStyleSheet> sheet;
    // Filled in the constructor body, because the sheet can be opened only after the window and
    // controller are ready. Keeping the task here ties it to the host's lifetime.
    std::optional<QCoro::Task<std::optional<QVariant>>> task;

    explicit StudioHost(CoverDesignDraft draft = plainTitleDraft(), int height = 1000) : controller(std::move(draft)) {
        // forController() is given nothing but the controller, so the layer to edit must be
        // selected before the sheet is made.
        controller.setCurrentMenu(QStringLiteral("title"));
        window.resize(1000, height);
        window.show();
        AppSheetConfig config;
        config.title = QStringLiteral("Text style");
        task.emplace(AppSheet::show(&window, config, [this](AppSheetFrame &opened) -> QWidget * {
            frame = &opened;
            sheet = CoverTextStyleSheet::forController(&controller);
            return sheet;
        }));
        // The builder need not have run when show() returns, so the wait checks the pointer before
        // asking about visibility. EXPECT is used because a fatal gtest assertion returns from the
        // function, which a constructor does not allow.
        EXPECT_TRUE(test::waitUntil([this] { return sheet && sheet->isVisible(); }));
    }
    ~StudioHost() {
        // The frame pointer clears itself if the frame has already been deleted. This body runs
        // before the members are destroyed, so the controller that the sheet points to still
        // exists at this moment.
        if (frame) frame->abandon();
    }
    // Read afresh on each call, so it shows what the cover holds now. The page must have a title.
    Json titleStyle() const { return controller.page()->title->style; }
};

int checkedIndex(const QList<QToolButton *> &chips) {
    // Gives -1 when no chip is checked and -2 when several are. Comparing the result with an index
    // therefore also proves that exactly one chip is marked.
    int found = -1;
    for (int i = 0; i < chips.size(); ++i) {
        if (chips[i]->isChecked()) {
            if (found >= 0) return -2;
            found = i;
        }
    }
    return found;
}

} // namespace

TEST(CoverTextStyleSheetTest, ALayerWithoutEffectKeysOpensPlain) {
    test::LocaleScope locale(QStringLiteral("en_US"));
    StudioHost host;
    CoverTextStyleSheet &sheet = *host.sheet;
    EXPECT_EQ(sheet.layoutChips().size(), 2);
    EXPECT_EQ(sheet.effectChips().size(), 12);
    EXPECT_EQ(sheet.shapeChips().size(), 9);
    EXPECT_EQ(checkedIndex(sheet.layoutChips()), 0);
    EXPECT_EQ(checkedIndex(sheet.effectChips()), 0);
    EXPECT_EQ(checkedIndex(sheet.shapeChips()), 0);
    // A straight text has no shape to tune, so only the effect's strength is offered.
    EXPECT_EQ(sheet.visibleSliders(), QStringList({"effectStrength"}));
    // The style has no effectStrength; 0.62 is a default for display, and the empty undo stack
    // below confirms that opening recorded no edit.
    EXPECT_EQ(sheet.slider(QStringLiteral("effectStrength"))->readout(), QStringLiteral("0.62"));
    EXPECT_EQ(sheet.preview()->input().text, QStringLiteral("Night Tide"));
    EXPECT_EQ(sheet.preview()->input().style["fill"], Json("#FF3300"));
    // The base colour stays white although the fill is orange: the fill travels inside the style
    // and not through this field.
    EXPECT_EQ(sheet.preview()->input().color, QColor(Qt::white));
    // Chips are named by their labels for screen readers.
    EXPECT_EQ(sheet.effectChips()[5]->accessibleName(), coverTextEffectPresetLabel(CoverTextEffectPreset::neon));
    // Opening changes nothing on the cover.
    EXPECT_EQ(host.controller.undoStack().size(), 0);

    // Without a fill the studio shows the letters white.
    StudioHost bare(plainTitleDraft(R"({"fontSize":30})"));
    EXPECT_EQ(bare.sheet->preview()->input().style["fill"], Json("#FFFFFF"));
}

TEST(CoverTextStyleSheetTest, EachShapeShowsItsSliders) {
    test::LocaleScope locale(QStringLiteral("en_US"));
    StudioHost host;
    const QStringList strength{"effectStrength", "shapeStrength"};
    const struct {
        CoverTextShapePreset shape;
        QStringList sliders;
    } rows[] = {
        {CoverTextShapePreset::wave, {"effectStrength", "shapeStrength", "waveCycles"}},
        {CoverTextShapePreset::arcUp, {"effectStrength", "shapeStrength", "arcDegrees"}},
        {CoverTextShapePreset::arcDown, {"effectStrength", "shapeStrength", "arcDegrees"}},
        {CoverTextShapePreset::circle, strength},
        {CoverTextShapePreset::slopeUp, strength},
        {CoverTextShapePreset::slopeDown, strength},
        {CoverTextShapePreset::pinch, strength},
        {CoverTextShapePreset::sCurve, strength},
        {CoverTextShapePreset::straight, {"effectStrength"}},
    };
    // The order matters. Going from wave to arcUp must swap waveCycles for arcDegrees, and ending
    // on straight proves that sliders shown earlier are hidden again.
    for (const auto &row : rows) {
        // Chips stand in the order of coverTextShapePresets(), so one index serves for the click
        // and for the check.
        const int index = int(coverTextShapePresets().indexOf(row.shape));
        QTest::mouseClick(host.sheet->shapeChips()[index], Qt::LeftButton);
        // There is no wait after the click, so the write to the cover and the refresh of the sheet
        // must both happen within it.
        EXPECT_EQ(host.titleStyle()["shapePreset"], Json(coverTextPresetWire(row.shape).toStdString()));
        EXPECT_EQ(checkedIndex(host.sheet->shapeChips()), index);
        EXPECT_EQ(host.sheet->visibleSliders(), row.sliders) << coverTextPresetName(row.shape).toStdString();
    }
    // Whole degrees for the arc, two decimals for the strengths.
    EXPECT_EQ(host.sheet->slider(QStringLiteral("arcDegrees"))->readout(), QStringLiteral("140"));
    EXPECT_EQ(host.sheet->slider(QStringLiteral("shapeStrength"))->readout(), QStringLiteral("0.55"));
    EXPECT_EQ(host.sheet->slider(QStringLiteral("waveCycles"))->readout(), QStringLiteral("1.25"));
}

TEST(CoverTextStyleSheetTest, ATapOnTheSelectedChipReportsItAgain) {
    QList<CoverTextEffectPreset> effects;
    QList<CoverTextLayoutPreset> layouts;
    CoverTextStyleSheet sheet(
        QStringLiteral("Tide"), Json::parse(R"({"effectPreset":"neon"})"),
        [&](CoverTextLayoutPreset preset) { layouts << preset; }, [&](CoverTextEffectPreset preset) { effects << preset; },
        [](CoverTextShapePreset) {}, [](const QString &, double) {});
    sheet.resize(600, 900);
    sheet.show();
    const int neon = int(coverTextEffectPresets().indexOf(CoverTextEffectPreset::neon));
    QTest::mouseClick(sheet.effectChips()[neon], Qt::LeftButton);
    // The second click must neither be swallowed nor toggle the chip off, so neon is reported
    // twice and stays checked.
    QTest::mouseClick(sheet.effectChips()[neon], Qt::LeftButton);
    EXPECT_EQ(effects, QList<CoverTextEffectPreset>({CoverTextEffectPreset::neon, CoverTextEffectPreset::neon}));
    EXPECT_EQ(checkedIndex(sheet.effectChips()), neon);
    // The sheet keeps no choice of its own: a tap on another chip marks it only once the
    // style that comes back says so.
    QTest::mouseClick(sheet.layoutChips()[1], Qt::LeftButton);
    EXPECT_EQ(layouts, QList<CoverTextLayoutPreset>({CoverTextLayoutPreset::vertical}));
    EXPECT_EQ(checkedIndex(sheet.layoutChips()), 0);
    // Remembered to prove that setInputs() updates the existing buttons. Rebuilding them would
    // drop keyboard focus or a press in progress.
    QToolButton *vertical = sheet.layoutChips()[1];
    sheet.setInputs(QStringLiteral("Tide"), Json::parse(R"({"effectPreset":"neon","layoutPreset":"vertical"})"));
    EXPECT_EQ(sheet.layoutChips()[1], vertical) << "the controls are kept";
    EXPECT_EQ(checkedIndex(sheet.layoutChips()), 1);
}

TEST(CoverTextStyleSheetTest, HeightIsHalfTheWindowWithinItsBounds) {
    // Half of 1000 is 500. Half of 400 is 200, which is raised to the minimum of 280. A window of
    // 200 is smaller than that minimum, so its own height wins.
    EXPECT_EQ(CoverTextStyleSheet::heightFor(1000), 500);
    EXPECT_EQ(CoverTextStyleSheet::heightFor(400), 280);
    EXPECT_EQ(CoverTextStyleSheet::heightFor(200), 200);
    for (const int window : {1000, 400}) {
        StudioHost host(plainTitleDraft(), window);
        // The real sheet may reach its height a little after it becomes visible, so the size is
        // polled.
        EXPECT_TRUE(test::waitUntil([&] { return host.sheet->height() == CoverTextStyleSheet::heightFor(window); }))
            << window << " gave " << host.sheet->height();
    }
}

TEST(CoverTextStyleSheetTest, ADragIsOneUndoStepAndKeysAreOneEach) {
    test::LocaleScope locale(QStringLiteral("en_US"));
    // The arc shape is stored from the start because its slider is hidden for a straight text. No
    // arcDegrees is stored, which the final undo check depends on.
    StudioHost host(plainTitleDraft(R"({"fontSize":30,"shapePreset":"arcUp"})"));
    QSlider *arc = host.sheet->slider(QStringLiteral("arcDegrees"))->slider();
    ASSERT_TRUE(arc->isVisible());
    const qsizetype before = host.controller.undoStack().size();
    // Holding the slider down opens the gesture. Each position set while it is down is a live
    // change inside that gesture and not an undo step of its own.
    arc->setSliderDown(true);
    for (int step = 1; step <= 10; ++step) arc->setSliderPosition(step);
    EXPECT_TRUE(host.controller.inGesture());
    // Positions are steps of 10 degrees: position 1 stands for 80, so position 10 is 170.
    EXPECT_EQ(host.titleStyle()["arcDegrees"], Json(170.0)) << "the drag shows as it goes";
    arc->setSliderDown(false);
    EXPECT_FALSE(host.controller.inGesture());
    // The ten moves collapse into a single step once the slider is released.
    EXPECT_EQ(host.controller.undoStack().size(), before + 1);
    EXPECT_EQ(host.titleStyle()["arcDegrees"], Json(170.0));
    EXPECT_EQ(host.sheet->slider(QStringLiteral("arcDegrees"))->readout(), QStringLiteral("170"));

    arc->setFocus();
    // A key press has no drag around it, so each one is its own undo step: two presses make three
    // steps with the drag, and 170 becomes 190.
    QTest::keyClick(arc, Qt::Key_Right);
    QTest::keyClick(arc, Qt::Key_Right);
    EXPECT_EQ(host.controller.undoStack().size(), before + 3);
    EXPECT_EQ(host.titleStyle()["arcDegrees"], Json(190.0));
    host.controller.undo();
    host.controller.undo();
    host.controller.undo();
    // The key disappears altogether instead of returning as the default 140, because the style did
    // not contain it before the drag.
    EXPECT_FALSE(host.titleStyle().contains("arcDegrees")) << "one undo takes the whole drag back";
}

TEST(CoverTextStyleSheetTest, AStoredValueOutsideTheRangeSitsAtTheEndUnreported) {
    int reports = 0;
    CoverTextStyleSheet sheet(QStringLiteral("Tide"), Json::parse(R"({"shapePreset":"arcDown","arcDegrees":300})"),
                              [](CoverTextLayoutPreset) {}, [](CoverTextEffectPreset) {}, [](CoverTextShapePreset) {},
                              [&](const QString &, double) { ++reports; });
    sheet.show();
    CoverTextStyleValueSlider *arc = sheet.slider(QStringLiteral("arcDegrees"));
    // The handle stops at the end of its track, while the readout keeps the true stored number,
    // 300.
    EXPECT_EQ(arc->slider()->value(), arc->slider()->maximum());
    EXPECT_EQ(arc->readout(), QStringLiteral("300"));
    // A new style takes the slider over, still without a report.
    sheet.setInputs(QStringLiteral("Tide"), Json::parse(R"({"shapePreset":"arcDown","arcDegrees":80})"));
    // 80 degrees is the first step above the slider's minimum, on the same scale as in the drag
    // test.
    EXPECT_EQ(arc->slider()->value(), 1);
    EXPECT_EQ(arc->readout(), QStringLiteral("80"));
    // Placing the handle from code must stay silent. A report would pass the clamped position on
    // as an edit and replace the stored 300 just by opening the sheet.
    EXPECT_EQ(reports, 0);
}

TEST(CoverTextStyleSheetTest, LooksRightInBothThemesAndLanguages) {
    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        // The theme belongs to a shared service, so it is applied before the host is built and put
        // back to the defaults after the loops for the tests that follow.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            test::LocaleScope locale(language);
            // Created after the locale scope, so its labels are built in that language, and
            // destroyed before the scope ends.
            StudioHost host(plainTitleDraft(R"({"fontSize":30,"effectPreset":"neon","shapePreset":"wave"})"), 900);
            const QImage shot =
                test::windowWithSheets(host.window, QStringLiteral("cover-text-style-%1-%2").arg(preset, language));
            // The preview panel is near black whatever the theme.
            QWidget *panel = host.sheet->findChild<QWidget *>(QStringLiteral("cover-text-style-preview-panel"));
            // Stops here if the panel is not found, since the next line dereferences it.
            ASSERT_TRUE(panel);
            const QPoint corner = panel->mapTo(&host.window, QPoint(20, panel->height() - 8));
            // The point is in logical window coordinates, but the image is addressed in device
            // pixels. At a ratio of 2, a point at (20, 92) is read at (40, 184).
            EXPECT_EQ(shot.pixelColor(corner * shot.devicePixelRatio()).rgb(), QColor(0x17, 0x14, 0x14).rgb());
            // Labels are texts of the window's language, never keys.
            EXPECT_EQ(host.sheet->layoutChips()[0]->text(), appText(QStringLiteral("coverTextLayoutHorizontal")));
            // The equality above would also hold if both sides were the raw key, so the key's
            // prefix is ruled out separately.
            EXPECT_FALSE(host.sheet->layoutChips()[0]->text().startsWith(QStringLiteral("cover")));
        }
    }
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}
