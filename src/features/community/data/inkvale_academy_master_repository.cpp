/*
 * Sends the academy-master calls through the shared social client, one request per method. Only
 * the status is turned into a type of its own; the other answers go back as the decoded JSON, so
 * their callers must cope with whatever shape arrives. Nothing is caught here, so a failure in the
 * client reaches whoever awaits the task.
 */
#include "features/community/data/inkvale_academy_master_repository.h"

#include "features/social_core/data/api_path.h"
#include "features/social_core/data/inkvale_social_client.h"

#include <utility>

namespace inkvale {

InkvaleAcademyMasterRepository::InkvaleAcademyMasterRepository(std::shared_ptr<InkvaleSocialClient> client) : _client(std::move(client)) {}

QCoro::Task<AcademyMasterStatus> InkvaleAcademyMasterRepository::fetchStatus() {
    const Json answer = co_await _client->getJson(QStringLiteral("/academy/master/me"), SocialQuery(), true);
    co_return AcademyMasterStatus::fromJson(answer);
}

QCoro::Task<Json> InkvaleAcademyMasterRepository::submitApplication() {
    // The application has no fields to send, so the body is an empty object.
    Json answer = co_await _client->postJson(QStringLiteral("/academy/master/application"), Json::object(), true);
    co_return answer;
}

QCoro::Task<Json> InkvaleAcademyMasterRepository::fetchPromotionSummary(int days) {
    // The number of days goes out as given, with no range check on this side.
    const SocialQuery query = {{QStringLiteral("days"), days}};
    Json answer = co_await _client->getJson(QStringLiteral("/academy/master/promotion-summary"), query, true);
    co_return answer;
}

QCoro::Task<Json> InkvaleAcademyMasterRepository::fetchRefundDebt() {
    // The answer is not const, here and in the other JSON calls, so that co_return can move it out
    // instead of copying the whole tree.
    Json answer = co_await _client->getJson(QStringLiteral("/academy/master/refund-debt"), SocialQuery(), true);
    co_return answer;
}

QCoro::Task<Json> InkvaleAcademyMasterRepository::fetchEarningsSummary() {
    Json answer = co_await _client->getJson(QStringLiteral("/academy/master/earnings-summary"), SocialQuery(), true);
    co_return answer;
}

QCoro::Task<Json> InkvaleAcademyMasterRepository::fetchDirectAcademies() {
    Json answer = co_await _client->getJson(QStringLiteral("/academy/master/communities"), SocialQuery(), true);
    co_return answer;
}

QCoro::Task<Json> InkvaleAcademyMasterRepository::fetchAcademyPromotion(QString academyId, int days) {
    // The id goes through ApiPath as a segment of its own, and the fixed ending is added after it:
    // id "a1" with 7 days asks for "/academy/master/communities/a1/promotion" with days 7.
    const QString path = ApiPath(QStringLiteral("/academy/master/communities")).segment(academyId, QStringLiteral("academy id")).toString() +
                         QStringLiteral("/promotion");
    const SocialQuery query = {{QStringLiteral("days"), days}};
    Json answer = co_await _client->getJson(path, query, true);
    co_return answer;
}

} // namespace inkvale
