/*
 * Checks the editing operations on a cover draft, which take a draft and hand back a changed one
 * while the input stays as it was. Drafts are written as JSON, read by the legacy adapter, passed
 * through CoverDraftWorkflow and compared as JSON again. The first test runs a list of operations
 * against four draft shapes to pin down how the current page is replaced; the later ones look at
 * the results for texts, templates, backgrounds, layouts and icons. Where a whole dump is
 * compared, the key order and the way numbers are written count too.
 */
#include "shared/data/cover_legacy_catalog.h"
#include "features/cover/domain/cover_default_draft_factory.h"
#include "features/cover/domain/cover_draft_workflow.h"
#include "features/cover/domain/cover_json_coercion.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"

#include "cover_test_measurer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace inkvale;

namespace {

// Each character counts as 0.6 of the font size, whatever the font, so refitted title sizes can be
// worked out by hand.
const CoverTextMeasurer &workflowMeasurer = test::fixedWidthMeasurer();

CoverDesignDraft draftOf(const char *text) { return CoverLegacyJsonAdapter::fromJsonString(QString::fromUtf8(text)); }
Json jsonOf(const CoverDesignDraft &draft) { return draft.toJson(); }
// The draft must have a current page, because the result is dereferenced unchecked; the "no page"
// fixture must not be passed here.
Json pageJson(const CoverDesignDraft &draft) { return coverCurrentPage(draft)->toJson(); }
Json backgroundStyle(const CoverDesignDraft &draft) { return pageJson(draft)["background"]["style"]; }

// The layers differ on purpose: the title has a style but no font family, the subtitle has no
// style at all, and the author has a family that can be taken away. The id and the changeCount of
// 2 let a test see whether an edit disturbed them.
const char *const pageBody =
    R"({"id":"p1","changeCount":2,"title":{"text":"Old Title","style":{"fontSize":30}},"subtitle":{"text":"Sub"},)"
    R"("author":{"text":"Ann","style":{"fontFamily":"Caladea"}},"background":{"style":{"color":{"hex":"#000000"}}}})";

// The name is more than a label: the big test compares it to choose what it expects, so a renamed
// fixture needs the same change there.
struct Fixture {
    const char *name;
    CoverDesignDraft draft;
};

// The four shapes are a currentCover without pages, a currentCover whose id differs from that of
// the first page, a bare page as the root, and a draft with no page. Each call reads them anew, so
// tests share no draft.
QList<Fixture> fixtures() {
    const QString page = QString::fromUtf8(pageBody);
    return {
        {"only current cover", CoverLegacyJsonAdapter::fromJsonString(QStringLiteral(R"({"title":"T","currentCover":)") + page + "}")},
        {"current differs from first page",
         CoverLegacyJsonAdapter::fromJsonString(QStringLiteral(R"({"currentCover":)") + page +
                                                R"(,"pages":[{"id":"old"},{"id":"second"}]})")},
        {"page root", CoverLegacyJsonAdapter::fromJsonString(page)},
        {"no page", draftOf(R"({"title":"T","extra":1})")},
    };
}

// Every operation, as the four fixture drafts see it.
TEST(CoverDraftWorkflowTest, EveryOperationReplacesTheCurrentPageByTheSameRule) {
    const GradientPreset preset = GradientPreset::fromJson(Json::parse(
        R"({"id":"g","gradients":[{"gradientType":"linear","colors":["#fff","#000"],"angle":45}],"blendModes":["normal"]})"));
    // Each entry wraps one operation with fixed arguments, so that all run in the same loop. The
    // name also picks out applyNovelTemplate, which brings in a page of its own and so is exempt
    // from the checks on id and changeCount.
    const QList<std::pair<const char *, std::function<CoverDesignDraft(const CoverDesignDraft &)>>> operations = {
        {"updateNodeText", [](const auto &d) { return CoverDraftWorkflow::updateNodeText(d, QStringLiteral("title"), QStringLiteral("New")); }},
        {"applyNovelTemplate", [](const auto &d) { return CoverDraftWorkflow::applyNovelTemplate(d, Json::parse(R"({"pages":[{"title":{"text":"Tpl"}}]})"), workflowMeasurer); }},
        {"applyBackgroundImage", [](const auto &d) { return CoverDraftWorkflow::applyBackgroundImage(d, QStringLiteral("a.png")); }},
        {"removeBackgroundImage", [](const auto &d) { return CoverDraftWorkflow::removeBackgroundImage(d); }},
        {"applySolidColor", [](const auto &d) { return CoverDraftWorkflow::applySolidColor(d, QStringLiteral("#123456")); }},
        {"applyGradient", [](const auto &d) { return CoverDraftWorkflow::applyGradient(d, Json::parse(R"J({"text":"linear-gradient(#fff,#000)"})J")); }},
        {"applyGradientPreset", [preset](const auto &d) { return CoverDraftWorkflow::applyGradientPreset(d, preset); }},
        {"applyFontFamily", [](const auto &d) { return CoverDraftWorkflow::applyFontFamily(d, QStringLiteral("Comic Neue")); }},
        {"applyLayout", [](const auto &d) { return CoverDraftWorkflow::applyLayout(d, Json::parse(R"({"layout":{"title":{"layout":{"align":"left"}}}})")); }},
        {"addIconNode", [](const auto &d) { return CoverDraftWorkflow::addIconNode(d, QStringLiteral("star")); }},
    };
    for (const Fixture &fixture : fixtures()) {
        for (const auto &[name, operation] : operations) {
            SCOPED_TRACE(std::string(fixture.name) + " / " + name);
            Json before = jsonOf(fixture.draft);
            const CoverDesignDraft edited = operation(fixture.draft);
            // The draft passed in must read the same after the call: an operation works on a copy
            // and returns it.
            EXPECT_EQ(jsonOf(fixture.draft), before);
            Json after = jsonOf(edited);
            // Without a current page there is nothing to edit, so the draft comes back unchanged
            // and no page is made up for it.
            if (!coverCurrentPage(fixture.draft)) {
                EXPECT_EQ(after, before);
                continue;
            }
            // A draft that is itself a page stays one. It gains neither "pages" nor
            // "currentCover", so its layers are found at the root as before.
            if (fixture.draft.legacyPageRoot) {
                EXPECT_TRUE(edited.legacyPageRoot);
                EXPECT_FALSE(after.contains("pages"));
                EXPECT_FALSE(after.contains("currentCover"));
                if (QLatin1String(name) != QLatin1String("applyNovelTemplate")) {
                    EXPECT_EQ(after["id"], Json("p1"));
                }
                continue;
            }
            // Checked with ASSERT because the lines below index into the list.
            ASSERT_TRUE(after.contains("pages"));
            // The edited page is written to both places. For pages [old, second] with the current
            // page p1 the result is [p1, second]: the first entry is overwritten, the rest stays,
            // and "old" is gone.
            EXPECT_EQ(after["pages"][0], after["currentCover"]);
            EXPECT_EQ(after["title"], before["title"]);
            if (QLatin1String(fixture.name) == QLatin1String("current differs from first page")) {
                ASSERT_EQ(after["pages"].size(), 2u);
                EXPECT_EQ(after["pages"][1]["id"], Json("second"));
            } else {
                // A draft that had only a currentCover gets a list holding just that page.
                EXPECT_EQ(after["pages"].size(), 1u);
            }
            if (QLatin1String(name) != QLatin1String("applyNovelTemplate")) {
                // The operations leave the page's changeCount alone; it is still the 2 it came
                // with.
                EXPECT_EQ(after["currentCover"]["changeCount"], Json(2));
                EXPECT_EQ(after["currentCover"]["id"], Json("p1"));
            }
        }
    }
}

TEST(CoverDraftWorkflowTest, TextEditsChangeOnlyLayersThatExist) {
    const CoverDesignDraft draft = fixtures().first().draft;
    // The page has no "section" layer, and setting a text on it neither creates one nor changes
    // anything else.
    EXPECT_EQ(pageJson(CoverDraftWorkflow::updateNodeText(draft, QStringLiteral("section"), QStringLiteral("x"))),
              pageJson(draft));
    // The optional last argument is a font size, which replaces the 30 the title had.
    Json title = pageJson(CoverDraftWorkflow::updateNodeText(draft, QStringLiteral("title"), QStringLiteral("New"), 33.0))["title"];
    EXPECT_EQ(title["text"], Json("New"));
    // Comparing the dump also fixes the number's form: 33.0, not 33.
    EXPECT_EQ(json::dump(title["style"]), QStringLiteral(R"({"fontSize":33.0})"));
    // A node given a text reads back as a text layer.
    const CoverDesignDraft node = draftOf(R"({"currentCover":{"logo":{"style":{"shape":"rect"}}}})");
    EXPECT_NE(coverCurrentPage(CoverDraftWorkflow::updateNodeText(node, QStringLiteral("logo"), QStringLiteral("L")))
                  ->logo->textItem(),
              nullptr);

    // A family is stored exactly as given, with its leading space; only a name made of nothing but
    // blanks counts as none. The subtitle, which had no style before, gets one.
    Json spaced = pageJson(CoverDraftWorkflow::applyFontFamily(draft, QStringLiteral(" Caladea")));
    EXPECT_EQ(spaced["title"]["style"]["fontFamily"], Json(" Caladea"));
    EXPECT_EQ(spaced["subtitle"]["style"]["fontFamily"], Json(" Caladea"));
    EXPECT_FALSE(spaced.contains("section"));
    // A blank name and no name at all have the same effect: the author's existing family is
    // removed instead of being replaced by an empty one.
    Json blank = pageJson(CoverDraftWorkflow::applyFontFamily(draft, QStringLiteral("   ")));
    EXPECT_FALSE(blank["author"]["style"].contains("fontFamily"));
    EXPECT_FALSE(pageJson(CoverDraftWorkflow::applyFontFamily(draft, std::nullopt))["author"]["style"].contains("fontFamily"));
}

TEST(CoverDraftWorkflowTest, NovelTemplatesCarryTheTextsOverAndRefitTheTitle) {
    // Each text stands for one case: title and author have a counterpart in the template, the
    // subtitle has none, and the section exists but is empty.
    const CoverDesignDraft draft = draftOf(
        R"({"design":{"width":600,"height":800},"currentCover":{"title":{"text":"Ten chars!"},"subtitle":{"text":"Lost"},)"
        R"("author":{"text":"Ann"},"section":{"text":""}}})");
    const Json templ = Json::parse(
        R"({"id":"t","pages":[{"id":"tp","title":{"text":"Template","style":{"fontSize":44,"lineHeight":1.2}},)"
        R"("author":{"text":"Someone"},"section":{"text":"Part"},"background":{"style":{"image":{"image":"bg.png"}}}}]})");
    // The title takes 10 × 0.6 × 44 = 264 of the 480 available, so the template's size can stay.
    Json page = pageJson(CoverDraftWorkflow::applyNovelTemplate(draft, templ, workflowMeasurer));
    EXPECT_EQ(page["id"], Json("tp"));
    EXPECT_EQ(page["title"]["text"], Json("Ten chars!"));
    EXPECT_EQ(page["author"]["text"], Json("Ann"));
    // An empty text in the draft does not overwrite the template's "Part".
    EXPECT_EQ(page["section"]["text"], Json("Part"));
    // The template decides which layers exist, so the draft's subtitle is dropped along with its
    // text.
    EXPECT_FALSE(page.contains("subtitle"));
    // 10 characters at 0.6 in 0.8 × 600: the base 44 wins.
    EXPECT_EQ(page["title"]["style"]["fontSize"], Json(44.0));
    EXPECT_EQ(page["background"]["style"]["image"]["image"], Json("bg.png"));

    // The draft's own design size is what the refit reads, also when the template title keeps its text.
    const CoverDesignDraft untitled = draftOf(R"({"design":{"width":0},"currentCover":{"title":{"text":""}}})");
    // Here the template is a bare page without a "pages" list, and that form is accepted too.
    const Json wide = Json::parse(R"({"title":{"text":"Twenty characters!!!","style":{"fontSize":60}}})");
    Json refitted = pageJson(CoverDraftWorkflow::applyNovelTemplate(untitled, wide, workflowMeasurer));
    EXPECT_EQ(refitted["title"]["text"], Json("Twenty characters!!!"));
    // The draft's title is empty, so the template's own twenty characters are measured. Against a
    // design width of 0 the base size of 60 does not hold and comes down to 20.
    EXPECT_EQ(refitted["title"]["style"]["fontSize"], Json(20.0));
}

TEST(CoverDraftWorkflowTest, BackgroundFillsReplaceOneAnother) {
    const CoverDesignDraft bare = draftOf(R"({"currentCover":{"background":{}}})");
    const CoverDesignDraft colored = CoverDraftWorkflow::applySolidColor(bare, QStringLiteral("#ABC"));
    // The hex value is kept as typed, with no change of case or length, and the CSS text is built
    // from it. The layout part shows the defaults that an empty background is given when read.
    EXPECT_EQ(json::dump(pageJson(colored)["background"]),
              QStringLiteral(R"({"layout":{"align":"none","show":true,"transform":{"x":0.0,"y":0.0,"scale":1.0,"rotation":0.0}},)"
                             R"("style":{"color":{"hex":"#ABC","text":"background-color:#ABC","type":"css"}}})"));
    // A page without a background keeps having none; "background": {} is already a layer once read.
    const CoverDesignDraft none = draftOf(R"({"currentCover":{"title":{"text":"T"}}})");
    EXPECT_EQ(pageJson(CoverDraftWorkflow::removeBackgroundImage(none)), pageJson(none));
    // Setting a colour, unlike removing an image, does create the missing background.
    EXPECT_TRUE(pageJson(CoverDraftWorkflow::applySolidColor(none, QStringLiteral("#ABC"))).contains("background"));

    const CoverDesignDraft gradient =
        CoverDraftWorkflow::applyGradient(colored, Json::parse(R"J({"css":"linear-gradient(#fff,#000)"})J"));
    // Three fills follow one another here: gradient, solid colour, picture. The dump below shows
    // that only the picture and its credit are left at the end.
    const CoverDesignDraft pictured = CoverDraftWorkflow::applyBackgroundImage(
        CoverDraftWorkflow::applySolidColor(gradient, QStringLiteral("#111111")), QStringLiteral("a.png"),
        QStringLiteral("Jo"), QStringLiteral("https://example.org/jo"));
    EXPECT_EQ(json::dump(backgroundStyle(pictured)),
              QStringLiteral(R"({"image":{"image":"a.png","credit":"Jo","creditUrl":"https://example.org/jo"}})"));

    const GradientPreset withoutRaw = GradientPreset::fromJson(Json::parse(R"({"id":"g","gradients":[]})"));
    Json presetStyle = backgroundStyle(CoverDraftWorkflow::applyGradientPreset(gradient, withoutRaw));
    // A preset without rawData has nothing to put in "gradient", so the value from the earlier
    // fill stays. The layer list is still written, as an empty array, while missing blend modes
    // leave no key.
    EXPECT_EQ(presetStyle["gradient"], Json::parse(R"J({"css":"linear-gradient(#fff,#000)"})J"));
    EXPECT_EQ(presetStyle["gradientLayers"], Json::array());
    EXPECT_FALSE(presetStyle.contains("color"));
    EXPECT_FALSE(presetStyle.contains("blendModes"));

    const GradientPreset full = GradientPreset::fromJson(Json::parse(
        R"({"id":"g","type":"radial","gradients":[{"gradientType":"radial","colors":["#fff","#000"],"stops":[0,1],"cx":0.3,"cy":0.7}],)"
        R"("blendModes":["multiply"],"rawData":{"k":1}})"));
    const CoverDesignDraft presetApplied = CoverDraftWorkflow::applyGradientPreset(pictured, full);
    Json fullStyle = backgroundStyle(presetApplied);
    // With rawData present, that object becomes "gradient". The picture is gone, the preset's own
    // id and type are not written, and whole-number stops come out as 0.0 and 1.0.
    EXPECT_EQ(json::dump(fullStyle),
              QStringLiteral(R"({"gradient":{"k":1},"gradientLayers":[{"gradientType":"radial","colors":["#fff","#000"],)"
                             R"("stops":[0.0,1.0],"cx":0.3,"cy":0.7}],"blendModes":["multiply"]})"));
    Json removed = backgroundStyle(CoverDraftWorkflow::removeBackgroundImage(
        CoverDraftWorkflow::applyBackgroundImage(presetApplied, QStringLiteral("b.png"))));
    // Removing the picture falls back to a default colour. The preset's layers and blend modes
    // last through both steps, applying the picture and taking it off again.
    EXPECT_EQ(removed["color"]["hex"], Json("#f8f1e7"));
    EXPECT_FALSE(removed.contains("image"));
    EXPECT_TRUE(removed.contains("gradientLayers"));
    EXPECT_TRUE(removed.contains("blendModes"));
}

TEST(CoverDraftWorkflowTest, LayoutsAndIconsEditOnlyWhatBothSidesHave) {
    const CoverDesignDraft draft = draftOf(
        R"({"currentCover":{"title":{"text":"T"},"description":{"text":"D"},"frame":{"style":{}},"author":{"text":"A"}}})");
    // The entries cover different cases: title is on both sides, description is on both sides too,
    // frame has an entry without a "layout", and section is missing from the draft.
    const Json layout = Json::parse(
        R"({"layout":{"title":{"layout":{"align":"left","transform":{"y":-0.3}}},"description":{"layout":{"align":"left"}},)"
        R"("frame":{"other":1},"section":{"layout":{"align":"right"}}}})");
    Json page = pageJson(CoverDraftWorkflow::applyLayout(draft, layout));
    EXPECT_EQ(page["title"]["layout"]["align"], Json("left"));
    EXPECT_EQ(page["title"]["layout"]["transform"]["y"], Json(-0.3));
    // The description does not take part: it stays at "none" although the layout names it and the
    // draft has it.
    EXPECT_EQ(page["description"]["layout"]["align"], Json("none"));
    // An entry without a "layout" leaves the frame with the default one.
    EXPECT_EQ(page["frame"]["layout"], CoverLayoutModel().toJson());
    EXPECT_FALSE(page.contains("section"));

    CoverDesignDraft icons = draftOf(R"({"currentCover":{}})");
    QList<double> xs;
    for (int i = 0; i < 6; ++i) {
        icons = CoverDraftWorkflow::addIconNode(icons, QStringLiteral("star"));
        // A new icon is appended, so the last item is the one just added.
        xs.append(coverCurrentPage(icons)->bgItems.last().layout.transform.x);
    }
    EXPECT_DOUBLE_EQ(xs.first(), -0.32);
    // Icons step to the right by 0.14 from -0.32: -0.32, -0.18, -0.04, 0.10, 0.24. The fifth is
    // the furthest, and the sixth lands on the same x instead of moving on.
    EXPECT_DOUBLE_EQ(xs.at(4), 4 * 0.14 - 0.32);
    EXPECT_EQ(xs.at(5), xs.at(4));
    const CoverLayerModel &icon = coverCurrentPage(icons)->bgItems.first();
    // An icon is a shape node and not a text layer, and it carries the slot name "bgItem".
    EXPECT_TRUE(icon.isNode());
    EXPECT_EQ(icon.slot, QStringLiteral("bgItem"));
    EXPECT_EQ(json::dump(icon.toJson()),
              QStringLiteral(R"({"layout":{"align":"none","show":true,"transform":{"x":-0.32,"y":-0.36,"scale":1.0,"rotation":0.0}},)"
                             R"("style":{"shape":"icon","background":{"hex":"#5a3f2e"},"opacity":0.92,"extra":{"width":72,"height":72,"icon":"star"}}})"));
}

} // namespace
