/*
 * Stores comments as the JSON the server answers and finds them by id or by target. All additions,
 * single, threaded or demo, go through add(), which gives out ids and keeps the parent's reply
 * count. Parents therefore have to be added before their replies.
 */
#include "fake_comment_model.h"

#include "features/comments/domain/comment_models.h"

#include <QDateTime>

namespace inkvale::test {

// The target is read the way the client reads it and the key is built from the result, so wire
// forms that differ only in extra fields share one key.
QString FakeCommentModel::targetKey(const Json &target) {
    const CommentTarget read = CommentTarget::fromJson(target);
    return commentTargetKindWire(read.kind) + QLatin1Char('|') + read.id;
}

Json FakeCommentModel::forumArticleTarget(const QString &articleId) {
    return Json{{"kind", "forum_article"}, {"ref", Json{{"id", json::toStd(articleId)}, {"articleId", json::toStd(articleId)}}}};
}

// The pointer leads into the list, so it must not be kept across an append or a removal.
Json *FakeCommentModel::find(const QString &id) {
    for (Json &comment : comments) {
        if (json::readString(comment, "id") == id) return &comment;
    }
    return nullptr;
}

// Answers copies in order of creation; changing them leaves the model as it was.
QList<Json> FakeCommentModel::of(const Json &target) const {
    const QString key = targetKey(target);
    QList<Json> list;
    for (const Json &comment : comments) {
        if (targetKey(comment.value("target", Json::object())) == key) list.append(comment);
    }
    return list;
}

Json FakeCommentModel::add(const Json &target, const FakeCommentSeed &seed) {
    // The counter moves only for seeds without an id, so given ids use up no numbers.
    const QString id = seed.id.isEmpty() ? QStringLiteral("cm-%1").arg(nextId++) : seed.id;
    const QString createdAt =
        seed.createdAt.isEmpty() ? QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) : seed.createdAt;
    Json comment{{"id", json::toStd(id)},
                 {"target", target},
                 {"author", Json{{"id", json::toStd(seed.authorId)}, {"name", json::toStd(seed.authorName)}, {"avatar", nullptr}}},
                 {"content", json::toStd(seed.content)},
                 {"parentId", seed.parentId.isEmpty() ? Json(nullptr) : json::string(seed.parentId)},
                 {"replyToUserId", nullptr},
                 {"status", "approved"},
                 {"likeCount", 0},
                 {"replyCount", 0},
                 {"pinned", seed.pinned},
                 {"createdAt", json::toStd(createdAt)}};
    // A reply whose parent is not found is still stored; there is just no count to raise.
    if (!seed.parentId.isEmpty()) {
        if (Json *parent = find(seed.parentId)) (*parent)["replyCount"] = parent->value("replyCount", 0) + 1;
    }
    comments.append(comment);
    return comment;
}

void FakeCommentModel::addThread(const Json &target, const QList<FakeCommentSeed> &seeds) {
    for (const FakeCommentSeed &seed : seeds) add(target, seed);
}

void FakeCommentModel::addDemoThread(const Json &target, qint64 nowMs) {
    // Minutes are added after the days are taken off, so daysAgo(2, 30) is 172,800,000 ms back and
    // 1,800,000 ms forward again: half an hour after daysAgo(2).
    const auto daysAgo = [nowMs](int days, int minutes = 0) {
        return QDateTime::fromMSecsSinceEpoch(nowMs - qint64(days) * 86'400'000 + qint64(minutes) * 60'000, Qt::UTC)
            .toString(Qt::ISODateWithMs);
    };
    // Both ids are drawn before the list is built so the replies can name the second comment as
    // their parent. Starting from 1, these are cm-1 and cm-2, and add() numbers the other four
    // cm-3 to cm-6.
    const QString first = QStringLiteral("cm-%1").arg(nextId++);
    const QString second = QStringLiteral("cm-%1").arg(nextId++);
    addThread(target, {
                          {first, QStringLiteral("u-1002"), QStringLiteral("沈砚"), QStringLiteral("开篇的雨夜写得真好，一口气读完了。"), {}, true, daysAgo(3)},
                          {second, QStringLiteral("u-1003"), QStringLiteral("审核员"), QStringLiteral("第二章的节奏可以再紧一些。"), {}, false, daysAgo(2)},
                          {{}, QStringLiteral("u-1001"), QStringLiteral("林夕"), QStringLiteral("谢谢，下一版会改。"), second, false, daysAgo(2, 30)},
                          {{}, QStringLiteral("u-1002"), QStringLiteral("沈砚"), QStringLiteral("同感，打斗那段略长。"), second, false, daysAgo(2, 60)},
                          {{}, QStringLiteral("u-1003"), QStringLiteral("审核员"), QStringLiteral("期待修订。"), second, false, daysAgo(2, 90)},
                          {{}, QStringLiteral("u-1001"), QStringLiteral("林夕"), QStringLiteral("第三章明天更新。"), {}, false, daysAgo(1)},
                      });
}

} // namespace inkvale::test
