#include "features/migration/data/legacy_ios_local_storage_codec.h"

#include "migration_test_support.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

QByteArray utf16(const QString &text, bool littleEndian) {
    QByteArray bytes;
    for (const QChar c : text) {
        char pair[2];
        if (littleEndian) {
            qToLittleEndian<quint16>(c.unicode(), pair);
        } else {
            qToBigEndian<quint16>(c.unicode(), pair);
        }
        bytes.append(pair, 2);
    }
    return bytes;
}

QByteArray lengthPrefixed(const QByteArray &text, bool marker = false) {
    char length[4];
    qToLittleEndian<quint32>(quint32(text.size()), length);
    return QByteArray(length, 4) + (marker ? QByteArray("\x01", 1) : QByteArray()) + text;
}

} // namespace

TEST(LegacyIosLocalStorageCodecTest, StoredValuesDecodeByMarkThenByLook) {
    const QString novel = QStringLiteral("{\"name\":\"雾港\"}");
    const QList<std::tuple<const char *, QByteArray, QString>> rows{
        {"empty", {}, {}},
        {"little-endian mark", QByteArray("\xFF\xFE", 2) + utf16(novel, true), novel},
        {"big-endian mark", QByteArray("\xFE\xFF", 2) + utf16(novel, false), novel},
        {"little-endian without mark", utf16(novel, true), novel},
        // Clean UTF-8 stays UTF-8 even when it has an even length.
        {"UTF-8", novel.toUtf8(), novel},
        {"short UTF-8", QByteArray("ab"), QStringLiteral("ab")},
        {"odd final byte", utf16(QStringLiteral("abcd"), true) + QByteArray("x"), QStringLiteral("abcd")},
        {"lone surrogate", utf16(QStringLiteral("ab"), true) + QByteArray("\x00\xD8", 2) + utf16(QStringLiteral("c"), true),
         QStringLiteral("ab\uFFFDc")},
        {"surrogate pair", utf16(QString::fromUcs4(U"x😀"), true), QString::fromUcs4(U"x😀")},
        {"malformed UTF-8 with a zero unit", QByteArray("\xC3\x28\x00\x00", 4), QString::fromUtf8(QByteArray("\xC3\x28\x00\x00", 4))},
    };
    for (const auto &[name, bytes, text] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decodeLegacyIosLocalStorageValue(bytes), text);
    }
}

TEST(LegacyIosLocalStorageCodecTest, TheEnvelopeListsKeysInOrder) {
    const QMap<QString, QString> entries{{QStringLiteral("QJ_Topics-r"), QStringLiteral("{}")},
                                         {QStringLiteral("APP_Users-default"), QStringLiteral("x")}};
    EXPECT_EQ(buildLegacyIosSnapshotEnvelope(entries, QStringLiteral("ionic://localhost")),
              QStringLiteral("{\"schemaVersion\":1,\"sourceUrl\":\"ionic://localhost\","
                             "\"entries\":{\"APP_Users-default\":\"x\",\"QJ_Topics-r\":\"{}\"}}"));
}

TEST(LegacyIosLocalStorageCodecTest, OriginsFromTheirTwoForms) {
    const QList<std::tuple<const char *, QByteArray, std::optional<QString>>> structured{
        {"scheme and host", lengthPrefixed("ionic", true) + lengthPrefixed(" localhost ", true) + lengthPrefixed("0"),
         QStringLiteral("ionic://localhost")},
        {"one string", lengthPrefixed("https://app.example"), QStringLiteral("https://app.example")},
        {"a blank host", lengthPrefixed("ionic") + lengthPrefixed("  "), std::nullopt},
        {"length 300", lengthPrefixed(QByteArray(300, 'a')), std::nullopt},
        {"length 0", QByteArray(4, '\0'), std::nullopt},
        {"truncated", lengthPrefixed("ionic").left(6), std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto &[name, bytes, origin] : structured) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decodeLegacyIosStructuredOrigin(bytes), origin);
    }
    EXPECT_EQ(decodeLegacyIosPlainTextOrigin(" ionic://localhost\n"), QStringLiteral("ionic://localhost"));
    EXPECT_EQ(decodeLegacyIosPlainTextOrigin(QByteArray("ionic\x01", 6)), std::nullopt);
    EXPECT_EQ(decodeLegacyIosPlainTextOrigin(" \t\r\n"), std::nullopt);
}
