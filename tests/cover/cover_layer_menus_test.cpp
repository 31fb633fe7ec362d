/*
 * Works the cover designer's property menus, their sheets and the bottom toolbar against a live
 * controller in a shown window. MenuHost ties the parts together: open() selects a layer and
 * builds its menu, press() clicks a chip, and inSheet() finds the content of the sheet that
 * opened. The tests then read the outcome from the controller's page, its undo stack and the
 * recorded notices. Picking and storing of pictures are scripted by MenuServicesFixture, while
 * fonts come from the SheetFonts service.
 */
#include "app/app_appearance.h"
#include "app/shell/app_file_picker.h"
#include "app/theme_service.h"
#include "app/shell/app_sheet.h"
#include "features/cover/domain/cover_draft_workflow.h"
#include "features/cover/presentation/cover_font_swiper_sheet.h"
#include "features/cover/presentation/designer/cover_bottom_toolbar.h"
#include "features/cover/presentation/designer/cover_color_pickers.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/cover/presentation/designer/cover_property_menus.h"
#include "features/cover/presentation/designer/cover_text_menu.h"
#include "features/cover/presentation/text_effects/cover_text_style_sheet.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_font_picker.h"
#include "shared/presentation/shared_image_picker_sheet.h"

#include "cover_test_fonts.h"
#include "cover_test_picker.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

Json parsed(const char *text) { return Json::parse(text); }

// A page with a background, a shape at opacity 0.4, a free text, a free picture, a locked
// title, an author and a banner.
CoverDesignDraft menuDraft() {
    // The order of bgItems matters: the tests reach them by index, 0 for the circle, 1 for the
    // text and 2 for the picture, both in style() and in menu keys such as bg-rect-1. Font size
    // 100 and "justify" are values the size sheet cannot show as they are, and the banner's empty
    // image makes a first pick visible.
    return CoverDesignDraft::fromJson(parsed(R"({"design":{"width":300,"height":400},"pages":[{"id":"p1",
        "background":{"layout":{"show":true},"style":{"background":{"hex":"#123456"}}},
        "bgItems":[
          {"layout":{"show":true},"style":{"shape":"circle","opacity":0.4,"strokeWidth":3}},
          {"layout":{"show":true},"style":{"fontSize":100,"textAlign":"justify"},"text":"Free"},
          {"layout":{"show":true},"style":{"shape":"image"},"image":"old.png"}],
        "title":{"layout":{"show":true},"style":{"fontSize":30,"locked":true},"text":"Title"},
        "author":{"layout":{"show":true},"style":{},"text":"Author"},
        "banner":{"layout":{"show":true},"style":{},"image":""}}]})"));
}

// The reference points into the controller's current page. A test that compares across an edit
// copies the Json first.
const Json &style(const CoverDesignerController &c, int bgIndex) { return c.page()->bgItems[bgIndex].style; }

// Reads the label keys instead of the shown texts, so the expected lists hold in any language.
QStringList chipKeys(const CoverPropertyMenu &menu) {
    QStringList keys;
    for (CoverMenuChip *chip : menu.chips()) keys << chip->property("labelKey").toString();
    return keys;
}

// A real encoded picture, so that a picked file holds bytes that decode.
QByteArray pngBytes() {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What a page gives its menus: a store that answers with a path (or nothing), a scripted
// picker and a notice list.
struct MenuServicesFixture {
    std::shared_ptr<test::ScriptedPicker> picker = std::make_shared<test::ScriptedPicker>();
    // Resetting this makes the store answer with nothing, which the menus take as a failure to
    // store.
    std::optional<QString> storedPath = QStringLiteral("/covers/picked.png");
    // Gets one entry per call to the store, so it tells both that the store was asked and for
    // which use.
    QList<bool> storedForBackground;
    QStringList notices;
    test::SheetFonts fonts;

    // The callbacks capture this, so the services must not be called after the fixture is gone.
    // storedPath is read at the time of the call, so a test may still change it after the menu has
    // been built.
    CoverMenuServices services() {
        CoverMenuServices s;
        s.persistImageBytes = [this](QByteArray, QString, bool forBackground) {
            storedForBackground << forBackground;
            return answer(storedPath);
        };
        s.filePicker = picker;
        s.showSnackBar = [this](const QString &text) { notices << text; };
        s.fonts = fonts.service;
        return s;
    }
    // Being static and taking the path by value, the coroutine keeps its own copy and needs
    // neither the fixture nor the calling lambda once it runs.
    static QCoro::Task<std::optional<QString>> answer(std::optional<QString> path) { co_return path; }
};

// A shown window holding a controller and the menu for its current menu.
struct MenuHost {
    QWidget window;
    // Has to stand before controller, whose initialiser takes the font service from it; members
    // are built in the order they are declared.
    MenuServicesFixture fixture;
    // The designer loads fonts through the same service as its sheets, as in the page.
    CoverDesignerController controller{menuDraft(), CoverTextMeasurer::qt(), fixture.fonts.service};
    QPointer<CoverPropertyMenu> menu;

    MenuHost() {
        window.resize(1000, 700);
        new QVBoxLayout(&window);
        window.show();
        // Blocks until the font service is ready, so a test can ask it for a font straight away.
        QCoro::waitFor(fixture.fonts.service->initialize());
    }
    // Drops the open sheets from the top down, as several may be stacked; the loop ends because an
    // abandoned frame is no longer the topmost. The pending deleteLater calls are then carried out
    // at once, while the controller and the fixture that the widgets use still exist.
    ~MenuHost() {
        while (AppSheetFrame *frame = AppSheetFrame::topmostIn(&window)) frame->abandon();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The layer is selected before its menu is built, and the former menu is deleted first so that
    // two menus never follow the controller together. The key must belong to a menu, since the
    // optional kind is used without a test; extraPicture, for one, has none.
    CoverPropertyMenu &open(const QString &menuKey) {
        controller.setCurrentMenu(menuKey);
        delete menu;
        menu = coverPropertyMenu(*coverPropertyMenuKindFor(menuKey), controller, fixture.services(), &window);
        window.layout()->addWidget(menu);
        menu->show();
        return *menu;
    }
    // A missing chip ends just this method, so the calling test goes on and has to notice for
    // itself that no sheet opened.
    void press(const QString &labelKey) {
        CoverMenuChip *chip = menu->chip(labelKey);
        ASSERT_NE(chip, nullptr) << labelKey.toStdString();
        chip->click();
    }
    AppSheetFrame *sheet() const { return AppSheetFrame::topmostIn(&window); }
    // Searches the topmost sheet at any depth. Without a name the first widget of type T matches,
    // and with no sheet open the result is null.
    template <typename T>
    T *inSheet(const QString &name = {}) const {
        AppSheetFrame *frame = sheet();
        return frame ? frame->findChild<T *>(name) : nullptr;
    }
};

// Moves a slider as a drag does: pressed, several steps, released.
void drag(CoverSheetSlider &slider, const QList<double> &values) {
    // setSliderDown sends the slider's pressed and released signals without a mouse. They mark
    // where one gesture begins and ends, so the values between them can be taken as a single edit.
    slider.slider()->setSliderDown(true);
    for (double value : values) slider.moveTo(value);
    slider.slider()->setSliderDown(false);
}

} // namespace

TEST(CoverLayerMenusTest, ChipsFollowTheMenuAndTheItemKind) {
    test::LocaleScope english(QStringLiteral("en"));
    struct Case {
        const char *menu;
        QStringList chips;
    };
    // Shared by three layers: a free text among the background items gets the same chips as the
    // title and the author.
    const QStringList text = {"coverPropertyFont", "coverPropertyFontSize", "coverPropertyColor", "coverWorkEffectsAction"};
    const QList<Case> cases = {
        {"background", {"editorColorGroup", "coverPropertyPicture", "coverPropertyCustom"}},
        {"banner", {"coverSheetGallery", "coverPropertyCustom", "coverPropertyColor", "coverSheetFilter"}},
        {"bg-circle-0", {"coverPropertyColor", "coverSheetFilter"}},
        {"bg-rect-1", text},
        {"bg-image-2", {"coverPropertyPicture", "coverPropertyColor", "coverSheetFilter"}},
        {"title", text},
        {"author", text},
    };
    MenuHost host;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.menu);
        EXPECT_EQ(chipKeys(host.open(QString::fromLatin1(c.menu))), c.chips);
        for (CoverMenuChip *chip : host.menu->chips()) EXPECT_FALSE(chip->accessibleName().isEmpty());
    }
    EXPECT_FALSE(coverPropertyMenuKindFor(QStringLiteral("extraPicture")));

    // One background item menu follows the selection from a shape to a text.
    CoverPropertyMenu &items = host.open(QStringLiteral("bg-circle-0"));
    // The menu object stays the same and just the controller's selection changes, so the menu has
    // to rebuild its chips by following the controller.
    host.controller.setCurrentMenu(QStringLiteral("bg-rect-1"));
    EXPECT_EQ(chipKeys(items), text);
    EXPECT_EQ(items.chip(QStringLiteral("coverPropertyFont"))->text(), QStringLiteral("Font"));
}

TEST(CoverLayerMenusTest, TheEyeHidesTheSelectedLayerOrThePageBackground) {
    test::LocaleScope english(QStringLiteral("en"));
    MenuHost host;
    CoverPropertyMenu &item = host.open(QStringLiteral("bg-circle-0"));
    // The same button is read after both clicks, so its tooltip and icon state have to be
    // refreshed in place.
    CoverVisibilityButton *eye = item.visibilityButton();
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Hide layer"));
    eye->click();
    EXPECT_FALSE(host.controller.page()->bgItems[0].layout.show);
    EXPECT_TRUE(eye->showsHidden());
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Show layer"));
    eye->click();
    EXPECT_TRUE(host.controller.page()->bgItems[0].layout.show);

    // After a tap on the empty canvas nothing is selected; the background's eye still works.
    CoverPropertyMenu &background = host.open(QStringLiteral("background"));
    host.controller.clearSelection();
    // With a layer still selected, the click below would say nothing about the case of an empty
    // selection.
    ASSERT_FALSE(host.controller.selectedLayerId());
    background.visibilityButton()->click();
    EXPECT_TRUE(host.controller.backgroundHidden());
    EXPECT_TRUE(background.visibilityButton()->showsHidden());
    background.visibilityButton()->click();
    EXPECT_FALSE(host.controller.backgroundHidden());
    EXPECT_FALSE(background.visibilityButton()->showsHidden());
}

TEST(CoverLayerMenusTest, FilterSlidersStartFromTheLayerAndADragIsOneStep) {
    MenuHost host;
    host.open(QStringLiteral("bg-circle-0"));
    host.press(QStringLiteral("coverSheetFilter"));
    // The three sliders share one type, so they are told apart by object name, which is a fixed
    // prefix followed by the label key.
    auto *opacity = host.inSheet<CoverSheetSlider>(QStringLiteral("cover-filter-coverPropertyOpacity"));
    auto *stroke = host.inSheet<CoverSheetSlider>(QStringLiteral("cover-filter-coverPropertyStrokeWidth"));
    auto *blur = host.inSheet<CoverSheetSlider>(QStringLiteral("cover-filter-coverPropertyShadowBlur"));
    ASSERT_TRUE(opacity && stroke && blur);
    // Each starts where the layer stands, or at the table's value when the layer has none.
    EXPECT_DOUBLE_EQ(opacity->value(), 0.4);
    EXPECT_DOUBLE_EQ(stroke->value(), 3);
    EXPECT_DOUBLE_EQ(blur->value(), 0);
    EXPECT_EQ(opacity->readout(), QStringLiteral("0.40"));

    opacity->moveTo(0.85);
    EXPECT_DOUBLE_EQ(style(host.controller, 0)["opacity"].get<double>(), 0.85);
    struct Step {
        CoverSheetSlider *slider;
        const char *key;
        double asked, stored;
    };
    // Values are rounded to the slider's step and held in its range. The stroke moves by 1, so 7.4
    // gives 7 and 25 stops at 20. The blur moves by 2, so 5 lies at position 2.5, which rounds to
    // 3 and gives 6.
    for (const Step &step : {Step{stroke, "strokeWidth", 7.4, 7}, Step{stroke, "strokeWidth", 25, 20},
                             Step{blur, "shadowBlur", 5, 6}, Step{blur, "shadowBlur", 40, 40}}) {
        step.slider->moveTo(step.asked);
        EXPECT_DOUBLE_EQ(style(host.controller, 0)[step.key].get<double>(), step.stored) << step.key << " " << step.asked;
    }
    EXPECT_EQ(stroke->slider()->maximum(), 20);
    // The maximum counts positions, not the stored value: 20 positions of 2 make a blur of 40,
    // whereas the stroke's 20 positions are 20 units.
    EXPECT_EQ(blur->slider()->maximum(), 20);

    // A drag through many values is one undo step; undo goes back to before the drag.
    const int steps = host.controller.undoStack().size();
    drag(*opacity, {0.8, 0.7, 0.6, 0.5, 0.3});
    EXPECT_DOUBLE_EQ(style(host.controller, 0)["opacity"].get<double>(), 0.3);
    EXPECT_EQ(host.controller.undoStack().size(), steps + 1);
    host.controller.undo();
    // Back to 0.85, set before the drag, and not to 0.5, the value just before the last move.
    EXPECT_DOUBLE_EQ(style(host.controller, 0)["opacity"].get<double>(), 0.85);
    // The sheet stays open.
    EXPECT_NE(host.sheet(), nullptr);
}

TEST(CoverLayerMenusTest, ColourAndGradientChoicesApplyAndClose) {
    MenuHost host;
    host.open(QStringLiteral("banner"));
    host.press(QStringLiteral("coverPropertyColor"));
    auto *picker = host.inSheet<CoverColorPickerContent>();
    ASSERT_NE(picker, nullptr);
    picker->swatchButton(CoverColorPickerContent::swatches().at(2))->click();
    // Closing may need some turns of the event loop, so the sheet's end is waited for before the
    // page is read.
    ASSERT_TRUE(test::waitUntil([&] { return host.sheet() == nullptr; }));
    EXPECT_EQ(host.controller.page()->banner->style["background"]["hex"].get<std::string>(),
              CoverColorPickerContent::swatches().at(2).toStdString());

    host.open(QStringLiteral("background"));
    host.press(QStringLiteral("editorColorGroup"));
    auto *grid = host.inSheet<CoverGradientGrid>();
    ASSERT_NE(grid, nullptr);
    grid->selectSegment(QStringLiteral("solid"));
    const int before = host.controller.undoStack().size();
    // Keeps the draft as it was before the click. The same colour is applied to this copy through
    // CoverDraftWorkflow below, so the menu is held to the workflow's result and no style has to
    // be written out here.
    const CoverDesignDraft draftBefore = host.controller.draft();
    // Solid cells are named by their colour code.
    const QString hex = grid->solidCells().at(3)->accessibleName();
    grid->solidCells().at(3)->click();
    ASSERT_TRUE(test::waitUntil([&] { return host.sheet() == nullptr; }));
    EXPECT_EQ(host.controller.undoStack().size(), before + 1);
    const CoverDesignDraft expected = CoverDraftWorkflow::applySolidColor(draftBefore, hex);
    EXPECT_EQ(host.controller.page()->background->style, coverCurrentPage(expected)->background->style);
}

TEST(CoverLayerMenusTest, APictureChoiceChangesTheBannerAndLeavesTheSheetOpen) {
    MenuHost host;
    host.open(QStringLiteral("banner"));
    host.press(QStringLiteral("coverSheetGallery"));
    auto *pictures = host.inSheet<SharedImagePickerSheet>();
    ASSERT_NE(pictures, nullptr);
    // The presets may arrive after the sheet has opened, so the test waits for the two it needs.
    ASSERT_TRUE(test::waitUntil([&] { return pictures->presetCells().size() >= 2; }));
    const auto imageOfBanner = [&] { return host.controller.page()->banner->imageItem()->image.get<std::string>(); };
    QStringList chosen;
    for (int i : {0, 1}) {
        QWidget *cell = pictures->presetCells().at(i);
        // The cells are plain widgets without a click() of their own, so a mouse event is sent to
        // the centre. The cell is fetched anew in each round in case the first choice replaced it.
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        chosen << QString::fromStdString(imageOfBanner());
        EXPECT_NE(host.sheet(), nullptr);
    }
    EXPECT_FALSE(chosen[0].isEmpty());
    // Two different images prove that the second choice replaced the first one.
    EXPECT_NE(chosen[0], chosen[1]);
    EXPECT_EQ(QString::fromStdString(imageOfBanner()), chosen[1]);
}

TEST(CoverLayerMenusTest, LocalPicksStoreThenApplyAndOnlyFailuresSpeak) {
    test::LocaleScope english(QStringLiteral("en"));
    // picks says whether the picker returns a file and stores whether the store returns a path.
    // The last three fields are the expected outcome, where an empty string means that no picture
    // landed there.
    struct Case {
        const char *name;
        const char *menu;
        const char *chip;
        bool picks;
        bool stores;
        QString banner;
        QString backgroundImage;
        QStringList notices;
    };
    const QString stored = QStringLiteral("/covers/picked.png");
    // A cancelled pick is silent, while a failed store gives exactly one notice. Both leave the
    // pictures and the undo stack as they were.
    const QList<Case> cases = {
        {"cancelled", "banner", "coverPropertyCustom", false, true, QString(), QString(), {}},
        {"banner", "banner", "coverPropertyCustom", true, true, stored, QString(), {}},
        {"background", "background", "coverPropertyCustom", true, true, QString(), stored, {}},
        {"not stored", "banner", "coverPropertyCustom", true, false, QString(), QString(),
         {QStringLiteral("Couldn't add the image: Couldn't read the image")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh host, since undo steps, notices and store calls would otherwise
        // add up from one case to the next.
        MenuHost host;
        if (c.picks) host.fixture.picker->next = PickedFile{QStringLiteral("p.png"), QString(), pngBytes()};
        if (!c.stores) host.fixture.storedPath.reset();
        host.open(QString::fromLatin1(c.menu));
        const int before = host.controller.undoStack().size();
        host.press(QString::fromLatin1(c.chip));
        // The pick reads the file off the UI thread; the store answers at once, so the case is
        // settled once the store was asked (or, cancelled, at once).
        EXPECT_TRUE(test::waitUntil([&] { return !c.picks || !host.fixture.storedForBackground.isEmpty(); }));
        EXPECT_EQ(QString::fromStdString(host.controller.page()->banner->imageItem()->image.get<std::string>()), c.banner);
        // A missing key read through the const operator[] is undefined: look it up instead.
        const Json &backgroundStyle = host.controller.page()->background->style;
        // A missing key becomes a null Json here. A picked background is stored as an object under
        // "image", and the path sits in that object's own "image" field.
        const Json image = backgroundStyle.value("image", Json());
        EXPECT_EQ(image.is_object() ? QString::fromStdString(image.value("image", std::string())) : QString(),
                  c.backgroundImage);
        EXPECT_EQ(host.fixture.notices, c.notices);
        // A picture that landed adds one undo step, and a case without one adds none.
        EXPECT_EQ(host.controller.undoStack().size(), before + (c.banner.isEmpty() && c.backgroundImage.isEmpty() ? 0 : 1));
        if (c.picks) {
            // The list must hold a single entry, so the store was asked once, and it is true just
            // for the background menu.
            EXPECT_EQ(host.fixture.storedForBackground, QList<bool>{QString::fromLatin1(c.menu) == "background"});
        }
    }
}

TEST(CoverLayerMenusTest, APickForTheBannerLandsThereAndAGoneMenuSaysNothing) {
    MenuHost host;
    host.fixture.picker->next = PickedFile{QStringLiteral("p.png"), QString(), pngBytes()};
    // The store answers only when the test says so.
    auto gate = std::make_shared<bool>(false);
    // A copy of the fixture's services with the store exchanged below. The snack bar callback
    // still writes to the fixture, which gives the last check its meaning.
    CoverMenuServices services = host.fixture.services();
    services.persistImageBytes = [gate](QByteArray, QString, bool) -> QCoro::Task<std::optional<QString>> {
        // The inner lambda captures nothing and takes gate as a parameter, so the coroutine owns
        // its share of the flag. If it read a capture instead, it would depend on a lambda object
        // that can go away with the menu while the loop is still sleeping.
        return [](std::shared_ptr<bool> gate) -> QCoro::Task<std::optional<QString>> {
            while (!*gate) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return QStringLiteral("/covers/late.png");
        }(gate);
    };
    host.controller.setCurrentMenu(QStringLiteral("banner"));
    // Built directly and not through open(), because this menu needs its own services and is
    // deleted by the test halfway.
    auto *menu = new CoverBannerMenu(host.controller, services, &host.window);
    menu->show();
    menu->chip(QStringLiteral("coverPropertyCustom"))->click();
    // Meanwhile the author selects the author text and the menu goes.
    host.controller.setCurrentMenu(QStringLiteral("author"));
    // The pick is still waiting at the gate here. Its result has to reach the banner it was
    // started for, although the menu is gone and the author is now selected.
    delete menu;
    *gate = true;
    ASSERT_TRUE(test::waitUntil([&] { return !host.controller.page()->banner->imageItem()->image.get<std::string>().empty(); }));
    EXPECT_EQ(host.controller.page()->banner->imageItem()->image.get<std::string>(), "/covers/late.png");
    // The late picture must not pull the selection back to the banner.
    EXPECT_EQ(host.controller.currentMenu(), QStringLiteral("author"));
    EXPECT_TRUE(host.fixture.notices.isEmpty());
}

// ---- the text menu ----

TEST(CoverTextMenuTest, TheSizeSheetStartsClampedAndFollowsTheController) {
    test::LocaleScope english(QStringLiteral("en"));
    MenuHost host;
    host.open(QStringLiteral("bg-rect-1"));
    host.press(QStringLiteral("coverPropertyFontSize"));
    auto *sheet = host.inSheet<CoverTextSizeSheet>();
    ASSERT_NE(sheet, nullptr);
    CoverSheetSlider *size = sheet->slider(QStringLiteral("fontSize"));
    CoverSheetSlider *line = sheet->slider(QStringLiteral("lineHeight"));
    CoverSheetSlider *spacing = sheet->slider(QStringLiteral("letterSpacing"));
    CoverSheetSlider *opacity = sheet->slider(QStringLiteral("opacity"));
    // 100 is shown as 72, and the layer keeps 100 until the slider moves.
    EXPECT_DOUBLE_EQ(size->value(), 72);
    EXPECT_DOUBLE_EQ(style(host.controller, 1)["fontSize"].get<double>(), 100);
    // The draft's text has none of these three keys, so the readouts show the sheet's own
    // defaults.
    EXPECT_EQ(line->readout(), QStringLiteral("1.2"));
    EXPECT_EQ(spacing->readout(), QStringLiteral("0"));
    EXPECT_EQ(opacity->readout(), QStringLiteral("1.00"));
    // The name read out by assistive tools carries the shown 72, not the stored 100.
    EXPECT_EQ(size->slider()->accessibleName(), QStringLiteral("Font size 72"));

    struct Move {
        CoverSheetSlider *slider;
        const char *key;
        double asked, stored;
    };
    // Each slider rounds to its step and keeps to its range. The font size counts by 2 from 12, so
    // 41 becomes 42 and 11 becomes 12. Line height goes by 0.1 up to 3, letter spacing by whole
    // units from -5, and opacity by 0.05, so 0.33 becomes 0.35.
    for (const Move &move : {Move{size, "fontSize", 41, 42}, Move{size, "fontSize", 11, 12},
                             Move{line, "lineHeight", 1.74, 1.7}, Move{line, "lineHeight", 3.5, 3},
                             Move{spacing, "letterSpacing", -9, -5}, Move{spacing, "letterSpacing", 3.4, 3},
                             Move{opacity, "opacity", 0.33, 0.35}}) {
        move.slider->moveTo(move.asked);
        EXPECT_DOUBLE_EQ(style(host.controller, 1)[move.key].get<double>(), move.stored) << move.key << " " << move.asked;
    }

    // "justify" selects no segment; choosing one stores it and the selector follows.
    EXPECT_EQ(sheet->shownAlignment(), QString());
    sheet->alignButton(QStringLiteral("right"))->click();
    EXPECT_EQ(style(host.controller, 1)["textAlign"].get<std::string>(), "right");
    EXPECT_EQ(sheet->shownAlignment(), QStringLiteral("right"));
    // The undo happens in the controller, behind the open sheet, so the sheet has to read the
    // style again to drop its segment.
    host.controller.undo();
    EXPECT_EQ(sheet->shownAlignment(), QString());

    // Bold twice leaves the text as it was; the toggle follows.
    const Json before = style(host.controller, 1);
    sheet->toggle(QStringLiteral("bold"))->click();
    EXPECT_TRUE(style(host.controller, 1)["bold"].get<bool>());
    EXPECT_TRUE(sheet->toggle(QStringLiteral("bold"))->isActive());
    sheet->toggle(QStringLiteral("bold"))->click();
    EXPECT_FALSE(style(host.controller, 1)["bold"].get<bool>());
    EXPECT_FALSE(sheet->toggle(QStringLiteral("bold"))->isActive());
    sheet->toggle(QStringLiteral("upper"))->click();
    EXPECT_TRUE(style(host.controller, 1)["upper"].get<bool>());
    // The draft had no such key, so the true read above came from the toggle.
    EXPECT_FALSE(before.contains("upper"));

    // A drag of the size slider is one step.
    const int steps = host.controller.undoStack().size();
    drag(*size, {20, 30, 40, 50});
    EXPECT_EQ(host.controller.undoStack().size(), steps + 1);
    EXPECT_DOUBLE_EQ(style(host.controller, 1)["fontSize"].get<double>(), 50);
}

TEST(CoverTextMenuTest, TheStudioGetsTwentyThreeKeysWithItsDefaults) {
    test::LocaleScope english(QStringLiteral("en"));
    // No window or menu is needed: the style sheet's static helpers read the selection straight
    // from the controller.
    CoverDesignerController c(menuDraft());
    c.setCurrentMenu(QStringLiteral("author"));
    const Json empty = CoverTextStyleSheet::styleFor(c);
    // The author's style is empty in the draft, so the values checked here are all defaults.
    EXPECT_EQ(empty.size(), 23u);
    EXPECT_EQ(empty["fontSize"], Json(28));
    EXPECT_EQ(empty["fill"], Json("#FFFFFF"));
    EXPECT_EQ(empty["textAlign"], Json("center"));
    EXPECT_EQ(empty["opacity"], Json(1));
    EXPECT_EQ(empty["bold"], Json(false));
    // These keys are present but null, so a reader has to test for null and cannot go by
    // contains().
    for (const char *key : {"fontFamily", "lineHeight", "letterSpacing", "layoutPreset", "shapeStrength", "waveCycles"}) {
        EXPECT_TRUE(empty[key].is_null()) << key;
    }
    EXPECT_EQ(CoverTextStyleSheet::textFor(c), QStringLiteral("Author"));

    c.setCurrentMenu(QStringLiteral("bg-rect-1"));
    c.updateBold(true);
    c.updateTextStyleValue(QStringLiteral("waveCycles"), 2.5);
    // Stored values replace the defaults under the same keys, waveCycles going from null to 2.5,
    // so the count stays at 23.
    const Json stored = CoverTextStyleSheet::styleFor(c);
    EXPECT_EQ(stored["fontSize"], Json(100));
    EXPECT_EQ(stored["textAlign"], Json("justify"));
    EXPECT_EQ(stored["bold"], Json(true));
    EXPECT_EQ(stored["waveCycles"], Json(2.5));
    EXPECT_EQ(stored.size(), 23u);

    // Nothing selected: the sample title is previewed.
    c.clearSelection();
    EXPECT_EQ(CoverTextStyleSheet::textFor(c), QStringLiteral("Sample title"));
}

TEST(CoverTextMenuTest, AFontThatCannotLoadChangesNothingAndSaysSo) {
    test::LocaleScope english(QStringLiteral("en"));
    MenuHost host;
    host.open(QStringLiteral("bg-rect-1"));
    // Opens the font sheet from the menu and chooses by id through the sheet's own handler,
    // without tapping a card. The sheet is expected to close whether the font loads or not.
    const auto pick = [&](const QString &id) {
        host.press(QStringLiteral("coverPropertyFont"));
        auto *sheet = host.inSheet<CoverFontSwiperSheet>();
        EXPECT_TRUE(sheet && test::waitUntil([&] { return sheet->fontsLoaded(); }));
        for (const CoverFontItem &font : sheet->fonts()) {
            if (font.id == id) sheet->_handleSelect(font);
        }
        EXPECT_TRUE(test::waitUntil([&] { return host.sheet() == nullptr; }));
    };
    pick(QStringLiteral("caladea"));
    // Copied, so that the family set by the good font can be compared after the failed load.
    const Json family = style(host.controller, 1)["fontFamily"];
    EXPECT_TRUE(family.is_string() && !family.get<std::string>().empty());
    EXPECT_TRUE(host.fixture.notices.isEmpty());

    const int steps = host.controller.undoStack().size();
    pick(QStringLiteral("broken"));
    EXPECT_EQ(style(host.controller, 1)["fontFamily"], family);
    EXPECT_EQ(host.controller.undoStack().size(), steps);

    // The quick font for every text: a failed load strips nothing and adds no step.
    const auto quick = [&](const QString &id) {
        const std::optional<CoverFontItem> font = host.fixture.fonts.service->getFont(id);
        return QCoro::waitFor(coverApplyQuickFont(&host.controller, host.fixture.fonts.service, *font, &host.window));
    };
    EXPECT_FALSE(quick(QStringLiteral("broken")));
    EXPECT_EQ(style(host.controller, 1)["fontFamily"], family);
    EXPECT_EQ(host.controller.undoStack().size(), steps);
    EXPECT_TRUE(quick(QStringLiteral("caladea")));
    // The font goes to several texts at once, yet undo sees a single step.
    EXPECT_EQ(host.controller.undoStack().size(), steps + 1);
    // The title is locked in the draft, and the quick font reaches it all the same.
    EXPECT_TRUE(host.controller.page()->title->style.contains("fontFamily"));
    // The system font removes the family.
    EXPECT_TRUE(quick(QStringLiteral("system-default")));
    EXPECT_FALSE(host.controller.page()->title->style.contains("fontFamily"));
}

TEST(CoverTextMenuTest, TextColourAndStudioFollowTheText) {
    test::LocaleScope english(QStringLiteral("en"));
    MenuHost host;
    host.open(QStringLiteral("author"));
    host.press(QStringLiteral("coverPropertyColor"));
    auto *picker = host.inSheet<CoverColorPickerContent>();
    ASSERT_NE(picker, nullptr);
    // Takes the typed way through the picker, where a colour counts once it is confirmed; a click
    // on a swatch applies at once.
    picker->hexField()->setText(QStringLiteral("#00FF00"));
    picker->confirmButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return host.sheet() == nullptr; }));
    // For a text the colour goes to "fill", while the banner's colour goes to the "hex" of its
    // "background".
    EXPECT_EQ(host.controller.page()->author->style["fill"], Json("#00FF00"));

    host.open(QStringLiteral("bg-rect-1"));
    host.press(QStringLiteral("coverWorkEffectsAction"));
    ASSERT_NE(host.sheet(), nullptr);
    auto *studio = host.inSheet<CoverTextStyleSheet>();
    ASSERT_NE(studio, nullptr);
    EXPECT_EQ(studio->style(), CoverTextStyleSheet::styleFor(host.controller));
    // The studio follows the text while it is open.
    host.controller.updateBold(true);
    // The edit is made on the controller and not in the sheet, so the open studio has to follow
    // the controller to show it.
    EXPECT_EQ(studio->style()["bold"], Json(true));
}

// ---- the look ----

// Menus, toolbar and their sheets in warm paper and night voyage, English and Chinese: every
// text from the catalogue in the window's language.
TEST(CoverLayerMenusLookTest, MenusToolbarAndSheetsInBothThemesAndLanguages) {
    // Two themes in two languages make four rounds, each with a new host and five pictures.
    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            // Set before the host is created, so that its widgets are built in this language.
            const test::LocaleScope locale(language);
            const QString suffix = preset + QLatin1Char('-') + language;
            SCOPED_TRACE(suffix.toStdString());
            MenuHost host;
            auto *toolbar = new CoverBottomToolbar(host.controller, &host.window, &host.window);
            // layout() returns a plain QLayout; the cast holds because MenuHost installs a
            // QVBoxLayout.
            static_cast<QVBoxLayout *>(host.window.layout())->addStretch(1);
            host.window.layout()->addWidget(toolbar);
            // Takes a picture of the window with its sheets, then collects the texts of the
            // buttons and, when a sheet is open, of its labels too, and checks each one.
            const auto shot = [&](const QString &name) {
                test::windowWithSheets(host.window, QStringLiteral("cover-menus-%1-%2").arg(name, suffix));
                QStringList texts;
                for (QAbstractButton *button : host.window.findChildren<QAbstractButton *>()) texts << button->text();
                if (AppSheetFrame *frame = host.sheet()) {
                    for (QLabel *label : frame->findChildren<QLabel *>()) texts << label->text();
                    for (QAbstractButton *button : frame->findChildren<QAbstractButton *>()) texts << button->text();
                }
                for (const QString &text : texts) {
                    // Catalogue keys such as coverPropertyFont and editorColorGroup begin like
                    // this, so a match means a key is shown instead of its text. The test minds
                    // case, so a label beginning with "Cover" passes.
                    EXPECT_FALSE(text.startsWith(QStringLiteral("cover")) || text.startsWith(QStringLiteral("editor")))
                        << name.toStdString() << ": " << text.toStdString();
                    if (language == QLatin1String("en")) {
                        // The range spans the main block of Chinese characters. It is tested for
                        // English alone, as such characters are expected in the Chinese rounds.
                        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
                            << name.toStdString() << ": " << text.toStdString();
                    }
                }
            };
            host.open(QStringLiteral("bg-rect-1"));
            shot(QStringLiteral("text-item"));
            host.press(QStringLiteral("coverPropertyFontSize"));
            shot(QStringLiteral("size-sheet"));
            // Each sheet is dismissed before the next one is opened, so that it does not stay
            // underneath in the following picture.
            host.sheet()->reject();
            host.open(QStringLiteral("banner"));
            host.press(QStringLiteral("coverSheetFilter"));
            shot(QStringLiteral("filter-sheet"));
            host.sheet()->reject();
            toolbar->addButton()->click();
            shot(QStringLiteral("add-sheet"));
            host.sheet()->reject();
            // The context menu is asked for directly, without a mouse gesture. The toolbar calls
            // the first background item bgItem:0, while the property menus know the same layer as
            // bg-circle-0.
            toolbar->_showLayerContextMenu(QStringLiteral("bgItem:0"), toolbar->button(QStringLiteral("bgItem:0"))->label());
            shot(QStringLiteral("context-menu"));
            host.sheet()->reject();
            // Gives the last sheet time to close before the host goes. The result is not checked,
            // because the host's destructor abandons any sheet that is left.
            test::waitUntil([&] { return host.sheet() == nullptr; });
        }
    }
    // The theme service is shared by the whole process, so the defaults are put back for the tests
    // that run afterwards.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}
