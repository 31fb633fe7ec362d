/*
 * Answers the academy master routes of the fake back end from an in-memory model. The status and
 * application routes need a signed-in user but also serve those who are not masters; the five
 * routes for figures and academies first pass a shared check that demands a master's account. An
 * accepted application is written back to the model, so a later status request shows it as
 * pending, while the other routes just read.
 */
#include "fake_back_end.h"

#include "fake_community_model.h"

namespace inkvale::test {

namespace {

// The account a master's figures come from, or the refusal to send instead.
std::optional<FakeBackEnd::Reply> fakeAcademyMasterRefusal(FakeBackEnd &backEnd, FakeAcademyMasterModel &model, FakeRequest &request,
                                                           FakeAcademyMasterAccount **account) {
    const FakeUser *user = backEnd.authenticate(request);
    if (!user) return FakeBackEnd::unauthorized();
    // Signing in is checked before the role, so a request without a user gets the unauthorized
    // answer and not not_master.
    FakeAcademyMasterAccount *found = model.byUser(user->id);
    if (!found || !found->isMaster()) return FakeBackEnd::error(403, QStringLiteral("not_master"));
    *account = found;
    // An empty result means go on. The account pointer is set on this path alone, so callers must
    // return the refusal before they use it.
    return std::nullopt;
}

// The window asked for, as the server echoes it.
Json fakeAcademyMasterDays(const FakeRequest &request) {
    return Json(fakeCommunityNumber(request, "days", 30));
}

} // namespace

void installFakeAcademyMasterEndpoints(FakeBackEnd &backEnd, FakeAcademyMasterModel &model) {
    // The handlers run after this function has returned, so they copy this pointer instead of
    // referring to a local. They hold the model by reference: it and the back end must outlive
    // them.
    FakeBackEnd *server = &backEnd;
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/academy/master/me"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        const FakeAcademyMasterAccount *account = model.byUser(user->id);
        // A user without an account is no error here, just someone with neither role.
        return FakeBackEnd::json(account ? account->status : Json{{"isDean", false}, {"isMaster", false}});
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/academy/master/application"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        FakeAcademyMasterAccount *account = model.byUser(user->id);
        if (!account) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        // Testing with contains first keeps operator[] from adding an empty application to the
        // status. The conditional yields a copy, so the assignment further down does not alter it.
        const Json &application = account->status.contains("application") ? account->status["application"] : Json(nullptr);
        if (application.is_object()) {
            const std::string status = application.value("status", "");
            if (status == "pending" || status == "approved") return FakeBackEnd::error(409, QStringLiteral("application_exists"));
        }
        // Comes after the check for an existing application: a pending applicant gets 409 even
        // when canApply is false. A missing canApply counts as false.
        if (!account->status.value("canApply", false)) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        // With three accounts in the model, the id is ama-103.
        const Json created = {{"id", "ama-" + std::to_string(model.accounts.size() + 100)}, {"status", "pending"}, {"reason", nullptr}};
        account->status["application"] = created;
        return FakeBackEnd::json(Json{{"application", created}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/academy/master/promotion-summary"), [server, &model](FakeRequest &request) {
        FakeAcademyMasterAccount *account = nullptr;
        if (auto refusal = fakeAcademyMasterRefusal(*server, model, request, &account)) return *refusal;
        // A copy, so the days of one request are not left behind in the model.
        Json answer = account->promotion;
        answer["days"] = fakeAcademyMasterDays(request);
        return FakeBackEnd::json(answer);
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/academy/master/refund-debt"), [server, &model](FakeRequest &request) {
        FakeAcademyMasterAccount *account = nullptr;
        if (auto refusal = fakeAcademyMasterRefusal(*server, model, request, &account)) return *refusal;
        return FakeBackEnd::json(account->refundDebt);
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/academy/master/earnings-summary"), [server, &model](FakeRequest &request) {
        FakeAcademyMasterAccount *account = nullptr;
        if (auto refusal = fakeAcademyMasterRefusal(*server, model, request, &account)) return *refusal;
        return FakeBackEnd::json(account->earnings);
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/academy/master/communities"), [server, &model](FakeRequest &request) {
        FakeAcademyMasterAccount *account = nullptr;
        if (auto refusal = fakeAcademyMasterRefusal(*server, model, request, &account)) return *refusal;
        return FakeBackEnd::json(Json{{"items", account->academies}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/academy/master/communities/{id}/promotion"), [server, &model](FakeRequest &request) {
        FakeAcademyMasterAccount *account = nullptr;
        if (auto refusal = fakeAcademyMasterRefusal(*server, model, request, &account)) return *refusal;
        const QString id = request.params.value(QStringLiteral("id"));
        // Without this check an unknown academy would be answered with a default value instead of
        // a 404.
        if (!account->performance.contains(id)) return FakeBackEnd::error(404, QStringLiteral("community_not_found"));
        return FakeBackEnd::json(Json{{"days", fakeAcademyMasterDays(request)}, {"performance", account->performance.value(id)}});
    });
}

} // namespace inkvale::test
