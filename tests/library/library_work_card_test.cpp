/*
 * Checks the library's work cards as widgets, without going through a page. The fixture boots the
 * library module for its story repository and fills the category catalog with one fixed answer,
 * which lets a type tag be shown by its name. The tests build cards from records made in memory,
 * read back their texts, click them, switch the language under them and take pictures. The theme
 * and the catalog are shared by the whole process, so the theme is put back after each test.
 */
#include "shared_kit_test_support.h"

#include "app/app_background.h"
#include "app/modular/app_registry.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/shell_chrome_scope.h"
#include "app/theme_service.h"
#include "features/community/data/community_category_catalog.h"
#include "features/community/data/community_category_repository.h"
#include "features/library/library_app_module.h"
#include "features/library/presentation/library_featured_work_card.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_page_padding.h"
#include "features/library/presentation/library_widgets.h"
#include "features/library/presentation/library_work_card.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/story/data/story_workspace_repository.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_text.h"
#include "library_test_support.h"
#include "test_support.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The categories the community would fetch, answered at once.
class FixedCategoryRepository : public CommunityCategoryRepository {
public:
    // One category is enough: "fantasy" is the tag the sample works carry, and a tag missing from
    // this list stands for an unknown one.
    QCoro::Task<QList<CommunityCategoryOption>> fetchCategories() override {
        co_return QList<CommunityCategoryOption>{
            {QStringLiteral("fantasy"), QStringLiteral("玄幻"), QStringLiteral("Fantasy"), CommunityCategoryGroup::novel}};
    }
};

// The repository is real but starts empty: the sample works are never stored in it, so a card that
// looks up more about its work finds nothing there.
class LibraryWorkCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = test::bootstrapLibrary();
        repository = runtime->services().get<StoryWorkspaceRepository>();
        // Awaited before a test builds its first card, so that "fantasy" already has its display
        // name when the badges are written.
        blockingWait(CommunityCategoryCatalog::instance().ensureLoaded(std::make_shared<FixedCategoryRepository>()));
    }
    void TearDown() override {
        // The picture test leaves its last preset applied, so the default is restored here and not
        // in that test.
        ThemeService::instance()->apply(AppAppearanceState::defaults());
        blockingWait(runtime->dispose());
    }

    // The record is made to show formatting at work: author and summary carry outer spaces that
    // have to be trimmed, 12345 words shorten to "12.3k", and a single chapter needs the singular.
    PlumetWork work(const QString &id) const {
        PlumetWork work;
        work.id = id;
        work.title = QStringLiteral("长夜行");
        work.author = QStringLiteral("  林间  ");
        work.summary = QStringLiteral("  雪夜里，一封旧信改变了她的去向。  ");
        work.wordCount = 12345;
        work.chapterCount = 1;
        work.typeTag = QStringLiteral("fantasy");
        return work;
    }

    // The data folder is declared first and so destroyed last, after the repository and the
    // runtime have let go of their files.
    test::TempDataRoot root;
    std::shared_ptr<AppRuntime> runtime;
    std::shared_ptr<StoryWorkspaceRepository> repository;
};

// One message runtime whose language the test switches, as the settings page would.
class SwitchableLocale {
public:
    // The preferences live in memory, so no stored language gets in the way. The runtime is made
    // current only once it is initialized and switched to English; a card built after that finds
    // its messages ready.
    SwitchableLocale() : _runtime(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()) {
        blockingWait(_runtime.initialize(QStringLiteral("en")));
        switchTo(QStringLiteral("en"));
        LocalizationRuntime::setCurrent(&_runtime);
    }
    // The current pointer is cleared before the member it points to is destroyed; otherwise later
    // lookups would reach a dead runtime.
    ~SwitchableLocale() {
        LocalizationRuntime::setCurrent(nullptr);
        AppLanguage::setOverride(std::nullopt);
    }
    // Blocks until the messages of the new language are loaded, so a caller can check texts on the
    // next line.
    void switchTo(const QString &locale) {
        AppLanguage::setOverride(QLocale(locale));
        blockingWait(_runtime.setLocale(locale));
    }

private:
    LocalizationRuntime _runtime;
};

TEST_F(LibraryWorkCardTest, TheWorkCardShowsItsTagsAndSummaryAndFollowsTheLanguage) {
    // Declared before the card, so the card is destroyed first and does not outlive the message
    // runtime it takes its texts from.
    SwitchableLocale language;
    int taps = 0;
    PlumetWork sample = work(QStringLiteral("w1"));
    sample.isModelEssay = true;
    LibraryWorkCard card(sample, PlumetGenre::longNovel, repository, [&taps] { ++taps; });
    EXPECT_EQ(card.objectName(), QStringLiteral("work-card-w1"));
    EXPECT_TRUE(card.findChild<QWidget *>(QStringLiteral("library-work-card-tags")));
    // The order counts: sample mark, genre, words, chapters, type. The sample mark appears only
    // because isModelEssay was set above.
    EXPECT_EQ(card.badgeTexts(), QStringList({QStringLiteral("Sample works"), QStringLiteral("Long novel"),
                                              QStringLiteral("12.3k words"), QStringLiteral("1 chapter"),
                                              QStringLiteral("Fantasy")}));
    // The outer spaces of the record's summary are gone, while the text inside is untouched.
    EXPECT_EQ(card.summary()->text(), QStringLiteral("雪夜里，一封旧信改变了她的去向。"));
    EXPECT_EQ(card.tapArea()->accessibleName(), QStringLiteral("长夜行"));
    // The card gets a real size and is shown before the click, since the point (300, 30) has to
    // fall inside the tap area.
    card.resize(520, 160);
    card.show();
    QTest::mouseClick(card.tapArea(), Qt::LeftButton, {}, QPoint(300, 30));
    EXPECT_EQ(taps, 1);

    // Rebuilt with another record: in place, an unknown type tag shows itself, and without a
    // summary of its own the outline's (none here) gives "no introduction".
    PlumetWork other = work(QStringLiteral("w1"));
    other.summary = QStringLiteral("   ");
    other.chapterCount = 2;
    other.wordCount = 999;
    other.typeTag = QStringLiteral("steampunk");
    // The new record keeps the id "w1", so the same card object is updated. isModelEssay is false
    // in it, and the sample badge has to vanish again.
    card.setWork(other, PlumetGenre::ebook);
    EXPECT_EQ(card.badgeTexts(), QStringList({QStringLiteral("E-book"), QStringLiteral("999 words"),
                                              QStringLiteral("2 chapters"), QStringLiteral("steampunk")}));
    // Polled, unlike the badges, because the outline is looked up in the repository and the
    // fallback text may come later than setWork().
    ASSERT_TRUE(test::waitUntil([&] { return card.summary()->text() == QStringLiteral("No introduction yet"); }))
        << card.summary()->text().toStdString();
    // No setWork() follows the switch: the card has to rewrite its own texts. "steampunk" stays as
    // it is in both languages, as it has no category to translate it.
    language.switchTo(QStringLiteral("zh"));
    EXPECT_EQ(card.badgeTexts(), QStringList({QStringLiteral("电子书"), QStringLiteral("999 字"), QStringLiteral("2 章"),
                                              QStringLiteral("steampunk")}));
    EXPECT_EQ(card.summary()->text(), QStringLiteral("暂无简介"));
}

TEST_F(LibraryWorkCardTest, TheFeaturedCardLineAndItsFooterActions) {
    test::LocaleScope english{QStringLiteral("en")};
    QStringList pressed;
    // Each callback notes its own name, so the list shows both which button fired and in what
    // order. The footer is handed to the card below; the pointer is kept to reach its buttons.
    auto *footer = new LibraryFeaturedWorkFooter([&] { pressed << QStringLiteral("continue"); },
                                                 [&] { pressed << QStringLiteral("design"); },
                                                 [&] { pressed << QStringLiteral("read"); },
                                                 [&] { pressed << QStringLiteral("publish"); });
    PlumetWork featured = work(QStringLiteral("w2"));
    featured.chapterCount = 3;
    LibraryFeaturedWorkCard card(featured, PlumetGenre::longNovel, repository, footer,
                                 {QStringLiteral("library-featured-work"), nullptr, {}, {}, true, true});
    EXPECT_EQ(card.objectName(), QStringLiteral("library-featured-work"));
    EXPECT_EQ(card.metaText(), QStringLiteral("Long novel  ·  12.3k words  ·  3 chapters"));
    ASSERT_TRUE(card.author());
    EXPECT_EQ(card.author()->text(), QStringLiteral("林间"));
    // Locked and always shown: the padlock is there without the pointer.
    EXPECT_TRUE(card.cover()->badge()->isVisibleTo(card.cover()));
    EXPECT_EQ(footer->continueButton()->objectName(), QStringLiteral("library-continue-action"));
    EXPECT_EQ(footer->continueButton()->accessibleName(), QStringLiteral("Continue writing"));
    QStringList labels;
    // Four callbacks give three tabs, because continuing has a button of its own. Compact tabs
    // must still ask for a height of at least 38.
    for (LibraryActionTabButton *tab : footer->tabButtons()) {
        labels << tab->accessibleName();
        EXPECT_TRUE(tab->isCompact());
        EXPECT_GE(tab->sizeHint().height(), 38);
    }
    // The last tab reads "Submit" although it runs the publish callback, so the label and the
    // noted name differ on purpose of the check below.
    EXPECT_EQ(labels, QStringList({QStringLiteral("Design"), QStringLiteral("Read"), QStringLiteral("Submit")}));
    card.resize(640, 260);
    card.show();
    QTest::mouseClick(footer->continueButton(), Qt::LeftButton);
    // The tabs are clicked in their own order, which is why the recorded names follow the order of
    // the callbacks.
    for (LibraryActionTabButton *tab : footer->tabButtons()) QTest::mouseClick(tab, Qt::LeftButton);
    EXPECT_EQ(pressed, QStringList({QStringLiteral("continue"), QStringLiteral("design"), QStringLiteral("read"),
                                    QStringLiteral("publish")}));

    // Design alone, and a blank author shows no author line.
    auto *designOnly = new LibraryFeaturedWorkFooter({}, [] {});
    PlumetWork anonymous = featured;
    // An ordinary space and an ideographic one (U+3000): both count as white space, so trimming
    // leaves nothing to show.
    anonymous.author = QStringLiteral(" \u3000");
    LibraryFeaturedWorkCard bare(anonymous, PlumetGenre::article, repository, designOnly, {});
    EXPECT_FALSE(designOnly->continueButton());
    EXPECT_EQ(designOnly->tabButtons().size(), 1);
    EXPECT_FALSE(bare.author());
    EXPECT_FALSE(bare.cover()->badge()->isVisibleTo(bare.cover()));
}

TEST_F(LibraryWorkCardTest, TypeTagsAndPagePadding) {
    const QList<CommunityCategoryOption> options = {
        {QStringLiteral("romance"), QStringLiteral("言情"), std::nullopt, CommunityCategoryGroup::novel},
        {QStringLiteral("short_story"), QStringLiteral("短篇"), std::nullopt, CommunityCategoryGroup::novel},
        {QStringLiteral("essay"), QStringLiteral("随笔"), std::nullopt, CommunityCategoryGroup::ebook},
        {QStringLiteral("fantasy"), QStringLiteral("玄幻"), std::nullopt, CommunityCategoryGroup::novel},
    };
    const auto names = [](const QList<CommunityCategoryOption> &list) {
        QStringList result;
        for (const auto &option : list) result << option.name;
        return result;
    };
    // "short_story" is dropped although its group is novel, and "essay" because its group is
    // another one. The rest keeps the order of the input.
    EXPECT_EQ(names(libraryTypeOptionsFor(CommunityCategoryGroup::novel, options)),
              QStringList({QStringLiteral("romance"), QStringLiteral("fantasy")}));
    // "fantasy" is preferred even as the last entry. Without it, in the first three options, the
    // choice falls on "romance", the first one; an empty list gives no tag at all.
    EXPECT_EQ(libraryDefaultTypeTag(options), QStringLiteral("fantasy"));
    EXPECT_EQ(libraryDefaultTypeTag(options.mid(0, 3)), QStringLiteral("romance"));
    EXPECT_EQ(libraryDefaultTypeTag({}), std::nullopt);

    QWidget window;
    auto *inner = new QWidget;
    // The scope announces 30 pixels of chrome, which the padding adds to its bottom margin: 24 +
    // 30 = 54.
    auto *scope = new ShellChromeScope(30, inner, &window);
    scope->resize(899, 600);
    window.resize(899, 600);
    EXPECT_EQ(libraryPageBodyPadding(inner), QMargins(16, 12, 16, 54));
    // Only the window grows, while the scope stays 899 wide, so the step at 900 follows the
    // window's width. From there on the side margins are 24 instead of 16.
    window.resize(900, 600);
    // The two numbers replace the default bottom and top margins: the bottom becomes 0 + 30 and
    // the top 4.
    EXPECT_EQ(libraryPageBodyPadding(inner, 0, 4), QMargins(24, 4, 24, 30));
    QWidget alone;
    alone.resize(1200, 600);
    // With no scope around the widget nothing is added, and the bottom margin stays at 24.
    EXPECT_EQ(libraryPageBodyPadding(&alone), QMargins(24, 12, 24, 24));
}

TEST_F(LibraryWorkCardTest, ScreenshotsOfTheCardsInLightAndNightInBothLanguages) {
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = QString::fromLatin1(preset)}));
        for (const char *language : {"en", "zh"}) {
            // Lasts for one pass. The background below is declared later and so destroyed earlier,
            // while this language still applies.
            test::LocaleScope scope{QString::fromLatin1(language)};
            auto *column = new QWidget;
            auto *layout = new QVBoxLayout(column);
            layout->setContentsMargins(24, 24, 24, 24);
            layout->setSpacing(16);
            PlumetWork first = work(QStringLiteral("shot-1"));
            first.isModelEssay = true;
            layout->addWidget(new LibraryWorkCard(first, PlumetGenre::longNovel, repository));
            PlumetWork second = work(QStringLiteral("shot-2"));
            // Leaves the second card without a summary, so the picture also shows the fallback
            // text.
            second.summary.clear();
            layout->addWidget(new LibraryWorkCard(second, PlumetGenre::article, repository));
            layout->addWidget(new LibraryFeaturedWorkCard(
                work(QStringLiteral("shot-3")), PlumetGenre::ebook, repository,
                new LibraryFeaturedWorkFooter([] {}, [] {}, [] {}, [] {}), {QStringLiteral("featured"), nullptr, [] {}, [] {}, true}));
            layout->addWidget(new LibrarySection(QStringLiteral("Section"), new LibraryEmptyState(QStringLiteral("Nothing here yet"))));
            AppRootBackground background(column);
            background.resize(720, 760);
            background.show();
            // The condition is never true, so this just keeps the event loop running for 200 ms.
            // Its result is ignored; the time lets layouts and late texts settle before the
            // picture.
            test::waitUntil([] { return false; }, 200);
            const QImage image =
                test::screenshot(background, QStringLiteral("library-cards-%1-%2").arg(QLatin1String(preset), QLatin1String(language)));
            EXPECT_FALSE(image.isNull());
        }
    }
}

} // namespace
