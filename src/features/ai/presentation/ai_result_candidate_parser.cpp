/*
 * Turns a model's reply into the candidates offered to the author. Writing replies are read in
 * order of strictness: JSON first, then marked sections, then the whole text as a single
 * candidate. Hint replies are read line by line, by their bullets. A separate function rewrites a
 * partial reply for display while it streams and yields no candidates. The functions keep no state
 * between calls beyond two compiled patterns, and they number candidates from 1 without gaps, as
 * empty ones are dropped before numbering.
 */
#include "features/ai/presentation/ai_result_candidate_parser.h"

#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QSet>
#include <QStringList>

#include <optional>

namespace inkvale {

namespace {
// A candidate without a label of the model's own; the screen names it by its number.
AiGeneratedCandidate numbered(qsizetype number, const QString &body) { return {QString(), body, int(number)}; }

// Lines split at LF or CR LF.
QStringList candidateLines(const QString &text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    return lines;
}

// Nothing when the reply is no object with a "candidates" array, or when an item's "text"
// or "label" is present but not a text.
std::optional<QList<AiGeneratedCandidate>> jsonCandidates(const QString &text) {
    // An absent result sends the caller on to the other readings, while an empty list is a final
    // answer; keep the two apart.
    const std::optional<Json> parsed = json::tryParse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto array = parsed->find("candidates");
    if (array == parsed->end() || !array->is_array()) return std::nullopt;
    QList<AiGeneratedCandidate> out;
    try {
        for (const Json &item : *array) {
            // Items that are neither strings nor objects, such as numbers or null, are passed over
            // without rejecting the reply.
            if (item.is_string()) {
                const QString body = TextRules::trim(json::toQString(item.get<std::string>()));
                // The number is the count so far plus one, not the array index: for ["a", "", "b"]
                // the candidates are 1 "a" and 2 "b".
                if (!body.isEmpty()) out.append(numbered(out.size() + 1, body));
            } else if (item.is_object()) {
                const QString body = TextRules::trim(json::strictString(item, "text"));
                // Checked before the label is read, so an item with blank text is skipped whatever
                // its label holds.
                if (body.isEmpty()) continue;
                const QString label = TextRules::trim(json::strictString(item, "label"));
                out.append({label, body, int(out.size() + 1)});
            }
        }
    } catch (const AppException &) {
        // One badly typed field discards the candidates already collected, and the whole reply
        // falls through to the next reading.
        return std::nullopt;
    }
    return out;
}
} // namespace

const QRegularExpression &AiResultCandidateParser::_candidateMarkerPattern() {
    static const QRegularExpression pattern = [] {
        // Anchored at both ends, so a marker must fill its line; one followed by text on the same
        // line is ordinary content. Callers trim the line first, since the pattern allows no outer
        // spaces.
        QRegularExpression re(TextRules::scriptPattern(QStringLiteral("^【候选\\s*\\d+\\s*】$")));
        re.optimize();
        return re;
    }();
    return pattern;
}

const QRegularExpression &AiResultCandidateParser::_nextHintBulletPattern() {
    static const QRegularExpression pattern = [] {
        // The space after the bullet is optional, so "-go", "2) go" and "2、go" all count as bullet
        // lines.
        QRegularExpression re(TextRules::scriptPattern(QStringLiteral("^\\s*(?:[-*•]|\\d+[.)、])\\s*")));
        re.optimize();
        return re;
    }();
    return pattern;
}

QList<AiGeneratedCandidate> AiResultCandidateParser::_parseWritingCandidates(const QString &text) {
    // An empty "candidates" array is an answer too: no candidates, and no other reading.
    if (auto fromJson = jsonCandidates(text)) return *fromJson;
    QList<AiGeneratedCandidate> marked = _parseMarkedCandidates(text);
    if (!marked.isEmpty()) return marked;
    const QString whole = TextRules::trim(text);
    if (whole.isEmpty()) return {};
    return {numbered(1, whole)};
}

// Collects the lines after each marker until the next one. Text before the first marker is
// dropped, and without a marker the list is empty, which lets the caller fall back to the whole
// text.
QList<AiGeneratedCandidate> AiResultCandidateParser::_parseMarkedCandidates(const QString &text) {
    QList<AiGeneratedCandidate> out;
    bool inSection = false;
    QString section;
    const auto closeSection = [&] {
        // The digits in the marker are not used: if the section under the first marker is blank,
        // the second section becomes candidate 1.
        const QString body = TextRules::trim(section);
        if (!body.isEmpty()) out.append(numbered(out.size() + 1, body));
        section.clear();
    };
    for (const QString &line : candidateLines(text)) {
        if (_candidateMarkerPattern().match(TextRules::trim(line)).hasMatch()) {
            if (inSection) closeSection();
            inSection = true;
        } else if (inSection) {
            section += line;
            section += QLatin1Char('\n');
        }
    }
    // The last section has no marker after it, so it is closed here.
    if (inSection) closeSection();
    return out;
}

QString AiResultCandidateParser::_shownWhileStreaming(const QString &text,
                                                     const std::function<QString(int)> &labelFor) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList shown;
    int number = 0;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QString line = lines.at(index);
        // Only a line followed by a line feed is complete; the last piece may still grow. For "【候选
        // 1】\nabc\n【候" the result is labelFor(1), "abc" and an empty line.
        const bool complete = index + 1 < lines.size();
        const QString trimmed = TextRules::trim(line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line);
        if (complete && _candidateMarkerPattern().match(trimmed).hasMatch()) {
            shown << labelFor(++number);
        } else if (!complete && trimmed.startsWith(QChar(0x3010))) {
            // A marker still arriving is held back until its line ends.
            shown << QString();
        } else {
            shown << line;
        }
    }
    return shown.join(QLatin1Char('\n'));
}

// Bullet lines win over any prose around them. When no bullet line yields text, the first line
// with text left after removing a bullet becomes the only candidate.
QList<AiGeneratedCandidate> AiResultCandidateParser::_parseNextHintCandidates(const QString &text) {
    const QRegularExpression &bullet = _nextHintBulletPattern();
    const QStringList lines = candidateLines(text);
    // The pattern is anchored, so its one match is a prefix.
    const auto withoutBullet = [&bullet](const QString &line) {
        const QRegularExpressionMatch match = bullet.match(line);
        return TextRules::trim(match.hasMatch() ? line.mid(match.capturedEnd()) : line);
    };
    QList<AiGeneratedCandidate> out;
    QSet<QString> seen;
    bool anyBullet = false;
    for (const QString &line : lines) {
        if (!bullet.match(line).hasMatch()) continue;
        anyBullet = true;
        const QString body = withoutBullet(line);
        // Duplicates are compared after the bullet is removed: "1. A", "- A", "2. B" give A and B,
        // numbered 1 and 2.
        if (body.isEmpty() || seen.contains(body)) continue;
        seen.insert(body);
        out.append(numbered(out.size() + 1, body));
        if (out.size() == 3) break;
    }
    if (anyBullet && !out.isEmpty()) return out;
    for (const QString &line : lines) {
        const QString body = withoutBullet(line);
        if (!body.isEmpty()) return {numbered(1, body)};
    }
    return {};
}

} // namespace inkvale
