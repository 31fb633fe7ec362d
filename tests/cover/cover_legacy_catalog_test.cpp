/*
 * Pins how the cover catalogue turns JSON files into items, working from small hand-made files to
 * the real ones. Two tests write entries into an in-memory asset bundle, let blockingWait run each
 * load to its end and compare the resulting ids, names and preview paths, or the error code. The
 * last test reads the bundled resources, applies the image templates to a default draft and
 * decodes the pictures they point to. The catalogue and the test share one bundle, so content put
 * after the catalogue is built is seen by the next load.
 */
#include "app/platform/app_tasks.h"
#include "shared/data/cover_legacy_catalog.h"
#include "features/cover/domain/cover_default_draft_factory.h"
#include "features/cover/domain/cover_draft_workflow.h"
#include "shared/domain/app_exception.h"

#include "test_support.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The catalogue's constant has no trailing slash, so it is added once here and file names can
// follow directly.
const QString dataFolder = CoverLegacyCatalog::dataFolder + QLatin1Char('/');

// An empty result means that nothing was thrown. Exceptions of other types are not caught here and
// fail the running test.
QString errorCode(const std::function<void()> &call) {
    try {
        call();
    } catch (const AppException &error) {
        return error.code();
    }
    return {};
}

// Covers the fallbacks for missing or mistyped fields. The bare number 5 in the layouts is not
// dropped: it still becomes a third item, with an empty object as its data.
TEST(CoverLegacyCatalogTest, EntriesBecomeItemsByTheRulesOfTheirFile) {
    auto bundle = std::make_shared<test::MapAssetBundle>();
    bundle->put(dataFolder + "layouts.json", R"([{"picture": "nowhere/x.png"}, {"name": "classic"}, 5])");
    bundle->put(dataFolder + "icons.json", R"([{"name": 7}, {"name": "star"}])");
    bundle->put(dataFolder + "zhfonts.json",
                R"([{"id": "a", "language": "cn", "sname": "kai"}, {"id": "b", "sname": "kai"}, {"name": "N"}])");
    bundle->put(dataFolder + "gfonts.json", R"([{"id": "c", "language": "cn", "code": "song", "sname": "x"}])");
    bundle->put(dataFolder + "gradientcss.json", R"J([{"name": "dusk", "text": "linear-gradient(#000,#fff)"}, {}])J");
    bundle->put(dataFolder + "pictures.json",
                R"([{"preview": 5, "image": "assets/cover/legacy/images/picture/sea-blue.webp"}, {"id": "p", "src": ""}])");
    bundle->put(dataFolder + "novel-layouts.json", R"([{"title": "晨山", "previewAssetPath": "raw/path.png"}])");
    const CoverLegacyCatalog catalog(bundle);

    const QList<CoverLegacyCatalogItem> layouts = blockingWait(catalog.loadLayouts());
    ASSERT_EQ(layouts.size(), 3);
    // The first entry has neither id nor name, so both come from the kind's default, and its
    // picture path yields no preview.
    EXPECT_EQ(layouts.at(0).id, QStringLiteral("layout"));
    EXPECT_EQ(layouts.at(0).name, QStringLiteral("Layout"));
    EXPECT_FALSE(layouts.at(0).previewAssetPath);
    EXPECT_EQ(layouts.at(1).id, QStringLiteral("classic"));
    EXPECT_EQ(layouts.at(2).data, Json::object());

    const QList<CoverLegacyCatalogItem> icons = blockingWait(catalog.loadIcons());
    // A name that is not a string counts as missing, so 7 gives the default "icon".
    EXPECT_EQ(icons.at(0).id, QStringLiteral("icon"));
    EXPECT_EQ(icons.at(0).name, QStringLiteral("icon"));
    EXPECT_EQ(icons.at(1).name, QStringLiteral("star"));

    const QList<CoverLegacyCatalogItem> fonts = blockingWait(catalog.loadFonts());
    // Three entries from zhfonts.json come first, then the one from gfonts.json.
    ASSERT_EQ(fonts.size(), 4);
    EXPECT_EQ(fonts.at(0).previewAssetPath, QStringLiteral("assets/cover/legacy/images/font/kai/font.svg"));
    // Entry b has the same sname as entry a but no language, and so gets no preview path.
    EXPECT_FALSE(fonts.at(1).previewAssetPath);
    EXPECT_EQ(fonts.at(2).id, QStringLiteral("N"));
    EXPECT_EQ(fonts.at(2).name, QStringLiteral("N"));
    // Here code wins over sname: the path holds "song", not "x".
    EXPECT_EQ(fonts.at(3).previewAssetPath, QStringLiteral("assets/cover/legacy/images/font/song/font.svg"));

    const QList<CoverLegacyCatalogItem> gradients = blockingWait(catalog.loadGradients());
    EXPECT_EQ(gradients.at(0).id, QStringLiteral("dusk"));
    EXPECT_EQ(gradients.at(1).id, QStringLiteral("gradient"));
    EXPECT_EQ(gradients.at(1).name, QStringLiteral("Gradient"));

    const QList<CoverLegacyCatalogItem> pictures = blockingWait(catalog.loadPictures());
    EXPECT_EQ(pictures.at(0).id, QStringLiteral("picture"));
    // The numeric preview is passed over and the image field supplies the path. An empty src, as
    // in the next entry, gives no path.
    EXPECT_EQ(pictures.at(0).previewAssetPath, QStringLiteral("assets/cover/legacy/images/picture/sea-blue.webp"));
    EXPECT_FALSE(pictures.at(1).previewAssetPath);

    const QList<CoverLegacyCatalogItem> novels = blockingWait(catalog.loadNovelLayouts());
    EXPECT_EQ(novels.at(0).id, QStringLiteral("novel-layout"));
    EXPECT_EQ(novels.at(0).name, QStringLiteral("晨山"));
    // For novel layouts the preview path is taken exactly as written.
    EXPECT_EQ(novels.at(0).previewAssetPath, QStringLiteral("raw/path.png"));
}

// Item lists are lenient and presets are not: an icons file holding an object gives an empty list,
// while one malformed preset fails the whole load.
TEST(CoverLegacyCatalogTest, BrokenFilesFailAndPresetsAreReadStrictly) {
    auto bundle = std::make_shared<test::MapAssetBundle>();
    const CoverLegacyCatalog catalog(bundle);
    // Nothing has been put in the bundle yet, so this is the missing-file case, where just some
    // exception is required and no particular code.
    EXPECT_THROW(blockingWait(catalog.loadIcons()), std::exception);
    bundle->put(dataFolder + "icons.json", "not json");
    EXPECT_EQ(errorCode([&] { blockingWait(catalog.loadIcons()); }), QStringLiteral("json_invalid"));
    bundle->put(dataFolder + "icons.json", R"({"name": "star"})");
    EXPECT_TRUE(blockingWait(catalog.loadIcons()).isEmpty());

    // One preset entry as JSON text, and whether a file holding just that entry must load.
    struct Row {
        const char *entry;
        bool valid;
    };
    // Null is accepted for the optional fields, but gradients must be present as a list and id
    // must be a string. Wrong types deeper down, such as a null stop or an angle written as "45",
    // are rejected too.
    const Row rows[] = {
        {R"({"id": "a", "gradients": []})", true},
        {R"({"id": "a"})", false},
        {R"({"id": 1, "gradients": []})", false},
        {R"({"id": "a", "title": null, "type": null, "blendModes": null, "rawData": null, "gradients": []})", true},
        {R"({"id": "a", "gradients": [{"gradientType": "linear", "colors": ["#fff"], "stops": [0, null]}]})", false},
        {R"({"id": "a", "gradients": [{"gradientType": "linear", "colors": ["#fff"], "angle": "45"}]})", false},
        {R"({"id": "a", "gradients": [{"colors": []}]})", false},
        {R"({"id": "a", "gradients": [5]})", false},
        {R"({"id": "a", "rawData": [], "gradients": []})", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.entry);
        // The brackets turn the entry into a one-element list, the shape the loader expects.
        bundle->put(dataFolder + "gradients_parsed.json", QByteArray("[") + row.entry + "]");
        const QString code = errorCode([&] { blockingWait(catalog.loadGradientPresets()); });
        EXPECT_EQ(code, row.valid ? QString() : QStringLiteral("cover_catalog_invalid"));
    }
    bundle->put(dataFolder + "gradients_parsed.json", R"([{"id": "a", "gradients": []}])");
    // A preset that leaves out its type is read as linear.
    EXPECT_EQ(blockingWait(catalog.loadGradientPresets()).first().type, QStringLiteral("linear"));
}

// The catalogue as shipped: every file loads, and every image template makes a cover.
TEST(CoverLegacyCatalogTest, TheShippedCatalogueIsComplete) {
    const auto bundle = std::make_shared<ResourceAssetBundle>();
    const CoverLegacyCatalog catalog(bundle);
    // These are minimums, so entries can be added to the shipped files without touching the test.
    EXPECT_GE(blockingWait(catalog.loadLayouts()).size(), 4);
    EXPECT_GE(blockingWait(catalog.loadIcons()).size(), 12);
    EXPECT_GE(blockingWait(catalog.loadGradients()).size(), 8);
    EXPECT_FALSE(blockingWait(catalog.loadPictures()).isEmpty());
    for (const CoverLegacyCatalogItem &font : blockingWait(catalog.loadFonts())) {
        // A font may lack a preview, but a path that is given must lead to a file with content.
        if (font.previewAssetPath) {
            EXPECT_FALSE(bundle->load(*font.previewAssetPath).isEmpty()) << font.id.toStdString();
        }
    }
    // A type that never occurs reads as 0 from the hash and so fails its minimum below.
    QHash<QString, int> types;
    for (const GradientPreset &preset : blockingWait(catalog.loadGradientPresets())) {
        ++types[preset.type];
        if (preset.type == QLatin1String("composite")) {
            EXPECT_TRUE(preset.blendModes.has_value());
        }
    }
    EXPECT_GE(types.value(QStringLiteral("linear")), 12);
    EXPECT_GE(types.value(QStringLiteral("radial")), 6);
    EXPECT_GE(types.value(QStringLiteral("composite")), 4);

    // The author and title set here must still be in the draft after a template has been applied.
    const CoverDesignDraft base = CoverDefaultDraftFactory::create(QStringLiteral("Ann"), QStringLiteral("The Salt Road"),
                                                                   QStringLiteral("anonymous"));
    int imageTemplates = 0;
    for (const CoverLegacyCatalogItem &item : blockingWait(catalog.loadNovelLayouts())) {
        if (json::readString(item.data, "templateKind") != QLatin1String("image")) continue;
        ++imageTemplates;
        SCOPED_TRACE(item.id.toStdString());
        // The base is const, so each template starts from the same default cover and not from the
        // previous result.
        const CoverDesignDraft draft = CoverDraftWorkflow::applyNovelTemplate(base, item.data);
        const CoverPageModel *page = coverCurrentPage(draft);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->title && page->author && page->background);
        EXPECT_EQ(page->title->textItem()->text, QStringLiteral("The Salt Road"));
        EXPECT_EQ(page->author->textItem()->text, QStringLiteral("Ann"));
        // Image templates share one arrangement, with the title above the centre and the author
        // below, whatever the entry holds.
        EXPECT_DOUBLE_EQ(page->title->layout.transform.y, -0.22);
        EXPECT_DOUBLE_EQ(page->author->layout.transform.y, 0.34);
        const QString source = json::readString(page->background->style["image"], "image");
        // QImage gives a null image for bytes it cannot decode, so this catches a damaged picture
        // as well as an empty one.
        EXPECT_FALSE(QImage::fromData(bundle->load(source)).isNull()) << source.toStdString();
    }
    // An exact count, so the checks in the loop cannot pass by being skipped. Adding or removing
    // an image template means changing it.
    EXPECT_EQ(imageTemplates, 8);
}

} // namespace
