/*
 * Saves encoded image bytes as cover files and checks which files end up in the cover folder and
 * which error code a refusal carries. The tests work under a temporary data root and drive the
 * save, owner and discard coroutines to their end with blockingWait before looking at the disk. A
 * refused or abandoned save has to leave the folder without files, so the folder listing is
 * checked as well as the returned value.
 */
#include "app/platform/app_tasks.h"
#include "features/editor/data/editor_local_cover_image.h"

#include "manual_clock.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Encodes a small plain picture in memory; the buffer writes straight into the returned array, so
// no file is involved.
QByteArray coverImageBytes(const char *format) {
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Hidden files are listed too, so a leftover temporary file with a leading dot would be counted. A
// folder that does not exist gives an empty list.
QStringList coverImageFolderEntries() {
    return QDir(EditorLocalCoverImages::folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

QString coverImageFailure(const QByteArray &bytes, std::shared_ptr<AppClock> clock = nullptr) {
    try {
        blockingWait(saveEditorLocalCoverImagePlatform(bytes, std::move(clock)));
    } catch (const AppException &error) {
        return error.code();
    }
    return QStringLiteral("<none>");
}

TEST(EditorLocalCoverImage, StoresTheBytesUnderTheirSniffedFormat) {
    test::TempDataRoot root;
    struct Row {
        const char *format;
        QString extension;
    };
    // The save is given bytes alone, with no name or format, so the extension can only come from
    // the content.
    for (const Row &row : {Row{"JPEG", QStringLiteral("jpg")}, Row{"PNG", QStringLiteral("png")}}) {
        const QByteArray bytes = coverImageBytes(row.format);
        const std::optional<QString> path = blockingWait(saveEditorLocalCoverImagePlatform(bytes));
        ASSERT_TRUE(path) << row.format;
        const QFileInfo info(*path);
        EXPECT_EQ(info.absolutePath(), QFileInfo(EditorLocalCoverImages::folder()).absoluteFilePath());
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("cover_")));
        EXPECT_EQ(info.suffix(), row.extension);
        EXPECT_EQ(test::readFile(*path), bytes); // unchanged
    }
    EXPECT_EQ(coverImageFolderEntries().size(), 2); // no temporary file left
}

// A file stored for an owner that went while it was written is taken back; one whose owner
// stays is kept.
TEST(EditorLocalCoverImage, AFileStoredForAnOwnerThatWentIsTakenBack) {
    test::TempDataRoot root;
    auto owner = std::make_unique<QObject>();
    QCoro::Task<std::optional<QString>> storing =
        EditorLocalCoverImages::storedFor(owner.get(), saveEditorLocalCoverImagePlatform(coverImageBytes("PNG")));
    // The owner goes after the call but before the wait, so the save ends with nobody left to use
    // its file. Waiting first would test the kept case instead.
    owner.reset();
    blockingWait(std::move(storing));
    EXPECT_TRUE(coverImageFolderEntries().isEmpty());

    QObject staying;
    const std::optional<QString> kept =
        blockingWait(EditorLocalCoverImages::storedFor(&staying, saveEditorLocalCoverImagePlatform(coverImageBytes("PNG"))));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(QFileInfo::exists(*kept));
}

TEST(EditorLocalCoverImage, EmptyBytesWriteNothingAndMakeNoFolder) {
    test::TempDataRoot root;
    // Empty input counts as nothing to store and not as an error: the result is nullopt and no
    // exception is thrown.
    EXPECT_EQ(blockingWait(saveEditorLocalCoverImagePlatform(QByteArray())), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(EditorLocalCoverImages::folder()));
}

TEST(EditorLocalCoverImage, RefusesWhatIsNotAnImageOrTooLarge) {
    test::TempDataRoot root;
    EXPECT_EQ(coverImageFailure(QByteArrayLiteral("<html>not an image</html>")), QStringLiteral("image_unreadable"));
    QByteArray huge = coverImageBytes("PNG");
    // The data still begins as a real PNG and exceeds the limit by the length of that PNG, so size
    // is the only ground for refusal.
    huge.append(QByteArray(EditorLocalCoverImages::maxBytes, '\0'));
    EXPECT_EQ(coverImageFailure(huge), QStringLiteral("image_too_large"));
    EXPECT_TRUE(coverImageFolderEntries().isEmpty());
}

TEST(EditorLocalCoverImage, TwoSavesInOneMicrosecondKeepTwoFiles) {
    test::TempDataRoot root;
    // The test does not advance this clock between the saves, so the second must not overwrite the
    // first.
    auto clock = std::make_shared<test::ManualClock>();
    const QByteArray first = coverImageBytes("PNG");
    const QByteArray second = coverImageBytes("JPEG");
    const auto a = blockingWait(saveEditorLocalCoverImagePlatform(first, clock));
    const auto b = blockingWait(saveEditorLocalCoverImagePlatform(second, clock));
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(test::readFile(*a), first);
    EXPECT_EQ(test::readFile(*b), second);
    // A caller that no longer needs a file removes it; paths elsewhere are left alone.
    EXPECT_TRUE(blockingWait(EditorLocalCoverImages::discard(*a)));
    EXPECT_FALSE(QFileInfo::exists(*a));
    test::writeFile(root.file(QStringLiteral("keep.png")), first);
    EXPECT_FALSE(blockingWait(EditorLocalCoverImages::discard(root.file(QStringLiteral("keep.png")))));
    // This path starts with the folder's own text but climbs two levels out of it, so comparing
    // prefixes alone would accept it.
    EXPECT_FALSE(blockingWait(EditorLocalCoverImages::discard(EditorLocalCoverImages::folder() + "/../../keep.png")));
    EXPECT_TRUE(QFileInfo::exists(root.file(QStringLiteral("keep.png"))));
}

TEST(EditorLocalCoverImage, AFileWhereTheFolderShouldBeIsReported) {
    test::TempDataRoot root;
    const QString workspace = QFileInfo(EditorLocalCoverImages::folder()).absolutePath();
    // Only the level above is created, which leaves the workspace name free for a plain file. The
    // cover folder would have to lie inside that file, so it cannot be made.
    QDir().mkpath(QFileInfo(workspace).absolutePath());
    test::writeFile(workspace, QByteArrayLiteral("not a folder"));
    EXPECT_EQ(coverImageFailure(coverImageBytes("PNG")), QStringLiteral("io_error"));
}

TEST(EditorLocalCoverImage, OlderPngNamedJpegsStillRead) {
    test::TempDataRoot root;
    const QString old = root.file(QStringLiteral("cover_1700000000000000.png"));
    test::writeFile(old, coverImageBytes("JPEG"));
    // The name says PNG and the bytes are JPEG; reading works because Qt falls back to the content
    // when the suffix does not match.
    EXPECT_FALSE(QImage(old).isNull());
}

} // namespace
