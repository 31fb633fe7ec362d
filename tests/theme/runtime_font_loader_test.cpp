/*
 * Checks the way from a font id to a usable font: AppFontCatalog reads the list of fonts,
 * RuntimeFontLoader finds an id in it and registers the file, and RuntimeFontText changes its font
 * when the loader has it. A small catalogue in a MapAssetBundle serves these tests, and its read
 * counts show what was remembered and what was fetched again. The loader holds a plain pointer to
 * the catalogue and the text one to the loader, so they are declared in that order and destroyed
 * in reverse.
 */
#include "app/platform/app_tasks.h"
#include "l10n/localization_runtime.h"
#include "shared/data/runtime_font_loader.h"
#include "shared/presentation/runtime_font_text.h"
#include "test_support.h"

#include <QFontInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

const QString fontCatalogPath = AppFontCatalog::assetPath;

// Reads a file from the application's resources, which main() registers before the tests run.
QByteArray realAsset(const QString &path) { return ResourceAssetBundle().load(path); }

// A catalogue with one real font and a few entries that must never load.
std::shared_ptr<test::MapAssetBundle> fontTestBundle() {
    auto bundle = std::make_shared<test::MapAssetBundle>();
    // Each entry after the first has one flaw: a system font, a missing file, the family "none",
    // which counts as no family, and an entry switched off. The text "no" is not the boolean
    // false, so "on" stays enabled. The bare 42 is no entry and is skipped.
    bundle->put(fontCatalogPath, R"([
        {"id": "caladea", "name": "卡拉迪亚", "englishName": "Caladea", "family": "caladea",
         "asset": "fonts/caladea.ttf", "webAsset": "x.woff2"},
        {"id": "systemish", "family": "systemish", "isSystem": true, "asset": "fonts/caladea.ttf"},
        {"id": "broken", "family": "broken", "asset": "fonts/missing.ttf"},
        {"id": "nofamily", "family": "none", "asset": "fonts/caladea.ttf"},
        {"id": "off", "family": "off", "enabled": false, "asset": "fonts/caladea.ttf"},
        {"id": "on", "family": "on", "enabled": "no"},
        42
    ])");
    // Real font data under the name the catalogue uses, because the font has to pass registration.
    bundle->put(QStringLiteral("fonts/caladea.ttf"), realAsset(QStringLiteral("assets/cover/legacy/ttf/Caladea-Regular.ttf")));
    return bundle;
}

TEST(AppFontCatalogTest, NormalisesIdsAndFamilies) {
    // Ids are trimmed, and old names lead to the present id. Other ids keep their case, so
    // "OpenKai" is not turned into "openkai". Blank and absent both give nothing.
    const std::pair<std::optional<QString>, std::optional<QString>> ids[] = {
        {QStringLiteral("  openkaimedium  "), QStringLiteral("openkai")},
        {QStringLiteral("siyuansongti"), QStringLiteral("openkai")},
        {QStringLiteral("FernHillShouXieTi1.ttf"), QStringLiteral("fernhillshouxietiyi")},
        {QStringLiteral("OpenKai"), QStringLiteral("OpenKai")},
        {QStringLiteral("   "), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &[input, expected] : ids) {
        EXPECT_EQ(AppFontCatalog::normalizeFontId(input), expected) << input.value_or(QStringLiteral("<none>")).toStdString();
    }
    for (const std::optional<QString> &id : {std::optional<QString>(QStringLiteral("system-default")),
                                             std::optional<QString>(QStringLiteral("none")),
                                             std::optional<QString>(QString()), std::optional<QString>()}) {
        EXPECT_FALSE(AppFontCatalog::normalizeFontFamily(id).has_value());
    }
    // The order of choice: an id with a known name uses that name, otherwise the given name is
    // trimmed and used, and if that is blank the label of the system font is shown.
    EXPECT_EQ(fontDisplayNameFor(QStringLiteral("unknown"), QStringLiteral("  Song ")), QStringLiteral("Song"));
    EXPECT_EQ(fontDisplayNameFor(QStringLiteral("unknown"), QStringLiteral("  ")), appText(QStringLiteral("settingsSystemFont")));
    EXPECT_EQ(fontDisplayNameFor(QStringLiteral("openkaimedium"), {}), appText(QStringLiteral("writerFontOpenkaiReading")));
}

TEST(AppFontCatalogTest, LoadsEnabledEntriesAndRetriesAfterAFailure) {
    auto bundle = fontTestBundle();
    AppFontCatalog catalog(bundle);
    const auto entries = blockingWait(catalog.load());
    QStringList ids;
    for (const auto &entry : entries) {
        ids << entry.id;
    }
    // The order of the catalogue is kept; only "off" and the bare number are missing.
    EXPECT_EQ(ids, (QStringList{"caladea", "systemish", "broken", "nofamily", "on"}));
    // These two, "systemish" and "nofamily", stay in the list but have no family to load.
    EXPECT_FALSE(entries.at(1).resolvedFamily().has_value());
    EXPECT_FALSE(entries.at(3).resolvedFamily().has_value());
    EXPECT_EQ(entries.at(0).displayLabel(true), QStringLiteral("Caladea"));
    EXPECT_EQ(entries.at(0).displayLabel(false), QStringLiteral("卡拉迪亚"));
    blockingWait(catalog.load());
    // The second load was answered from memory, so the asset was read only once.
    EXPECT_EQ(bundle->reads(fontCatalogPath), 1);

    auto bad = std::make_shared<test::MapAssetBundle>();
    // A family that is a number makes the whole load fail, unlike the stray 42 above, which is
    // passed over.
    bad->put(fontCatalogPath, R"([{"id": "x", "family": 7}])");
    AppFontCatalog failing(bad);
    EXPECT_THROW(blockingWait(failing.load()), AppException);
    // The same catalogue object now finds a good text. The two reads show that the failure was not
    // kept and the asset was fetched again.
    bad->put(fontCatalogPath, R"([{"id": "x", "family": "x"}])");
    EXPECT_EQ(blockingWait(failing.load()).size(), 1);
    EXPECT_EQ(bad->reads(fontCatalogPath), 2);

    // The shipped catalogue loads and names every file it lists.
    AppFontCatalog shipped(std::make_shared<ResourceAssetBundle>());
    for (const auto &entry : blockingWait(shipped.load())) {
        if (!entry.asset.isEmpty()) {
            EXPECT_FALSE(realAsset(entry.asset).isEmpty()) << entry.asset.toStdString();
        }
    }
}

// The id is taken by value, because the coroutine can outlive the caller's string. The two
// pointers lead to variables of the test, which must live until the request ends; done is set
// last, so the result is there once done is true.
QCoro::Task<> fontLoaderRequest(RuntimeFontLoader *loader, QString id, std::optional<QString> *result, bool *done) {
    std::optional<QString> request = id;
    *result = co_await loader->ensureFamily(request);
    *done = true;
}

TEST(RuntimeFontLoaderTest, OverlappingRequestsShareOneLoadAndFailuresAreRemembered) {
    auto bundle = fontTestBundle();
    AppFontCatalog catalog(bundle);
    int registrations = 0;
    // Counts the calls and then registers for real, so the font can be looked up further down.
    RuntimeFontLoader loader(&catalog, bundle, [&registrations](const QByteArray &bytes) {
        ++registrations;
        return RuntimeFontLoader::registerWithFontDatabase(bytes);
    });
    QSignalSpy changes(&loader, &RuntimeFontLoader::changed);

    std::optional<QString> first, second;
    bool firstDone = false, secondDone = false;
    // Both requests start before the event loop runs. The blanks around the second id are trimmed,
    // so it meets the load the first one began.
    detachTask(fontLoaderRequest(&loader, QStringLiteral("caladea"), &first, &firstDone));
    detachTask(fontLoaderRequest(&loader, QStringLiteral(" caladea "), &second, &secondDone));
    EXPECT_FALSE(firstDone);
    // familyFor does not wait: it gives nothing until the font is registered.
    EXPECT_FALSE(loader.familyFor(QStringLiteral("caladea")).has_value());
    ASSERT_TRUE(test::waitUntil([&] { return firstDone && secondDone; }));
    EXPECT_EQ(first, QStringLiteral("caladea"));
    EXPECT_EQ(second, QStringLiteral("caladea"));
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(bundle->reads(QStringLiteral("fonts/caladea.ttf")), 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(loader.familyFor(QStringLiteral("caladea")), QStringLiteral("caladea"));
    // The catalogue family finds the file's own family through the substitution.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("caladea"))).family(), QStringLiteral("Caladea"));

    // Unknown, system, family-less and broken fonts give nothing, once.
    for (const char *id : {"unknown", "systemish", "nofamily", "broken", "off"}) {
        EXPECT_FALSE(blockingWait(loader.ensureFamily(QString::fromLatin1(id))).has_value()) << id;
    }
    // Taken after each id was asked once, so any further read of the catalogue would show in the
    // comparison below.
    const int catalogReads = bundle->reads(fontCatalogPath);
    EXPECT_FALSE(blockingWait(loader.ensureFamily(QStringLiteral("broken"))).has_value());
    EXPECT_FALSE(blockingWait(loader.ensureFamily(QStringLiteral("unknown"))).has_value());
    EXPECT_EQ(bundle->reads(fontCatalogPath), catalogReads);
    // "broken" was asked for twice but its file was tried once. The bundle counts reads that
    // throw, so a second try would make this 2.
    EXPECT_EQ(bundle->reads(QStringLiteral("fonts/missing.ttf")), 1);
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(changes.count(), 1);

    // The default reading font is declared with the application and never loaded.
    EXPECT_EQ(blockingWait(loader.ensureFamily(QStringLiteral("openkaimedium"))), QStringLiteral("openkai"));
    EXPECT_FALSE(blockingWait(loader.ensureFamily(QStringLiteral("  "))).has_value());
}

TEST(RuntimeFontLoaderTest, FontTextSwitchesToTheFontWhenItArrives) {
    auto bundle = fontTestBundle();
    AppFontCatalog catalog(bundle);
    RuntimeFontLoader loader(&catalog, bundle);
    // The test never asks the loader itself: creating the text is enough to start the load. Until
    // the font arrives, the text uses the fallback family given here.
    RuntimeFontText text(QStringLiteral("The lamps broke into stars"), QStringLiteral("caladea"), QFont(),
                         QStringLiteral("DejaVu Sans"), &loader);
    // Holds because the event loop has not run since the text was created.
    EXPECT_EQ(text.family(), QStringLiteral("DejaVu Sans"));
    ASSERT_TRUE(test::waitUntil([&] { return text.family() == QStringLiteral("caladea"); }));
    // family() gives the name from the catalogue, QFontInfo the font that was really matched, so
    // this check fails if the name resolves to some other font.
    EXPECT_EQ(QFontInfo(text.resolvedFont()).family(), QStringLiteral("Caladea"));
}

} // namespace
