/*
 * Answers the AI routes of the fake back end with scripted replies, so tests run against fixed
 * texts instead of a model. Three POST routes give a JSON answer, an event stream or a generated
 * picture, and a GET route looks up pictures already generated. The JSON route picks a reply from
 * the request's action and, for chapter summaries, from the wording of the prompt; the matching
 * reply builder then copies titles, numbers or sentences out of that prompt. The model object
 * passed at installation carries state between requests: picture tasks, chapters that have already
 * timed out, delays and a test's own hook.
 */
#include "fake_ai_gateway.h"

#include <QColor>
#include <QRegularExpression>

#include <algorithm>

namespace inkvale::test {

namespace fakeai {

// One event is one line, ended by a single newline with no blank line after it. Pieces built from
// this can be joined in order without further separators.
QByteArray eventLine(const Json &event) { return "data: " + QByteArray::fromStdString(event.dump()) + "\n"; }

QByteArray chunkLine(const QString &content) {
    return eventLine(Json{{"type", "chunk"}, {"content", json::toStd(content)}});
}

QByteArray doneLine(const Json &billing) {
    return eventLine(Json{{"type", "done"}, {"deliveryStatus", "complete"}, {"billing", billing}});
}

// The token counts under "usage" are the same for each reply; a test that cares about cost sets
// "billing" instead.
LoopbackHttpServer::Reply jsonOk(const Json &data, const Json &billing) {
    Json body = Json::object();
    body["ok"] = true;
    body["data"] = data;
    body["billing"] = billing;
    body["usage"] = Json{{"promptTokens", 812}, {"completionTokens", 95}, {"reasoningTokens", 0}};
    return LoopbackHttpServer::Reply::json(200, body);
}

LoopbackHttpServer::Reply stream(QList<QByteArray> pieces, int delayMs) {
    return LoopbackHttpServer::Reply::streamed(std::move(pieces), delayMs);
}

QString pngDataUri() {
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(solidPng(QColor(200, 80, 40), 4, 6).toBase64());
}

Json chapterTitleCandidates() {
    return Json::parse(R"({"candidates":[
        {"style":"balanced","title":"雨夜归人","reason":"点出本章的时间与人物的归来。"},
        {"style":"poetic","title":"灯下残雪","reason":"以灯与雪的意象写重逢的冷暖。"},
        {"style":"plain","title":"旧友敲门","reason":"直接说出本章发生的事。"},
        {"style":"suspense","title":"门外是谁","reason":"只留下敲门声，不说来人。"}]})");
}

// Long enough to exercise a client that shows prose as it arrives. The stream takes no input, so
// repeated runs give the same text.
LoopbackHttpServer::Reply chapterProseStream() {
    static const QStringList paragraphs{
        QStringLiteral("夜里的雨下得很密，檐下的灯笼被风吹得摇摇晃晃，青石板上积起一层薄薄的水光。"),
        QStringLiteral("沈砚合上账簿，听见院门外传来三声轻叩，不急不缓，像是来人早已算好了时辰。"),
        QStringLiteral("他提灯走过回廊，脚步落在木板上几乎没有声音，只有雨水顺着瓦当一串串滴落。"),
        QStringLiteral("门闩拉开的一瞬，一股带着泥土气味的冷风扑面而来，门外站着一个披着蓑衣的人。"),
        QStringLiteral("那人抬起头，斗笠下是一张被风霜磨得粗糙的脸，眉间一道旧疤在灯光里若隐若现。"),
        QStringLiteral("沈砚愣了片刻，才认出这是十年前离开镇子的林舟，那时他们都还只是学堂里的少年。"),
    };
    QList<QByteArray> pieces;
    // The length is tested before a paragraph is added, so the text passes 1,800 by less than one
    // paragraph. The two newlines after each paragraph count too.
    QString text;
    // About 1,800 characters in pieces of one paragraph.
    for (int round = 0; text.size() < 1800; ++round) {
        // The index wraps round the six paragraphs: round 6 sends the first one again.
        const QString paragraph = paragraphs.at(round % paragraphs.size()) + QStringLiteral("\n\n");
        text += paragraph;
        pieces << chunkLine(paragraph);
    }
    pieces << doneLine(Json{{"billedUnits", 12}, {"balance", 88}});
    return stream(pieces, 15);
}

namespace {

// Looks at the first message alone and does not check its role. A missing body, an empty list or
// content that is not a string counts as no match, so the caller goes on to its next test.
bool systemMessageStartsWith(const FakeRequest &request, const QString &prefix) {
    if (!request.json) return false;
    const Json messages = request.json->value("messages", Json::array());
    if (!messages.is_array() || messages.empty() || !messages.front().is_object()) return false;
    const Json content = messages.front().value("content", Json());
    return content.is_string() && json::toQString(content.get<std::string>()).startsWith(prefix);
}

} // namespace

bool isRegionNavigation(const FakeRequest &request) {
    return systemMessageStartsWith(request, QStringLiteral("你负责长篇小说的临时区域导航"));
}

// Told by the second message, unlike its neighbours, which go by the system message. It needs a
// parsed body: request.json is read without a test here.
bool isSummarySync(const FakeRequest &request) {
    const Json messages = request.json->value("messages", Json::array());
    const QString user = messages.size() > 1 ? json::toQString(messages.at(1).value("content", std::string())) : QString();
    return user.startsWith(QStringLiteral("同步方向："));
}

Json summarySyncReply(const FakeRequest &request) {
    // The target's current summary from the prompt, so each target gets a reply of its own.
    const Json messages = request.json->value("messages", Json::array());
    const QString user = messages.size() > 1 ? json::toQString(messages.at(1).value("content", std::string())) : QString();
    // Captures the rest of the line after the label. "当前目标概要：林舟入城" gives "（同步后）林舟入城"; a missing or
    // blank summary gives the fixed sentence instead.
    const QRegularExpression current(QStringLiteral("当前目标概要：([^\\n]*)"));
    const QRegularExpressionMatch match = current.match(user);
    const QString target = match.hasMatch() ? match.captured(1).trimmed() : QString();
    const QString summary = target.isEmpty() ? QStringLiteral("（同步后）这一段的新概要。")
                                             : QStringLiteral("（同步后）") + target;
    return Json{{"summary", json::toStd(summary)}};
}

// The prefix is short, so it takes in each system message that opens this way, whatever follows. A
// summarizeChapter request that matches here is never tested as a summary sync, because the JSON
// route asks this first.
bool isSummaryLadder(const FakeRequest &request) {
    return systemMessageStartsWith(request, QStringLiteral("你是长篇小说"));
}

Json summaryLadderReply(const FakeRequest &request) {
    // The node's title from the user message's first line, so replies differ node by node.
    const Json messages = request.json->value("messages", Json::array());
    const QString user = messages.size() > 1 ? json::toQString(messages.at(1).value("content", std::string())) : QString();
    const QRegularExpression titled(QStringLiteral("归纳成「([^」]*)」"));
    const QRegularExpressionMatch match = titled.match(user);
    const QString title = match.hasMatch() ? match.captured(1) : QStringLiteral("这一段");
    QString summary = QStringLiteral("「") + title + QStringLiteral("」里，林舟从山村出发，循着旧信里的线索进入临川城。");
    const QStringList beats = {
        QStringLiteral("他在城门口与守卫周旋，借着商队的掩护混入城中，却发现师父留下的信物早已被人调包。"),
        QStringLiteral("苏晚在茶楼里认出了他，两人一番试探后暂时结盟，约定先查清信物的下落，再决定要不要向城主坦白。"),
        QStringLiteral("夜里，城西的旧宅起火，火场里找到的半张地图指向城外的断桥，所有人都明白，真正的对手已经盯上了他们。"),
        QStringLiteral("城主沉默良久，只说旧案牵连太广，要他三日之内拿出真凭实据，否则便以私闯之罪论处。"),
        QStringLiteral("苏晚连夜翻查茶楼的旧账，发现调包信物的人曾在半月前出入城主府，线索由此绕回了原点。"),
        QStringLiteral("林舟决定不再隐藏身份，次日清晨独自去见城主，把旧信摊在案上，局势由此急转。"),
    };
    for (const QString &sentence : beats) summary += sentence;
    // Just "summary" varies with the node; the turn, open threads and entity changes are the same
    // for all nodes, so a test can compare them directly.
    return Json{{"summary", json::toStd(summary)},
                {"turn", "林舟决定不再隐藏身份，独自去见城主"},
                {"openThreads", Json::array({"被调包的信物落在谁手里", "断桥那头等着他们的是什么人"})},
                {"entityChanges", Json::array({"林舟：隐姓埋名→公开身份"})}};
}

// The planner's outline request; a beat's chapter plan shares its system message but lists slots.
bool isChapterOutline(const FakeRequest &request) {
    // The system message alone cannot tell an outline from a chapter plan, so the heading of the
    // chapter list in the user message decides.
    if (!systemMessageStartsWith(request, QStringLiteral("你是小说章节规划编辑"))) return false;
    const Json messages = request.json->value("messages", Json::array());
    const QString user = messages.size() > 1 ? json::toQString(messages.at(1).value("content", std::string())) : QString();
    return user.contains(QStringLiteral("需要展开的正式章节（每章一条）："));
}

Json chapterOutlineReply(const FakeRequest &request) {
    // One "n｜summary" line per chapter the prompt lists as "n：title".
    const Json messages = request.json->value("messages", Json::array());
    const QString user = messages.size() > 1 ? json::toQString(messages.at(1).value("content", std::string())) : QString();
    // Keeps what lies between the list's heading and the reference section. Without a reference
    // section the rest of the message is taken, and without the heading line nothing is, which
    // leaves the summary empty.
    const QString listed = user.section(QStringLiteral("需要展开的正式章节（每章一条）：\n"), 1).section(QStringLiteral("\n相关参考"), 0, 0);
    const QStringList plots = {
        QStringLiteral("林舟在城门外与商队会合，借着夜色混进临川城，却发现师父留下的信物被人调包。"),
        QStringLiteral("苏晚在茶楼认出林舟，两人互相试探后暂时结盟，约定先查清信物的下落。"),
        QStringLiteral("城西旧宅夜里起火，火场中找到的半张地图指向城外断桥，幕后之人开始露出马脚。"),
    };
    QStringList lines;
    for (const QString &line : listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString number = line.section(QStringLiteral("："), 0, 0).trimmed();
        // lines.size() is the number of lines written so far, so the plots go round in threes.
        // "7：雨夜" as the first line gives "7｜" and the first plot; the fourth line gets the first
        // plot again. The number is copied from the prompt, not counted here.
        lines << number + QStringLiteral("｜") + plots.value(lines.size() % plots.size());
    }
    return Json{{"summary", json::toStd(lines.join(QLatin1Char('\n')))}};
}

namespace {

// Reads the second message whatever its role. Any other shape than a string there gives an empty
// text, so the patterns run on it find nothing and the callers use their defaults.
QString userText(const FakeRequest &request) {
    const Json messages = request.json->value("messages", Json::array());
    if (!messages.is_array() || messages.size() < 2 || !messages.at(1).is_object()) return {};
    const Json content = messages.at(1).value("content", Json());
    return content.is_string() ? json::toQString(content.get<std::string>()) : QString();
}

// Titles and summaries are paired by index and must stay equally long. childBatchReply reads both
// up to index 4 without wrapping, so shortening either list means lowering its limit of 5 as well.
const QStringList plannedTitles = {QStringLiteral("雾港初雪"), QStringLiteral("旧信重现"), QStringLiteral("茶楼试探"),
                                   QStringLiteral("断桥夜话"), QStringLiteral("城主设局")};
const QStringList plannedSummaries = {
    QStringLiteral("林舟抵达雾港，在码头遇见护送旧信的商队，察觉有人暗中尾随。"),
    QStringLiteral("师父留下的旧信被人调包，林舟循着残缺的火漆印找到城西旧宅。"),
    QStringLiteral("苏晚在茶楼认出林舟，两人互相试探后暂时结盟，约定共查信物下落。"),
    QStringLiteral("断桥边的夜谈揭开旧案一角，青帮的人影在雾中一闪而过。"),
    QStringLiteral("城主以三日为限逼林舟交出真凭实据，局势骤然收紧。")};

} // namespace

bool isChildBatch(const FakeRequest &request) {
    return systemMessageStartsWith(request, QStringLiteral("你是小说大纲编辑"));
}

Json childBatchReply(const FakeRequest &request) {
    const QRegularExpressionMatch count = QRegularExpression(QStringLiteral("恰好输出 (\\d+) 行")).match(userText(request));
    // The count asked for is held between 1 and 5: "恰好输出 8 行" gives five lines and "恰好输出 0 行"
    // gives one. A prompt with no count gets three.
    const int lines = count.hasMatch() ? std::clamp(count.captured(1).toInt(), 1, 5) : 3;
    QStringList out;
    for (int i = 0; i < lines; ++i) out << plannedTitles.at(i) + QStringLiteral("｜") + plannedSummaries.at(i);
    return Json{{"summary", json::toStd(out.join(QLatin1Char('\n')))}};
}

// This is also true for an outline request, which has the same system message. The JSON route must
// therefore ask isChapterOutline first, or outlines would get a plan reply.
bool isChapterPlan(const FakeRequest &request) {
    return systemMessageStartsWith(request, QStringLiteral("你是小说章节规划编辑"));
}

Json chapterPlanReply(const FakeRequest &request) {
    // One line per slot line "<n>：新章节…" or "<n>：已有章节《<title>》…", in order.
    static const QRegularExpression slotLine(QStringLiteral("^(\\d+)：(?:已有章节《(.*)》|新章节)"),
                                             QRegularExpression::MultilineOption);
    QStringList out;
    QRegularExpressionMatchIterator it = slotLine.globalMatch(userText(request));
    for (int i = 0; it.hasNext(); ++i) {
        const QRegularExpressionMatch match = it.next();
        // An existing chapter keeps its title, while a new one takes the planned title at its
        // position in the list, not at its printed number. If the first two slots are "4：已有章节《雨夜》"
        // and "5：新章节", the replies start "4｜雨夜｜" and "5｜旧信重现｜".
        const QString title = match.captured(2).isEmpty() ? plannedTitles.at(i % plannedTitles.size()) : match.captured(2);
        out << match.captured(1) + QStringLiteral("｜") + title + QStringLiteral("｜") +
                   plannedSummaries.at(i % plannedSummaries.size());
    }
    return Json{{"summary", json::toStd(out.join(QLatin1Char('\n')))}};
}

Json regionNavigationReply(const FakeRequest &request) {
    // The window's chapters from the user message's "第<n>章：" lines; a boundary in the middle.
    const Json messages = request.json->value("messages", Json::array());
    const QString user = messages.size() > 1 ? json::toQString(messages.at(1).value("content", std::string())) : QString();
    // The range comes from the window line of the prompt. Without one, both ends become 1.
    const QRegularExpression window(QStringLiteral("技术窗口：第(\\d+)～(\\d+)章"));
    const QRegularExpressionMatch match = window.match(user);
    const qint64 first = match.hasMatch() ? match.captured(1).toLongLong() : 1;
    const qint64 last = match.hasMatch() ? match.captured(2).toLongLong() : first;
    Json reply = Json::object();
    reply["summary"] = json::toStd(QStringLiteral("第%1至%2章：主角离开故乡，在城中站稳脚跟，与旧友重逢后卷入商会之争。")
                                       .arg(first)
                                       .arg(last));
    reply["turns"] = Json::array({"离乡入城", "旧友重逢"});
    reply["openThreads"] = Json::array({"商会幕后之人尚未露面"});
    // A boundary needs a chapter on both sides, so windows of one or two chapters get none. For
    // chapters 11 to 20 it is (11 + 20) / 2 = 15, and for 4 to 6 it is 5.
    reply["boundaryChapters"] = last - first >= 2 ? Json::array({(first + last) / 2}) : Json::array();
    return reply;
}

} // namespace fakeai

namespace {

LoopbackHttpServer::Reply unauthorizedAi() {
    return LoopbackHttpServer::Reply::json(401, Json{{"code", "unauthorized"}});
}

// The user message of a text request, where the chapter text travels.
QString userMessage(const FakeRequest &request) {
    if (!request.json || !request.json->contains("messages") || !(*request.json)["messages"].is_array()) return {};
    QString text;
    for (const Json &message : (*request.json)["messages"]) {
        if (message.is_object() && message.value("role", std::string()) == "user" && message["content"].is_string()) {
            text += json::toQString(message["content"].get<std::string>());
        }
    }
    return text;
}

// Whole sentences of the chapter text in the prompt, so an analysis quoting them places. The
// chapter's full text follows its "第N章 title" line and is the longest such passage.
QStringList chapterSentences(const QString &prompt) {
    // Chapter numbers may be digits or Chinese numerals, and the heading must end with a newline,
    // since the passage starts right after it.
    static const QRegularExpression heading(QStringLiteral("第[0-9一二三四五六七八九十百千零〇两]+章[^\\n]*\\n"));
    QString body;
    for (QRegularExpressionMatchIterator it = heading.globalMatch(prompt); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString passage = prompt.mid(match.capturedEnd());
        // A passage stops at the next "【", which keeps later bracketed sections of the prompt out
        // of the quotes. With no such mark it runs to the end of the prompt.
        const qsizetype next = passage.indexOf(QStringLiteral("【"));
        if (next >= 0) passage = passage.left(next);
        if (passage.size() > body.size()) body = passage;
    }
    QStringList sentences;
    QString current;
    for (const QChar c : std::as_const(body)) {
        if (c == QLatin1Char('\n')) {
            // Text without an end mark before the line break is dropped, so no quote spans two
            // lines and each one can be found word for word in the chapter.
            current.clear();
            continue;
        }
        current += c;
        // Chinese and English sentence ends, so an English chapter is quoted too.
        if (c == QChar(0x3002) || c == QChar(0xFF01) || c == QChar(0xFF1F) || c == QLatin1Char('.') ||
            c == QLatin1Char('!') || c == QLatin1Char('?')) {
            // Fragments under four characters, end mark included, are left out: "是的。" goes, "他走了。"
            // stays. The buffer is cleared either way, so a dropped fragment does not run into the
            // next sentence.
            if (current.trimmed().size() >= 4) sentences << current.trimmed();
            current.clear();
        }
    }
    return sentences;
}

// The sentence at `index`, wrapping round a short chapter.
QString sentenceAt(const QStringList &sentences, qsizetype index) { return sentences.at(index % sentences.size()); }

// Two leading characters of a sentence as a name (its first word in English); the second name
// differs from the first.
QString nameFrom(const QString &sentence, const QString &taken) {
    // A first character in the ASCII range marks the sentence as English. Words are stripped to
    // their letters, and the first one longer than two letters that is not taken wins: "He took
    // the lamp." gives "took", or "the" when "took" is taken.
    if (!sentence.isEmpty() && sentence.front().unicode() < 0x80) {
        QStringList words = sentence.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString &word : words) word.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
        words.removeAll(QString());
        for (const QString &word : std::as_const(words)) {
            if (word.size() > 2 && word != taken) return word;
        }
    }
    const QString name = sentence.left(2);
    // In "沈砚合上账簿" the name is "沈砚", and "合上" when that is taken. This matters for a chapter of one
    // sentence, where both characters are named from the same text.
    return name == taken ? sentence.mid(2, 2) : name;
}

// An analysis of everything the whole-book run adopts, each quote a sentence of the chapter.
Json chapterAnalysis(const QStringList &sentences) {
    // The lead is named first because the second name has to avoid it.
    const QString lead = nameFrom(sentenceAt(sentences, 0), QString());
    const QString second = nameFrom(sentenceAt(sentences, 1), lead);
    // The quotes below use indexes 0 to 5. A chapter with fewer sentences repeats some of them,
    // but each quote still comes from its text.
    const auto quote = [&](qsizetype index) { return json::toStd(sentenceAt(sentences, index)); };
    Json analysis = Json::object();
    analysis["chapter"] = Json{{"summary", json::toStd(sentences.mid(0, 2).join(QString()))}};
    analysis["characters"] = Json::array({
        Json{{"name", json::toStd(lead)}, {"roleTier", "lead"}, {"summary", "本章出场的主角。"}, {"evidence", quote(0)}},
        Json{{"name", json::toStd(second)}, {"roleTier", "secondary_lead"}, {"summary", "与主角同行的人。"},
             {"evidence", quote(1)}},
    });
    analysis["events"] = Json::array(
        {Json{{"title", "夜半来客"}, {"summary", "有人在夜里来访。"}, {"importance", "high"}, {"evidence", quote(2)}}});
    analysis["worldElements"] = Json::array({Json{{"name", "雾港"}, {"type", "地点"}, {"summary", "终年有雾的港城。"},
                                                  {"importance", "high"}, {"evidence", quote(3)}}});
    analysis["factions"] = Json::array({Json{{"name", "青帮"}, {"summary", "守在码头的帮派。"}, {"evidence", quote(4)}}});
    analysis["foreshadowings"] = Json::array(
        {Json{{"description", "门外的脚步声另有来历。"}, {"importance", "high"}, {"evidence", quote(5)}}});
    return analysis;
}

// The "[timeout]…" title of the chapter under analysis, when it has one.
std::optional<QString> timeoutTitle(const QString &prompt) {
    // Accepts digits and one space before the mark, and returns the whole title with the mark:
    // "第3章 [timeout]雨夜" gives "[timeout]雨夜".
    static const QRegularExpression heading(QStringLiteral("第[0-9]+章 (\\[timeout\\][^\\n]*)"));
    const QRegularExpressionMatch match = heading.match(prompt);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

LoopbackHttpServer::Reply writingStream(const QString &action) {
    QList<QByteArray> pieces;
    if (action == QLatin1String("continueWriting")) {
        for (const char *sentence : {"门外的风忽然停了。", "他侧耳听了一会儿，", "只听见远处有人在唱一支旧歌。",
                                     "灯芯噼啪一响，屋里又亮了几分。"}) {
            pieces << fakeai::chunkLine(QString::fromUtf8(sentence));
        }
    } else if (action == QLatin1String("nextHint")) {
        for (const char *line : {"- 他把灯放在桌上，没有说话。\n", "- 窗外传来第二声敲门。\n", "- 她终于抬起头来。"}) {
            pieces << fakeai::chunkLine(QString::fromUtf8(line));
        }
    } else {
        // Covers the remaining writing actions, which offer two candidates. The headings arrive as
        // chunks of their own and a candidate may span several chunks, so the reader has to join
        // the text before splitting it.
        for (const char *piece : {"【候选 1】\n", "夜色沉沉，他提着灯走过长廊，", "脚步轻得像怕惊醒什么。\n",
                                  "【候选 2】\n", "他提灯穿过长廊，夜里静得只听见雨声。"}) {
            pieces << fakeai::chunkLine(QString::fromUtf8(piece));
        }
    }
    pieces << fakeai::doneLine();
    return fakeai::stream(pieces, 40);
}

} // namespace

// The handlers keep references to both arguments, so the back end and the model must outlive the
// requests they serve. Model settings are read per request, and a test may change them after
// installation.
void installFakeAiGatewayEndpoints(FakeBackEnd &backEnd, FakeAiGatewayModel &model) {
    backEnd.handle(QStringLiteral("POST"), fakeai::jsonPath, [&backEnd, &model](FakeRequest &request) {
        if (!backEnd.authenticate(request)) return unauthorizedAi();
        // The test's hook runs after the sign-in check and before the scripted replies. A reply
        // from it is sent as it is; an empty result lets the request go on to the choices below.
        if (model.beforeJson) {
            if (std::optional<LoopbackHttpServer::Reply> scripted = model.beforeJson(request)) return *scripted;
        }
        // A request without an action is treated as an empty one and ends at the echo reply.
        const QString action = request.text("action").value_or(QString());
        if (action == QLatin1String("summarizeChapter") && fakeai::isRegionNavigation(request))
            return fakeai::jsonOk(fakeai::regionNavigationReply(request));
        // Must stay ahead of the isChapterPlan test, which would accept these requests too.
        if (action == QLatin1String("summarizeChapter") && fakeai::isChapterOutline(request))
            return fakeai::jsonOk(fakeai::chapterOutlineReply(request));
        if (action == QLatin1String("summarizeChapter") && fakeai::isSummaryLadder(request)) {
            LoopbackHttpServer::Reply reply = fakeai::jsonOk(fakeai::summaryLadderReply(request));
            // Slows the reply by the delay the analysis uses, so a test can look at or stop a run
            // while it is waiting.
            reply.delayMs = model.analysisDelayMs;
            return reply;
        }
        if (action == QLatin1String("summarizeChapter") && fakeai::isSummarySync(request))
            return fakeai::jsonOk(fakeai::summarySyncReply(request));
        if (action == QLatin1String("summarizeChapter") && fakeai::isChildBatch(request)) {
            LoopbackHttpServer::Reply reply = fakeai::jsonOk(fakeai::childBatchReply(request));
            reply.delayMs = model.analysisDelayMs;
            return reply;
        }
        if (action == QLatin1String("summarizeChapter") && fakeai::isChapterPlan(request)) {
            LoopbackHttpServer::Reply reply = fakeai::jsonOk(fakeai::chapterPlanReply(request));
            reply.delayMs = model.analysisDelayMs;
            return reply;
        }
        // Catches summary requests that none of the prompt tests above recognised, so it has to
        // come last among them.
        if (action == QLatin1String("summarizeChapter"))
            return fakeai::jsonOk(Json{{"summary", "主角推开门，发现屋里一片漆黑。"}});
        if (action == QLatin1String("generateChapterTitle")) return fakeai::jsonOk(fakeai::chapterTitleCandidates());
        if (action == QLatin1String("analyzeChapter")) {
            const QString prompt = userMessage(request);
            // A chapter titled "[timeout]…" times out once, then is answered.
            const std::optional<QString> slow = timeoutTitle(prompt);
            if (slow && !model.timedOutChapters.contains(*slow)) {
                // Remembered by title before the failure is sent, so a retry gets through. Two
                // chapters with the same title share a single timeout.
                model.timedOutChapters.insert(*slow);
                return LoopbackHttpServer::Reply::json(503, Json{{"code", "upstream_timeout"}});
            }
            // Quotes the chapter when the prompt carries one; other callers get the echo.
            const QStringList sentences = chapterSentences(prompt);
            // A prompt with no usable sentence falls through to the echo, which also keeps
            // sentenceAt from dividing by zero.
            if (!sentences.isEmpty()) {
                LoopbackHttpServer::Reply reply = fakeai::jsonOk(chapterAnalysis(sentences));
                reply.delayMs = model.analysisDelayMs;
                return reply;
            }
        }
        return fakeai::jsonOk(Json{{"action", json::toStd(action)}, {"reply", "收到。"}});
    });
    // This route does not use the model, so the hook and the delays set there have no effect on
    // streams.
    backEnd.handle(QStringLiteral("POST"), fakeai::streamPath, [&backEnd](FakeRequest &request) {
        if (!backEnd.authenticate(request)) return unauthorizedAi();
        if (request.text("action") == QStringLiteral("writeChapter")) return fakeai::chapterProseStream();
        const QString action = request.text("action").value_or(QString());
        static const QStringList writing{QStringLiteral("continueWriting"), QStringLiteral("expand"),
                                         QStringLiteral("condense"), QStringLiteral("polish"), QStringLiteral("nextHint")};
        // Of these, continueWriting and nextHint have scripts of their own; the other three share
        // the two-candidate one.
        if (writing.contains(action)) return writingStream(action);
        return fakeai::stream({fakeai::chunkLine(QStringLiteral("他推开门，")),
                               fakeai::chunkLine(QStringLiteral("屋里一片漆黑。")), fakeai::doneLine()},
                              30);
    });
    backEnd.handle(QStringLiteral("POST"), fakeai::generatePath, [&backEnd, &model](FakeRequest &request) {
        if (!backEnd.authenticate(request)) return unauthorizedAi();
        const QString key = QString::fromUtf8(request.header("Idempotency-Key").value_or(QByteArray()));
        const QString uri = fakeai::pngDataUri();
        // The client's idempotency key doubles as the task id, so a client that lost the answer
        // can fetch the picture under the key it sent. Sending the same key again replaces its
        // entry, and requests without the header share the empty key.
        model.tasks.insert(key, {uri});
        Json body = Json::object();
        body["ok"] = true;
        // Counted after the insert, so the first picture is "req-1". Repeating a key does not
        // raise the number.
        body["requestId"] = json::toStd(QStringLiteral("req-%1").arg(model.tasks.size()));
        body["data"] = Json::array({Json{{"url", json::toStd(uri)}}});
        body["billing"] = Json{{"billedUnits", 10}, {"balance", 90}};
        LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::json(200, body);
        reply.delayMs = model.coverImageDelayMs;
        return reply;
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/ai/images/tasks/{id}"), [&backEnd, &model](FakeRequest &request) {
        if (!backEnd.authenticate(request)) return unauthorizedAi();
        const auto task = model.tasks.constFind(request.params.value(QStringLiteral("id")));
        // An id that was never used as a key on the generate route gets 404.
        if (task == model.tasks.constEnd()) return LoopbackHttpServer::Reply::json(404, Json{{"code", "task_not_found"}});
        Json data = Json::array();
        for (const QString &url : *task) data.push_back(Json{{"url", json::toStd(url)}});
        // Gives the pictures in the same "data" form as the generate route, an array of objects
        // with a "url", and returns the task's key as "operationId".
        return LoopbackHttpServer::Reply::json(
            200, Json{{"ok", true}, {"operationId", json::toStd(task.key())}, {"data", std::move(data)}});
    });
}

} // namespace inkvale::test
