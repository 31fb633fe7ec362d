/*
 * Exercises the template sheet as a user would, with mouse clicks on a sheet opened over a visible
 * window. A host object owns the window, the designer controller and the open sheet, and its
 * constructor returns once the catalogue load has ended or the wait has run out. The tests follow
 * a pick from the kind selector through the cards to the controller's draft and undo stack, and
 * check loading states and preview caching. Two more go through the shipped templates, one
 * comparing pixels with and without a text layer, the other opening the sheet under two themes and
 * two languages.
 */
#include "app/app_appearance.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/cover/domain/cover_default_draft_factory.h"
#include "features/cover/domain/cover_draft_workflow.h"
#include "features/cover/presentation/cover_novel_template_sheet.h"
#include "features/cover/presentation/cover_page_painter.h"
#include "features/cover/presentation/cover_template_title.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/cover/presentation/widgets/cover_segmented_choice.h"

#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

CoverDesignDraft defaultCover() {
    return CoverDefaultDraftFactory::create(QStringLiteral("Ann Lee"), QStringLiteral("The Salt Road"),
                                            QStringLiteral("anonymous"));
}

const QString layoutsFile = CoverLegacyCatalog::dataFolder + QStringLiteral("/novel-layouts.json");

// The template sheet over the catalogue, in a sheet over its window, as the work page opens it.
struct TemplateHost {
    QWidget window;
    CoverDesignerController controller{defaultCover()};
    // Both pointers turn null when Qt deletes the widget, so a test can still ask about the sheet
    // after it has closed.
    QPointer<AppSheetFrame> frame;
    QPointer<NovelTemplateSheet> sheet;
    // Counts calls of the sheet's completion callback, so a test can tell one call from two.
    int done = 0;
    // Empty until the constructor body fills it, because the window must be sized and shown before
    // the sheet opens over it.
    std::optional<QCoro::Task<std::optional<QVariant>>> task;

    // Opens the sheet and waits for loading to finish, so tests can read its state at once. The
    // wait uses EXPECT because the ASSERT macros return from the function and do not compile in a
    // constructor.
    explicit TemplateHost(std::shared_ptr<AppAssetBundle> bundle) {
        window.resize(900, 800);
        window.show();
        AppSheetConfig config;
        config.title = appText(QStringLiteral("coverWorkPickTemplate"));
        // The callback builds the sheet's content and records the frame and the sheet for the
        // tests. It keeps a pointer to this host, as does the completion callback inside it.
        task.emplace(AppSheet::show(&window, config, [this, bundle](AppSheetFrame &opened) -> QWidget * {
            frame = &opened;
            sheet = new NovelTemplateSheet(CoverLegacyCatalog(bundle), &controller, [this] {
                ++done;
                if (frame) frame->pop();
            });
            // The height is fixed to leave part of a long grid out of view; the test for building
            // just the visible cards depends on that.
            sheet->setFixedHeight(560);
            return sheet;
        }));
        EXPECT_TRUE(test::waitUntil([this] {
            return sheet && sheet->loadState() != NovelTemplateSheet::LoadState::loading;
        }));
    }
    // Runs before the members are destroyed, so an open sheet is given up while its window and
    // controller still exist. If the frame is already gone, there is nothing to do.
    ~TemplateHost() {
        if (frame) frame->abandon();
    }
    // The titles as shown, in grid order. They go through the translation, so the result depends
    // on the locale in force at the time of the call.
    QStringList titles() const {
        QStringList out;
        for (const CoverLegacyCatalogItem &item : sheet->shownItems()) out << coverTemplateTitle(item.name);
        return out;
    }
};

// Registration is checked before the bundle is handed out, so a failure there is reported apart
// from any later loading error.
std::shared_ptr<AppAssetBundle> shippedAssets() {
    EXPECT_TRUE(ResourceAssetBundle::ensureRegistered());
    return std::make_shared<ResourceAssetBundle>();
}

// The page drawn at its own size.
QImage render(const CoverDesignDraft &draft) {
    const QSizeF size = coverPageSize(draft);
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Without the fill, unpainted pixels could differ
    // between two renders of the same page and upset the comparison below.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CoverPagePainter::paint(painter, draft);
    return image;
}

} // namespace

// Entries count as image templates when templateKind is exactly "image". Of the four here, b and d
// match; a has no kind and c has a capital letter, so both fall under vector.
TEST(CoverNovelTemplateSheetTest, KindsFilterTheCatalogueLoadedOnce) {
    test::LocaleScope locale(QStringLiteral("en"));
    auto bundle = std::make_shared<test::MapAssetBundle>();
    bundle->put(layoutsFile, R"([
        {"id": "a", "title": "通用极简·浅", "pages": [{"title": {"text": "", "style": {}}}]},
        {"id": "b", "title": "图片·玄门孤月", "templateKind": "image", "pages": [{}]},
        {"id": "c", "title": "无名", "templateKind": "Image"},
        {"id": "d", "title": "图片·无名", "templateKind": "image"}
    ])");
    TemplateHost host(bundle);
    EXPECT_EQ(host.sheet->selectedKind(), QStringLiteral("image"));
    // The parts around the dot are translated separately: a known prefix becomes "Image" while an
    // unknown name stays in Chinese.
    EXPECT_EQ(host.titles(), QStringList({"Image · Mystic Moon", "Image · 无名"}));
    QTest::mouseClick(host.sheet->kindChoice()->segment(QStringLiteral("vector")), Qt::LeftButton);
    EXPECT_EQ(host.titles(), QStringList({"Minimal · Light", "无名"}));
    QTest::mouseClick(host.sheet->kindChoice()->segment(QStringLiteral("image")), Qt::LeftButton);
    EXPECT_EQ(host.titles(), QStringList({"Image · Mystic Moon", "Image · 无名"}));
    // The kind was switched twice since opening, yet the file was read once, so filtering works on
    // the list already loaded.
    EXPECT_EQ(bundle->reads(layoutsFile), 1);
    EXPECT_EQ(host.sheet->loads(), 1);
    // Cards appear some time after the filter changes, so the test waits for the first one before
    // reading it.
    ASSERT_TRUE(test::waitUntil([&] { return host.sheet->card(0) && host.sheet->card(0)->isVisible(); }));
    EXPECT_EQ(host.sheet->card(0)->accessibleName(), QStringLiteral("Image · Mystic Moon"));

    // A new opening starts on images again and loads again.
    TemplateHost again(bundle);
    EXPECT_EQ(again.sheet->selectedKind(), QStringLiteral("image"));
    // The bundle is shared by both hosts and its counter runs on: one read for each opening.
    EXPECT_EQ(bundle->reads(layoutsFile), 2);
}

// An empty list and a missing file must end in different states: the first shows an empty grid,
// the second hides the grid and shows an error.
TEST(CoverNovelTemplateSheetTest, EmptyAndFailedCataloguesShowNoSpinner) {
    test::LocaleScope locale(QStringLiteral("en"));
    auto empty = std::make_shared<test::MapAssetBundle>();
    empty->put(layoutsFile, "[]");
    TemplateHost listed(empty);
    EXPECT_EQ(listed.sheet->loadState(), NovelTemplateSheet::LoadState::loaded);
    EXPECT_TRUE(listed.sheet->grid()->isVisible());
    EXPECT_TRUE(listed.sheet->shownItems().isEmpty());
    EXPECT_TRUE(listed.sheet->builtCards().isEmpty());

    // The bundle stays empty, so the catalogue file cannot be found.
    auto missing = std::make_shared<test::MapAssetBundle>();
    TemplateHost failed(missing);
    EXPECT_EQ(failed.sheet->loadState(), NovelTemplateSheet::LoadState::failed);
    EXPECT_TRUE(failed.sheet->errorLabel()->isVisible());
    EXPECT_TRUE(failed.sheet->errorLabel()->text().startsWith(QStringLiteral("Couldn't load the templates: ")))
        << failed.sheet->errorLabel()->text().toStdString();
    // The placeholder must have been replaced by the actual error text.
    EXPECT_FALSE(failed.sheet->errorLabel()->text().contains(QStringLiteral("{error}")));
    EXPECT_FALSE(failed.sheet->grid()->isVisible());
    // The selector still works; the grid stays failed.
    QTest::mouseClick(failed.sheet->kindChoice()->segment(QStringLiteral("vector")), Qt::LeftButton);
    EXPECT_EQ(failed.sheet->selectedKind(), QStringLiteral("vector"));
    EXPECT_TRUE(failed.sheet->errorLabel()->isVisible());
}

TEST(CoverNovelTemplateSheetTest, ATapIsOneUndoStepAndClosesTheSheet) {
    test::LocaleScope locale(QStringLiteral("en"));
    TemplateHost host(shippedAssets());
    // The sheet opens on images, so the vector kind has to be chosen first.
    QTest::mouseClick(host.sheet->kindChoice()->segment(QStringLiteral("vector")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return host.sheet->card(1) && host.sheet->card(1)->isVisible(); }));
    // Only the cards in view are built.
    EXPECT_LT(host.sheet->builtCards().size(), host.sheet->shownItems().size());
    // A copy of the draft from before the tap, to compare with after the undo.
    const CoverDesignDraft before = host.controller.draft();
    // Read before the click, since the tap closes the sheet and its list may then be gone.
    const QString picked = host.sheet->shownItems().at(1).id;
    QTest::mouseClick(host.sheet->card(1), Qt::LeftButton);
    // The callback has run by the time the click returns; no waiting is needed. The closing of the
    // frame is waited for further down.
    EXPECT_EQ(host.done, 1);
    EXPECT_EQ(host.controller.undoStack().size(), 1);
    const CoverPageModel *page = host.controller.page();
    ASSERT_TRUE(page && page->title);
    // The template brings its design, but the cover keeps its own title.
    EXPECT_EQ(page->title->textItem()->text, QStringLiteral("The Salt Road"));
    EXPECT_FALSE(page->bgItems.isEmpty()) << picked.toStdString();
    // The frame may already be deleted or still exist in its finished state; either counts as
    // closed.
    EXPECT_TRUE(test::waitUntil([&] { return !host.frame || host.frame->isFinished(); }));
    host.controller.undo();
    // Comparing the JSON covers the saved content of the whole draft, so a single undo must take
    // back everything the template changed.
    EXPECT_EQ(host.controller.draft().toJson(), before.toJson());
}

// The cache is watched through the sheet's render counter, as equal images alone would not show
// whether the second one was drawn again.
TEST(CoverNovelTemplateSheetTest, PreviewsAreCachedUntilTheCoverChanges) {
    test::LocaleScope locale(QStringLiteral("en"));
    TemplateHost host(shippedAssets());
    QTest::mouseClick(host.sheet->kindChoice()->segment(QStringLiteral("vector")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return host.sheet->card(0) && host.sheet->card(0)->isVisible(); }));
    const QSize size = host.sheet->card(0)->previewRect().size();
    const QImage first = host.sheet->previewImage(0, size, 1.0);
    // Taken after the first request, because the visible card may have rendered its preview
    // already. Only the change from here on matters.
    const int rendered = host.sheet->renderedPreviews();
    EXPECT_EQ(host.sheet->previewImage(0, size, 1.0), first);
    EXPECT_EQ(host.sheet->renderedPreviews(), rendered);
    // Any edit to the draft would do; it makes the stored preview out of date, so the next request
    // must render exactly once more.
    host.controller.addText();
    (void)host.sheet->previewImage(0, size, 1.0);
    EXPECT_EQ(host.sheet->renderedPreviews(), rendered + 1);
}

TEST(CoverNovelTemplateSheetTest, EveryShippedTemplateHasAnEnglishTitleAndInksItsTexts) {
    const auto bundle = shippedAssets();
    const QList<CoverLegacyCatalogItem> items = blockingWait(CoverLegacyCatalog(bundle).loadNovelLayouts());
    QMap<QString, int> kinds;
    const QRegularExpression han(QStringLiteral("\\p{Han}"));
    for (const CoverLegacyCatalogItem &item : items) {
        SCOPED_TRACE(item.id.toStdString());
        ++kinds[NovelTemplateSheet::_templateKindOf(item)];
        {
            // Each locale has its own block, so the English one ends before the Chinese one
            // begins.
            test::LocaleScope english(QStringLiteral("en"));
            EXPECT_FALSE(coverTemplateTitle(item.name).contains(han)) << item.name.toStdString();
        }
        {
            test::LocaleScope chinese(QStringLiteral("zh"));
            EXPECT_EQ(coverTemplateTitle(item.name), item.name);
        }

        // The title and the author draw inside their own boxes.
        CoverDesignerController applied(CoverDraftWorkflow::applyNovelTemplate(defaultCover(), item.data));
        // The template's picture under the texts, as the grid draws it once loaded.
        QObject owner;
        // Both renders below need the same background. With the picture ready beforehand, the
        // difference between them comes from the text layer alone.
        blockingWait(CoverStaticPreviewCapture::waitForResourcesReady(applied.draft(), &owner));
        for (const char *slot : {"title", "author"}) {
            SCOPED_TRACE(slot);
            // A second controller on the same draft, so hiding the layer here leaves the first one
            // complete.
            CoverDesignerController without(applied.draft());
            without.selectLayer(QString::fromLatin1(slot));
            // Acts on the selected layer, so the selection has to come first. The layer starts
            // visible, and one toggle hides it.
            without.toggleSelectedVisibility();
            const QImage with = render(applied.draft());
            const QImage bare = render(without.draft());
            const CoverDesignerLayerEntry *entry = nullptr;
            for (const CoverDesignerLayerEntry &candidate : applied.layers()) {
                if (candidate.id == QLatin1String(slot)) entry = &candidate;
            }
            ASSERT_TRUE(entry);
            // Rounded outwards to whole pixels and widened by 4 on each side. A box from 10.3 to
            // 30.7 first becomes 10 to 31, then 6 to 35.
            const QRect box = applied.rectForLayer(*entry).toAlignedRect().adjusted(-4, -4, 4, 4);
            int inside = 0;
            int outside = 0;
            for (int y = 0; y < with.height(); ++y) {
                for (int x = 0; x < with.width(); ++x) {
                    const QColor a = with.pixelColor(x, y);
                    const QColor b = bare.pixelColor(x, y);
                    // Differences are summed over the three colour channels, and sums under 60 are
                    // ignored as too faint. A shift of 19 in each channel gives 57 and is skipped;
                    // 20 in each gives 60 and counts.
                    if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60) continue;
                    (box.contains(x, y) ? inside : outside) += 1;
                }
            }
            // Fails when the text is missing, or so close to the background in colour that it
            // hardly shows.
            EXPECT_GT(inside, 40);
            // Shadows and glows may spill a little past the box.
            EXPECT_LE(outside, inside / 4);
        }
    }
    // Exact totals for the shipped file. The catalogue test also expects 8 image templates, so a
    // change there affects both.
    EXPECT_EQ(kinds.value(QStringLiteral("vector")), 14);
    EXPECT_EQ(kinds.value(QStringLiteral("image")), 8);
}

TEST(CoverNovelTemplateSheetTest, LooksRightInBothThemesAndLanguages) {
    const auto bundle = shippedAssets();
    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        // The theme service is shared by the whole process, so this holds until the next apply.
        // The background is turned off to leave the preset's own look.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            test::LocaleScope locale(language);
            // Created after the theme and locale are set, so the sheet is built with both in
            // force, and destroyed before the locale scope ends.
            TemplateHost host(bundle);
            QTest::mouseClick(host.sheet->kindChoice()->segment(QStringLiteral("vector")), Qt::LeftButton);
            ASSERT_TRUE(test::waitUntil([&] { return host.sheet->card(3) && host.sheet->card(3)->isVisible(); }));
            // The name carries both loop values, as in "cover-templates-warm_paper-en", which
            // keeps the four combinations apart.
            test::windowWithSheets(host.window, QStringLiteral("cover-templates-%1-%2").arg(preset, language));
            EXPECT_EQ(host.sheet->kindChoice()->segment(QStringLiteral("vector"))->accessibleName(),
                      appText(QStringLiteral("coverWorkTemplateKindVector")));
        }
    }
    // Puts the default appearance back for tests that run later in the same process.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}
