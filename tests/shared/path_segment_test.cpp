/*
 * Runs one table of names through both checks of a path segment: isValidPathSegment answers yes or
 * no, while validatePathSegment returns the accepted name unchanged or throws
 * InvalidPathSegmentException.
 */
#include "shared/data/path_segment.h"

#include <gtest/gtest.h>

using namespace inkvale;

TEST(PathSegmentTest, RefusesEverythingThatIsNotOneSegment) {
    // "..a" passes while ".." does not, so leading dots alone are no ground for refusal. Half a
    // surrogate pair is refused, but the emoji, a full pair, passes. The NUL row gives its length
    // of 3, since otherwise the string would end at the zero.
    const struct {
        QString segment;
        bool valid;
    } cases[] = {
        {QStringLiteral("c1"), true},
        {QStringLiteral("3f2b6c1e-8d0a-4f7e-9c2d-1a2b3c4d5e6f"), true},
        {QStringLiteral("c1.snapshot.9f"), true},
        {QStringLiteral("..a"), true},
        {QStringLiteral("第一章 😀"), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("../x"), false},
        {QString::fromUtf16(u"a\0b", 3), false},
        {QStringLiteral("a\nb"), false},
        {QStringLiteral("a\tb"), false},
        {QString(QChar(0x7F)), false},
        {QString(QChar(0x85)), false},
        {QStringLiteral("a") + QChar(0xD800), false},
        {QString(QChar(0xDC00)) + QStringLiteral("a"), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isValidPathSegment(c.segment), c.valid) << c.segment.toStdString();
        if (c.valid) {
            EXPECT_EQ(validatePathSegment(c.segment), c.segment);
        } else {
            try {
                validatePathSegment(c.segment, QStringLiteral("work id"));
                ADD_FAILURE() << "accepted " << c.segment.toStdString();
            } catch (const InvalidPathSegmentException &error) {
                EXPECT_EQ(error.code(), QStringLiteral("path_segment_invalid"));
                EXPECT_TRUE(error.message().startsWith(QStringLiteral("Invalid work id \""))) << error.what();
                // Matters for the "a\nb" row: the message must not carry the raw line break of the
                // name.
                EXPECT_FALSE(error.message().contains(QLatin1Char('\n')));
            }
        }
    }
}
