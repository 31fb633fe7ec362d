// The guard over the shipped message tables: every key of the inventory has a text in both
// languages whose placeholders are exactly the ones the code fills, and the tables hold
// nothing the inventory does not know.
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "l10n/localization_runtime.h"
#include "shared/data/json_support.h"
#include "test_support.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

using namespace inkvale;

namespace {

struct InventoryKey {
    QString key;
    QString kind;
    QSet<QString> placeholders;
    int positional = 0;
    // The placeholder whose value picks the "…One" form.
    QString counts = QStringLiteral("count");
};

struct CatalogueTexts {
    std::vector<InventoryKey> keys;
    QHash<QString, int> index;
    QHash<QString, Json> tables; // language -> parsed table
};

const CatalogueTexts &catalogueTexts() {
    static const CatalogueTexts texts = [] {
        CatalogueTexts t;
        const Json inventory = json::parseBytes(test::readFile(QStringLiteral(INKVALE_SOURCE_DIR) +
                                                               QStringLiteral("/src/l10n/inventory/message_keys.json")));
        for (const Json &entry : inventory.at("keys")) {
            if (entry.contains("keyPrefix")) {
                continue; // builds its key from an identifier; those keys are listed on their own
            }
            InventoryKey k;
            k.key = json::readString(entry, "key");
            k.kind = json::readString(entry, "kind");
            for (const QString &name : json::readStringList(entry, "placeholders")) {
                k.placeholders.insert(name);
            }
            for (const Json &arg : entry.value("args", Json::array())) {
                k.placeholders.insert(json::readString(arg, "name"));
            }
            k.positional = int(json::readInt(entry, "positional"));
            if (entry.contains("counts")) k.counts = json::readString(entry, "counts");
            t.index.insert(k.key, int(t.keys.size()));
            t.keys.push_back(k);
        }
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("zh")}) {
            t.tables.insert(lang, json::parseBytes(ResourceAssetBundle().load(QStringLiteral("assets/l10n/%1.json").arg(lang))));
        }
        return t;
    }();
    return texts;
}

const QRegularExpression &namedPlaceholder() {
    static const QRegularExpression pattern(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    return pattern;
}

QSet<QString> namedPlaceholdersOf(const QString &text) {
    QSet<QString> names;
    for (auto it = namedPlaceholder().globalMatch(text); it.hasNext();) {
        names.insert(it.next().captured(1));
    }
    return names;
}

QString sortedNames(const QSet<QString> &names) {
    QStringList list(names.begin(), names.end());
    list.sort();
    return QLatin1Char('{') + list.join(QStringLiteral(", ")) + QLatin1Char('}');
}

void expectNoFaults(const QStringList &faults) {
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.mid(0, 60).join(QLatin1Char('\n')).toStdString();
}

TEST(MessageCatalogueConsistencyTest, InventoryKeysAreUniqueAndDottedKeysCannotBeShadowed) {
    const auto &t = catalogueTexts();
    QStringList faults;
    QSet<QString> seen;
    for (const auto &k : t.keys) {
        if (seen.contains(k.key)) faults << QStringLiteral("duplicate key ") + k.key;
        seen.insert(k.key);
    }
    // A flat key named like the first segment of a dotted key would hide the nested texts
    // that the dotted key addresses.
    for (const auto &k : t.keys) {
        if (k.key.contains(QLatin1Char('.')) && seen.contains(k.key.section(QLatin1Char('.'), 0, 0))) {
            faults << QStringLiteral("dotted key collides with a flat key: ") + k.key;
        }
    }
    expectNoFaults(faults);
}

TEST(MessageCatalogueConsistencyTest, EveryKeyHasATextWithItsPlaceholdersInBothLanguages) {
    const auto &t = catalogueTexts();
    QStringList faults;
    for (const auto &k : t.keys) {
        QHash<QString, QSet<QString>> namesByLanguage;
        for (auto it = t.tables.constBegin(); it != t.tables.constEnd(); ++it) {
            const QString where = it.key() + QLatin1Char(' ') + k.key + QStringLiteral(": ");
            const std::string key = k.key.toStdString();
            if (!it.value().contains(key)) {
                faults << where + QStringLiteral("missing");
                continue;
            }
            if (!it.value().at(key).is_string()) {
                faults << where + QStringLiteral("not a text");
                continue;
            }
            const QString text = json::toQString(it.value().at(key).get<std::string>());
            const QSet<QString> names = namedPlaceholdersOf(text);
            namesByLanguage.insert(it.key(), names);
            if (text.trimmed().isEmpty() || text == k.key) {
                faults << where + QStringLiteral("no real text");
            }
            if (names != k.placeholders) {
                faults << where + QStringLiteral("placeholders %1, expected %2").arg(sortedNames(names), sortedNames(k.placeholders));
            }
            if (text.count(QStringLiteral("{}")) != k.positional) {
                faults << where + QStringLiteral("%1 positional placeholders, expected %2")
                                      .arg(text.count(QStringLiteral("{}")))
                                      .arg(k.positional);
            }
            QString rest = text;
            rest.remove(namedPlaceholder()).remove(QStringLiteral("{}"));
            if (rest.contains(QLatin1Char('{')) || rest.contains(QLatin1Char('}'))) {
                faults << where + QStringLiteral("stray brace in \"%1\"").arg(text);
            }
        }
        if (namesByLanguage.size() == 2 && namesByLanguage.value(QStringLiteral("en")) != namesByLanguage.value(QStringLiteral("zh"))) {
            faults << k.key + QStringLiteral(": en and zh placeholders differ");
        }
    }
    expectNoFaults(faults);
}

TEST(MessageCatalogueConsistencyTest, TablesHoldOnlyInventoryKeys) {
    const auto &t = catalogueTexts();
    QStringList faults;
    for (auto it = t.tables.constBegin(); it != t.tables.constEnd(); ++it) {
        if (!it.value().is_object()) {
            faults << it.key() + QStringLiteral(": the table is not an object");
            continue;
        }
        for (const auto &[key, value] : it.value().items()) {
            if (!t.index.contains(json::toQString(key))) {
                faults << it.key() + QStringLiteral(": key not in the inventory: ") + json::toQString(key);
            }
        }
    }
    expectNoFaults(faults);
}

TEST(MessageCatalogueConsistencyTest, RuntimeFindsEveryKeyOfTheShippedTables) {
    const auto &t = catalogueTexts();
    QStringList faults;
    for (const QString &lang : {QStringLiteral("en"), QStringLiteral("zh")}) {
        LocalizationRuntime runtime(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared());
        inkvale::blockingWait(runtime.initialize(lang));
        ASSERT_FALSE(runtime.loadError().has_value()) << runtime.loadError().value_or(QString()).toStdString();
        const Json &table = t.tables.value(lang);
        for (const auto &k : t.keys) {
            const std::string key = k.key.toStdString();
            if (table.contains(key) && table.at(key).is_string() &&
                runtime.lookup(k.key) != json::toQString(table.at(key).get<std::string>())) {
                faults << lang + QLatin1Char(' ') + k.key + QStringLiteral(": the runtime reads another text");
            }
        }
    }
    expectNoFaults(faults);
}

// Keys the code names as literals ("appText(QStringLiteral("key"))") are keys of the inventory,
// so of both tables; a literal that only starts a key ("prefix" + code) starts at least one.
// Otherwise the author would read the raw key.
TEST(MessageCatalogueConsistencyTest, EveryKeyTheCodeNamesIsInTheTables) {
    const auto &t = catalogueTexts();
    static const QRegularExpression call(QStringLiteral(
        R"re(\bappText(In)?\(\s*((?:QStringLiteral|QLatin1String|QLatin1StringView|QString::fromLatin1)\(\s*"[A-Za-z]+"\s*\)\s*,\s*)?)re"
        R"re((?:QStringLiteral|QLatin1String|QLatin1StringView|QString::fromLatin1|u)\(?\s*"([A-Za-z0-9_.]+)"\s*\)?\s*([,)+]))re"));
    QStringList faults;
    int seen = 0;
    QDirIterator files(QStringLiteral(INKVALE_SOURCE_DIR) + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString text = QString::fromUtf8(test::readFile(path));
        for (auto it = call.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // appTextIn names a language first; appText never does.
            if (match.captured(1).isEmpty() != match.captured(2).isEmpty()) continue;
            ++seen;
            const QString key = match.captured(3);
            const QString where = QDir(QStringLiteral(INKVALE_SOURCE_DIR)).relativeFilePath(path) + QStringLiteral(": ");
            if (match.captured(4) == QLatin1String("+")) {
                const bool starts = std::any_of(t.keys.begin(), t.keys.end(), [&](const InventoryKey &k) { return k.key.startsWith(key); });
                if (!starts) faults << where + QStringLiteral("no key starts with ") + key;
            } else if (!t.index.contains(key)) {
                faults << where + QStringLiteral("no such key ") + key;
            }
        }
    }
    EXPECT_GT(seen, 500) << "the scan no longer finds the lookups";
    expectNoFaults(faults);
}

// "You received 1 credits.": an English text that counts one number right before a plural noun
// has a singular form, picked by the value of the placeholder it names as the one it counts.
// Texts that count several numbers, and numbers that are bounds or estimates, are left out.
TEST(MessageCatalogueConsistencyTest, ACountOfOneReadsTheSingularWhateverThePlaceholderIsNamed) {
    const auto &t = catalogueTexts();
    const Json &en = t.tables.value(QStringLiteral("en"));
    static const QRegularExpression counted(QStringLiteral("(?:^|(?<=[\\s+(]))\\{([A-Za-z_][A-Za-z0-9_]*)\\} ([a-z]+s)\\b"));
    const QSet<QString> notCounts = {QStringLiteral("is"), QStringLiteral("was"), QStringLiteral("has"), QStringLiteral("plus")};
    // Bounds, estimates and sizes never read one.
    const QSet<QString> neverOne = {QStringLiteral("tokens"), QStringLiteral("budget"), QStringLiteral("bytes"),
                                    QStringLiteral("min"),    QStringLiteral("max"),    QStringLiteral("limit"),
                                    QStringLiteral("minSummary"), QStringLiteral("minContent")};
    const QSet<QString> leftOut = {
        // Counts that are never one where they are said (a cut list, a duplicate, an option list).
        QStringLiteral("writerSearchResultTruncated"), QStringLiteral("aiGraphHealthFindingTooManyLeadsDetail"),
        QStringLiteral("aiRunNoticeAboveChapterLimit"), QStringLiteral("foreshadowingAuditDuplicateThread"),
        QStringLiteral("newWorkWordsPerChapterOption"), QStringLiteral("storyRefusal.proseSummaryTooShort"),
        // Its screen fills the placeholders itself.
        QStringLiteral("communityWorksFooter"),
        // Several numbers in one text.
        QStringLiteral("aiGraphHealthSummaryCharacters"), QStringLiteral("aiGraphHealthSummaryBond"),
        QStringLiteral("aiRunNoticeRunningTotals"), QStringLiteral("rhythmTree.drawer.expansionExplanation"),
        QStringLiteral("migrationCloudRecoveryPlan"), QStringLiteral("migrationDirectUpgradeCompletedDescription"),
        QStringLiteral("settingsDataRestoreProgress"),
        // Said only of an answer past the ten thousand characters it shows.
        QStringLiteral("aiResultCutForDisplay")};
    QStringList faults;
    int checked = 0;
    for (const auto &k : t.keys) {
        const std::string key = k.key.toStdString();
        if (k.key.endsWith(QLatin1String("One")) || leftOut.contains(k.key) || !en.contains(key) || !en.at(key).is_string()) continue;
        const QString text = json::toQString(en.at(key).get<std::string>());
        QSet<QString> numbers;
        for (auto it = counted.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (!notCounts.contains(match.captured(2))) numbers.insert(match.captured(1));
        }
        if (numbers.size() != 1 || neverOne.contains(*numbers.begin())) continue;
        const QString number = *numbers.begin();
        const QString one = k.key + QStringLiteral("One");
        const std::string oneKey = one.toStdString();
        if (!t.index.contains(one) || !en.contains(oneKey)) {
            faults << k.key + QStringLiteral(": \"") + text + QStringLiteral("\" has no singular form");
            continue;
        }
        if (k.counts != number) {
            faults << k.key + QStringLiteral(": counts {") + number + QStringLiteral("}, the inventory names {") + k.counts +
                          QLatin1Char('}');
            continue;
        }
        if (json::toQString(en.at(oneKey).get<std::string>()) == text) {
            faults << one + QStringLiteral(": reads as the plural");
            continue;
        }
        ++checked;
    }
    EXPECT_GT(checked, 20);
    expectNoFaults(faults);
}

// The runtime picks the singular by the named placeholder's value, through the shipped tables.
TEST(MessageCatalogueConsistencyTest, TheRuntimeReadsTheSingularOfTheNamedPlaceholder) {
    LocalizationRuntime runtime(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared());
    inkvale::blockingWait(runtime.initialize(QStringLiteral("en")));
    const struct {
        const char *key;
        const char *name;
        const char *value;
        const char *expected;
    } rows[] = {
        {"statsTodayRewardBaseOnly", "base", "1", "Today's reward: 1 credit"},
        {"statsTodayRewardBaseOnly", "base", "2", "Today's reward: 2 credits"},
        {"messageCreditGrantedBody", "points", "1", "You received 1 credit."},
        {"aiBillingSettled", "units", "1", "This AI request used 1 credit."},
        {"aiBillingSettled", "units", "11", "This AI request used 11 credits."},
        // A "count" of one says nothing about a text that counts another number.
        {"statsTodayRewardBaseOnly", "count", "1", "Today's reward: {base} credits"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(runtime.lookup(QString::fromLatin1(row.key), {{QString::fromLatin1(row.name), QString::fromLatin1(row.value)}}),
                  QString::fromUtf8(row.expected))
            << row.key << " " << row.name << "=" << row.value;
    }
}

} // namespace


// The server pages' screens take their texts from the tables: a Chinese literal in their code
// would show on an English screen. Comments may quote the texts; the count unit and the
// untitled cover's letter are written the same way in every language.
TEST(MessageCatalogueConsistencyTest, ServerPagesWriteNoChineseLiteral) {
    static const QRegularExpression comment(QStringLiteral(R"re(//[^\n]*|/\*.*?\*/)re"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression literal(QStringLiteral(R"re("(?:[^"\\\n]|\\.)*")re"));
    static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{303f}\\x{3400}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    const QSet<QString> sameInEveryLanguage = {QStringLiteral("\"万\""), QStringLiteral("\"书\"")};
    QStringList faults;
    int files = 0;
    for (const char *feature : {"community", "forum", "comments", "online_store", "submission", "call_for_works", "migration"}) {
        const QString folder = QStringLiteral(INKVALE_SOURCE_DIR "/src/features/%1/presentation").arg(QLatin1String(feature));
        QDirIterator it(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++files;
            // Comments go first, so a quote inside one starts no literal.
            QString text = QString::fromUtf8(test::readFile(path));
            text.replace(comment, QStringLiteral(" "));
            for (auto m = literal.globalMatch(text); m.hasNext();) {
                const QString found = m.next().captured(0);
                if (found.contains(chinese) && !sameInEveryLanguage.contains(found)) {
                    faults << QDir(QStringLiteral(INKVALE_SOURCE_DIR)).relativeFilePath(path) + QStringLiteral(": ") + found;
                }
            }
        }
    }
    EXPECT_GT(files, 100) << "the scan no longer finds the pages";
    expectNoFaults(faults);
}
