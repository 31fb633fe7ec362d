/*
 * Serves an update check and a changelog from a version that can be set on the model. Both
 * handlers choose English or Chinese notes by the same query check and read the model on each
 * request, so a version set after installation shows in the next answer. They hold the model by
 * reference, so it must outlive them.
 */
#include "fake_back_end.h"

namespace inkvale::test {

namespace {

// Only the first `lang` value counts and it must be exactly "en"; "en-US", "EN" or no value at all
// gives Chinese.
bool fakeReleaseEnglish(const FakeRequest &request) {
    const QStringList lang = request.queryValues(QStringLiteral("lang"));
    return !lang.isEmpty() && lang.first() == QLatin1String("en");
}

} // namespace

void installFakeReleaseEndpoints(FakeBackEnd &backEnd, FakeReleaseModel &model) {
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/version"), [&model](FakeRequest &request) {
        const bool english = fakeReleaseEnglish(request);
        const std::string version = json::toStd(model.version);
        const QString changelog = english ? QStringLiteral("Faster start-up.\nChapters open where you left them.")
                                          : QStringLiteral("启动更快。\n章节从上次离开的地方打开。");
        // The version goes out as it is set, but is trimmed for the link: " 1.2.0" keeps its space
        // in `version` and still names Inkvale-1.2.0.
        return FakeBackEnd::json({{"version", version},
                                  {"changelog", json::toStd(changelog)},
                                  {"downloadUrl", "https://downloads.example.org/inkvale/Inkvale-" + json::toStd(model.version.trimmed()) +
                                                      "-x86_64.AppImage"},
                                  {"sha256", "5f2b9c0d6e8a4b1c3d7e9f0a2b4c6d8e0f1a3b5c7d9e1f2a4b6c8d0e2f4a6b8c"}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/changelog"), [&model](FakeRequest &request) {
        const bool english = fakeReleaseEnglish(request);
        const auto text = [english](const char *en, const char *zh) {
            return english ? std::string(en) : std::string(zh);
        };
        Json records = Json::array();
        // The announced release leads; without one the notes end at this build's version.
        if (model.version != QLatin1String("0.0.0")) {
            records.push_back({{"version", json::toStd(model.version)},
                               {"changelog", text("**Faster start-up.**\nChapters open where you left them.",
                                                  "**启动更快。**\n章节从上次离开的地方打开。")},
                               {"releasedAt", json::toStd(model.releasedAt)}});
        }
        records.push_back({{"version", "0.1.0"},
                           {"changelog", text("- The outline keeps its zoom\n- Fewer words lost on a crash\n\nSee the [help center](https://inkvale.app/help/en/).",
                                              "- 大纲记住缩放\n- 崩溃时少丢字\n\n详见[帮助中心](https://inkvale.app/help/)。")},
                           {"releasedAt", "2026-01-20T08:00:00+08:00"}});
        // This record has no `releasedAt`, unlike the others, so a reader of the list meets a
        // release without a date.
        records.push_back({{"version", "0.0.9"}, {"changelog", text("The first public preview.", "首个公开预览版。")}});
        return FakeBackEnd::json({{"records", records}});
    });
}

} // namespace inkvale::test
