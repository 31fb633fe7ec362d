/*
 * Tests the daily quotation from its file up to the widget: which files the parser accepts,
 * whether the two shipped files match, which entry a date takes, and how the strip loads, turns at
 * midnight and follows language and theme. The helpers build JSON in memory, and the tests write
 * it to a temporary folder when a strip has to read it from a path. Strips get their time from a
 * manual clock, so a day passes when a test advances it. Most checks on a strip wait for
 * loadFinished() first, because the file is read on a worker.
 */
#include "app/app_appearance.h"
#include "app/desktop/desktop_daily_quotes.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_tasks.h"
#include "manual_clock.h"
#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"
#include "app/theme_service.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// A valid record, so a caller can spoil one field and leave the rest in order. The nested braces
// become a JSON object because each inner pair starts with a string.
nlohmann::ordered_json quoteEntry(const QString &text, const QString &author = QStringLiteral("Author"),
                                  const QString &source = QStringLiteral("Source")) {
    return {{"text", text.toStdString()},
            {"author", author.toStdString()},
            {"source", source.toStdString()},
            {"category", "reading"}};
}

// The text carries the entry's index, which lets a test read off which day was chosen: 365 entries
// run from "Quote 0" to "Quote 364".
nlohmann::ordered_json quoteFile(int count) {
    auto array = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i) array.push_back(quoteEntry(QStringLiteral("Quote %1").arg(i)));
    return array;
}

QByteArray quoteBytes(const nlohmann::ordered_json &json) { return QByteArray::fromStdString(json.dump()); }

// A refusal counts as false only when it comes as an AppException, and its message is checked on
// the way. An exception of another type leaves the helper and fails the test.
bool quoteFileAccepted(const QByteArray &file) {
    try {
        return DesktopDailyQuotes::parse(file).size() == 365;
    } catch (const AppException &error) {
        EXPECT_EQ(error.message(), DesktopDailyQuotes::formatMessage);
        return false;
    }
}

// Builds a text of the given number of code points, at least one. The first character takes two
// UTF-16 units, so a limit counted with QString::size() would be one off: for 50 the loop adds 49
// letters and the string has 51 units.
QString textOfCodePoints(int count) {
    // A character outside the basic plane counts as one.
    QString text = QString::fromUcs4(U"𝄞");
    while (text.toUcs4().size() < count) text += QLatin1Char('a');
    return text;
}

TEST(DesktopDailyQuotesTest, OnlyAFileOfExactly365ValidEntriesLoads) {
    // Puts one entry into the middle of an otherwise valid file, so a refusal can come from that
    // entry alone and shows that a single bad record refuses the whole file.
    const auto withEntry = [](const nlohmann::ordered_json &entry) {
        auto file = quoteFile(365);
        file[100] = entry;
        return quoteBytes(file);
    };
    auto noCategory = quoteEntry(QStringLiteral("x"));
    noCategory.erase("category");
    auto numericCategory = quoteEntry(QStringLiteral("x"));
    numericCategory["category"] = 3;
    // The counts 364, 365 and 366 and the lengths 50 and 51 lie on both sides of their limits. The
    // blank source is an ideographic space, so a check for the ASCII space alone would let it
    // through. The cut-off "[{" has to end in the same AppException as the other refusals, not in
    // the JSON library's own error.
    const struct {
        const char *name;
        QByteArray file;
        bool loads;
    } rows[] = {
        {"365 entries", quoteBytes(quoteFile(365)), true},
        {"364 entries", quoteBytes(quoteFile(364)), false},
        {"366 entries", quoteBytes(quoteFile(366)), false},
        {"50 code points", withEntry(quoteEntry(textOfCodePoints(50))), true},
        {"51 code points", withEntry(quoteEntry(textOfCodePoints(51))), false},
        {"author of spaces", withEntry(quoteEntry(QStringLiteral("x"), QStringLiteral("   "))), false},
        {"blank source", withEntry(quoteEntry(QStringLiteral("x"), QStringLiteral("A"), QStringLiteral("\u3000"))), false},
        {"no category", withEntry(noCategory), false},
        {"category not text", withEntry(numericCategory), false},
        {"an element not an object", withEntry(nlohmann::ordered_json("text")), false},
        {"not an array", quoteBytes(nlohmann::ordered_json::object()), false},
        {"not JSON", QByteArray("[{"), false},
    };
    for (const auto &row : rows) EXPECT_EQ(quoteFileAccepted(row.file), row.loads) << row.name;
    EXPECT_EQ(textOfCodePoints(50).size(), 51); // the table's 50 is 51 UTF-16 units
}

// Reads the categories straight from the asset's JSON, in file order and with repeats kept, so
// that comparing two lists compares them day by day. A record without a category throws at at().
QStringList shippedCategories(QLatin1StringView asset) {
    QStringList categories;
    for (const auto &entry : json::parseBytes(AppAssetBundle::shared()->load(asset))) {
        categories << json::toQString(entry.at("category").get<std::string>());
    }
    return categories;
}

// The English file holds the Chinese file's days in the same order, in English; each
// interface has its fallback, and the English one is the English file's rendering of the line.
TEST(DesktopDailyQuotesTest, BothShippedFilesLoadWithTheSameDaysInTheirLanguage) {
    // Covers CJK ideographs and also CJK punctuation and full-width forms, so a left-over "，" or
    // "《" in the English file is caught as well. Curly quotation marks and the em dash lie outside
    // these ranges and may appear in English.
    static const QRegularExpression han(QStringLiteral("[\\x{2e80}-\\x{9fff}\\x{f900}-\\x{faff}\\x{ff00}-\\x{ffef}]"));
    const QList<DesktopDailyQuote> chinese = blockingWait(DesktopDailyQuotes::load({}, false));
    const QList<DesktopDailyQuote> english = blockingWait(DesktopDailyQuotes::load({}, true));
    const struct {
        const char *name;
        const QList<DesktopDailyQuote> &quotes;
        QLatin1StringView asset;
        bool english;
    } rows[] = {{"Chinese", chinese, DesktopDailyQuotes::assetPath, false},
                {"English", english, DesktopDailyQuotes::englishAssetPath, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.quotes.size(), 365);
        // A set drops repeats, so its size reaches 365 only when no two days share a text.
        QSet<QString> texts;
        for (const DesktopDailyQuote &quote : row.quotes) {
            texts.insert(quote.text);
            // A line cut from a longer passage does not end mid-sentence.
            EXPECT_FALSE(QStringLiteral(",;:，；：、—").contains(quote.text.back())) << quote.text.toStdString();
            if (row.english) {
                EXPECT_FALSE(han.match(quote.text + quote.author + quote.source).hasMatch()) << quote.text.toStdString();
            }
        }
        EXPECT_EQ(texts.size(), 365) << "every day has its own quotation";
        // For the Chinese row this compares the file with itself; the English row is the one that
        // ties the order of the two files together.
        EXPECT_EQ(shippedCategories(row.asset), shippedCategories(DesktopDailyQuotes::assetPath));
    }

    const DesktopDailyQuote fallback = DesktopDailyQuotes::fallback(false);
    EXPECT_EQ(fallback.text, QStringLiteral("读书破万卷，下笔如有神。"));
    EXPECT_EQ(fallback.author, QStringLiteral("杜甫"));
    EXPECT_EQ(fallback.source, QStringLiteral("杜甫《奉赠韦左丞丈二十二韵》"));
    // The fallback's source starts with the poet's name while the file's entry has the title
    // alone, so the search uses the shorter form. Text, author and source must all agree for a
    // match.
    const auto day = std::find(chinese.cbegin(), chinese.cend(), DesktopDailyQuote{fallback.text, fallback.author,
                                                                                   QStringLiteral("《奉赠韦左丞丈二十二韵》")});
    ASSERT_NE(day, chinese.cend());
    // The position in the Chinese list is the index in the English one. The check above has to
    // come first, because the end iterator would give index 365, past the last entry.
    const DesktopDailyQuote &rendering = english.at(day - chinese.cbegin());
    const DesktopDailyQuote englishFallback = DesktopDailyQuotes::fallback(true);
    EXPECT_EQ(englishFallback.text, rendering.text);
    EXPECT_EQ(englishFallback.author, rendering.author);
    // The English fallback joins author and title with a comma, as the Chinese one puts the author
    // before the title.
    EXPECT_EQ(englishFallback.source, rendering.author + QStringLiteral(", ") + rendering.source);
}

// On an English interface the strip shows the English file's day, or the English fallback;
// a switch of the interface language takes the other file at once, read only once.
TEST(DesktopDailyQuotesTest, AnEnglishInterfaceShowsEnglishAndAStripFollowsALanguageSwitch) {
    const QList<DesktopDailyQuote> chinese = blockingWait(DesktopDailyQuotes::load({}, false));
    const QList<DesktopDailyQuote> english = blockingWait(DesktopDailyQuotes::load({}, true));
    QTemporaryDir dir;
    const QString badPath = dir.filePath(QStringLiteral("bad.json"));
    // One entry short, so this file is refused and the strip that reads it stays on the fallback.
    test::writeFile(badPath, quoteBytes(quoteFile(364)));
    // 3 January is the third day of the year, hence index 2 in the expectations below.
    auto clock = std::make_shared<test::ManualClock>(QDateTime(QDate(2025, 1, 3), QTime(9, 0)).toMSecsSinceEpoch());

    // Set before a strip is built, so both strips start in English. They are declared later and so
    // are destroyed before the scope ends.
    const test::LocaleScope locale{QStringLiteral("en")};
    DesktopDailyQuoteStrip refused(clock, badPath);
    ASSERT_TRUE(test::waitUntil([&] { return refused.loadFinished(); }));
    EXPECT_EQ(refused.shownQuote(), DesktopDailyQuotes::fallback(true));
    EXPECT_EQ(refused.authorLabel()->text(), QStringLiteral("— Du Fu"));

    DesktopDailyQuoteStrip strip(clock);
    ASSERT_TRUE(test::waitUntil([&] { return strip.loadFinished(); }));
    EXPECT_TRUE(strip.showsEnglish());
    EXPECT_EQ(strip.shownQuote(), english.at(2));
    EXPECT_EQ(strip.authorLabel()->toolTip(), english.at(2).source);

    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("zh")));
    // The switch itself turns the event loop, so the worker's read may already have ended;
    // until it does, the hidden strip shows the Chinese fallback, never the English day.
    if (!strip.loadFinished()) {
        EXPECT_EQ(strip.shownQuote(), DesktopDailyQuotes::fallback(false)) << "hidden: the fallback until the read ends";
    }
    ASSERT_TRUE(test::waitUntil([&] { return strip.loadFinished(); }));
    EXPECT_EQ(strip.shownQuote(), chinese.at(2));
    // This strip needs no wait of its own: whether its read is still running or has been refused,
    // the Chinese fallback is what it shows.
    EXPECT_EQ(refused.shownQuote(), DesktopDailyQuotes::fallback(false));

    // Switching back is checked without a wait. The English quotations must have been kept from
    // the first read, or loadFinished() would be false here.
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("en")));
    EXPECT_TRUE(strip.loadFinished()) << "the English file was read before";
    EXPECT_EQ(strip.shownQuote(), english.at(2));
    EXPECT_EQ(strip.textLabel()->accessibleName(), english.at(2).text);
}

TEST(DesktopDailyQuotesTest, EachLocalDayTakesItsEntryAndLeapYearsWrap) {
    QList<DesktopDailyQuote> quotes;
    // Each text is its own index, so the rows below can name the expected entry directly.
    for (int i = 0; i < 365; ++i) quotes << DesktopDailyQuote{QString::number(i), QStringLiteral("a"), QStringLiteral("s")};
    // The index is the day of the year less one, wrapped at 365. 1 February is day 32 and takes
    // 31; 30 December 2024 is day 365 and takes 364; 31 December 2024 is day 366, and 365 wraps to
    // 0.
    const struct {
        QDate day;
        const char *entry;
    } rows[] = {
        {QDate(2025, 1, 1), "0"},
        {QDate(2025, 2, 1), "31"},
        {QDate(2025, 12, 31), "364"},
        {QDate(2024, 12, 30), "364"},
        {QDate(2024, 12, 31), "0"},
    };
    for (const auto &row : rows) {
        // One minute before midnight in local time: a day worked out in UTC would already be the
        // next one in zones west of Greenwich.
        EXPECT_EQ(DesktopDailyQuotes::forDay(quotes, QDateTime(row.day, QTime(23, 59))).text, QLatin1String(row.entry))
            << row.day.toString(Qt::ISODate).toStdString();
    }
    // An empty list has no entry to choose and must throw an ArgumentError. The failure line is
    // reached only if the call returns.
    try {
        DesktopDailyQuotes::forDay({}, QDateTime::currentDateTime());
        ADD_FAILURE() << "an empty list is refused";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Cannot be empty"));
    }
}

TEST(DesktopDailyQuotesTest, TheStripTurnsTwoHundredMillisecondsAfterEachMidnight) {
    QTemporaryDir dir;
    auto file = quoteFile(365);
    file[0]["text"] = std::string(300, 'w'); // too long: the file is refused as a whole
    const QString badPath = dir.filePath(QStringLiteral("bad.json"));
    test::writeFile(badPath, quoteBytes(file));
    const QString goodPath = dir.filePath(QStringLiteral("good.json"));
    test::writeFile(goodPath, quoteBytes(quoteFile(365)));

    // One second before local midnight, so the first 1000 ms advanced below end exactly at the
    // change of day.
    const qint64 start = QDateTime(QDate(2025, 1, 1), QTime(23, 59, 59)).toMSecsSinceEpoch();
    // Both strips hold this clock, so each advance moves time for the refused one as well.
    auto clock = std::make_shared<test::ManualClock>(start);

    const test::LocaleScope locale{QStringLiteral("zh")};
    DesktopDailyQuoteStrip refused(clock, badPath);
    ASSERT_TRUE(test::waitUntil([&] { return refused.loadFinished(); }));
    // A refused file leaves the optional empty rather than holding an empty list.
    EXPECT_FALSE(refused.quotes().has_value());
    EXPECT_EQ(refused.shownQuote(), DesktopDailyQuotes::fallback());
    EXPECT_EQ(refused.authorLabel()->toolTip(), QStringLiteral("杜甫《奉赠韦左丞丈二十二韵》"));

    DesktopDailyQuoteStrip strip(clock, goodPath);
    ASSERT_TRUE(test::waitUntil([&] { return strip.loadFinished(); }));
    EXPECT_EQ(strip.shownQuote().text, QStringLiteral("Quote 0"));
    clock->advance(1000 + 199); // midnight plus 199 ms
    EXPECT_EQ(strip.shownQuote().text, QStringLiteral("Quote 0"));
    // This single millisecond is the 200th after midnight. The check before it and the one after
    // it fix the moment of the turn from both sides.
    clock->advance(1);
    EXPECT_EQ(strip.shownQuote().text, QStringLiteral("Quote 1"));
    EXPECT_EQ(strip.authorLabel()->text(), QStringLiteral("— Author"));
    // Ends at 00:00:00.200 on 3 January, again the exact moment of a turn. It passes only if the
    // strip set itself a new timer after the first one.
    clock->advance(24LL * 60 * 60 * 1000);
    EXPECT_EQ(strip.shownQuote().text, QStringLiteral("Quote 2"));
    EXPECT_EQ(refused.shownQuote(), DesktopDailyQuotes::fallback());
}

// The file is read on a worker; a strip shown before the worker delivered already shows the
// day's quotation (or, for a refused file, the fallback) when it is painted, and one never
// shown still takes the quotations when the worker ends.
TEST(DesktopDailyQuotesTest, AStripShownAtOnceShowsTheDaysQuotationInItsFirstFrame) {
    QTemporaryDir dir;
    auto file = quoteFile(365);
    const QString goodPath = dir.filePath(QStringLiteral("good.json"));
    test::writeFile(goodPath, quoteBytes(file));
    // Spoils the entry for 4 January, not the one due on the clock's day. The whole file is
    // refused all the same, so the fallback is expected although the entry for 3 January is valid.
    file[3]["author"] = "  ";
    const QString badPath = dir.filePath(QStringLiteral("bad.json"));
    test::writeFile(badPath, quoteBytes(file));
    auto clock = std::make_shared<test::ManualClock>(QDateTime(QDate(2025, 1, 3), QTime(9, 0)).toMSecsSinceEpoch());

    const struct {
        QString path;
        QString shown;
    } rows[] = {{goodPath, QStringLiteral("Quote 2")}, {badPath, DesktopDailyQuotes::fallback().text}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        DesktopDailyQuoteStrip shown(clock, row.path);
        shown.show(); // no event is processed before the check
        // Nothing has run the event loop since the strip was built, so a result queued by the
        // worker could not have arrived. The strip must have the quotations by the time show()
        // returns; waitUntil() here would hide a late delivery.
        EXPECT_TRUE(shown.loadFinished());
        EXPECT_EQ(shown.shownQuote().text, row.shown);
        // The accessible name is the bare quotation, whatever the width of the strip. The visible
        // text is checked after the layout and has quotation marks around it.
        EXPECT_EQ(shown.textLabel()->accessibleName(), row.shown);
        // Once laid out, the quotation is drawn whole in a strip wide enough for it.
        shown.resize(1200, shown.height());
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.textLabel()->text(), QStringLiteral("“") + row.shown + QStringLiteral("”"));

        // This strip is never shown, so its result has to arrive through the event loop, which
        // waitUntil() keeps turning.
        DesktopDailyQuoteStrip hidden(clock, row.path);
        ASSERT_TRUE(test::waitUntil([&] { return hidden.loadFinished(); }));
        EXPECT_EQ(hidden.shownQuote().text, row.shown);
    }
}

// Built in one theme, the strip takes the next one's inks when the author switches.
TEST(DesktopDailyQuotesTest, TheStripFollowsATheme) {
    auto clock = std::make_shared<test::ManualClock>(QDateTime(QDate(2025, 1, 3), QTime(9, 0)).toMSecsSinceEpoch());
    DesktopDailyQuoteStrip strip(clock);
    // Gives the current theme's ink as bare hex digits, read anew at each call. Without the "#"
    // the digits are found in a style sheet whether it writes #rrggbb or puts an alpha value in
    // front.
    const auto inks = [&] { return SharedSchemeColors::current().onSurfaceVariant.name().mid(1); };
    const QString light = inks();
    EXPECT_TRUE(strip.styleSheet().contains(light));
    ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = QStringLiteral("night_voyage")}));
    const QString night = inks();
    // Were the two inks equal, the checks below would pass without the strip having changed at
    // all.
    ASSERT_NE(night, light);
    EXPECT_TRUE(strip.styleSheet().contains(night));
    EXPECT_TRUE(strip.authorLabel()->styleSheet().contains(night));
    // Puts the shared theme back for later tests and checks the way back to the first ink at the
    // same time.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    EXPECT_TRUE(strip.styleSheet().contains(light));
}

} // namespace
