/*
 * Registers three routes on the fake back end: reading a cooperation item by invite code, counting
 * visits to it, and reading an academy's promotion summary. The first two ask for no sign-in; the
 * summary is for the academy's owner and platform staff. Counted events reach the summary through
 * the record they share in the model. The handlers hold on to the back end and the model, so both
 * must outlive them.
 */
#include "fake_back_end.h"

namespace inkvale::test {

namespace {

using Reply = FakeBackEnd::Reply;

// The academy's owner, by record or by role, or platform staff.
bool fakeCooperationMayReadSummary(FakeBackEnd &backEnd, const FakeUser &user, const QString &communityId) {
    // Staff pass before the academy is looked up, so for an unknown one they get the later 404
    // where others get 403.
    if (user.isGlobalAdmin || user.isElder) return true;
    FakeCommunity *community = backEnd.community().byId(communityId);
    if (!community) return false;
    if (community->ownerId() == user.id) return true;
    // Editors and admins are refused here although isManager accepts them.
    const FakeCommunityMember *member = community->member(user.id);
    return member && member->role == QLatin1String("owner");
}

} // namespace

void installFakeCooperationEndpoints(FakeBackEnd &backEnd, FakeCooperationModel &model) {
    FakeBackEnd *server = &backEnd;
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/cooperation/{code}"), [&model](FakeRequest &request) {
        FakeCooperationRecord *record = model.byCode(request.params.value(QStringLiteral("code")));
        if (!record) return FakeBackEnd::error(404, QStringLiteral("cooperation_not_found"));
        return FakeBackEnd::json(Json{{"item", record->item}});
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/community/cooperation/{code}/events"), [&model](FakeRequest &request) {
        FakeCooperationRecord *record = model.byCode(request.params.value(QStringLiteral("code")));
        if (!record) return FakeBackEnd::error(404, QStringLiteral("cooperation_not_found"));
        // The code is checked first, so an unknown code is 404 whatever the event. An absent type
        // equals neither word and ends in 400.
        const std::optional<QString> type = request.text("eventType");
        if (type == QStringLiteral("page_view")) {
            ++record->pageViews;
        } else if (type == QStringLiteral("invite_click")) {
            ++record->inviteClicks;
        } else {
            return FakeBackEnd::error(400, QStringLiteral("unsupported_event"));
        }
        return FakeBackEnd::json(Json::object());
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/community/{id}/promotion-summary"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        const QString communityId = request.params.value(QStringLiteral("id"));
        if (!fakeCooperationMayReadSummary(*server, *user, communityId)) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        // An academy without a cooperation record gets this 404 even if it exists, as c-pine does
        // after the demo seeding.
        FakeCooperationRecord *record = model.byCommunity(communityId);
        if (!record) return FakeBackEnd::error(404, QStringLiteral("community_not_found"));
        return FakeBackEnd::json(Json{{"summary", model.summaryJson(*record)}});
    });
}

} // namespace inkvale::test
