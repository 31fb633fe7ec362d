/*
 * Checks how the cover fields stored for a community (id, source, address) turn into the look of
 * its header, and how a look turns back into a preset id. A table drives fromCommunityCover; the
 * second test feeds the ids made by communityCoverPresetId back through it, then probes the tint
 * and gradient lookups at their edges. All cases compare plain values, so no window or connection
 * is involved.
 */
#include "shared/domain/community_header_background.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using Kind = CommunityHeaderBackgroundKind;

TEST(CommunityHeaderBackgroundTest, CoverFieldsGiveTheHeaderLook) {
    struct Case {
        std::optional<QString> id;
        std::optional<QString> source;
        std::optional<QString> url;
        CommunityHeaderBackground expected;
    };
    const QString online = QStringLiteral("https://cdn.example/a.jpg");
    // The source outranks the id: "official" or no source gives a default-constructed look
    // although preset:color:tint3 is readable. Blanks and letter case are forgiven, so " Custom "
    // with " preset:color: tint3 " gives the color tint3. An address counts with http or https; a
    // file address or a bare path gives the default.
    const std::vector<Case> cases = {
        {QStringLiteral("preset:color:tint3"), QStringLiteral("official"), online, {}},
        {QStringLiteral("preset:color:tint3"), std::nullopt, std::nullopt, {}},
        {QStringLiteral(" preset:color: tint3 "), QStringLiteral(" Custom "), online, {Kind::color, QStringLiteral("tint3")}},
        {QStringLiteral("preset:gradient:gradient7"), QStringLiteral("custom"), std::nullopt, {Kind::gradient, QStringLiteral("gradient7")}},
        {QStringLiteral("preset:image:4"), QStringLiteral("custom"), std::nullopt, {Kind::builtInImage, QStringLiteral("4")}},
        // A preset id that cannot be read never falls through to the address.
        {QStringLiteral("preset:color"), QStringLiteral("custom"), online, {}},
        {QStringLiteral("preset:color:  "), QStringLiteral("custom"), online, {}},
        {QStringLiteral("preset:video:x"), QStringLiteral("custom"), online, {}},
        {QStringLiteral("preset::x"), QStringLiteral("custom"), online, {}},
        {QStringLiteral("upload-17"), QStringLiteral("custom"), QStringLiteral(" ") + online, {Kind::onlineImage, online}},
        {std::nullopt, QStringLiteral("custom"), QStringLiteral("http://cdn.example/b.png"),
         {Kind::onlineImage, QStringLiteral("http://cdn.example/b.png")}},
        {std::nullopt, QStringLiteral("custom"), QStringLiteral("file:///etc/passwd"), {}},
        {std::nullopt, QStringLiteral("custom"), QStringLiteral("/tmp/a.png"), {}},
    };
    for (const Case &c : cases) {
        // The rows have no names, so id and address are printed to tell which one failed.
        EXPECT_EQ(CommunityHeaderBackground::fromCommunityCover(c.id, c.source, c.url), c.expected)
            << c.id.value_or(QStringLiteral("<none>")).toStdString() << " / " << c.url.value_or(QString()).toStdString();
    }
}

TEST(CommunityHeaderBackgroundTest, PresetIdsRoundTripAndOtherKindsHaveNone) {
    for (const CommunityHeaderBackground &look : {CommunityHeaderBackground{Kind::color, QStringLiteral("tint9")},
                                                  CommunityHeaderBackground{Kind::gradient, QStringLiteral("gradient1")},
                                                  CommunityHeaderBackground{Kind::builtInImage, QStringLiteral("6")}}) {
        // No address is passed on the way back, so the id alone must carry both the kind and the
        // value.
        const std::optional<QString> id = look.communityCoverPresetId();
        ASSERT_TRUE(id);
        EXPECT_EQ(CommunityHeaderBackground::fromCommunityCover(id, QStringLiteral("custom"), std::nullopt), look);
    }
    // A color without a value has no id, since the reader above refuses "preset:color:" followed
    // by blanks.
    EXPECT_EQ((CommunityHeaderBackground{Kind::color, QString()}).communityCoverPresetId(), std::nullopt);
    EXPECT_EQ((CommunityHeaderBackground{Kind::onlineImage, QStringLiteral("https://x/y")}).communityCoverPresetId(), std::nullopt);
    EXPECT_EQ(CommunityHeaderBackground::defaultLook().communityCoverPresetId(), std::nullopt);

    // With false, tint1 is opaque (alpha FF); with true it is another color at alpha 4D, 77 of 255
    // or about 30 percent, so what lies beneath shows through.
    EXPECT_EQ(communityHeaderTintColor(QStringLiteral("tint1"), false), QColor::fromRgba(0xFFE8E0FF));
    EXPECT_EQ(communityHeaderTintColor(QStringLiteral("tint1"), true), QColor::fromRgba(0x4D502FD6));
    // Names outside the known set, such as tint10 and gradient8, give no value instead of a
    // substitute.
    EXPECT_EQ(communityHeaderTintColor(QStringLiteral("tint10"), false), std::nullopt);
    EXPECT_EQ(communityHeaderGradientFor(QStringLiteral("gradient8"), QRectF(0, 0, 10, 10)), std::nullopt);
    EXPECT_EQ(communityHeaderGradientFor(QStringLiteral("gradient7"), QRectF(0, 0, 10, 10))->stops().size(), 3);
}

} // namespace
