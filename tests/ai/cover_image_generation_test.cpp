/*
 * Covers the way from a work's details to cover pictures: the inputs become a prompt, the service
 * sends it to the fake gateway, and the answer is parsed into candidates. The first tests check
 * prompt text and parsing without a network. The service tests then script gateway replies and
 * read the logged requests, following the idempotency key that ties a generation to its recovery
 * and its retry. The generator sends one request per variant, so those tests recognise a variant
 * by the wording of its prompt, not by arrival order.
 */
#include "ai_gateway_fixture.h"
#include "features/ai/data/direct_cover_image_generator.h"

#include <QColor>

namespace inkvale::test {
namespace {

using Reply = LoopbackHttpServer::Reply;

// Untidy on purpose: a padded title, a summary broken over lines, four tags and a blank note among
// the world notes. The prompt tests expect all of it cleaned up.
CoverPromptInputs sampleInputs() {
    CoverPromptInputs inputs;
    inputs.title = QStringLiteral(" 青云志 ");
    inputs.summary = QStringLiteral("少年入山门，\n\n  一路问道");
    inputs.typeLabel = QStringLiteral("东方玄幻");
    inputs.genreLabel = QStringLiteral("长篇");
    inputs.authorName = QStringLiteral("墨川");
    inputs.protagonistName = QStringLiteral("林风");
    inputs.protagonistGender = QStringLiteral("男");
    inputs.protagonistTags = {QStringLiteral("坚韧"), QStringLiteral("机敏"), QStringLiteral("孤傲"), QStringLiteral("多余")};
    inputs.protagonistStage = QStringLiteral("筑基");
    inputs.protagonistSummary = QStringLiteral("外冷内热");
    // The blank note must not use up one of the three places: the prompt keeps the first, third
    // and fourth entries and drops the fifth.
    inputs.worldNotes = {QStringLiteral("九州"), QStringLiteral(" "), QStringLiteral("宗门林立"), QStringLiteral("灵脉"),
                         QStringLiteral("第四条")};
    return inputs;
}

TEST(CoverPromptInputs, StoryContextCountsWordsOrSummaryCodePoints) {
    struct Case {
        qint64 words;
        QString summary;
        bool enough;
    };
    // This character lies outside the basic plane and takes two UTF-16 units, so 49 of them have a
    // size of 98. Counting units instead of code points would wrongly pass the limit of 50.
    const QString astral = QString::fromUcs4(U"𠀀");
    // Either measure is enough alone, and they are not added up: 49 words with a 49-character
    // summary still fails. In the fourth case the three trailing spaces would bring 49 code points
    // to 52, so they must not count.
    const QList<Case> cases{{50, QString(), true},
                            {0, QString(50, QLatin1Char('x')), true},
                            {49, QString(49, QLatin1Char('x')), false},
                            {0, astral.repeated(49) + QStringLiteral("   "), false},
                            {0, astral.repeated(50), true}};
    for (const Case &c : cases) {
        CoverPromptInputs inputs;
        inputs.wordCount = c.words;
        inputs.summary = c.summary;
        EXPECT_EQ(inputs.hasEnoughStoryContext(), c.enough) << c.words << ' ' << c.summary.size();
    }
    CoverPromptInputs none;
    // An ideographic space counts as blank, so a name made of it is no protagonist.
    none.protagonistName = QStringLiteral("\u3000");
    EXPECT_FALSE(none.hasProtagonist());
}

TEST(CoverPrompt, WritesTheFourteenLinesInOrder) {
    // The first flag asks for the author's name on the cover, the second forbids people, and the
    // last argument is the zero-based variant that selects the visual direction line.
    const QString prompt = DirectCoverImageGenerator::buildPrompt(true, false, sampleInputs(), QStringLiteral("金色调。"), 2);
    const QStringList expected{
        "生成一张完整、可直接上架的中文商业小说封面，竖版2:3，适合手机缩略图阅读。",
        "【书名｜必须逐字照抄】原文：「青云志」，共3个字符，按顺序为 第1字「青」、第2字「云」、第3字「志」。",
        "这些字一个不多一个不少：不得用近形字、同音字、繁体字、异体字、拼音或英文替代，不得增删笔画或改写偏旁。",
        "书名排版、字体与艺术造型由画面设计自由决定（横排、竖排、变形艺术字都可以），但每个字都必须准确、完整、可辨认；若某种造型会让字形失真，以字形准确为先，改用更规整的字体。",
        "【题材与篇幅】东方玄幻 · 长篇。",
        "【风格锚点】东方幻想史诗感：仙山云海、灵气光效、厚重金属感与暗色天空的强对比。",
        "【故事内核】少年入山门， 一路问道。",
        "【人物】主体人物：主角「林风」（男性；坚韧、机敏、孤傲；当前境界：筑基）。人物气质：外冷内热。按上述人物设定绘制，不要画成与本作无关的通用网红脸。",
        "【世界设定】九州；宗门林立；灵脉。",
        "【本方案视觉方向】以符号化意象、现代构成和大胆配色呈现，书名采用高辨识度的设计字体。",
        "在画面中准确绘制作者名：「墨川」，明显小于书名。",
        "补充要求：金色调。。",
        "避免无关文字、Logo、水印、界面元素和剧透；主体清晰、视觉完整、书名醒目。",
        "【文字校验】画面中的书名必须是「青云志」（共3字，作者名「墨川」照抄），逐字核对顺序与字形；写错一个字即不合格。",
    };
    // Comparing the whole list catches a missing, extra or moved line as well as changed wording.
    EXPECT_EQ(prompt.split(QLatin1Char('\n')), expected);
}

TEST(CoverPrompt, EdgeCasesOfTheInputs) {
    // Returns the first line with that start, or an empty string when the prompt has none, so a
    // missing line shows up as a failed comparison.
    auto lineOf = [](const QString &prompt, const QString &start) {
        for (const QString &line : prompt.split(QLatin1Char('\n'))) {
            if (line.startsWith(start)) return line;
        }
        return QString();
    };
    CoverPromptInputs bare;
    // Three UTF-16 units but two characters. The title must be counted and numbered by code point,
    // or the first character would be split into two halves.
    bare.title = QStringLiteral("𠀀山");
    bare.typeLabel = QStringLiteral("修真仙侠");
    QString prompt = DirectCoverImageGenerator::buildPrompt(true, false, bare, QString(), 0);
    EXPECT_TRUE(prompt.contains(QStringLiteral("共2个字符，按顺序为 第1字「𠀀」、第2字「山」。")));
    EXPECT_EQ(lineOf(prompt, QStringLiteral("【风格锚点】")), QStringLiteral("【风格锚点】东方修仙美学：云雾山峦、飘逸长衫、剑光与法阵点缀。"));
    // Both tables are searched in their own order, and "仙侠" leads "修真" in each.
    EXPECT_EQ(lineOf(prompt, QStringLiteral("【人物】")),
              QStringLiteral("【人物】主体人物：一位青衫修士或仙子，持剑立于云海之上。"));
    // The label starts with 武侠, yet the figure for 修真 is expected: the order of the table decides,
    // not the position in the label.
    bare.typeLabel = QStringLiteral("武侠修真");
    EXPECT_EQ(lineOf(DirectCoverImageGenerator::buildPrompt(true, false, bare, QString(), 0), QStringLiteral("【人物】")),
              QStringLiteral("【人物】主体人物：一位修真者，手持法器、周身灵光。"));
    // This still reads the first prompt, since the call above did not assign its result. The
    // author's name was asked for but is empty, so the line turns into a ban on any signature, and
    // the closing check leaves the author out too.
    EXPECT_TRUE(prompt.contains(QStringLiteral("不要出现作者名或任何其他署名。")));
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("（共2字），逐字核对顺序与字形；写错一个字即不合格。")));
    // An empty summary and an empty hint remove their lines altogether instead of leaving bare
    // headings.
    EXPECT_FALSE(prompt.contains(QStringLiteral("【故事内核】")) || prompt.contains(QStringLiteral("补充要求")));

    // This type has a style of its own but no figure, so the two lookups fall back independently:
    // the style line is specific and the figure line is the general one.
    bare.typeLabel = QStringLiteral("灵异");
    prompt = DirectCoverImageGenerator::buildPrompt(false, false, bare, QString(), 0);
    EXPECT_EQ(lineOf(prompt, QStringLiteral("【人物】")), QStringLiteral("【人物】主体人物：一位与书名气质相符的主体人物。"));
    EXPECT_EQ(lineOf(prompt, QStringLiteral("【风格锚点】")), QStringLiteral("【风格锚点】阴森超自然氛围：冷雾、暗部阴影、诡异光源。"));

    // A named lead replaces the figure chosen by type. With no gender, tags or stage, the brackets
    // after the name are left out too.
    CoverPromptInputs lead = bare;
    lead.protagonistName = QStringLiteral("林风");
    prompt = DirectCoverImageGenerator::buildPrompt(false, false, lead, QString(), 1);
    EXPECT_EQ(lineOf(prompt, QStringLiteral("【人物】")),
              QStringLiteral("【人物】主体人物：主角「林风」。按上述人物设定绘制，不要画成与本作无关的通用网红脸。"));
    // The sample has a full protagonist, so this shows that the ban on people wins and that the
    // name does not slip into another line.
    prompt = DirectCoverImageGenerator::buildPrompt(false, true, sampleInputs(), QString(), 1);
    EXPECT_EQ(lineOf(prompt, QStringLiteral("【人物】")), QStringLiteral("【人物】画面禁止出现任何人物、人形剪影或人物肖像。"));
    EXPECT_FALSE(prompt.contains(QStringLiteral("林风")));

    CoverPromptInputs longSummary = bare;
    // The mixed whitespace collapses to one space, leaving 150 + 1 + 150 = 301 characters. The
    // expected line keeps 150 + 1 + 89 = 240 and then an ellipsis, so the cut is made after the
    // collapsing.
    longSummary.summary = QString(150, QChar(0x5b57)) + QStringLiteral(" \n\t ") + QString(150, QChar(0x5b57));
    prompt = DirectCoverImageGenerator::buildPrompt(false, false, longSummary, QString(), 3);
    EXPECT_EQ(lineOf(prompt, QStringLiteral("【故事内核】")),
              QStringLiteral("【故事内核】") + QString(150, QChar(0x5b57)) + QLatin1Char(' ') + QString(89, QChar(0x5b57)) +
                  QStringLiteral("…。"));

    CoverPromptInputs untitled = bare;
    // A title of nothing but an ideographic and a plain space is treated as empty.
    untitled.title = QStringLiteral("\u3000 ");
    try {
        DirectCoverImageGenerator::buildPrompt(false, false, untitled, QString(), 0);
        ADD_FAILURE() << "an empty title was accepted";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Work title is required"));
    }
    // Variants run from 0 to 3; the long summary above used 3, so 4 is the first one refused.
    EXPECT_THROW(DirectCoverImageGenerator::buildPrompt(false, false, bare, QString(), 4), ArgumentError);
}

TEST(CoverImageCandidates, ParserKeepsUsableDistinctPictures) {
    const QString png = fakeai::pngDataUri();
    // Two of the eight entries survive. The second repeats both id and address of the first and is
    // dropped although its prompt differs, while the third shares the id but has another address
    // and stays. The others fail on a plain http address, a file address, an empty address, a
    // missing id, or not being an object.
    const Json response = {{"images",
                            Json::array({Json{{"candidateId", "a"}, {"assetUri", json::toStd(png)}},
                                         Json{{"candidateId", "a"}, {"assetUri", json::toStd(png)}, {"prompt", "dup"}},
                                         Json{{"candidateId", "a"}, {"assetUri", "https://cdn.example/a.png"}},
                                         Json{{"candidateId", "b"}, {"assetUri", "http://cdn.example/b.png"}},
                                         Json{{"candidateId", "c"}, {"assetUri", "file:///etc/passwd"}},
                                         Json{{"candidateId", "d"}, {"assetUri", ""}},
                                         Json{{"assetUri", json::toStd(png)}}, Json("not an object")})}};
    const QList<CoverImageCandidate> candidates = CoverImageCandidateParser::parse(response);
    ASSERT_EQ(candidates.size(), 2);
    // Of two duplicates the first is kept, so the later entry's prompt does not appear.
    EXPECT_EQ(candidates[0].prompt, QString());
    EXPECT_EQ(candidates[1].assetUri, QStringLiteral("https://cdn.example/a.png"));
    // A value that is not a list reads as no pictures, but an entry whose id has the wrong type is
    // an error and not skipped.
    EXPECT_TRUE(CoverImageCandidateParser::parse(Json{{"images", "none"}}).isEmpty());
    EXPECT_THROW(CoverImageCandidateParser::parse(Json{{"images", Json::array({Json{{"candidateId", 7}}})}}),
                 AppException);

    // Reading a single candidate is lenient: the id is trimmed, a number may come as text, "512px"
    // becomes 0 and a plain http thumbnail becomes empty.
    const CoverImageCandidate read = CoverImageCandidate::fromJson(
        Json{{"candidateId", " x "}, {"mimeType", ""}, {"width", "512"}, {"height", "512px"}, {"thumbnailUri", "http://a/b"}});
    EXPECT_EQ(read.candidateId, QStringLiteral("x"));
    EXPECT_EQ(read.mimeType, QString());
    EXPECT_EQ(read.width, 512);
    EXPECT_EQ(read.height, 0);
    EXPECT_EQ(read.thumbnailUri, QString());
    // The default type applies when the field is absent; the blank one above stayed empty.
    EXPECT_EQ(CoverImageCandidate::fromJson(Json::object()).mimeType, QStringLiteral("image/png"));
    // The candidate read above has an empty type, so toJson must write it out: left out, it would
    // read back as image/png and the two would differ.
    EXPECT_EQ(CoverImageCandidate::fromJson(read.toJson()), read);
}

TEST(CoverImageCandidates, DataUrisDecodeOnlyWhenWellFormed) {
    const QByteArray picture = solidPng(QColor(10, 20, 30));
    const QString good = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(picture.toBase64());
    EXPECT_EQ(CoverImageCandidate::decodeDataUri(good), picture);
    // The payload is decoded as base64 even without the base64 marker: QUJD gives ABC.
    EXPECT_EQ(CoverImageCandidate::decodeDataUri(QStringLiteral("data:,QUJD")), QByteArray("ABC"));
    // 27,962,028 letters and one equals sign make 27,962,029 characters, one more than the payload
    // accepted at the end of these checks.
    const QString tooLong = QStringLiteral("data:;base64,") + QString(27'962'029, QLatin1Char('A')).chopped(1) + "=";
    // In turn: no comma, an empty payload, characters outside the alphabet, an address that is not
    // a data URI, and the overlong payload. The failure message is cut to 40 characters because
    // the last one is huge.
    for (const QString &bad : {QStringLiteral("data:image/png;base64"), QStringLiteral("data:image/png;base64,"),
                               QStringLiteral("data:;base64,@@@"), QStringLiteral("https://a/b.png"), tooLong})
        EXPECT_FALSE(CoverImageCandidate::decodeDataUri(bad)) << bad.left(40).toStdString();
    EXPECT_TRUE(CoverImageCandidate::decodeDataUri(QStringLiteral("data:;base64,") + QString(27'962'028, QLatin1Char('A'))));

    // Without a thumbnail the preview comes from the picture itself.
    CoverImageCandidate candidate = CoverImageCandidate::fromJson(Json{{"assetUri", json::toStd(good)}});
    EXPECT_EQ(candidate.previewBytes(), picture);
    candidate = CoverImageCandidate::fromJson(
        Json{{"assetUri", json::toStd(good)}, {"thumbnailUri", "https://cdn.example/t.png"}});
    // A remote thumbnail has no bytes at hand, and the preview does not fall back to the picture,
    // whose own bytes can still be read.
    EXPECT_FALSE(candidate.previewBytes());
    EXPECT_EQ(candidate.assetBytes(), picture);
}

class CoverImageServiceTest : public AiGatewayFixture {
protected:
    // Answers each variant by the visual direction its prompt carries.
    void answerVariants(std::function<Reply(int variant)> answer) {
        backEnd.handle(QStringLiteral("POST"), fakeai::generatePath, [answer](FakeRequest &request) {
            const QString prompt = request.text("prompt").value_or(QString());
            // The position in this list is the variant number, so the order must match the
            // directions that buildPrompt writes for 0 to 3.
            const QStringList marks{QStringLiteral("立体艺术字"), QStringLiteral("书法艺术字"), QStringLiteral("设计字体"),
                                    QStringLiteral("材质质感")};
            for (int i = 0; i < marks.size(); ++i) {
                if (prompt.contains(marks[i])) return answer(i);
            }
            // Reached when a prompt carries none of the four phrases, so changed wording surfaces
            // as a failed generation with its own code.
            return Reply::json(400, Json{{"code", "bad_prompt"}});
        });
    }
    // The request id given here becomes part of the candidate's id, as in v3-req-3-0.
    static Reply image(const char *requestId) {
        return Reply::json(200, Json{{"ok", true},
                                     {"requestId", requestId},
                                     {"data", Json::array({Json{{"url", json::toStd(fakeai::pngDataUri())}}})}});
    }
    // Gives the key of the first logged request for that variant, or an empty string if none was
    // sent. Clear the log between rounds, or the older round answers. The list has three phrases,
    // so the variant must be 0 to 2.
    QString keyOfVariant(int variant) {
        static const QStringList marks{QStringLiteral("立体艺术字"), QStringLiteral("书法艺术字"), QStringLiteral("设计字体")};
        for (const FakeRequest &request : aiRequests(fakeai::generatePath)) {
            if (request.text("prompt").value_or(QString()).contains(marks[variant]))
                return QString::fromUtf8(request.header("Idempotency-Key").value_or(QByteArray()));
        }
        return QString();
    }
};

TEST_F(CoverImageServiceTest, GenerationRequestAndItsCandidates) {
    backEnd.script(QStringLiteral("POST"), fakeai::generatePath,
                   {Reply::json(200, Json{{"ok", true}, {"data", Json::array({Json{{"url", "https://cdn/x.png"}}, Json::object()})},
                                          {"billing", {{"billedUnits", 10}}}})});
    auto ai = service();
    // The prompt is trimmed and joined to the brief's prompt with a line break. The blank hint
    // adds nothing, and the blank size is replaced by 1024x1536 in the request.
    const Json request = {{"prompt", " 山门 "}, {"brief", {{"prompt", "金色"}}}, {"userHint", " "}, {"size", " "}, {"imageCount", 2}};
    const Json answer = blockingWait(ai->generateCoverImages(QStringLiteral("advanced"), request));
    const FakeRequest sent = backEnd.last(QStringLiteral("POST"), fakeai::generatePath);
    // The body is compared as text, which also fixes the order of its fields.
    EXPECT_EQ(sent.body.toStdString(),
              R"({"action":"generateCoverImage","qualityTier":"advanced","prompt":"山门\n金色","size":"1024x1536","imageCount":2})");
    EXPECT_EQ(sent.header("Accept"), QByteArray("application/json"));
    EXPECT_TRUE(sent.header("Idempotency-Key"));
    // The reply has no request id, so the candidate is numbered image-0, and its one address
    // serves as picture and thumbnail.
    EXPECT_EQ(answer["images"][0], Json({{"candidateId", "image-0"}, {"prompt", "山门\n金色"}, {"assetUri", "https://cdn/x.png"},
                                          {"thumbnailUri", "https://cdn/x.png"}}));
    // An entry without an address keeps its place with an empty value here; the parser is the step
    // that drops it.
    EXPECT_EQ(answer["images"][1]["assetUri"], "");
    EXPECT_EQ(CoverImageCandidateParser::parse(answer).size(), 1);
    EXPECT_EQ(billings.size(), 1);

    try {
        blockingWait(ai->generateCoverImages(QStringLiteral("standard"), Json{{"prompt", " "}}));
        ADD_FAILURE() << "an empty prompt was sent";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("request"));
        EXPECT_EQ(error.message(), QStringLiteral("A cover prompt is required."));
    }
    // With the sequence set to 7, the generation refused for lack of a token takes 8 and the next
    // id ends in 9. The key is therefore drawn before the sign-in check fails.
    setAiOperationSequenceForTesting(7);
    token.clear();
    EXPECT_TRUE(failureIs<AiAuthRequiredException>(failureOf(ai->generateCoverImages(QStringLiteral("standard"), request))));
    EXPECT_TRUE(newOperationId().endsWith(QStringLiteral("-9"))) << "the refused generation used a key";
    // Still the one request from the start: neither the blank prompt nor the missing token reached
    // the gateway.
    EXPECT_EQ(aiRequests(fakeai::generatePath).size(), 1);
}

TEST_F(CoverImageServiceTest, TaskQueryRecoversOrAnswersNothing) {
    auto ai = service();
    const Json generated = blockingWait(ai->generateCoverImages(QStringLiteral("standard"), Json{{"prompt", "山"}}));
    const QString key = QString::fromUtf8(*backEnd.last(QStringLiteral("POST"), fakeai::generatePath).header("Idempotency-Key"));
    // The leading space must be trimmed, or the task path would not match the key.
    const auto recovered = blockingWait(ai->fetchCoverImagesByOperation(QStringLiteral(" ") + key));
    ASSERT_TRUE(recovered);
    EXPECT_EQ((*recovered)["images"][0]["candidateId"], json::toStd(key + QStringLiteral("-0")));
    EXPECT_EQ((*recovered)["images"][0]["assetUri"], generated["images"][0]["assetUri"]);
    EXPECT_FALSE(backEnd.last(QStringLiteral("GET"), fakeai::taskPath(key)).header("Idempotency-Key"));

    EXPECT_FALSE(blockingWait(ai->fetchCoverImagesByOperation(QStringLiteral("unknown/id"))));
    // The slash in the id is percent-encoded, so it stays within one path segment.
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), fakeai::taskPath(QStringLiteral("unknown%2Fid"))).size(), 1);
    const int before = backEnd.requests().size();
    // A blank id answers nothing without asking the gateway, hence the unchanged request count.
    EXPECT_FALSE(blockingWait(ai->fetchCoverImagesByOperation(QStringLiteral("  "))));
    EXPECT_EQ(backEnd.requests().size(), before);
    // The first reply has ok set to false and reads as nothing found, not as an error. The second
    // has pictures but no request id, so its candidate is called recovered-0.
    backEnd.script(QStringLiteral("GET"), fakeai::taskPath(QStringLiteral("t1")),
                   {Reply::json(200, Json{{"ok", false}}),
                    Reply::json(200, Json{{"ok", true}, {"data", Json::array({Json{{"url", "data:,QQ=="}}})}})});
    EXPECT_FALSE(blockingWait(ai->fetchCoverImagesByOperation(QStringLiteral("t1"))));
    EXPECT_EQ((*blockingWait(ai->fetchCoverImagesByOperation(QStringLiteral("t1"))))["images"][0]["candidateId"],
              "recovered-0");
}

TEST_F(CoverImageServiceTest, VariantsRunTogetherAndPartialSuccessIsKept) {
    auto ai = service();
    DirectCoverImageGenerator generator(*ai);
    // Variants 0 and 1 fail and 2 succeeds. One success is enough for generate to return instead
    // of raising.
    answerVariants([](int variant) {
        return variant == 2 ? image("req-3") : Reply::json(500, Json{{"code", "upstream_error"}});
    });
    const QList<CoverImageCandidate> candidates =
        blockingWait(generator.generate(3, false, false, sampleInputs(), QStringLiteral("standard"), QString()));
    ASSERT_EQ(candidates.size(), 1);
    // The id joins the variant counted from one, the request id and the picture's index, which
    // keeps pictures of different variants apart.
    EXPECT_EQ(candidates[0].candidateId, QStringLiteral("v3-req-3-0"));
    for (const FakeRequest &request : aiRequests(fakeai::generatePath)) {
        EXPECT_EQ(request.json->value("imageCount", 0), 1);
        EXPECT_EQ(request.json->value("size", std::string()), "1024x1536");
    }

    // A count must be 1 to 3. Clearing the log first lets the check show that 0 and 4 are refused
    // before anything is sent.
    for (int count : {0, 4}) {
        backEnd.clearLog();
        EXPECT_THROW(blockingWait(generator.generate(count, false, false, sampleInputs(), "standard", QString())),
                     ArgumentError);
        EXPECT_TRUE(backEnd.requests().isEmpty());
    }
}

TEST_F(CoverImageServiceTest, AllVariantsFailingRaiseVariantZeroAndKeepEveryTimedOutKey) {
    BackendAiServiceOptions options;
    options.imageGenerateTimeoutMs = 300;
    auto ai = service(options);
    DirectCoverImageGenerator generator(*ai);
    // Variant 1 gets no answer and runs into the 300 ms limit, while 0 and 2 are rejected at once.
    answerVariants([](int variant) {
        return variant == 1 ? Reply::noAnswer() : Reply::json(500, Json{{"code", "upstream_rejected"}});
    });
    const auto error =
        failureOf(generator.generate(3, false, false, sampleInputs(), QStringLiteral("standard"), QString()));
    EXPECT_TRUE(failureIs<AiGatewayException>(error));
    EXPECT_EQ(failureCode(error), QStringLiteral("upstream_rejected"));
    // The rejected variants leave no pending key: they were answered, so there is nothing to
    // recover for them.
    EXPECT_EQ(generator.pendingOperationIds(), QStringList{keyOfVariant(1)});

    // Variant 0 timing out alone: its key comes with the failure.
    backEnd.clearLog();
    // Variant 1 is answered, but without any pictures, so there is no success to return and
    // variant 0's time-out is raised.
    answerVariants([](int variant) { return variant == 0 ? Reply::noAnswer() : Reply::json(200, Json{{"ok", true}}); });
    const auto timeout = failureOf(generator.generate(2, false, false, sampleInputs(), QStringLiteral("standard"), QString()));
    try {
        std::rethrow_exception(timeout);
    } catch (const AiImageTimeoutException &e) {
        EXPECT_EQ(e.operationId(), keyOfVariant(0));
    } catch (...) {
        ADD_FAILURE() << "variant 0's time-out was not raised";
    }
    // The list describes the latest run: the key left pending by the run before is gone.
    EXPECT_EQ(generator.pendingOperationIds(), QStringList{keyOfVariant(0)});

    // A retry of that generation sends the same keys.
    const QStringList firstKeys{keyOfVariant(0), keyOfVariant(1)};
    // The keys had to be read before this, since keyOfVariant searches the log. Afterwards it sees
    // the retry alone.
    backEnd.clearLog();
    answerVariants([](int) { return image("again"); });
    // Keys are matched to variants by position, and variant 1 gets its old key back although it
    // had not timed out.
    blockingWait(generator.generate(2, false, false, sampleInputs(), QStringLiteral("standard"), QString(), firstKeys));
    EXPECT_EQ((QStringList{keyOfVariant(0), keyOfVariant(1)}), firstKeys);
}

TEST_F(CoverImageServiceTest, ImageCallsRenewARefusedToken) {
    BackendAiServiceOptions options;
    options.refreshToken = renewal();
    auto ai = service(options);
    // The first request now goes out with a token the gateway refuses; the service renews it and
    // sends the request again.
    expireToken();
    const Json answer = blockingWait(ai->generateCoverImages(QStringLiteral("standard"), Json{{"prompt", "山"}}));
    EXPECT_EQ(answer["images"].size(), 1u);
    const auto sent = aiRequests(fakeai::generatePath);
    ASSERT_EQ(sent.size(), 2);
    // The repeat must carry the same key, so that both attempts count as one operation.
    EXPECT_EQ(sent[0].header("Idempotency-Key"), sent[1].header("Idempotency-Key"));
}

} // namespace
} // namespace inkvale::test
