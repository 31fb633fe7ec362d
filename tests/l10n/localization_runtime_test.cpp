/*
 * Covers how a language is chosen, how its JSON table is decoded, and how a key becomes a finished
 * text. A runtime gets preferences and an asset bundle, initialize loads the table of the chosen
 * language, and lookup then fills placeholders or falls back to the key itself. Selection,
 * placeholder filling and decoding are also called directly, without a runtime. The facade works
 * through one process-wide current runtime, which has to be installed first and cleared before the
 * runtime is destroyed.
 */
#include "app/platform/app_tasks.h"
#include "app/platform/app_preferences.h"
#include "l10n/app_localizations.h"
#include "app/platform/platform_profile.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// A saved value of nullopt means that no language has been stored, so the system name decides.
struct SelectionCase {
    std::optional<QString> saved;
    QString system;
    QString expected;
};

// Region and script are ignored, with either separator: zh_Hant_TW and zh-Hant-TW both give zh. An
// unsupported language gives zh, and a saved one does so without a look at the system: saved fr_FR
// on an en_US device yields zh, not en.
TEST(LocalizationRuntimeTest, LocaleSelection) {
    const std::vector<SelectionCase> cases = {
        {std::nullopt, QStringLiteral("en_GB"), QStringLiteral("en")},
        {std::nullopt, QStringLiteral("zh_Hant_TW"), QStringLiteral("zh")},
        {std::nullopt, QStringLiteral("zh-Hant-TW"), QStringLiteral("zh")},
        {std::nullopt, QStringLiteral("fr_FR"), QStringLiteral("zh")},
        {std::nullopt, QStringLiteral("C"), QStringLiteral("zh")},
        {QStringLiteral("en"), QStringLiteral("zh_CN"), QStringLiteral("en")},
        {QStringLiteral("fr_FR"), QStringLiteral("en_US"), QStringLiteral("zh")},
        {QStringLiteral(""), QStringLiteral("en_US"), QStringLiteral("en")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LocalizationRuntime::selectSupportedLocale(c.saved, c.system), c.expected)
            << c.saved.value_or(QStringLiteral("-")).toStdString() << " " << c.system.toStdString();
    }
}

class RuntimeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The entries come in contrasting pairs: "items" has a singular partner and "count" has
        // none, and "growth.title" exists both as a nested member and as a dotted top-level key.
        bundle->put(QStringLiteral("assets/l10n/en.json"), R"({
            "greeting": "Hello {name}, {name}!",
            "count": "{count} of {count}",
            "items": "{count} items",
            "itemsOne": "{count} item",
            "positional": "{} then {}",
            "onlyEnglish": "English only",
            "growth": {"title": "Growth", "level": {"name": "Level"}},
            "growth.title": "Top-level wins",
            "leftAlone": "Keep {missing}"
        })");
        bundle->put(QStringLiteral("assets/l10n/zh.json"), R"({"greeting": "你好 {name}", "onlyChinese": "只有中文"})");
    }

    // Each call replaces the runtime, so a reference from an earlier call dangles afterwards. The
    // preferences and the bundle are read from the members at the time of the call, which lets a
    // test change them first.
    LocalizationRuntime &start(const QString &system) {
        runtime = std::make_unique<LocalizationRuntime>(preferences, bundle);
        inkvale::blockingWait(runtime->initialize(system));
        return *runtime;
    }

    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    std::shared_ptr<test::MapAssetBundle> bundle = std::make_shared<test::MapAssetBundle>();
    std::unique_ptr<LocalizationRuntime> runtime;
    test::ConsoleCapture console;
};

TEST_F(RuntimeFixture, LookupRules) {
    auto &r = start(QStringLiteral("en_US"));
    // Each case holds the key, the named arguments, the positional arguments and the expected
    // text. With the single positional value "{}", the first slot receives it and the second stays
    // open, which gives "{} then {}". "growth" is an object and not a text, so it yields its key,
    // and "onlyChinese" is not borrowed from the other language.
    const std::vector<std::tuple<QString, QHash<QString, QString>, QStringList, QString>> cases = {
        {QStringLiteral("greeting"), {{QStringLiteral("name"), QStringLiteral("Ann")}}, {}, QStringLiteral("Hello Ann, Ann!")},
        {QStringLiteral("count"), {{QStringLiteral("count"), QStringLiteral("3")}}, {}, QStringLiteral("3 of 3")},
        // A count of one reads the "…One" form where there is one, else the key's own text.
        {QStringLiteral("items"), {{QStringLiteral("count"), QStringLiteral("1")}}, {}, QStringLiteral("1 item")},
        {QStringLiteral("items"), {{QStringLiteral("count"), QStringLiteral("11")}}, {}, QStringLiteral("11 items")},
        {QStringLiteral("items"), {{QStringLiteral("count"), QStringLiteral("0")}}, {}, QStringLiteral("0 items")},
        {QStringLiteral("count"), {{QStringLiteral("count"), QStringLiteral("1")}}, {}, QStringLiteral("1 of 1")},
        {QStringLiteral("positional"), {}, {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("a then b")},
        {QStringLiteral("positional"), {}, {QStringLiteral("{}")}, QStringLiteral("{} then {}")},
        {QStringLiteral("growth.title"), {}, {}, QStringLiteral("Top-level wins")},
        {QStringLiteral("growth.level.name"), {}, {}, QStringLiteral("Level")},
        {QStringLiteral("leftAlone"), {}, {}, QStringLiteral("Keep {missing}")},
        {QStringLiteral("onlyChinese"), {}, {}, QStringLiteral("onlyChinese")},
        {QStringLiteral("growth"), {}, {}, QStringLiteral("growth")},
    };
    for (const auto &[key, named, positional, expected] : cases) {
        EXPECT_EQ(r.lookup(key, named, positional), expected) << key.toStdString();
    }
    // The table above asks for this key once, and that one miss is reported.
    EXPECT_EQ(console.lines().filter(QStringLiteral("[l10n] missing key: onlyChinese")).size(), 1);
}

// Values are inserted as they are: one that looks like a placeholder is never filled in
// turn, whatever order the arguments come in.
TEST(LocalizationPlaceholders, ValuesAreNeverScannedAgain) {
    // As a value before "a}", this brace forms "{a}" in the output, which must not be taken for a
    // placeholder.
    const QString open = QStringLiteral("{");
    // In the first case, replacing one name after another would turn "{a} {b}" into "{b} {b}" and
    // then into "{a} {a}"; one pass over the original text gives "{b} {a}". In the last case the
    // inner {n} of "{{n}}" is filled and the outer braces stay, while an unknown name and an
    // unclosed brace are copied as they are.
    const std::vector<std::tuple<QString, QHash<QString, QString>, QStringList, QString>> cases = {
        {QStringLiteral("{a} {b}"), {{QStringLiteral("a"), QStringLiteral("{b}")}, {QStringLiteral("b"), QStringLiteral("{a}")}},
         {}, QStringLiteral("{b} {a}")},
        {QStringLiteral("{count} left"), {{QStringLiteral("count"), QStringLiteral("{count}")}}, {},
         QStringLiteral("{count} left")},
        {QStringLiteral("{name} {}"), {{QStringLiteral("name"), QStringLiteral("{}")}}, {QStringLiteral("P")},
         QStringLiteral("{} P")},
        {QStringLiteral("{}{}"), {}, {QStringLiteral("{}"), QStringLiteral("x")}, QStringLiteral("{}x")},
        {QStringLiteral("{a}{b}"), {{QStringLiteral("a"), open}, {QStringLiteral("b"), QStringLiteral("a}")}}, {},
         QStringLiteral("{a}")},
        {QStringLiteral("{{n}} {missing} {n"), {{QStringLiteral("n"), QStringLiteral("7")}}, {},
         QStringLiteral("{7} {missing} {n")},
    };
    for (const auto &[text, named, positional, expected] : cases) {
        EXPECT_EQ(LocalizationRuntime::fillPlaceholders(text, named, positional), expected) << text.toStdString();
    }
}

TEST_F(RuntimeFixture, SavedLocaleWinsAndSettingPersists) {
    preferences->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    auto &r = start(QStringLiteral("zh_CN"));
    EXPECT_EQ(r.currentLocale(), QStringLiteral("en"));

    int changes = 0;
    bool chineseWhenTold = false;
    // Connected after start(), so only later switches are counted and the initial load is not.
    QObject::connect(&r, &LocalizationRuntime::localeChanged, [&] {
        ++changes;
        // Sampled inside the handler, because a check after setLocale() could not tell whether the
        // language changed before or after the signal.
        chineseWhenTold = AppLanguage::isChinese();
    });
    // Starts from English, so that Chinese seen by the handler can only come from setLocale().
    AppLanguage::setOverride(QLocale(QStringLiteral("en")));
    inkvale::blockingWait(r.setLocale(QStringLiteral("zh")));
    EXPECT_TRUE(chineseWhenTold) << "listeners must see the new language";
    EXPECT_EQ(r.lookup(QStringLiteral("onlyChinese")), QStringLiteral("只有中文"));
    EXPECT_EQ(preferences->getString(QStringLiteral("locale")), QStringLiteral("zh"));
    EXPECT_EQ(changes, 1);

    inkvale::blockingWait(r.resetLocale()); // back to the device's Chinese
    EXPECT_EQ(r.currentLocale(), QStringLiteral("zh"));
    // The override is static and would otherwise leak into other tests.
    AppLanguage::setOverride(std::nullopt);
}

TEST_F(RuntimeFixture, UnloadableTableIsReported) {
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"missing", QByteArray()},
        {"notJson", QByteArray("{nope")},
        {"array", QByteArray("[1,2]")},
    };
    for (const auto &[name, bytes] : cases) {
        // SetUp's bundle has a valid Chinese table, so every case starts from an empty one.
        bundle = std::make_shared<test::MapAssetBundle>();
        // Empty bytes stand for an asset that is not there at all, not for an empty file.
        if (!bytes.isEmpty()) bundle->put(QStringLiteral("assets/l10n/zh.json"), bytes);
        auto &r = start(QStringLiteral("zh_CN"));
        EXPECT_TRUE(r.loadError().has_value()) << name;
    }
}

// Texts sit directly in objects; strings in arrays (and objects inside them) are not texts,
// and a skipped array leaves the paths of the members after it intact. Of texts under one key
// the top-level one wins, then the last one read.
TEST(MessageTableDecodeTest, ArraysAndOtherValuesAreSkippedWithoutLosingThePath) {
    const MessageTable table = InkvaleAssetLoader::decode(R"({
        "a": "A",
        "o.u": "top",
        "list": ["x", {"inList": "no"}, [["y"]]],
        "o": {"n": 1, "flag": true, "arr": [{"deep": "no"}], "s": "S", "inner": {"t": "T"}, "u": "U",
              "s": "S2", "\u00e9": "\u00c9 \"q\""},
        "after": "Z",
        "a": "A2",
        "": "empty key"
    })");
    // The whole table is compared, so a text leaking out of an array, or a number or flag kept as
    // text, would fail here. The extra parentheses stop the macro from splitting the braced list
    // at its commas.
    EXPECT_EQ(table.toHash(), (QHash<QString, QString>{{QStringLiteral("a"), QStringLiteral("A2")},
                                                       {QStringLiteral("o.u"), QStringLiteral("top")},
                                                       {QStringLiteral("after"), QStringLiteral("Z")},
                                                       {QString(), QStringLiteral("empty key")},
                                                       {QStringLiteral("o.s"), QStringLiteral("S2")},
                                                       {QStringLiteral("o.inner.t"), QStringLiteral("T")},
                                                       {QStringLiteral("o.\u00e9"), QStringLiteral("\u00c9 \"q\"")}}));
    // Every key is found by lookup too, the one outside ASCII included, and near misses are not.
    for (const QString &key : table.toHash().keys()) EXPECT_TRUE(table.find(key).has_value()) << key.toStdString();
    for (const QString &miss : {QStringLiteral("o"), QStringLiteral("o.inList"), QStringLiteral("aa"),
                                QStringLiteral("o.n"), QStringLiteral("o.\u00c9"), QStringLiteral("zzz")}) {
        EXPECT_FALSE(table.find(miss).has_value()) << miss.toStdString();
    }
    // The first three are valid JSON but not objects. The last two begin with a good pair and then
    // have trailing text or no closing brace; the texts read up to there must not be returned as a
    // table.
    for (const QByteArray &notATable : {QByteArray(R"("text")"), QByteArray("1"), QByteArray("null"),
                                        QByteArray(R"({"a": "A"} x)"), QByteArray(R"({"a": "A")")}) {
        EXPECT_THROW(InkvaleAssetLoader::decode(notATable), AppException) << notATable.constData();
    }
}

TEST_F(RuntimeFixture, FacadeReadsTheInstalledRuntime) {
    // Without an installed runtime there is no facade. start() alone does not install one, hence
    // the setCurrent() below.
    EXPECT_FALSE(AppLocalizations::of().has_value());
    auto &r = start(QStringLiteral("en_US"));
    LocalizationRuntime::setCurrent(&r);
    const auto l10n = AppLocalizations::of();
    ASSERT_TRUE(l10n.has_value());
    EXPECT_EQ(l10n->localeName(), QStringLiteral("en"));
    // The number is turned into plain digits first, and the one argument fills both places of the
    // text.
    EXPECT_EQ(l10n->_translate(QStringLiteral("greeting"), {{QStringLiteral("name"), AppLocalizations::_int(-2)}}),
              QStringLiteral("Hello -2, -2!"));
    EXPECT_EQ(AppLocalizations::_int(1000), QStringLiteral("1000"));
    EXPECT_EQ(appText(QStringLiteral("nope")), QStringLiteral("nope"));
    // The current runtime is held by pointer and the fixture destroys it after the test, so it has
    // to be cleared here.
    LocalizationRuntime::setCurrent(nullptr);
}

TEST(ShippedTablesTest, BothLanguagesLoadFromResources) {
    for (const QString &locale : {QStringLiteral("en"), QStringLiteral("zh")}) {
        // A new runtime with empty preferences for each language, so that the name given to
        // initialize decides.
        LocalizationRuntime runtime(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared());
        inkvale::blockingWait(runtime.initialize(locale));
        EXPECT_FALSE(runtime.loadError().has_value()) << runtime.loadError().value_or(QString()).toStdString();
        // A missing text comes back as its key, so a result that differs from the key proves that
        // the entry exists.
        EXPECT_NE(runtime.lookup(QStringLiteral("appTitleDual")), QStringLiteral("appTitleDual"));
        // English counts of one read singular; Chinese has one form for every count.
        const QHash<QString, QString> one{{QStringLiteral("count"), QStringLiteral("1")}};
        // The counts are passed as text, as lookup takes them; "1" selects the singular and "2"
        // does not.
        const QHash<QString, QString> two{{QStringLiteral("count"), QStringLiteral("2")}};
        EXPECT_EQ(runtime.lookup(QStringLiteral("bondMvp.eventCount"), one),
                  locale == QLatin1String("en") ? QStringLiteral("1 event") : QStringLiteral("1 事件"));
        EXPECT_EQ(runtime.lookup(QStringLiteral("rhythmTree.summarySync.callCount"), two),
                  locale == QLatin1String("en") ? QStringLiteral("This makes 2 AI requests.")
                                                : QStringLiteral("将发起 2 次 AI 请求。"));
    }
}

} // namespace
