#include "shared/domain/sha256_digest.h"

#include <QCryptographicHash>

#include <algorithm>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The digests stand for plan fingerprints and chapter files already stored: they must be the
// same bytes Qt's SHA-256 gives, whether the data comes at once or in pieces across block edges.
TEST(Sha256DigestTest, GivesQtsDigestAtOnceAndInPieces) {
    // libcrypto is installed wherever the program is built: the digests below come from it, not
    // from Qt's fallback, so the comparison is between two implementations.
    EXPECT_TRUE(Sha256Digest::usesCryptoLibrary());
    QByteArray large(200'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i) large[i] = char((i * 131 + 7) % 251);
    const QByteArray inputs[] = {QByteArray(), QByteArray("abc"), QByteArray(55, 'a'), QByteArray(64, 'b'),
                                 QStringLiteral("第一章 灯塔").toUtf8(), large};
    for (const QByteArray &input : inputs) {
        const QByteArray expected = QCryptographicHash::hash(input, QCryptographicHash::Sha256);
        EXPECT_EQ(Sha256Digest::hash(input), expected) << input.size();
        EXPECT_EQ(Sha256Digest::hashHex(input), expected.toHex()) << input.size();
        Sha256Digest pieces;
        for (qsizetype at = 0; at < input.size(); at += 61) pieces.addData(QByteArrayView(input.constData() + at, std::min<qsizetype>(61, input.size() - at)));
        EXPECT_EQ(pieces.result(), expected) << input.size();
        // The digest starts over after a result.
        pieces.addData(QByteArrayView("abc"));
        EXPECT_EQ(pieces.result(), QCryptographicHash::hash("abc", QCryptographicHash::Sha256)) << input.size();
    }
    EXPECT_EQ(Sha256Digest::hashHex("abc"), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

} // namespace
