/*
 * Checks how the refer string of a message becomes a reader route, and that the reader's speech,
 * battery and brightness services can be called on the desktop with nothing behind them. Every
 * link goes through resolveRefer, which wraps it in a message and hands it to a new resolver, so
 * no state passes from one link to the next.
 */
#include "features/reader/application/reader_device_services.h"
#include "features/reader/application/reader_message_route_resolver.h"

#include "app/platform/app_tasks.h"

#include <gtest/gtest.h>

namespace inkvale {
namespace {

std::optional<MessageRouteTarget> resolveRefer(const QString &refer) {
    MessageItem message;
    message.refer = refer;
    return ReaderMessageRouteResolver().resolve(message);
}

TEST(ReaderMessageRouteResolverTest, OpensOnlineRevisionLinks) {
    // The blanks at both ends do not stop the match. The third and fifth segments, s1 and r9,
    // become the path parameters, and the part after the question mark becomes the query.
    const std::optional<MessageRouteTarget> target =
        resolveRefer(QStringLiteral(" /reader/online/s1/revision/r9?from=push "));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->name, QStringLiteral("reader-online-revision"));
    EXPECT_EQ(target->pathParameters, (QHash<QString, QString>{{QStringLiteral("storeItemId"), QStringLiteral("s1")},
                                                               {QStringLiteral("revisionId"), QStringLiteral("r9")}}));
    EXPECT_EQ(target->queryParameters, (QHash<QString, QString>{{QStringLiteral("from"), QStringLiteral("push")}}));

    // Segments are decoded once, after the path is split.
    const std::optional<MessageRouteTarget> encoded =
        resolveRefer(QStringLiteral("/reader/online/a%2Fb%2525/revision/r%209/more?x=%26&x=2"));
    ASSERT_TRUE(encoded);
    // In a%2Fb%2525 the %2F turns into a slash inside one id, and %25 followed by 25 turns into
    // %25. Decoding before the split would cut the id in two; decoding twice would leave a bare
    // percent sign.
    EXPECT_EQ(encoded->pathParameters.value(QStringLiteral("storeItemId")), QStringLiteral("a/b%25"));
    EXPECT_EQ(encoded->pathParameters.value(QStringLiteral("revisionId")), QStringLiteral("r 9"));
    // x comes twice, as %26 and as 2, and the last one wins. The extra segment "more" after the
    // revision is ignored.
    EXPECT_EQ(encoded->queryParameters.value(QStringLiteral("x")), QStringLiteral("2"));

    // No target for a missing segment, no leading slash, a wrong fixed word, a broken percent
    // escape, a raw space inside, an empty string or a full URL.
    for (const QString &refer : {QStringLiteral("/reader/online/s1"), QStringLiteral("reader/online/s1/revision/r9"),
                                 QStringLiteral("/reader/offline/s1/revision/r9"),
                                 QStringLiteral("/reader/online/s1/chapter/r9"), QStringLiteral("/reader/online/s1/revision"),
                                 QStringLiteral("/reader/online/%zz/revision/r9"),
                                 QStringLiteral("/reader/online/s 1/revision/r9"), QString(),
                                 QStringLiteral("https://example.org/reader/online/s1/revision/r9")}) {
        EXPECT_FALSE(resolveRefer(refer)) << refer.toStdString();
    }
}

TEST(ReaderDeviceServicesTest, TheDesktopOffersNoSpeechBatteryOrBrightness) {
    ReaderTtsService speech;
    EXPECT_FALSE(speech.isSpeaking());
    EXPECT_FALSE(speech.isPaused());
    ReaderBatteryService battery;
    EXPECT_FALSE(blockingWait(battery.readSnapshot()));
    // Read again to show that the first empty answer does not change the next one.
    EXPECT_FALSE(blockingWait(battery.readSnapshot()));
    ReaderScreenBrightnessService brightness;
    // No expectation follows: it is enough that both calls return.
    brightness.setBrightness(0.1);
    brightness.restoreBrightness();
}

} // namespace
} // namespace inkvale
