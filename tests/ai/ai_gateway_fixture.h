/*
 * Signs a demo account in on a fake back end and builds gateway services that talk to it through
 * its base URL. Tests steer a service between calls by changing the fixture: the token is looked
 * up anew for each call, a renewal replaces it in place, and billing results are appended to one
 * list shared by the services built here. What a call raised is kept as an exception pointer and
 * turned into a code or a type check, so tests need no try blocks of their own.
 */
#pragma once

#include "ai_test_support.h"
#include "app/platform/app_tasks.h"
#include "fake_ai_gateway.h"
#include "fake_back_end.h"
#include "features/ai/data/ai_exceptions.h"
#include "features/ai/data/backend_ai_service.h"
#include "test_support.h"

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <exception>
#include <memory>

namespace inkvale::test {

// A signed-in account on the fake back end and services of its AI gateway.
class AiGatewayFixture : public ::testing::Test {
protected:
    AiGatewayFixture() {
        backEnd.accounts().seedDemo();
        userId = backEnd.accounts().users.first().id;
        token = backEnd.accounts().issueTokens(userId).jwt;
    }

    // Hands out the account's current token.
    AiAccessTokenReader reader() {
        // The lambda reads the member when it runs, so a token changed after the service was built
        // is used by its next call. The fixture must outlive the service.
        return [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(token); };
    }

    // An absent base URL means the fake back end, while an empty one is passed on as it stands, so
    // a test can try an unusable address.
    std::unique_ptr<BackendAiService> service(BackendAiServiceOptions options = {},
                                              std::optional<QString> baseUrl = std::nullopt) {
        return std::make_unique<BackendAiService>(baseUrl.value_or(backEnd.baseUrl()), reader(),
                                                  [this](const AiBillingResult &result) { billings.append(result); },
                                                  std::move(options));
    }

    // A renewal that hands out a fresh token of the same account.
    AiTokenRefresher renewal() {
        return [this]() -> QCoro::Task<std::optional<QString>> {
            ++renewals;
            token = backEnd.accounts().issueTokens(userId).jwt;
            co_return std::optional<QString>(token);
        };
    }

    // Makes the current token one the gateway refuses.
    void expireToken() { backEnd.accounts().accessTokens.remove(token); }

    // What the call raised, or nothing.
    template <typename T> std::exception_ptr failureOf(QCoro::Task<T> task) {
        try {
            blockingWait(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    QList<FakeRequest> aiRequests(const QString &path) const { return backEnd.requests(QStringLiteral("POST"), path); }

    FakeBackEnd backEnd;
    QString userId;
    QString token;
    QList<AiBillingResult> billings;
    int renewals = 0;
};

inline QString failureCode(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.code();
    } catch (...) {
        return QStringLiteral("<foreign>");
    }
    return QStringLiteral("<none>");
}

template <typename E> bool failureIs(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const E &) {
        return true;
    } catch (...) {
    }
    return false;
}

inline const QList<ChatMessage> sampleMessages{{QStringLiteral("system"), QStringLiteral("你是编辑。")},
                                               {QStringLiteral("user"), QStringLiteral("续写：他推开门。")}};

} // namespace inkvale::test
