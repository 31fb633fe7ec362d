/*
 * Exercises the world entry form through its fields, its submit and restore actions, and the call
 * that shows it as a sheet. Most tests build a form from parameters, change some fields and
 * compare the submitted result, with the extra payload checked as exact JSON text. Values are
 * normalised both when the form loads a payload and when it submits, so the tests look at both
 * ends. The last tests cover the localized texts and the asynchronous path from opening the sheet
 * to its outcome.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "features/library/presentation/world_entry_form_sheet.h"
#include "l10n/localization_runtime.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace world_entry_form_sheet_test {

// Hosts one sheet in a visible window. The window owns the sheet as its child, so the raw pointer
// is valid for as long as the Form lives.
struct Form {
    QWidget window;
    WorldEntryFormSheet *sheet = nullptr;

    explicit Form(WorldEntryFormParams params) {
        window.resize(700, 800);
        sheet = new WorldEntryFormSheet(std::move(params), &window);
        window.show();
        // An ASSERT macro returns from the enclosing function, which a constructor does not allow,
        // so a window that fails to appear is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void fill(const QString &name, const QString &content) {
        sheet->nameField()->setText(name);
        sheet->contentField()->setPlainText(content);
    }
    // Reads the message from the window's direct children only, and gives an empty string when
    // there is none.
    QString snack() {
        auto *label = window.findChild<QLabel *>(QStringLiteral("appSnackBar"), Qt::FindDirectChildrenOnly);
        return label ? label->text() : QString();
    }
};

// Name and content are filled with acceptable values, so _submit succeeds unless a test changes
// them. That lets the payload tests leave both fields alone.
WorldEntryFormParams params(WorldEntryCategory category, Json payload = Json::object()) {
    WorldEntryFormParams p;
    p.category = category;
    p.initialLabel = QStringLiteral("Name");
    p.initialContent = QStringLiteral("Content");
    p.initialPayload = std::move(payload);
    return p;
}

// Typed power ends up between 1 and 9999: "12345" is stored as 9999, while "0" and an empty field
// both become 1. Surrounding spaces are ignored, so " 42 " gives 42. None of these inputs makes
// the form refuse to submit.
TEST(WorldEntryFormSheetTest, PowerTextIsReadLenientlyAndClampedBothWays) {
    const struct {
        QString typed;
        qint64 stored;
    } cases[] = {{QStringLiteral("0"), 1}, {QStringLiteral("12345"), 9999}, {QString(), 1}, {QStringLiteral(" 42 "), 42}};
    Form form(params(WorldEntryCategory::growth));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        form.sheet->powerField()->setText(c.typed);
        const std::optional<WorldEntryFormResult> result = form.sheet->_submit();
        ASSERT_TRUE(result);
        EXPECT_EQ(json::dump(result->extraPayload), QStringLiteral("{\"powerValue\":%1}").arg(c.stored));
        EXPECT_FALSE(result->regionId);
    }
    // The same upper limit applies when a payload is loaded, before anything is typed: 20000 shows
    // as 9999. A decimal loses its fraction, so 12.9 shows as 12 and not 13.
    Form stored(params(WorldEntryCategory::growth, Json{{"powerValue", 20000}}));
    EXPECT_EQ(stored.sheet->powerField()->text(), QStringLiteral("9999"));
    Form decimal(params(WorldEntryCategory::growth, Json{{"powerValue", 12.9}}));
    EXPECT_EQ(decimal.sheet->powerField()->text(), QStringLiteral("12"));
}

// Influence is held between 1 and 100: 0 becomes 1, 150 becomes 100, and a missing value starts at
// 50. Unlike power it is rounded, so 33.6 gives 34. A missing or unknown alignment such as
// "chaotic" falls back to neutral, and the title is trimmed.
TEST(WorldEntryFormSheetTest, FactionFieldsStartFromThePayloadAndSubmitInOrder) {
    const struct {
        Json payload;
        int slider;
        FactionAlignment alignment;
        QString submitted;
    } cases[] = {
        {Json{{"influence", 0}, {"alignment", "evil"}}, 1, FactionAlignment::evil,
         QStringLiteral("{\"title\":\"\",\"alignment\":\"evil\",\"influence\":1}")},
        {Json{{"influence", 150}, {"alignment", "righteous"}}, 100, FactionAlignment::righteous,
         QStringLiteral("{\"title\":\"\",\"alignment\":\"righteous\",\"influence\":100}")},
        {Json{{"alignment", "chaotic"}, {"title", "  Sword sect "}}, 50, FactionAlignment::neutral,
         QStringLiteral("{\"title\":\"Sword sect\",\"alignment\":\"neutral\",\"influence\":50}")},
        {Json{{"influence", 33.6}}, 34, FactionAlignment::neutral,
         QStringLiteral("{\"title\":\"\",\"alignment\":\"neutral\",\"influence\":34}")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(json::dump(c.payload).toStdString());
        Form form(params(WorldEntryCategory::faction, c.payload));
        EXPECT_EQ(form.sheet->influenceSlider()->value(), c.slider);
        EXPECT_EQ(form.sheet->alignment(), c.alignment);
        // The combo box carries the stored text as item data, so this check does not depend on the
        // displayed language.
        EXPECT_EQ(form.sheet->alignmentField()->currentData().toString(), factionAlignmentStoredText(c.alignment));
        EXPECT_EQ(form.sheet->titleField()->maxLength(), 40);
        const std::optional<WorldEntryFormResult> result = form.sheet->_submit();
        ASSERT_TRUE(result);
        // Comparing the dumped text also fixes the key order: title, alignment, influence.
        EXPECT_EQ(json::dump(result->extraPayload), c.submitted);
    }
}

TEST(WorldEntryFormSheetTest, TheRegionChoiceAppearsOnlyWithChoicesAndKeepsAnUnknownId) {
    WorldEntryFormParams none = params(WorldEntryCategory::faction);
    none.initialRegionId = QStringLiteral("r-old");
    Form bare(none);
    EXPECT_EQ(bare.sheet->regionField(), nullptr);
    // With no choices there is no field to edit, so the region id the form was given comes back
    // unchanged instead of being dropped.
    EXPECT_EQ(bare.sheet->_submit()->regionId, QStringLiteral("r-old"));

    WorldEntryFormParams choices = params(WorldEntryCategory::faction);
    choices.regionOptions = {{QStringLiteral("r1"), QStringLiteral("North")}, {QStringLiteral("r2"), QStringLiteral("South")}};
    choices.initialRegionId = QStringLiteral("gone");
    Form form(choices);
    QComboBox *region = form.sheet->regionField();
    ASSERT_NE(region, nullptr);
    // Two options give three rows, because row 0 is the empty choice. Option n, counted from 1, is
    // therefore at index n.
    EXPECT_EQ(region->count(), 3);
    EXPECT_EQ(region->itemData(0).toString(), QString());
    EXPECT_EQ(region->itemText(2), QStringLiteral("South"));
    // The id "gone" matches none of the options, yet submitting without touching the field still
    // returns it. It is replaced only once another row is chosen.
    EXPECT_EQ(form.sheet->_submit()->regionId, QStringLiteral("gone"));
    region->setCurrentIndex(1);
    EXPECT_EQ(form.sheet->_submit()->regionId, QStringLiteral("r1"));
    region->setCurrentIndex(0);
    // Choosing the empty row gives an id that is present but empty. That differs from the
    // categories below, where regionId holds no value at all.
    EXPECT_EQ(form.sheet->_submit()->regionId, QString());

    // The other categories hand back no extras and no region, whatever they were given.
    for (WorldEntryCategory category : {WorldEntryCategory::rule, WorldEntryCategory::region, WorldEntryCategory::item,
                                        WorldEntryCategory::technique}) {
        // The payload, options and region are supplied on purpose, so the empty result shows that
        // the category decides what is returned, not a lack of input.
        WorldEntryFormParams p = params(category, Json{{"powerValue", 5}, {"title", "t"}});
        p.regionOptions = choices.regionOptions;
        p.initialRegionId = QStringLiteral("r1");
        Form other(p);
        EXPECT_EQ(other.sheet->regionField(), nullptr);
        EXPECT_EQ(other.sheet->powerField(), nullptr);
        const std::optional<WorldEntryFormResult> result = other.sheet->_submit();
        ASSERT_TRUE(result);
        EXPECT_EQ(json::dump(result->extraPayload), QStringLiteral("{}"));
        EXPECT_FALSE(result->regionId);
    }
}

// Each faction field is moved away from its starting value first, then one click on the restore
// button must bring them all back. The growth form goes through _restoreInitialValues directly and
// covers the power field.
TEST(WorldEntryFormSheetTest, RestoreBringsBackEveryInitialValue) {
    WorldEntryFormParams p = params(WorldEntryCategory::faction,
                                    Json{{"title", "Blurb"}, {"alignment", "evil"}, {"influence", 70}});
    p.regionOptions = {{QStringLiteral("r1"), QStringLiteral("North")}};
    p.initialRegionId = QStringLiteral("r1");
    Form form(p);
    form.fill(QStringLiteral("Other"), QStringLiteral("Changed"));
    form.sheet->titleField()->setText(QStringLiteral("New blurb"));
    form.sheet->alignmentField()->setCurrentIndex(0);
    form.sheet->influenceSlider()->setValue(12);
    form.sheet->regionField()->setCurrentIndex(0);
    // Confirms that index 0 really changed the alignment. Without this, the check for evil after
    // the restore could pass even if the edit had done nothing.
    ASSERT_EQ(form.sheet->alignment(), FactionAlignment::righteous);
    QTest::mouseClick(form.sheet->restoreButton(), Qt::LeftButton);
    EXPECT_EQ(form.sheet->nameField()->text(), QStringLiteral("Name"));
    EXPECT_EQ(form.sheet->contentField()->toPlainText(), QStringLiteral("Content"));
    EXPECT_EQ(form.sheet->titleField()->text(), QStringLiteral("Blurb"));
    EXPECT_EQ(form.sheet->alignment(), FactionAlignment::evil);
    EXPECT_EQ(form.sheet->alignmentField()->currentIndex(), 2);
    EXPECT_EQ(form.sheet->influenceSlider()->value(), 70);
    EXPECT_EQ(form.sheet->regionId(), QStringLiteral("r1"));
    // The option r1 sits at index 1, after the empty row. Checking both the id and the index shows
    // that the stored value and the visible row were restored together.
    EXPECT_EQ(form.sheet->regionField()->currentIndex(), 1);

    Form growth(params(WorldEntryCategory::growth, Json{{"powerValue", 30}}));
    growth.sheet->powerField()->setText(QStringLiteral("77"));
    growth.sheet->_restoreInitialValues();
    EXPECT_EQ(growth.sheet->powerField()->text(), QStringLiteral("30"));
}

// Two limits apply to each text. Twenty of the repeated character pass as a title and 21 do not,
// so each costs one unit. For symbols the raw length decides: 80 marks pass as a title and 81 are
// refused, with the same message as for too many units. Spaces around a title are not counted, and
// a title of spaces alone counts as missing.
TEST(WorldEntryFormSheetTest, NamesAndContentsAreRefusedByUnitsAndByRawLength) {
    // The refusal is told in the interface language.
    const test::LocaleScope english(QStringLiteral("en"));
    const QString twenty = QString(20, QChar(0x5B57));
    const QString twoHundred = QString(200, QChar(0x5B57));
    const struct {
        QString name;
        QString content;
        QString refusal;
    } cases[] = {
        {twenty, twoHundred, QString()},
        {QStringLiteral("  ") + twenty + QStringLiteral(" "), QStringLiteral("ok"), QString()},
        {twenty + QChar(0x5B57), QStringLiteral("ok"), QStringLiteral("The title can be at most 20 characters.")},
        {QStringLiteral("ok"), twoHundred + QChar(0x5B57), QStringLiteral("Content can be at most 200 characters.")},
        {QStringLiteral("   "), QStringLiteral("ok"), QStringLiteral("Enter a title and content.")},
        {QStringLiteral("ok"), QString(), QStringLiteral("Enter a title and content.")},
        // Symbols cost no units; the raw cap still holds them back.
        {QString(80, QChar('!')), QStringLiteral("ok"), QString()},
        {QString(81, QChar('!')), QStringLiteral("ok"), QStringLiteral("The title can be at most 20 characters.")},
        {QStringLiteral("ok"), QString(801, QChar('-')), QStringLiteral("Content can be at most 200 characters.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.name.left(10) + QStringLiteral("|") + c.content.left(10)).toStdString());
        Form form(params(WorldEntryCategory::rule));
        form.fill(c.name, c.content);
        const std::optional<WorldEntryFormResult> result = form.sheet->_submit();
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(result);
            // The result carries the trimmed name, while the refused branch below expects the
            // field to keep the text exactly as typed.
            EXPECT_EQ(result->name, c.name.trimmed());
        } else {
            EXPECT_FALSE(result);
            EXPECT_EQ(form.snack(), c.refusal);
            // The input stays for the author to fix.
            EXPECT_EQ(form.sheet->nameField()->text(), c.name);
        }
    }
}

TEST(WorldEntryFormSheetTest, CountersFollowTheTextInLengthUnits) {
    Form form(params(WorldEntryCategory::rule));
    form.fill(QStringLiteral("Azure cloud 青云!!"), QStringLiteral("a b c"));
    // Two Latin words and two Chinese characters make 4. The spaces and the "!!" add nothing, and
    // in the content the three separate letters count as three words.
    EXPECT_EQ(form.sheet->nameCounter()->text(), QStringLiteral("4 / 20"));
    EXPECT_EQ(form.sheet->contentCounter()->text(), QStringLiteral("3 / 200"));
}

// The message tables of one language, installed as the current catalogue while it lives.
struct Catalogue {
    explicit Catalogue(const QString &locale) {
        // Both steps are waited for, so the tables are in place before the runtime becomes current
        // and a form can ask it for text.
        blockingWait(runtime.initialize(locale));
        blockingWait(runtime.setLocale(locale));
        LocalizationRuntime::setCurrent(&runtime);
    }
    // The destructor body runs before the members are destroyed, so the shared pointer is cleared
    // while the runtime still exists.
    ~Catalogue() { LocalizationRuntime::setCurrent(nullptr); }
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

TEST(WorldEntryFormSheetTest, TitlesAndTextsAreTheCataloguesInItsLanguage) {
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        // Declared ahead of the form so that the form is built with this language and destroyed
        // first. The catalogue is then replaced for the next round.
        Catalogue catalogue(zh ? QStringLiteral("zh") : QStringLiteral("en"));
        // The second argument selects the wording: true gives the title for a new entry, false the
        // one for editing.
        EXPECT_EQ(WorldEntryFormSheet::sheetTitle(WorldEntryCategory::faction, true),
                  zh ? QStringLiteral("新增组织与门派") : QStringLiteral("New Organizations"));
        EXPECT_EQ(WorldEntryFormSheet::sheetTitle(WorldEntryCategory::growth, false),
                  zh ? QStringLiteral("编辑成长体系") : QStringLiteral("Edit Progression"));
        Form form(params(WorldEntryCategory::technique));
        EXPECT_EQ(form.sheet->nameField()->placeholderText(),
                  zh ? QStringLiteral("例如：太虚剑典") : QStringLiteral("e.g. Taixu Sword Canon"));
        EXPECT_EQ(form.sheet->submitButton()->text(), zh ? QStringLiteral("提交") : QStringLiteral("Save"));
    }
}

TEST(WorldEntryFormSheetTest, SaveClosesTheSheetWithTheResultAndCancelWithNone) {
    QWidget window;
    window.resize(900, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const bool save : {true, false}) {
        WorldEntryFormParams p = params(WorldEntryCategory::item);
        // The outer optional tells whether the call has finished, the inner one whether it gave a
        // result. Cancel therefore ends as a filled outer optional around an empty inner one,
        // which a single optional could not tell apart from a sheet that is still open.
        std::optional<std::optional<WorldEntryFormResult>> outcome;
        // The lambda captures nothing and takes what it needs as parameters, which are kept in the
        // coroutine's own frame while it is suspended. The out pointer refers to a local of this
        // round, so the round has to wait for the outcome before it ends.
        auto run = [](QWidget *context, WorldEntryFormParams p,
                      std::optional<std::optional<WorldEntryFormResult>> *out) -> QCoro::Task<> {
            *out = co_await showWorldEntryFormSheet(context, std::move(p));
        };
        detachTask(run(&window, p, &outcome));
        WorldEntryFormSheet *sheet = nullptr;
        // The coroutine is detached, so the test finds the sheet by searching the window until it
        // appears, then keeps the pointer for the click.
        ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<WorldEntryFormSheet *>()) != nullptr; }));
        QTest::mouseClick(save ? sheet->submitButton() : sheet->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome->has_value(), save);
        if (save) { EXPECT_EQ((*outcome)->name, QStringLiteral("Name")); }
        // Gives the closed sheet time to leave the window. If it were still there, the next
        // round's search could return it instead of the new one.
        QTest::qWait(400);
    }
}

} // namespace world_entry_form_sheet_test
