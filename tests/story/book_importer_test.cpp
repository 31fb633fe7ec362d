/*
 * Tests the book importer from plain text, HTML and EPUB archives through to chapters, titles,
 * authors and covers. Most tests are tables: a loop feeds each row to the importer and names the
 * row when a check fails. The EPUB tests fill an EpubFixture with archive entries, turn it into
 * bytes with zip() and pass these to importEpubBytes, while a few call EpubBookReader or
 * BookHtmlText directly. Many of them start from one sound two-chapter book and add an entry again
 * under the same path to replace that part. Titles, fallbacks and error messages are compared word
 * for word, so a changed wording in the importer has to be changed here too.
 */
#include "epub_fixture.h"
#include "test_support.h"

#include "features/story/data/book_html_text.h"
#include "features/story/data/book_importer_service.h"
#include "features/story/data/epub_book_reader.h"
#include "shared/data/file_system_exception.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <quazip/quacrc32.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::EpubFixture;

namespace {

// Keeps the order of the chapters, so one comparison against a list checks their count, order and
// names together.
QStringList importerTestTitles(const ImportedBook &book) {
    QStringList titles;
    for (const auto &chapter : book.chapters) titles.append(chapter.title);
    return titles;
}

// QString has no output operator for standard streams, so failure messages need this conversion to
// show the text of a row.
std::string importerTestUtf8(const QString &text) { return text.toStdString(); }

// The message of the format error an EPUB import ends with, or "" when it succeeds.
QString importerTestEpubError(const QByteArray &bytes) {
    // Catches just the format error. Another exception type leaves this function and fails the
    // calling test instead of passing for a refusal.
    try {
        BookImporterService::importEpubBytes(bytes);
    } catch (const BookFormatException &error) {
        return error.message();
    }
    return {};
}

// Imports the book in a process whose address space may grow by one gigabyte at most, and
// exits 0 when the import was refused with a format message that contains `refusal`.
[[noreturn]] void importerTestUnderMemoryLimit(const QByteArray &bytes, const QString &refusal) {
    long virtualKb = 0;
    // The kernel reports the current size of the address space here in kilobytes. If the file
    // cannot be opened, virtualKb stays 0 and the limit below becomes one gigabyte in total.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            // A line such as "VmSize:   500000 kB" loses its seven-character label, then the
            // blanks, and the part before the next space is the number 500000.
            if (line.startsWith("VmSize:")) virtualKb = line.mid(7).trimmed().split(' ').first().toLong();
        }
    }
    // The allowance is added to what the process already maps, because a fixed limit could be used
    // up before the import starts. With 500000 kB mapped, (500000 + 1048576) * 1024 gives
    // 1585741824 bytes.
    const rlim_t bytesAllowed = rlim_t(virtualKb + 1024 * 1024) * 1024;
    const rlimit limit{bytesAllowed, bytesAllowed};
    ::setrlimit(RLIMIT_AS, &limit);
    // Runs with the limit in force. A failed allocation does not produce a message containing
    // `refusal`, so running out of memory cannot pass for the expected refusal.
    const QString error = importerTestEpubError(bytes);
    // The death test captures the child's standard error and shows it when the exit code is wrong,
    // which makes the actual message visible.
    std::fprintf(stderr, "%s\n", error.toUtf8().constData());
    // Both parts are needed: the prefix shows that the importer made the message, and `refusal`
    // shows that the import stopped for the expected reason.
    const bool refused = error.startsWith(QStringLiteral("解析 EPUB 失败：")) && error.contains(refusal);
    // Ends the process at once, without destructors or exit handlers, which might need memory
    // under the limit or change the exit code.
    std::_Exit(refused ? 0 : 1);
}

// The ids must match items of importerTestManifest. The order here is the reading order, which
// matters when chapters are taken from the files instead of the navigation.
const QString importerTestSpine = QStringLiteral("<itemref idref=\"c1\"/><itemref idref=\"c2\"/>");

// Paths are relative to the package document in OEBPS, so "Text/c1.xhtml" is stored as
// "OEBPS/Text/c1.xhtml". `extra` is inserted as raw XML after the three standard items.
QString importerTestManifest(const QString &extra = {}) {
    return QStringLiteral("<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                          "<item id=\"c1\" href=\"Text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                          "<item id=\"c2\" href=\"Text/c2.xhtml\" media-type=\"application/xhtml+xml\"/>")
           + extra;
}

// Builds the sound book that other tests damage in one place. Navigation supplies the titles 第一章
// and 第二章, and the files supply the texts 一 and 二, so a mix-up of the two sources shows.
EpubFixture importerTestTwoChapterBook() {
    EpubFixture book;
    book.container()
        .add(QStringLiteral("OEBPS/content.opf"), EpubFixture::package(importerTestManifest(), importerTestSpine))
        .add(QStringLiteral("OEBPS/toc.ncx"),
             EpubFixture::ncx(QString::fromUtf8(EpubFixture::navPoint(QStringLiteral("第一章"), QStringLiteral("Text/c1.xhtml"))
                                                + EpubFixture::navPoint(QStringLiteral("第二章"), QStringLiteral("Text/c2.xhtml")))))
        .add(QStringLiteral("OEBPS/Text/c1.xhtml"), EpubFixture::xhtml(QStringLiteral("<p>一</p>")))
        .add(QStringLiteral("OEBPS/Text/c2.xhtml"), EpubFixture::xhtml(QStringLiteral("<p>二</p>")));
    return book;
}

} // namespace

// Shows which words count as a heading. Arabic digits must follow 第 directly, while Chinese
// numerals may stand after a normal or full-width blank. "Chapter" and "CHAPTER" are accepted with
// or without a blank before the digits, but the lower-case form is not, and neither are 〇 and 两 as
// numerals.
TEST(BookImporterTxtTest, HeadingTable) {
    const struct {
        QString candidate;
        bool heading;
    } cases[] = {
        {QStringLiteral("第12回"), true},
        {QStringLiteral("第 七章"), true},
        {QStringLiteral("第\u3000七章"), true},
        {QStringLiteral("第三百二十集"), true},
        {QStringLiteral("第一百零一章"), true},
        {QStringLiteral("第一万零一节"), true},
        {QStringLiteral("第一万节"), true},
        {QStringLiteral("Chapter 7"), true},
        {QStringLiteral("CHAPTER7"), true},
        {QStringLiteral("chapter 7"), false},
        {QStringLiteral("第〇章"), false},
        {QStringLiteral("第两章"), false},
        {QStringLiteral("第 12 回"), false},
        {QStringLiteral("Chapter seven"), false},
    };
    for (const auto &c : cases) {
        // The fixed heading "CHAPTER 99" makes the candidate measurable. A text with one heading
        // is not split, so a lone candidate would give one chapter whether it was recognised or
        // not. With it, a recognised candidate gives two chapters and a rejected one gives a
        // single body.
        const QString text = QStringLiteral("前言\n") + c.candidate + QStringLiteral("\n甲\nCHAPTER 99\n乙");
        const ImportedBook book = BookImporterService::parseTxt(QStringLiteral("书"), text);
        if (c.heading) {
            // Stops the test on a wrong count, because at(0) below must not be called on an empty
            // list.
            ASSERT_EQ(book.chapters.size(), 2) << importerTestUtf8(c.candidate);
            EXPECT_EQ(book.chapters.at(0).title, c.candidate);
            // The line 前言 before the first heading is gone, the heading line is part of the
            // content, and the line break before the next heading is trimmed.
            EXPECT_EQ(book.chapters.at(0).content, c.candidate + QStringLiteral("\n甲"));
        } else {
            // Only "CHAPTER 99" was recognised here, so the text stays whole under the default
            // title.
            ASSERT_EQ(book.chapters.size(), 1) << importerTestUtf8(c.candidate);
            EXPECT_EQ(book.chapters.at(0).title, QStringLiteral("正文"));
        }
    }
}

// A heading starts a chapter only at the start of a line, after blanks; the same words in a
// sentence are text.
TEST(BookImporterTxtTest, HeadingsStartLinesAndNeverCutASentence) {
    // The title holds just the recognised words, while the content keeps the whole heading line:
    // "第一章 雨" gives the title 第一章 and a content that begins with "第一章 雨". Blanks before a heading
    // go into neither. Carriage returns inside a chapter are kept, and the trailing ones are
    // trimmed.
    const struct {
        const char *name;
        QString text;
        QStringList titles;
        QString firstContent;
    } cases[] = {
        {"mid-sentence mention", QStringLiteral("第一章 雨\n他说，正如第3章里那样。\n第二章 晴\n晴"),
         {QStringLiteral("第一章"), QStringLiteral("第二章")}, QStringLiteral("第一章 雨\n他说，正如第3章里那样。")},
        {"a round, not a chapter", QStringLiteral("第一章\n比赛打到第十回合，他倒下了。\n第二章\n醒来"),
         {QStringLiteral("第一章"), QStringLiteral("第二章")}, QStringLiteral("第一章\n比赛打到第十回合，他倒下了。")},
        {"English in a sentence", QStringLiteral("Chapter 1\nAs Chapter 7 said, it rained.\nChapter 2\nSun"),
         {QStringLiteral("Chapter 1"), QStringLiteral("Chapter 2")}, QStringLiteral("Chapter 1\nAs Chapter 7 said, it rained.")},
        {"leading blanks, full-width too", QStringLiteral("  第一章\n甲\n\u3000\u3000第二章\n乙\n\t第三章\n丙"),
         {QStringLiteral("第一章"), QStringLiteral("第二章"), QStringLiteral("第三章")}, QStringLiteral("第一章\n甲")},
        {"carriage returns end lines", QStringLiteral("第一章\r\n甲\r\n第二章\r\n乙"),
         {QStringLiteral("第一章"), QStringLiteral("第二章")}, QStringLiteral("第一章\r\n甲")},
        {"only mentions: one body", QStringLiteral("序\n见第1章与第2章。"), {QStringLiteral("正文")},
         QStringLiteral("序\n见第1章与第2章。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ImportedBook book = BookImporterService::parseTxt(QStringLiteral("书"), c.text);
        EXPECT_EQ(importerTestTitles(book), c.titles);
        // first() needs a list that is not empty, so a failed split must end the test here.
        ASSERT_FALSE(book.chapters.isEmpty());
        EXPECT_EQ(book.chapters.first().content, c.firstContent);
    }
}

TEST(BookImporterTxtTest, ChaptersFrontMatterAndTheSingleBody) {
    // Two headings: the front matter is dropped, each chapter starts with its heading and
    // is trimmed; a heading inside a sentence is part of the text.
    const ImportedBook split = BookImporterService::parseTxt(
        QStringLiteral("  书名  "), QStringLiteral("序言一行\n第一章 开端\n正文甲\n\n第二章 继续\n正文乙，如第3章所述。\n  "));
    // The blanks around the given title are trimmed.
    EXPECT_EQ(split.title, QStringLiteral("书名"));
    // The extra parentheses keep the macro from reading the commas inside the braces as separators
    // between its own arguments.
    EXPECT_EQ(importerTestTitles(split), (QStringList{QStringLiteral("第一章"), QStringLiteral("第二章")}));
    EXPECT_EQ(split.chapters.at(0).content, QStringLiteral("第一章 开端\n正文甲"));
    EXPECT_EQ(split.chapters.at(1).content, QStringLiteral("第二章 继续\n正文乙，如第3章所述。"));
    // Plain text carries neither an author nor a cover, so both stay without a value instead of
    // becoming empty ones.
    EXPECT_FALSE(split.author.has_value());
    EXPECT_FALSE(split.coverBytes.has_value());

    // One heading: the whole text, untrimmed, as "正文".
    const QString one = QStringLiteral("  序\n第一章 唯一\n内容\n  ");
    const ImportedBook single = BookImporterService::parseTxt(QStringLiteral(" "), one);
    // A title of blanks counts as missing and is replaced by the default name.
    EXPECT_EQ(single.title, QStringLiteral("未命名作品"));
    ASSERT_EQ(single.chapters.size(), 1);
    // The heading 第一章 gives no title when it is the only one, and the content keeps the lines
    // before it and the blanks at both ends.
    EXPECT_EQ(single.chapters.at(0), (ImportedChapter{QStringLiteral("正文"), one}));

    // Even an empty text gives one chapter, so callers of parseTxt can rely on a first chapter.
    EXPECT_EQ(BookImporterService::parseTxt(QStringLiteral("x"), QString()).chapters,
              (QList<ImportedChapter>{{QStringLiteral("正文"), QString()}}));
}

// The two entry points strip extensions differently. From a path, just the lower-case ".txt" is
// removed, while a file name passed along with bytes also loses ".TXT" and ".text". Blanks are
// trimmed after that, so " 空格 .text" becomes 空格 from bytes, and ".txt", with nothing left, gets
// the default title.
TEST(BookImporterTxtTest, TitlesFromPathsAndBytes) {
    // The directory and the files written into it are deleted when this object goes out of scope.
    QTemporaryDir dir;
    const QByteArray text = QStringLiteral("第一章\n甲\n第二章\n乙").toUtf8();
    const struct {
        QString fileName;
        QString fromPath;
        QString fromBytes;
    } cases[] = {
        {QStringLiteral("书.txt"), QStringLiteral("书"), QStringLiteral("书")},
        {QStringLiteral("书.TXT"), QStringLiteral("书.TXT"), QStringLiteral("书")},
        {QStringLiteral("a.b.txt"), QStringLiteral("a.b"), QStringLiteral("a.b")},
        {QStringLiteral("无扩展名"), QStringLiteral("无扩展名"), QStringLiteral("无扩展名")},
        {QStringLiteral(" 空格 .text"), QStringLiteral("空格 .text"), QStringLiteral("空格")},
        {QStringLiteral(".txt"), QStringLiteral("未命名作品"), QStringLiteral("未命名作品")},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(c.fileName);
        test::writeFile(path, text);
        EXPECT_EQ(BookImporterService::importTxt(path).title, c.fromPath) << importerTestUtf8(c.fileName);
        EXPECT_EQ(BookImporterService::importTxtBytes(text, c.fileName).title, c.fromBytes) << importerTestUtf8(c.fileName);
    }
    // Reads the file that the loop wrote for its first row, so this check has to come after the
    // loop.
    EXPECT_EQ(BookImporterService::importTxt(dir.filePath(QStringLiteral("书.txt"))).chapters.size(), 2);
    // A file that cannot be read is reported as a file system error, not as an invalid text or an
    // empty book.
    EXPECT_THROW(BookImporterService::importTxt(dir.filePath(QStringLiteral("missing.txt"))), FileSystemException);
}

TEST(BookImporterTxtTest, InvalidUtf8FailsAndIsNeverRepaired) {
    QTemporaryDir dir;
    const QByteArray gbk = QByteArray("\xb5\xda\xd2\xbb\xd5\xc2 abc"); // "第一章" in GBK
    const QString path = dir.filePath(QStringLiteral("gbk.txt"));
    test::writeFile(path, gbk);
    // The first two runs take the same bytes from a file and from memory. The third uses ED A0 80,
    // the encoding of a surrogate half, which has the shape of a three-byte sequence but is
    // forbidden in UTF-8. Its length 5 counts "ok" and these three bytes.
    for (const auto &run : std::vector<std::function<void()>>{
             [&] { BookImporterService::importTxt(path); },
             [&] { BookImporterService::importTxtBytes(gbk, QStringLiteral("gbk.txt")); },
             [&] { BookImporterService::importTxtBytes(QByteArray("ok\xed\xa0\x80", 5), QStringLiteral("x.txt")); }}) {
        try {
            run();
            // Reached when run() returns without throwing, for example because bad bytes were
            // replaced by a substitute character.
            ADD_FAILURE() << "invalid UTF-8 was imported";
        } catch (const AppException &error) {
            EXPECT_EQ(error.code(), QStringLiteral("invalid_utf8"));
            // The message has to say where the bad bytes are, so the user can find them in the
            // file.
            EXPECT_TRUE(error.message().contains(QStringLiteral("offset"))) << importerTestUtf8(error.message());
        }
    }
    // A sequence cut off by the end of the file.
    const QString cut = dir.filePath(QStringLiteral("cut.txt"));
    // The two characters take six bytes. Dropping one leaves 好 with two of its three bytes, an
    // error that shows when the input ends and not at a wrong byte.
    test::writeFile(cut, QStringLiteral("你好").toUtf8().chopped(1));
    EXPECT_THROW(BookImporterService::importTxt(cut), AppException);
    EXPECT_THROW(BookImporterService::importTxtBytes(QStringLiteral("你好").toUtf8().chopped(1), QStringLiteral("x")), AppException);

    // A byte-order mark is no part of the text.
    const ImportedBook bom = BookImporterService::importTxtBytes(QByteArray("\xEF\xBB\xBF") + "abc", QStringLiteral("b.txt"));
    EXPECT_EQ(bom.chapters.at(0).content, QStringLiteral("abc"));
    const QString bomFile = dir.filePath(QStringLiteral("bom.txt"));
    // The mark and "abc" are separate literals because a, b and c are hexadecimal digits and would
    // otherwise be read as part of the escape \xBF.
    test::writeFile(bomFile, QByteArray("\xEF\xBB\xBF") + "abc");
    EXPECT_EQ(BookImporterService::importTxt(bomFile).chapters.at(0).content, QStringLiteral("abc"));

    // Files are read in pieces: characters that straddle a piece boundary, and four-byte ones.
    const QString big = QStringLiteral("你").repeated(349526) + QStringLiteral("😀尾");
    // The repeated character takes three bytes, so 349526 of them fill 1048578 bytes, two more
    // than 1 MiB. The last one starts at byte 1048575 and has one byte before the piece boundary
    // and two after it. The four-byte character then follows in the second piece.
    const QString bigFile = dir.filePath(QStringLiteral("big.txt"));
    test::writeFile(bigFile, big.toUtf8());
    EXPECT_EQ(BookImporterService::importTxt(bigFile).chapters.at(0).content, big);
    // FF occurs nowhere in valid UTF-8. It stands in the second piece, so the import must fail
    // although the first piece was decoded without an error.
    test::writeFile(bigFile, big.toUtf8() + "\xFF");
    EXPECT_THROW(BookImporterService::importTxt(bigFile), AppException);
}

// A file is decoded in pieces of 1 MiB; the bytes of a character cut by the end of the file
// may lie on both sides of a piece boundary. Reading the file and reading its bytes agree.
TEST(BookImporterTxtTest, FileAndBytesAgreeOnACharacterCutAtThePieceBoundary) {
    // The rows below are placed around this boundary. They reach it only while this number equals
    // the size of the pieces the importer reads.
    constexpr qsizetype piece = 1024 * 1024;
    // Turns a result into one string, the text or the error code, so both ways of importing can be
    // compared directly. The two kinds cannot be confused, since the texts used here begin with
    // "a" and not with "error".
    const auto outcome = [](const std::function<ImportedBook()> &import) -> QString {
        try {
            return import().chapters.at(0).content;
        } catch (const AppException &error) {
            return QStringLiteral("error ") + error.code();
        }
    };
    // Three bytes for this character and four for the next decide which values of `kept` below are
    // complete.
    const QByteArray wide = QStringLiteral("你").toUtf8();
    const QByteArray emoji = QStringLiteral("😀").toUtf8();
    // `fileSize` is the whole length and `kept` is how many bytes of the character end the file.
    // In the row piece + 1 with 2 of 3 bytes, the letters fill piece - 1 bytes, so one byte of the
    // character ends the first piece and the other begins the second. In the valid row piece + 1
    // with 3 bytes, two lie before the boundary and one after it.
    const struct {
        qsizetype fileSize;
        QByteArray character;
        qsizetype kept;
        bool valid;
    } cases[] = {
        {piece - 1, wide, 2, false}, {piece, wide, 1, false},     {piece, wide, 2, false},
        {piece + 1, wide, 1, false}, {piece + 1, wide, 2, false}, {piece + 2, wide, 2, false},
        {piece + 1, emoji, 3, false}, {piece + 2, emoji, 3, false}, {piece + 3, emoji, 2, false},
        {piece + 1, wide, 3, true},  {piece + 2, emoji, 4, true},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.txt"));
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.fileSize << ", " << c.kept << " of " << c.character.size());
        // The letters take one byte each, so their number alone sets the position at which the
        // character starts.
        const QByteArray bytes = QByteArray(c.fileSize - c.kept, 'a') + c.character.left(c.kept);
        test::writeFile(path, bytes);
        const QString fromFile = outcome([&] { return BookImporterService::importTxt(path); });
        const QString fromBytes = outcome([&] { return BookImporterService::importTxtBytes(bytes, QStringLiteral("cut.txt")); });
        // Compared whole, reported short: the texts are a megabyte long.
        EXPECT_TRUE(fromFile == fromBytes) << importerTestUtf8(fromFile.right(20)) << " vs "
                                           << importerTestUtf8(fromBytes.right(20));
        // Agreement alone would also hold if both ways were wrong in the same manner, so this
        // check fixes which outcome is the right one.
        EXPECT_EQ(fromFile == QStringLiteral("error invalid_utf8"), !c.valid) << importerTestUtf8(fromFile.right(20));
    }
}

// A single chapter keeps its title as it stands, blanks included, but its content is trimmed.
// Several chapters are joined under the default title, each as "# title", a blank line and the
// text. A chapter without text is left out together with its heading, and one without a title adds
// just its text, so 一/x, an untitled y and an empty 三 give "# 一", x and y.
TEST(BookImporterTest, MergeChaptersToSingleBody) {
    using Chapters = QList<ImportedChapter>;
    const struct {
        Chapters chapters;
        ImportedChapter merged;
    } cases[] = {
        {{}, {QStringLiteral("正文"), QString()}},
        {{{QStringLiteral("  序  "), QStringLiteral("  内容 \n")}}, {QStringLiteral("  序  "), QStringLiteral("内容")}},
        {{{QStringLiteral(" "), QStringLiteral("x")}}, {QStringLiteral("正文"), QStringLiteral("x")}},
        {{{QStringLiteral("一"), QStringLiteral("x")}, {QString(), QStringLiteral(" y ")}, {QStringLiteral("三"), QStringLiteral("   ")}},
         {QStringLiteral("正文"), QStringLiteral("# 一\n\nx\n\ny")}},
        {{{QStringLiteral("一"), QString()}, {QStringLiteral(" 二 "), QStringLiteral("b")}},
         {QStringLiteral("正文"), QStringLiteral("# 二\n\nb")}},
        {{{QStringLiteral("一"), QString()}, {QStringLiteral("二"), QString()}}, {QStringLiteral("正文"), QString()}},
    };
    for (const auto &c : cases) EXPECT_EQ(BookImporterService::mergeChaptersToSingleBody(c.chapters), c.merged);
}

// Well-formed input is read as XML, where inline tags vanish and "he<em>ll</em>o" gives "hello".
// Other input has its tags replaced, so "a<img src='x'>b" gives "a b". On both ways the ends of
// blocks become a blank line, head, style and script elements lose their text if they are closed,
// and runs of blanks shrink to one. An unknown entity such as &mdash; stays as written.
TEST(BookHtmlTextTest, HtmlToTextTable) {
    const struct {
        QString html;
        QString text;
    } cases[] = {
        {QStringLiteral("  \n "), QString()},
        {QStringLiteral("<html><body><p>a</p><p>b</p></body></html>"), QStringLiteral("a\n\nb")},
        {QStringLiteral("<html><body>a<br/>b<BR>c<br />d</body></html>"), QStringLiteral("a\nb\nc\nd")},
        {QStringLiteral("<html><body><P CLASS=\"x\">a</P><Div>b</Div><h2>c</h2></body></html>"), QStringLiteral("a\n\nb\n\nc")},
        {QStringLiteral("<html><head><title>T</title></head><body><style>p{}</style>a<script>x()</script>b</body></html>"),
         QStringLiteral("a b")},
        {QStringLiteral("<html><body>he<em>ll</em>o &amp; &lt;x&gt; &#39;q&#39; &quot;r&quot;</body></html>"),
         QStringLiteral("hello & <x> 'q' \"r\"")},
        {QStringLiteral("<html><body>a&nbsp;&nbsp;b&mdash;c</body></html>"), QStringLiteral("a b&mdash;c")},
        {QStringLiteral("<root><x>只有根</x></root>"), QStringLiteral("只有根")},
        {QStringLiteral("<html><body><p>a</p>\n \n\t\n<p>b</p>\n\n\n\nc</body></html>"), QStringLiteral("a\n\nb\n\nc")},
        {QStringLiteral("<html><body>  a  \t b  \n  c  </body></html>"), QStringLiteral("a b\nc")},
        // Not well-formed: tags become spaces.
        {QStringLiteral("<html><body><p>a<img src='x'>b</p></body></html>"), QStringLiteral("a b")},
        {QStringLiteral("<p>a<p>b"), QStringLiteral("a\n\nb")},
        {QStringLiteral("plain a\r\nb"), QStringLiteral("plain a\n\nb")},
        {QStringLiteral("<style>never closed <p>a</p>"), QStringLiteral("never closed\n\na")},
        {QStringLiteral("<div><head>h</head><b>x</b></div>"), QStringLiteral("x")},
    };
    for (const auto &c : cases) EXPECT_EQ(BookHtmlText::toPlainText(c.html), c.text) << importerTestUtf8(c.html);

    // A carriage return becomes a line break of its own, so the pair \r\n counts as two and leaves
    // a blank line, while a single \r leaves one break.
    EXPECT_EQ(BookHtmlText::normalize(QStringLiteral("a\r\nb\rc")), QStringLiteral("a\n\nb\nc"));
    // Entities are decoded once: "&amp;lt;" becomes "&lt;" and must not go on to become "<". Lines
    // that hold just a full-width blank count as empty, and several of them shrink to one blank
    // line.
    EXPECT_EQ(BookHtmlText::normalize(QStringLiteral("&amp;lt; x\n\u3000\n\u3000\ny")), QStringLiteral("&lt; x\n\ny"));
}

TEST(BookHtmlTextTest, HostileHtmlEndsInLinearTime) {
    // Each of these is quadratic for a pattern engine that retries from every "<"; at this
    // size that would run for hours.
    const int n = 400000;
    // There is no time measurement, since a quadratic run would simply not end in a usable time.
    // Rows with an empty expectedStart check that the call returns. The row of nested span tags
    // also rules out a walk that uses up the stack with one frame for each of its 400000 levels.
    const struct {
        QString html;
        QString expectedStart;
    } cases[] = {
        {QStringLiteral("<style>").repeated(n) + QStringLiteral("text"), QString()},
        {QStringLiteral("<script a").repeated(n), QString()},
        {QStringLiteral("<head>x").repeated(n) + QStringLiteral("</head"), QString()},
        {QStringLiteral("<p ").repeated(n), QString()},
        {QStringLiteral("<").repeated(n) + QStringLiteral("tail"), QString()},
        {QStringLiteral("<span>").repeated(n) + QStringLiteral("deep") + QStringLiteral("</span>").repeated(n),
         QStringLiteral("deep")},
        {QStringLiteral("a\n") + QStringLiteral("\u3000").repeated(n) + QStringLiteral("\nb"), QStringLiteral("a")},
    };
    for (const auto &c : cases) {
        const QString text = BookHtmlText::toPlainText(c.html);
        EXPECT_TRUE(text.startsWith(c.expectedStart));
    }
    // Entity expansion stays bounded: the parse is refused and the tags are stripped.
    const QString laughs = QStringLiteral(
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
        "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
        "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
        "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
        "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
        "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
        "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>"
        "<html><body>&lol9;</body></html>");
    // Each level multiplies by ten, so lol9 stands for 100 million copies of "lol", or 300 million
    // characters. The empty result tells toPlainText to take the other way.
    EXPECT_FALSE(BookHtmlText::xmlInnerText(laughs).has_value());
    // A result shorter than the source shows that the fallback did not expand the entity either.
    EXPECT_LT(BookHtmlText::toPlainText(laughs).size(), laughs.size());
}

// The length a document's declared entities expand to is worked out before any reader runs;
// entities the reader itself refuses (past its per-entity limit, or recursive) add nothing.
TEST(BookHtmlTextTest, EntityExpansionIsBoundedAcrossReferences) {
    // Both parts are filled in by a single arg() call, so a place marker inside the inserted text
    // would not be replaced in turn.
    const auto declare = [](const QString &declarations, const QString &body) {
        return QStringLiteral("<!DOCTYPE html [%1]><html><body>%2</body></html>").arg(declarations, body);
    };
    QString chain = QStringLiteral("<!ENTITY c0 \"x\">");
    // Each entity refers to the one before it, and c300 still expands to the single letter of c0.
    // The row that uses this chain is therefore refused for its depth, under the same code as a
    // text that is too large.
    for (int i = 1; i <= 300; ++i) chain += QStringLiteral("<!ENTITY c%1 \"&c%2;\">").arg(i).arg(i - 1);
    const QString ten = QStringLiteral("0123456789");
    const QString tooLarge = QStringLiteral("book_text_too_large");
    const QString unsupported = QStringLiteral("book_entities_unsupported");
    // The limit passed below is 8000 characters. Five references to ten characters make 50 and
    // pass, while 1000 make 10000 and are refused. In the nested row, b holds 10 * 10 characters
    // and 100 references to it make 10000 again. The first row has 36000 characters of source and
    // passes, because what counts is the expansion of declared entities and not the length of the
    // document.
    const struct {
        const char *name;
        QString xml;
        QString refusal; // the error code, or empty when the document passes
    } cases[] = {
        {"no declarations", QStringLiteral("<p>&amp;&nbsp;</p>").repeated(2000), QString()},
        {"a few references", declare(QStringLiteral("<!ENTITY e \"0123456789\">"), QStringLiteral("&e;").repeated(5)), QString()},
        {"many references", declare(QStringLiteral("<!ENTITY e \"0123456789\">"), QStringLiteral("&e;").repeated(1000)), tooLarge},
        {"nested", declare(QStringLiteral("<!ENTITY a \"0123456789\"><!ENTITY b \"%1\">").arg(QStringLiteral("&a;").repeated(10)),
                           QStringLiteral("&b;").repeated(100)),
         tooLarge},
        {"past the reader's own limit", declare(QStringLiteral("<!ENTITY e \"%1\">").arg(QString(5000, QLatin1Char('x'))),
                                                QStringLiteral("&e;").repeated(10)),
         QString()},
        {"recursive", declare(QStringLiteral("<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">"), QStringLiteral("&a;").repeated(1000)),
         QString()},
        {"a chain deeper than any book's", declare(chain, QStringLiteral("&c300;")), tooLarge},
        // Names of every kind XML allows count like ASCII ones.
        {"a Chinese name", declare(QStringLiteral("<!ENTITY 笑 \"%1\">").arg(ten), QStringLiteral("&笑;").repeated(1000)), tooLarge},
        {"a name with a middle dot", declare(QStringLiteral("<!ENTITY a·b \"%1\">").arg(ten), QStringLiteral("&a·b;").repeated(1000)),
         tooLarge},
        {"a name beyond the basic plane",
         declare(QStringLiteral("<!ENTITY 𠀀 \"%1\">").arg(ten), QStringLiteral("&𠀀;").repeated(1000)), tooLarge},
        {"a Chinese name nested in an ASCII one",
         declare(QStringLiteral("<!ENTITY 字 \"%1\"><!ENTITY b \"%2\">").arg(ten, QStringLiteral("&字;").repeated(10)),
                 QStringLiteral("&b;").repeated(100)),
         tooLarge},
        // A declaration standing after the text does not hide the references before it.
        {"a declaration in a comment after the text",
         declare(QStringLiteral("<!ENTITY e \"0123456789\">"), QStringLiteral("&e;").repeated(1000) + QStringLiteral("<!-- <!ENTITY z \"q\"> -->")),
         tooLarge},
        // Declarations the count cannot follow refuse the document, however few references.
        {"a parameter entity declaring the entity",
         declare(QStringLiteral("<!ENTITY % p \"<!ENTITY e '0123456789'>\">%p;"), QStringLiteral("&e;")), unsupported},
        {"an external entity", declare(QStringLiteral("<!ENTITY e SYSTEM \"e.xml\">"), QStringLiteral("&e;")), unsupported},
        {"a short decoy declared first in a comment",
         declare(QStringLiteral("<!-- <!ENTITY e \"x\"> --><!ENTITY e \"0123456789\">"), QStringLiteral("&e;")), unsupported},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty when the call returns normally, which is the expected value of the rows that
        // pass.
        QString refusal;
        try {
            BookHtmlText::ensureEntityExpansionWithin(c.xml, 8000, QStringLiteral("chapter"));
        } catch (const AppException &error) {
            refusal = error.code();
        }
        EXPECT_EQ(refusal, c.refusal);
    }
    // Below the limits, declared entities are still expanded into the text.
    EXPECT_EQ(BookHtmlText::xmlInnerText(declare(QStringLiteral("<!ENTITY e \"ab\">"), QStringLiteral("&e;&e;"))),
              QStringLiteral("abab"));
}

TEST(BookImporterEpubTest, NcxBookWithNestedChaptersAuthorAndCover) {
    EpubFixture book;
    // The items test several rules at once: part.xhtml will hold nothing but blanks, one image has
    // "cover" in its name, and the stylesheet is listed without being put into the archive, which
    // must not stop the import.
    const QString manifest = importerTestManifest(
        QStringLiteral("<item id=\"part\" href=\"Text/part.xhtml\" media-type=\"application/xhtml+xml\"/>"
                       "<item id=\"c3\" href=\"Text/part0003.xhtml\" media-type=\"application/xhtml+xml\"/>"
                       "<item id=\"img1\" href=\"Images/a.png\" media-type=\"image/png\"/>"
                       "<item id=\"img2\" href=\"Images/My_COVER.jpg\" media-type=\"image/jpeg\"/>"
                       "<item id=\"css\" href=\"Styles/missing.css\" media-type=\"text/css\"/>"));
    // Labels are inserted as XML, so "&amp;" has to arrive as "&". Neither part.xhtml nor
    // part0003.xhtml is in the spine, which shows that the chapters follow the navigation. The
    // entry without a label must take its title from the file name.
    const QString nav = QString::fromUtf8(
        EpubFixture::navPoint(QStringLiteral(" 第一卷 "), QStringLiteral("Text/part.xhtml"),
                              QString::fromUtf8(EpubFixture::navPoint(QStringLiteral("第一章 &amp; 起"), QStringLiteral("Text/c1.xhtml"))
                                                + EpubFixture::navPoint(QString(), QStringLiteral("Text/part0003.xhtml"))))
        + EpubFixture::navPoint(QStringLiteral("第二章"), QStringLiteral("Text/c2.xhtml#top")));
    book.container()
        .add(QStringLiteral("OEBPS/content.opf"),
             EpubFixture::package(manifest, importerTestSpine, QStringLiteral(" 书&amp;名 "), QStringLiteral("2.0"),
                                  QStringLiteral("ncx"),
                                  QStringLiteral("<dc:creator>甲</dc:creator><dc:creator> 乙 </dc:creator>")))
        .add(QStringLiteral("OEBPS/toc.ncx"), EpubFixture::ncx(nav))
        .add(QStringLiteral("OEBPS/Text/part.xhtml"), EpubFixture::xhtml(QStringLiteral("<div>  </div>")))
        .add(QStringLiteral("OEBPS/Text/c1.xhtml"), EpubFixture::xhtml(QStringLiteral("<p>甲</p><p>乙</p>")))
        .add(QStringLiteral("OEBPS/Text/part0003.xhtml"), EpubFixture::xhtml(QStringLiteral("<p>无题</p>")))
        .add(QStringLiteral("OEBPS/Text/c2.xhtml"), EpubFixture::xhtml(QStringLiteral("<p id=\"top\">二</p>")))
        .add(QStringLiteral("OEBPS/Images/a.png"), QByteArray("first-image"))
        .add(QStringLiteral("OEBPS/Images/My_COVER.jpg"), QByteArray("cover-image"));

    QStringList progress;
    const ImportedBook imported = BookImporterService::importEpubBytes(
        book.zip(), [&](const ImportProgress &step) { progress.append(step.message); });
    // The whole import reports one progress step.
    EXPECT_EQ(progress, QStringList{QStringLiteral("正在解析文件...")});
    // The title is decoded and trimmed.
    EXPECT_EQ(imported.title, QStringLiteral("书&名"));
    // Several creators are trimmed and joined with a comma and a blank, in document order.
    EXPECT_EQ(imported.author, QStringLiteral("甲, 乙"));
    // The empty part is skipped but its children are walked, depth first.
    EXPECT_EQ(importerTestTitles(imported),
              (QStringList{QStringLiteral("第一章 & 起"), QStringLiteral("part0003"), QStringLiteral("第二章")}));
    EXPECT_EQ(imported.chapters.at(0).content, QStringLiteral("甲\n\n乙"));
    // The second image wins over the first because its file name contains "cover", whatever the
    // case of the letters.
    EXPECT_EQ(imported.coverBytes, QByteArray("cover-image"));
}

TEST(BookImporterEpubTest, Epub3NavigationAnchorsAndTheFirstImageAsCover) {
    EpubFixture book;
    // The path with %20 must be decoded to find the entry "all in one.xhtml". Neither image has
    // "cover" in its name, so the first one in the manifest is taken.
    const QString manifest = QStringLiteral(
        "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
        "<item id=\"all\" href=\"Text/all%20in%20one.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"img\" href=\"Images/a.png\" media-type=\"image/png\"/>"
        "<item id=\"img2\" href=\"Images/b.png\" media-type=\"image/png\"/>");
    // The entry 第一部 has no link and gives no chapter of its own, but the entries below it are
    // still read. The last label is a blank, so its title has to come from the file name.
    const QString items = QStringLiteral(
        "<li><a href=\"Text/all%20in%20one.xhtml\">序&nbsp;章</a></li>"
        "<li><span>第一部</span><ol>"
        "<li><a href=\"Text/all%20in%20one.xhtml#c1\">第一章</a></li>"
        "<li><a href=\"Text/all%20in%20one.xhtml#c2\"> </a></li>"
        "</ol></li>");
    // The package document lies at the root of the archive here, so its paths are resolved from
    // there and not from OEBPS.
    book.container(QStringLiteral("content.opf"))
        .add(QStringLiteral("content.opf"),
             EpubFixture::package(manifest, QStringLiteral("<itemref idref=\"all\"/>"), QString(), QStringLiteral("3.0"), QString(),
                                  QString()))
        .add(QStringLiteral("nav.xhtml"), EpubFixture::navDocument(items))
        .add(QStringLiteral("Text/all in one.xhtml"),
             EpubFixture::xhtml(QStringLiteral("<p>开篇</p><h2 id=\"c1\">一</h2><p>甲</p><h2 id='c2'>二</h2><p>乙</p>")))
        .add(QStringLiteral("Images/a.png"), QByteArray("a"))
        .add(QStringLiteral("Images/b.png"), QByteArray("b"));

    const ImportedBook imported = BookImporterService::importEpubBytes(book.zip());
    EXPECT_EQ(imported.title, QStringLiteral("未命名作品"));
    EXPECT_FALSE(imported.author.has_value());
    // Entries into one file share it by anchors instead of repeating it; an entry without a
    // title takes its file's name.
    EXPECT_EQ(importerTestTitles(imported),
              (QStringList{QStringLiteral("序 章"), QStringLiteral("第一章"), QStringLiteral("all in one")}));
    // The entry without an anchor starts at the top of the file and ends where the first anchor
    // begins.
    EXPECT_EQ(imported.chapters.at(0).content, QStringLiteral("开篇"));
    // Runs from the element with the id c1 up to the one with the id c2, whose attribute is
    // written with single quotes and must be found all the same.
    EXPECT_EQ(imported.chapters.at(1).content, QStringLiteral("一\n\n甲"));
    EXPECT_EQ(imported.chapters.at(2).content, QStringLiteral("二\n\n乙"));
    EXPECT_EQ(imported.coverBytes, QByteArray("a"));
}

// Navigation files percent-encode their anchors (pandoc writes "#%E7%AC%AC..." for an id of
// Chinese text); each sub-section is still a chapter of its own.
TEST(BookImporterEpubTest, PercentEncodedAnchorsStillSplitAFile) {
    const QString manifest = QStringLiteral(
        "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
        "<item id=\"ch\" href=\"text/ch001.xhtml\" media-type=\"application/xhtml+xml\"/>");
    // The first anchor decodes to the id 第一章 and the last to "sec 2". Compared without decoding,
    // neither would match an id in the file.
    const QString items = QStringLiteral(
        "<li><a href=\"text/ch001.xhtml#%E7%AC%AC%E4%B8%80%E7%AB%A0\">第一章</a><ol>"
        "<li><a href=\"text/ch001.xhtml#%E7%AC%AC1%E8%8A%82\">第1节</a></li>"
        "<li><a href=\"text/ch001.xhtml#sec%202\">第2节</a></li>"
        "</ol></li>");
    EpubFixture book;
    book.container(QStringLiteral("content.opf"))
        .add(QStringLiteral("content.opf"), EpubFixture::package(manifest, QStringLiteral("<itemref idref=\"ch\"/>"),
                                                                 QStringLiteral("书"), QStringLiteral("3.0"), QString()))
        .add(QStringLiteral("nav.xhtml"), EpubFixture::navDocument(items))
        .add(QStringLiteral("text/ch001.xhtml"),
             EpubFixture::xhtml(QStringLiteral("<section id=\"第一章\"><h1>第一章</h1><p>开头</p>"
                                               "<section id=\"第1节\"><h2>第1节</h2><p>甲</p></section>"
                                               "<section id=\"sec 2\"><h2>第2节</h2><p>乙</p></section></section>")));
    const ImportedBook imported = BookImporterService::importEpubBytes(book.zip());
    EXPECT_EQ(importerTestTitles(imported),
              (QStringList{QStringLiteral("第一章"), QStringLiteral("第1节"), QStringLiteral("第2节")}));
    // The outer section encloses both sub-sections, but its chapter stops at the first of their
    // anchors, so their text is not repeated here.
    EXPECT_EQ(imported.chapters.at(0).content, QStringLiteral("第一章\n\n开头"));
    EXPECT_EQ(imported.chapters.at(1).content, QStringLiteral("第1节\n\n甲"));
    EXPECT_EQ(imported.chapters.at(2).content, QStringLiteral("第2节\n\n乙"));
}

TEST(BookImporterEpubTest, FallbacksToHtmlFilesAndToThePlaceholder) {
    // Navigation chapters all empty: every HTML file with text, in reading order.
    EpubFixture fallback;
    // The spine puts c2 before c1, and the navigation names just c1, whose paragraph holds a
    // blank. No chapter from the navigation has text, which makes the importer turn to the files.
    fallback.container()
        .add(QStringLiteral("OEBPS/content.opf"),
             EpubFixture::package(importerTestManifest(), QStringLiteral("<itemref idref=\"c2\"/><itemref idref=\"c1\"/>")))
        .add(QStringLiteral("OEBPS/toc.ncx"),
             EpubFixture::ncx(QString::fromUtf8(EpubFixture::navPoint(QStringLiteral("空"), QStringLiteral("Text/c1.xhtml")))))
        .add(QStringLiteral("OEBPS/Text/c1.xhtml"), EpubFixture::xhtml(QStringLiteral("<p> </p>")))
        .add(QStringLiteral("OEBPS/Text/c2.xhtml"), EpubFixture::xhtml(QStringLiteral("<p>后</p>")));
    const ImportedBook fromFiles = BookImporterService::importEpubBytes(fallback.zip());
    // c1 is left out for lack of text, and c2 takes its title from the file name because no
    // navigation entry names it.
    EXPECT_EQ(fromFiles.chapters, (QList<ImportedChapter>{{QStringLiteral("c2"), QStringLiteral("后")}}));
    EXPECT_FALSE(fromFiles.coverBytes.has_value());

    // Nothing with text at all.
    EpubFixture empty;
    // This book has no navigation at all, and its one file has no text, so both sources of
    // chapters come up empty.
    empty.container()
        .add(QStringLiteral("OEBPS/content.opf"),
             EpubFixture::package(QStringLiteral("<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"),
                                  QStringLiteral("<itemref idref=\"c1\"/>"), QStringLiteral("空书"), QStringLiteral("2.0"), QString()))
        .add(QStringLiteral("OEBPS/c1.xhtml"), EpubFixture::xhtml(QString()));
    const ImportedBook placeholder = BookImporterService::importEpubBytes(empty.zip());
    EXPECT_EQ(placeholder.title, QStringLiteral("空书"));
    // The book still gets one chapter, with a text that tells the reader the import failed, and
    // keeps the title from the package document.
    EXPECT_EQ(placeholder.chapters, (QList<ImportedChapter>{{QStringLiteral("正文"), QStringLiteral("导入失败")}}));
}

TEST(BookImporterEpubTest, BrokenXhtmlChapterFallsBackToStrippedTags) {
    EpubFixture book = importerTestTwoChapterBook();
    // Replaces the sound first chapter. The img and the second p are not closed, so the file
    // cannot be read as XML.
    book.add(QStringLiteral("OEBPS/Text/c1.xhtml"),
             QByteArray("<html><body><p>坏<img src=\"x.png\">掉</p><p>的</body></html>"));
    const ImportedBook imported = BookImporterService::importEpubBytes(book.zip());
    // The img tag becomes a blank and the paragraph change a blank line, so none of the text is
    // lost.
    EXPECT_EQ(imported.chapters.at(0).content, QStringLiteral("坏 掉\n\n的"));
    EXPECT_EQ(imported.chapters.at(1).content, QStringLiteral("二"));
}

TEST(BookImporterEpubTest, ErrorMappingTable) {
    // The three fixed messages replace the reader's own text completely, while the generic one is
    // a prefix followed by that text.
    const QString tocMissing = QStringLiteral("这本 EPUB 的目录结构异常：TOC 在 manifest 中缺失，无法安全导入。");
    const QString manifestBroken = QStringLiteral("这本 EPUB 的 manifest 结构异常，无法安全导入。");
    const QString contentMissing = QStringLiteral("这本 EPUB 引用了缺失的正文文件，无法安全导入。");
    const QString generic = QStringLiteral("解析 EPUB 失败：");

    // Swaps the package document and keeps the rest of the book sound, so an error can come from
    // nothing but that document.
    const auto withPackageDocument = [](const QByteArray &document) {
        EpubFixture book = importerTestTwoChapterBook();
        book.add(QStringLiteral("OEBPS/content.opf"), document);
        return book.zip();
    };
    const auto withPackage = [&](const QString &manifest) {
        return withPackageDocument(EpubFixture::package(manifest, importerTestSpine));
    };
    // Holds the container and the package document but none of the files that the manifest lists.
    EpubFixture missingContent;
    missingContent.container().add(QStringLiteral("OEBPS/content.opf"),
                                   EpubFixture::package(importerTestManifest(), importerTestSpine));
    // The entry points to a file that the manifest does not list, which counts as a fault of the
    // manifest and not as a missing file.
    EpubFixture navOutsideManifest = importerTestTwoChapterBook();
    navOutsideManifest.add(QStringLiteral("OEBPS/toc.ncx"),
                           EpubFixture::ncx(QString::fromUtf8(EpubFixture::navPoint(QStringLiteral("x"), QStringLiteral("Text/other.xhtml")))));
    EpubFixture noContainer;
    noContainer.add(QStringLiteral("OEBPS/content.opf"), EpubFixture::package(importerTestManifest(), importerTestSpine));
    EpubFixture brokenPackage = importerTestTwoChapterBook();
    brokenPackage.add(QStringLiteral("OEBPS/content.opf"), QByteArray("<package><metadata><title>x</metadata></package>"));

    // `prefixOnly` marks rows whose message ends in details not fixed here. A path that climbs out
    // of the archive is reported like a missing content file.
    const struct {
        const char *name;
        QByteArray bytes;
        QString message;
        bool prefixOnly;
    } cases[] = {
        {"toc item missing from the manifest",
         withPackage(importerTestManifest().remove(QStringLiteral(
             "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"))),
         tocMissing, false},
        {"item without href", withPackage(importerTestManifest(QStringLiteral("<item id=\"x\" media-type=\"image/png\"/>"))),
         manifestBroken, false},
        {"item without id", withPackage(importerTestManifest(QStringLiteral("<item href=\"x.png\" media-type=\"image/png\"/>"))),
         manifestBroken, false},
        {"package without manifest",
         withPackageDocument(EpubFixture::package(QString(), importerTestSpine).replace("<manifest></manifest>", "")),
         manifestBroken, false},
        {"navigation entry outside the manifest", navOutsideManifest.zip(), manifestBroken, false},
        {"content file missing", missingContent.zip(), contentMissing, false},
        {"path leaving the archive",
         withPackage(importerTestManifest(QStringLiteral(
             "<item id=\"x\" href=\"../../../etc/passwd.xhtml\" media-type=\"application/xhtml+xml\"/>"))),
         contentMissing, false},
        {"not a zip", QByteArray("PK\x03\x04 not really"), generic, true},
        {"no container", noContainer.zip(), generic + QStringLiteral("EPUB parsing error: META-INF/container.xml not found in archive."),
         false},
        {"package not well-formed", brokenPackage.zip(), generic + QStringLiteral("EPUB parsing error: package document"), true},
    };
    for (const auto &c : cases) {
        QStringList progress;
        // Stays empty when no format error is thrown, so a book that imports by mistake fails the
        // comparison below.
        QString message;
        try {
            BookImporterService::importEpubBytes(c.bytes, [&](const ImportProgress &step) { progress.append(step.message); });
        } catch (const BookFormatException &error) {
            message = error.message();
            // The rows differ in their message but share one error code.
            EXPECT_EQ(error.code(), QStringLiteral("format_error"));
        }
        if (c.prefixOnly) {
            EXPECT_TRUE(message.startsWith(c.message)) << c.name << ": " << importerTestUtf8(message);
        } else {
            EXPECT_EQ(message, c.message) << c.name;
        }
        // The step is reported before the bytes are examined, so even input that is no archive
        // reports it once.
        EXPECT_EQ(progress.size(), 1) << c.name;
    }

    // The fixed messages are chosen by words in the reader's text, in any case of letters. "TOC
    // item not found" lacks the word manifest and therefore stays generic, and "content file x is
    // damaged" lacks "not found". A new wording in the reader can thus change what the user sees.
    const struct {
        QString raw;
        QString message;
    } texts[] = {
        {QStringLiteral("EPUB parsing error: TOC item ncx not found in EPUB manifest."), tocMissing},
        {QStringLiteral("toc ITEM x NOT FOUND, manifest"), tocMissing},
        {QStringLiteral("Incorrect EPUB manifest: item ID is missing"), manifestBroken},
        {QStringLiteral("Content File x Not Found"), contentMissing},
        {QStringLiteral("content file x is damaged"), generic + QStringLiteral("content file x is damaged")},
        {QStringLiteral("TOC item not found"), generic + QStringLiteral("TOC item not found")},
    };
    for (const auto &t : texts) EXPECT_EQ(BookImporterService::epubErrorMessage(t.raw), t.message) << importerTestUtf8(t.raw);
}

TEST(BookImporterEpubTest, HostileBooksEndWithAClearError) {
    // A zip bomb: 80 MB of zeros in a few dozen kilobytes.
    EpubFixture bomb = importerTestTwoChapterBook();
    // 80 MB lies above the limit of 64 MB after unpacking, although the archive itself stays
    // small.
    bomb.add(QStringLiteral("OEBPS/Text/c1.xhtml"), QByteArray(80 * 1024 * 1024, '\0'));
    EXPECT_TRUE(importerTestEpubError(bomb.zip()).contains(QStringLiteral("larger than the import limit of 64 MB")));

    // A navigation nested ten thousand levels deep.
    QString deep;
    // Each navPoint is opened inside the one before it, and the closing tags follow together
    // below, which gives real nesting and not a list.
    for (int i = 0; i < 10000; ++i) deep += QStringLiteral("<navPoint><navLabel><text>x</text></navLabel><content src=\"Text/c1.xhtml\"/>");
    deep += QStringLiteral("</navPoint>").repeated(10000);
    EpubFixture nested = importerTestTwoChapterBook();
    nested.add(QStringLiteral("OEBPS/toc.ncx"), EpubFixture::ncx(deep));
    EXPECT_TRUE(importerTestEpubError(nested.zip()).contains(QStringLiteral("nested deeper than 64 levels")));

    // More navigation entries than any book has.
    EpubFixture wide = importerTestTwoChapterBook();
    // The entries stand side by side and number one more than the limit, so the count is tested
    // and not the depth.
    wide.add(QStringLiteral("OEBPS/toc.ncx"),
             EpubFixture::ncx(QString::fromUtf8(EpubFixture::navPoint(QStringLiteral("x"), QStringLiteral("Text/c1.xhtml")).repeated(20001))));
    EXPECT_TRUE(importerTestEpubError(wide.zip()).contains(QStringLiteral("more than 20000 entries")));

    // Entity expansion in the package document stops at the reader's limit.
    EpubFixture laughs = importerTestTwoChapterBook();
    QString entities = QStringLiteral("<!ENTITY a0 \"ha\">");
    // Each entity repeats the one before it ten times. Starting from the two letters of a0, a11
    // would stand for 200 billion characters.
    for (int i = 1; i < 12; ++i) entities += QStringLiteral("<!ENTITY a%1 \"%2\">").arg(i).arg(QStringLiteral("&a%1;").arg(i - 1).repeated(10));
    laughs.add(QStringLiteral("OEBPS/content.opf"),
               QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE package [%1]><package version=\"2.0\"><metadata>"
                              "<title>&a11;</title></metadata><manifest/><spine/></package>")
                   .arg(entities)
                   .toUtf8());
    const QString laughsError = importerTestEpubError(laughs.zip());
    // The prefix shows that the import ended while the package document was read, with the normal
    // error for such a document.
    EXPECT_TRUE(laughsError.startsWith(QStringLiteral("解析 EPUB 失败：EPUB parsing error: package document"))) << importerTestUtf8(laughsError);

    // A chapter of unclosed style tags imports as text in linear time.
    EpubFixture unclosed = importerTestTwoChapterBook();
    unclosed.add(QStringLiteral("OEBPS/Text/c1.xhtml"),
                 QStringLiteral("<html><body>%1正文</body></html>").arg(QStringLiteral("<style x>").repeated(300000)).toUtf8());
    const ImportedBook imported = BookImporterService::importEpubBytes(unclosed.zip());
    // The words after the 300000 unclosed tags must survive, since dropping everything behind an
    // unclosed style tag would lose the chapter.
    EXPECT_TRUE(imported.chapters.at(0).content.endsWith(QStringLiteral("正文")));

    // Small limits apply to declared and inflated sizes alike.
    EpubReadLimits tight;
    tight.maxTotalBytes = 600;
    // Called directly, the reader throws its own exception type. The format error with the Chinese
    // message comes from the import service.
    EXPECT_THROW(EpubBookReader(importerTestTwoChapterBook().zip(), tight).read(), EpubReadException);
    // Back to the defaults, so the size limit of the check before cannot cause the next refusal.
    tight = EpubReadLimits();
    // The package document, the navigation and the two chapters already make four entries, one
    // more than allowed.
    tight.maxArchiveEntries = 3;
    EXPECT_THROW(EpubBookReader(importerTestTwoChapterBook().zip(), tight).read(), EpubReadException);
}

// An entity of a few thousand characters referenced a few hundred thousand times passes the
// XML reader's per-entity limit and would make 800 million characters. Such a document is
// refused before its text is built, with the importer's format message, so the import stays
// far below a memory limit of a gigabyte. A symbolic link in the archive is no content file.
TEST(BookImporterEpubTest, EntityExpansionAndLinksAreRefusedWithinAMemoryLimit) {
    const QString value(4000, QLatin1Char('x'));
    const QString tooLarge = QStringLiteral("to more than the import limit of 64 MB of text");
    // `refusal` is the part of the message that tells the two reasons apart: an expansion that was
    // measured and is too large, and one that cannot be measured.
    const struct {
        const char *name;
        QString declarations; // %1 is the entity's value
        QString reference;
        QString refusal;
    } rows[] = {
        {"an ASCII name", QStringLiteral("<!ENTITY e \"%1\">"), QStringLiteral("&e;"), tooLarge},
        {"a Chinese name", QStringLiteral("<!ENTITY 笑 \"%1\">"), QStringLiteral("&笑;"), tooLarge},
        {"a name with a middle dot", QStringLiteral("<!ENTITY a·b \"%1\">"), QStringLiteral("&a·b;"), tooLarge},
        {"a name beyond the basic plane", QStringLiteral("<!ENTITY 𠀀 \"%1\">"), QStringLiteral("&𠀀;"), tooLarge},
        {"declared through a parameter entity", QStringLiteral("<!ENTITY % p \"<!ENTITY e '%1'>\">%p;"),
         QStringLiteral("&e;"), QStringLiteral("declares an entity whose expansion cannot be measured")},
    };
    // In this style the child starts the test program anew and runs this test up to the checked
    // statement, instead of continuing from a copy of a process that may have threads. The memory
    // limit is set in the child, so the tests that follow are not bound by it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The value is put into the declaration first and the result into the document type, so
        // each arg() call sees its own place marker.
        const QString doctype = QStringLiteral("<!DOCTYPE html [%1]>").arg(row.declarations.arg(value));
        EpubFixture chapter = importerTestTwoChapterBook();
        // 200000 references to 4000 characters make 800 million characters, or 1.6 GB at two bytes
        // each. Building that text would break the limit of one gigabyte.
        chapter.add(QStringLiteral("OEBPS/Text/c1.xhtml"),
                    (doctype + QStringLiteral("<html><body><p>%1</p></body></html>").arg(row.reference.repeated(200000)))
                        .toUtf8());
        // The archive is built before the limit is set, so its memory does not count against the
        // gigabyte.
        const QByteArray bytes = chapter.zip();
        // The empty pattern accepts any output, so the exit code alone decides.
        EXPECT_EXIT(importerTestUnderMemoryLimit(bytes, row.refusal), ::testing::ExitedWithCode(0), "");
    }
    // Tests the same rule for the package document: 20000 references to 4000 characters in the
    // title make 80 million characters, which is above the limit too.
    EpubFixture package = importerTestTwoChapterBook();
    package.add(QStringLiteral("OEBPS/content.opf"),
                (QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE package [<!ENTITY e \"%1\">]>").arg(value) +
                 QStringLiteral("<package version=\"2.0\"><metadata><title>%1</title></metadata><manifest/><spine/></package>")
                     .arg(QStringLiteral("&e;").repeated(20000)))
                    .toUtf8());
    const QByteArray packageBytes = package.zip();
    EXPECT_EXIT(importerTestUnderMemoryLimit(packageBytes, tooLarge), ::testing::ExitedWithCode(0), "");

    EpubFixture linked = importerTestTwoChapterBook();
    // Replaces the first chapter with a link. The import must report the chapter as missing and
    // must not follow the link to a file outside the archive.
    linked.addSymlink(QStringLiteral("OEBPS/Text/c1.xhtml"), QStringLiteral("/etc/passwd"));
    EXPECT_EQ(importerTestEpubError(linked.zip()), QStringLiteral("这本 EPUB 引用了缺失的正文文件，无法安全导入。"));
}

TEST(BookImporterTest, CoverImagesDecodeWithinTheAllocationLimit) {
    // Encoding a tiny image here gives a real PNG whose header can be altered below.
    QImage small(8, 4, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    const auto decoded = BookImporterService::decodeCoverImage(png);
    // The value is read on the next line, so the test has to stop if there is none.
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->size(), QSize(8, 4));

    // Bytes that are no image give an empty result and not an exception.
    EXPECT_FALSE(BookImporterService::decodeCoverImage(QByteArray("not an image")).has_value());
    // A valid header that claims 30,000 × 30,000 pixels (3.6 GB) is refused before decoding.
    QByteArray huge = png;
    // In a PNG, the type name IHDR is followed by the width and the height, four bytes each with
    // the highest byte first. They start four bytes after the position found here.
    const qsizetype type = huge.indexOf("IHDR");
    // 0x7530 is 30000, written once for the width and once for the height.
    const char dims[8] = {0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30};
    huge.replace(type + 4, 8, QByteArray(dims, 8));
    // The checksum covers the four letters of the type and the 13 data bytes. Without a new one,
    // the image could be refused as damaged and the test would say nothing about its size.
    const quint32 crc = QuaCrc32().calculate(huge.mid(type, 4 + 13));
    // PNG stores the checksum with the highest byte first, so it is taken apart by shifts and does
    // not depend on the byte order of the machine.
    const char crcBytes[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    // The checksum stands right behind the type and the 13 data bytes.
    huge.replace(type + 4 + 13, 4, QByteArray(crcBytes, 4));
    QBuffer hugeBuffer(&huge);
    QImageReader header(&hugeBuffer);
    // Reads the size from the header without decoding the pixels. This proves that the altered
    // header is accepted, so the refusal below is due to the size.
    EXPECT_EQ(header.size(), QSize(30000, 30000));
    EXPECT_FALSE(BookImporterService::decodeCoverImage(huge).has_value());
}
