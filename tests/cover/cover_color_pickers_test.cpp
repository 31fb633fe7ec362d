/*
 * Drives the colour picker and the gradient grid through real widgets inside a sheet, and checks
 * what their callbacks receive and what they show. A host object opens the sheet over a window,
 * keeps guarded pointers to the frame and the content, and abandons the sheet when it goes out of
 * scope. The picker test runs a table of actions, with a new host for each row. The grid test
 * loads presets from an in-memory bundle, walks through the segments, samples painted pixels, and
 * then repeats the load after a failure.
 */
#include "app/shell/app_sheet.h"
#include "features/cover/presentation/designer/cover_color_pickers.h"

#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;

namespace {

AppSheetConfig designerSheet(const QString &title) {
    AppSheetConfig config;
    config.title = title;
    config.maxWidth = 640;
    config.headerSpacing = 12;
    return config;
}

// A content shown in the designer's sheet over a window, as its openers show it.
template <typename Content>
struct SheetHost {
    QWidget window;
    // Guarded pointers become null when Qt deletes the object, so the destructor and the tests can
    // ask whether the sheet and its content still exist.
    QPointer<AppSheetFrame> frame;
    QPointer<Content> content;
    // Holds the running show task for the life of the host; it is optional because it is filled in
    // only after the window is up.
    std::optional<QCoro::Task<std::optional<QVariant>>> task;

    SheetHost(const QString &title, std::function<Content *()> make) {
        window.resize(1000, 760);
        window.show();
        // The builder refers to the constructor's own parameter, so it has to run before the
        // constructor returns. The tests rely on the same thing when they read the content
        // straight after creating a host.
        task.emplace(AppSheet::show(&window, designerSheet(title), [&](AppSheetFrame &opened) -> QWidget * {
            frame = &opened;
            content = make();
            return content;
        }));
    }
    ~SheetHost() {
        // The destructor body runs before the members are destroyed, so the window and the task
        // still exist at this point.
        if (frame) frame->abandon();
    }
};

// Selecting first makes the typed keys replace the old text. Real key events are sent, so the
// field reacts as it does to a user, which setting the text directly would not guarantee.
void typeInto(QLineEdit *field, const QString &text) {
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Hue, saturation and brightness in that order, each shown as a whole percentage. Hue is a share
// of the full circle: green at 120 of 360 degrees reads 33.
QStringList readouts(CoverColorPickerContent *picker) {
    return {picker->slider(0)->readout(), picker->slider(1)->readout(), picker->slider(2)->readout()};
}

} // namespace

TEST(CoverColorPickerTest, ColoursGoOnOnlyWhenTheDocumentCanReadThem) {
    // The error text is compared in English below, so the locale is fixed for the whole test.
    const test::LocaleScope english(QStringLiteral("en"));
    struct Row {
        const char *name;
        std::function<void(CoverColorPickerContent *)> act;
        // Strings passed to the callback, in order; an empty list means the picker refused the
        // input.
        QStringList chosen;
        QStringList readouts;
        bool error;
    };
    const Row rows[] = {
        {"fresh, confirmed", [](auto *p) { p->confirmButton()->click(); }, {"#cc2929"}, {"0", "80", "80"}, false},
        {"no saturation",
         [](auto *p) {
             // With no saturation just the brightness is left: 80 percent of 255 is 204, or cc in
             // all three channels.
             p->slider(1)->slider()->setValue(0);
             p->confirmButton()->click();
         },
         {"#cccccc"}, {"0", "0", "80"}, false},
        {"typed and entered",
         [](auto *p) {
             typeInto(p->hexField(), QStringLiteral("#00ff00"));
             // Return passes the colour on and also moves the sliders to it.
             QTest::keyClick(p->hexField(), Qt::Key_Return);
         },
         {"#00ff00"}, {"33", "100", "100"}, false},
        {"typed and confirmed",
         [](auto *p) {
             typeInto(p->hexField(), QStringLiteral("#00FF00"));
             // The confirm button passes the typed text on unchanged, capitals included, and
             // leaves the sliders where they were.
             p->confirmButton()->click();
         },
         {"#00FF00"}, {"0", "80", "80"}, false},
        {"with alpha",
         [](auto *p) {
             // Eight digits put alpha first, so this is red at half opacity. The callback gets the
             // alpha, while the sliders show plain red.
             typeInto(p->hexField(), QStringLiteral("#80ff0000"));
             QTest::keyClick(p->hexField(), Qt::Key_Return);
         },
         {"#80ff0000"}, {"0", "100", "100"}, false},
        {"no hash",
         [](auto *p) {
             // Refused input leaves the sliders at their starting values and calls nothing back.
             typeInto(p->hexField(), QStringLiteral("00ff00"));
             QTest::keyClick(p->hexField(), Qt::Key_Return);
         },
         {}, {"0", "80", "80"}, true},
        {"a word",
         [](auto *p) {
             typeInto(p->hexField(), QStringLiteral("blue"));
             p->confirmButton()->click();
         },
         {}, {"0", "80", "80"}, true},
        {"too short",
         [](auto *p) {
             typeInto(p->hexField(), QStringLiteral("#12"));
             QTest::keyClick(p->hexField(), Qt::Key_Return);
         },
         {}, {"0", "80", "80"}, true},
        {"a swatch", [](auto *p) { p->swatchButton(QStringLiteral("#2196f3"))->click(); }, {"#2196f3"},
         {"57", "86", "95"}, false},
    };
    for (const Row &row : rows) {
        // Declared before the host so that it outlives the picker, whose callback writes into it.
        QStringList chosen;
        SheetHost<CoverColorPickerContent> host(QStringLiteral("Colour"), [&chosen] {
            return new CoverColorPickerContent([&chosen](const QString &color) { chosen << color; });
        });
        ASSERT_TRUE(host.content) << row.name;
        EXPECT_EQ(host.content->hexField()->text(), QStringLiteral("#cc2929")) << row.name;
        row.act(host.content);
        EXPECT_EQ(chosen, row.chosen) << row.name;
        EXPECT_EQ(readouts(host.content), row.readouts) << row.name;
        EXPECT_EQ(host.content->errorLabel()->isVisible(), row.error) << row.name;
        if (row.error) {
            EXPECT_EQ(host.content->errorLabel()->text(), QStringLiteral("Enter a colour as #RRGGBB")) << row.name;
            test::windowWithSheets(host.window, QStringLiteral("cover-color-picker-error"));
        }
    }
    EXPECT_EQ(CoverColorPickerContent::swatches().size(), 18);
    // The starting colour worked out: brightness 0.8 gives 204, or cc, and the lowest channel is
    // 0.8 × 0.2 × 255 = 40.8, rounded to 41, or 29 in hex.
    EXPECT_EQ(coverHexOf(coverHsvToRgb(0, 0.8, 0.8)), QStringLiteral("#cc2929"));
}

namespace {

const QString gradientsPath = QStringLiteral("assets/cover/legacy/data/gradients_parsed.json");

// Covers two ordinary presets and three edge cases: a linear preset with a single colour, a
// composite with one layer, and a composite whose upper layer runs from opaque blue to transparent
// blue, alpha being the first pair of digits.
QByteArray gradientFixture() {
    return R"([
        {"id": "lin-a", "type": "linear", "gradients": [{"gradientType": "linear", "colors": ["#ff0000", "#00ff00"], "angle": 90}]},
        {"id": "lin-one", "type": "linear", "gradients": [{"gradientType": "linear", "colors": ["#123456"], "angle": 90}]},
        {"id": "rad-a", "type": "radial", "gradients": [{"gradientType": "radial", "colors": ["#ffffff", "#000000"]}]},
        {"id": "comp-two", "type": "composite", "gradients": [
            {"gradientType": "linear", "colors": ["#ff0000", "#ff0000"], "angle": 90},
            {"gradientType": "linear", "colors": ["#ff0000ff", "#000000ff"], "angle": 90}]},
        {"id": "comp-one", "type": "composite", "gradients": [
            {"gradientType": "linear", "colors": ["#00ff00", "#00ff00"], "angle": 90}]}
    ])";
}

// The point counts pixels of the grabbed image, which match widget coordinates at a device pixel
// ratio of 1.
QColor probe(QWidget *cell, QPoint point) { return cell->grab().toImage().pixelColor(point); }

} // namespace

TEST(CoverGradientGridTest, PresetsLoadOncePerSheetAndAFailureCanBeRetried) {
    const test::LocaleScope english(QStringLiteral("en"));
    auto bundle = std::make_shared<test::MapAssetBundle>();
    bundle->put(gradientsPath, gradientFixture());
    auto catalog = std::make_shared<CoverLegacyCatalog>(bundle);
    QList<QString> presets;
    QStringList solids;
    SheetHost<CoverGradientGrid> host(QStringLiteral("Background"), [&] {
        return new CoverGradientGrid(
            catalog, [&presets](const GradientPreset &p) { presets << p.id; },
            [&solids](const QString &hex) { solids << hex; });
    });
    ASSERT_TRUE(host.content);
    CoverGradientGrid *grid = host.content;
    // Loading finishes later, through the event loop, so the cells cannot be read before this
    // wait.
    ASSERT_TRUE(test::waitUntil([&] { return grid->loadState() == CoverGradientGrid::LoadState::loaded; }));

    const auto cellIds = [grid] {
        QStringList out;
        for (CoverGradientCell *cell : grid->cells()) out << cell->preset().id;
        // Sorted so that the checks cover which presets are shown, not their order in the grid.
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(cellIds(), QStringList({"lin-a", "lin-one"}));
    test::windowWithSheets(host.window, QStringLiteral("cover-gradient-grid-linear"));
    grid->segmentButton(QStringLiteral("radial"))->click();
    EXPECT_EQ(cellIds(), QStringList({"rad-a"}));
    grid->segmentButton(QStringLiteral("composite"))->click();
    EXPECT_EQ(cellIds(), QStringList({"comp-one", "comp-two"}));
    test::windowWithSheets(host.window, QStringLiteral("cover-gradient-grid-composite"));
    grid->segmentButton(QStringLiteral("solid"))->click();
    ASSERT_EQ(grid->solidCells().size(), 48);
    test::windowWithSheets(host.window, QStringLiteral("cover-gradient-grid-solid"));
    grid->solidCells().first()->click();
    grid->solidCells().last()->click();
    EXPECT_EQ(solids, QStringList({"#ffffff", "#e65100"}));
    grid->segmentButton(QStringLiteral("linear"))->click();
    // After all four segments have been visited there is still one load and one read: switching
    // segments picks from presets already in memory.
    EXPECT_EQ(grid->loadCount(), 1);
    EXPECT_EQ(bundle->reads(gradientsPath), 1);
    grid->cells().first()->click();
    EXPECT_EQ(presets.size(), 1);

    // Composite with two layers: the upper one stacked over the lower. One layer, or a first
    // layer of one colour, draws as a simple preset or the fallback.
    grid->segmentButton(QStringLiteral("composite"))->click();
    // Lets the newly shown cells get their layout before their sizes are read and their pixels
    // grabbed.
    QApplication::processEvents();
    for (CoverGradientCell *cell : grid->cells()) {
        const QPoint left(4, cell->height() / 2);
        const QPoint right(cell->width() - 5, cell->height() / 2);
        if (cell->preset().id == QLatin1String("comp-two")) {
            // The blue layer fades out towards one edge, where the red one shows through.
            const QImage image = cell->grab().toImage();
            const int w = image.width();
            const int h = image.height();
            bool blue = false;
            bool red = false;
            // Probing the middle of all four edges finds both colours whichever way the gradient
            // runs.
            for (const QPoint point : {QPoint(4, h / 2), QPoint(w - 5, h / 2), QPoint(w / 2, 4), QPoint(w / 2, h - 5)}) {
                const QColor c = image.pixelColor(point);
                blue = blue || (c.blue() > 200 && c.red() < 60);
                red = red || (c.red() > 200 && c.blue() < 60);
            }
            EXPECT_TRUE(blue);
            EXPECT_TRUE(red);
        } else {
            EXPECT_GT(probe(cell, QPoint(cell->width() / 2, cell->height() / 2)).green(), 200);
        }
    }
    grid->segmentButton(QStringLiteral("linear"))->click();
    QApplication::processEvents();
    for (CoverGradientCell *cell : grid->cells()) {
        if (cell->preset().id != QLatin1String("lin-one")) continue;
        const QColor left = probe(cell, QPoint(1, cell->height() / 2));
        const QColor right = probe(cell, QPoint(cell->width() - 2, cell->height() / 2));
        // These are the fallback's colours, not the preset's: the red of #123456 is 18, far from
        // 90. The tolerance of 12 allows for probing a pixel or two inside the edge.
        EXPECT_NEAR(left.red(), 0x5A, 12);
        EXPECT_NEAR(left.blue(), 0xFA, 12);
        EXPECT_NEAR(right.red(), 0xDD, 12);
    }

    // A catalogue that cannot be read says so; picking a segment tries again.
    auto missing = std::make_shared<test::MapAssetBundle>();
    SheetHost<CoverGradientGrid> failing(QStringLiteral("Background"), [&] {
        // Empty callbacks will do because no cell of this grid is clicked.
        return new CoverGradientGrid(std::make_shared<CoverLegacyCatalog>(missing), {}, {});
    });
    CoverGradientGrid *broken = failing.content;
    ASSERT_TRUE(test::waitUntil([&] { return broken->loadState() == CoverGradientGrid::LoadState::failed; }));
    EXPECT_TRUE(broken->errorLabel()->isVisible());
    // Just the prefix is compared, since the cause of the failure follows it.
    EXPECT_TRUE(broken->errorLabel()->text().startsWith(QStringLiteral("Couldn't load the gradients: ")))
        << broken->errorLabel()->text().toStdString();
    test::windowWithSheets(failing.window, QStringLiteral("cover-gradient-grid-failed"));
    // The file appears only after the first failure, so the click on a segment has something to
    // find. The load count of 2 includes the failed attempt.
    missing->put(gradientsPath, gradientFixture());
    broken->segmentButton(QStringLiteral("radial"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return broken->loadState() == CoverGradientGrid::LoadState::loaded; }));
    EXPECT_EQ(broken->loadCount(), 2);
    EXPECT_EQ(broken->cells().size(), 1);
}
