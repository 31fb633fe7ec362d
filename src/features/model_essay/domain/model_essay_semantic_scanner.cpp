/*
 * Rewrites chapter text so that character names become "@name" mentions, and counts those mentions
 * per character and chapter. The resolver turns the character list into two things: a map from any
 * name or alias to the full name, and a list of search terms sorted longest first. The scanner
 * splits each body into lines, leaves headings alone, tidies tag lines, and runs the speaker rule
 * and then the general name rule on the rest. Counting comes after the rewriting of a line, so it
 * sees new mentions as well as those already in the text.
 */
#include "features/model_essay/domain/model_essay_semantic_scanner.h"

#include "shared/domain/text_rules.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace inkvale {

namespace {

// Compiled once: "\w" is ASCII (no Unicode properties) and "\s" the shared whitespace set.
const QRegularExpression &mentionPattern() {
    // The whitespace is what ends a name: Chinese letters belong to the name class, so text
    // touching the name would be captured with it. This is why the rewriting rules put a space
    // after a name that touches other text.
    static const QRegularExpression pattern(TextRules::scriptPattern(QStringLiteral("@([\\u4e00-\\u9fff\\w]+)\\s")));
    return pattern;
}

const QRegularExpression &speakerPattern() {
    // The name must start the line or follow whitespace, so one already behind "@" does not match.
    // The listed endings sit in a lookahead and stay out of the match, which ends where the name
    // ends.
    static const QRegularExpression pattern(TextRules::scriptPattern(QStringLiteral(
        "(^|\\s)(?<name>[\\u4e00-\\u9fff\\w]+)(?=(?:\\u8bf4\\u9053|\\u7b11\\u9053|\\u95ee\\u9053|\\u5e94\\u9053|\\u4f4e\\u58f0\\u9053|"
        "\\u6c89\\u58f0\\u9053|\\u5f00\\u53e3\\u9053|\\u5f00\\u53e3\\u8bf4|\\u7b11\\u7740\\u8bf4|\\u5389\\u58f0\\u559d\\u9053|"
        "\\u8f7b\\u58f0\\u9053|\\u4f4e\\u559d\\u9053|\\u5927\\u58f0\\u63d0\\u9192|\\u68ee\\u7136\\u5f00\\u53e3))")));
    return pattern;
}

const QRegularExpression &tagSeparatorPattern() {
    static const QRegularExpression pattern(TextRules::scriptPattern(QStringLiteral("\\s+")));
    return pattern;
}

bool isIdentifierCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_';
}

bool isOpeningQuote(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\u201C' || u == u'\u2018' || u == u'"' || u == u'\'';
}

// What may follow a name called out to someone (the line's end too).
bool isDirectAddressTail(bool atEnd, QChar c) {
    // Together with an opening quote before the name, this marks a direct address, which stays
    // plain text.
    if (atEnd) return true;
    static const QString tails = QStringLiteral("，。！？；：,.!?;:\u201D\u2019\"'");
    return tails.contains(c);
}

bool isWhitespace(QChar c) { return TextRules::isWhitespace(c.unicode()); }

} // namespace

// ---- Resolver

ModelEssayCharacterResolver::ModelEssayCharacterResolver(const QList<ModelEssayCharacter> &characters, bool canonicalOnly) {
    for (const ModelEssayCharacter &character : characters) {
        const QString name = TextRules::trim(character.name);
        if (name.isEmpty()) continue;
        // A later entry wins: an alias shared by two characters points to the later one.
        _canonicalByName.insert(name, name);
        // The map takes the aliases even when canonicalOnly is set; that flag only thins out the
        // search terms below. An alias written by hand after "@" is thus still counted under its
        // full name.
        for (const QString &alias : character.aliases) {
            const QString term = TextRules::trim(alias);
            if (!term.isEmpty()) _canonicalByName.insert(term, name);
        }
    }
    QSet<QString> seen;
    for (const ModelEssayCharacter &character : characters) {
        const QString name = TextRules::trim(character.name);
        if (name.isEmpty()) continue;
        QStringList terms{name};
        if (!canonicalOnly) {
            for (const QString &alias : character.aliases) {
                const QString term = TextRules::trim(alias);
                if (!term.isEmpty() && !terms.contains(term)) terms << term;
            }
        }
        for (const QString &term : std::as_const(terms)) {
            // The key pairs term and name, so a character listed twice adds nothing new, while an
            // alias shared by two characters gives two candidates.
            const QString key = term + QStringLiteral("::") + name;
            if (seen.contains(key)) continue;
            seen.insert(key);
            _candidates << ModelEssayCharacterCandidate{term, name};
        }
    }
    // Two places rely on this order: the name rule handles long terms before the short ones inside
    // them, and the embedding test stops at the first term that is not longer. Equal lengths keep
    // the list's order.
    std::stable_sort(_candidates.begin(), _candidates.end(),
                     [](const ModelEssayCharacterCandidate &a, const ModelEssayCharacterCandidate &b) { return a.term.size() > b.term.size(); });
}

std::optional<QString> ModelEssayCharacterResolver::resolve(const QString &text) const {
    const auto found = _canonicalByName.constFind(TextRules::trim(text));
    if (found == _canonicalByName.constEnd()) return std::nullopt;
    return *found;
}

bool ModelEssayCharacterResolver::isEmbeddedInLongerCandidate(const QString &line, qsizetype end, const QString &term,
                                                              qsizetype start) const {
    const QStringView text(line);
    for (const ModelEssayCharacterCandidate &candidate : _candidates) {
        const qsizetype length = candidate.term.size();
        // Longest first: the rest are no longer than the term.
        if (length <= term.size()) break;
        // Tries each start at which the longer term would cover the whole hit. For a hit at 3 to 5
        // and a term of length 4, these are 1, 2 and 3.
        for (qsizetype s = std::max<qsizetype>(0, end - length); s <= start; ++s) {
            if (s + length > text.size()) break;
            if (text.mid(s, length) == candidate.term) return true;
        }
    }
    return false;
}

// ---- Scanner

ModelEssaySemanticScanner::ModelEssaySemanticScanner(const QList<ModelEssayCharacter> &characters, bool canonicalOnly)
    : _resolver(characters, canonicalOnly) {}

ModelEssaySemanticScanResult ModelEssaySemanticScanner::scanChapters(const QList<ModelEssayChapter> &chapters) const {
    ModelEssaySemanticScanResult result;
    result.chapters.reserve(chapters.size());
    for (int i = 0; i < chapters.size(); ++i) {
        QString body = chapters.at(i).markdown;
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QStringList lines = body.split(QLatin1Char('\n'));
        for (QString &line : lines) {
            line = _normalizeLine(line);
            // Takes the rewritten line, so the order of these two calls matters.
            _countMentions(line, i, result);
        }
        result.chapters << ModelEssayScannedChapter{chapters.at(i).title, lines.join(QLatin1Char('\n'))};
    }
    return result;
}

QString ModelEssaySemanticScanner::_normalizeLine(const QString &line) const {
    const QString t = TextRules::trimLeft(line);
    if (t.startsWith(QStringLiteral("# "))) return line;
    // A hash without a space after it makes a tag line, and names in it are not turned into
    // mentions.
    if (t.startsWith(QLatin1Char('#'))) return _sceneTagLine(line);
    return _roleMentionRule(_speakerRule(line));
}

QString ModelEssaySemanticScanner::_sceneTagLine(const QString &line) const {
    const QString trimmed = TextRules::trim(line);
    if (!trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QStringLiteral("# "))) return line;
    QString rest = trimmed.mid(1);
    rest.replace(QStringLiteral("，"), QStringLiteral(" "));
    rest.replace(QLatin1Char(','), QLatin1Char(' '));
    QStringList tags;
    for (const QString &piece : rest.split(tagSeparatorPattern())) {
        QString tag = TextRules::trim(piece);
        qsizetype hashes = 0;
        while (hashes < tag.size() && tag.at(hashes) == QLatin1Char('#')) ++hashes;
        // Old hashes go before one is put back, so a second scan changes nothing: "#rain, night"
        // gives "#rain #night", and that gives itself.
        tag.remove(0, hashes);
        if (!tag.isEmpty()) tags << QLatin1Char('#') + tag;
    }
    // A line of nothing but hashes has no tags and is returned untouched.
    return tags.isEmpty() ? line : tags.join(QLatin1Char(' '));
}

// Handles the first match in the line only; other names are left to the name rule. A captured text
// that is no known name or alias leaves the line as it is.
QString ModelEssaySemanticScanner::_speakerRule(const QString &line) const {
    const QRegularExpressionMatch match = speakerPattern().match(line);
    if (!match.hasMatch()) return line;
    const std::optional<QString> canonical = _resolver.resolve(match.captured(QStringLiteral("name")));
    if (!canonical || TextRules::trim(match.captured(QStringLiteral("name"))).isEmpty()) return line;
    const qsizetype start = match.capturedStart(QStringLiteral("name"));
    const qsizetype end = match.capturedEnd(QStringLiteral("name"));
    QString mention = QLatin1Char('@') + *canonical;
    if (end < line.size() && !isWhitespace(line.at(end))) mention += QLatin1Char(' ');
    return line.left(start) + mention + line.mid(end);
}

QString ModelEssaySemanticScanner::_roleMentionRule(const QString &input) const {
    QString line = input;
    for (const ModelEssayCharacterCandidate &candidate : _resolver.candidates()) {
        const QString &term = candidate.term;
        QString out;
        qsizetype copied = 0;
        bool replaced = false;
        // Hits are found in the line as it stood before this term, and the result is gathered in
        // out, so positions stay valid while text is inserted. For the term "Lin", "by(Lin)"
        // becomes "by( @Lin )".
        for (qsizetype start = line.indexOf(term); start >= 0; start = line.indexOf(term, start + term.size())) {
            const qsizetype end = start + term.size();
            // The neighbours, or a null character at the line's ends (which none of the tests match).
            const bool hasPrev = start > 0;
            const bool hasNext = end < line.size();
            const QChar prev = hasPrev ? line.at(start - 1) : QChar();
            const QChar next = hasNext ? line.at(end) : QChar();
            if (hasPrev && prev == QLatin1Char('@')) continue;
            // Also guards mentions just written: with 柳照眠 and its alias 照眠, the alias inside
            // "@柳照眠" has no "@" directly before it and would otherwise be replaced again.
            if (_resolver.isEmbeddedInLongerCandidate(line, end, term, start)) continue;
            // Keeps "Lin" from matching inside "Linda". Chinese neighbours do not block a hit,
            // since such text has no spaces between words.
            if (hasPrev && isIdentifierCharacter(prev)) continue;
            if (hasNext && isIdentifierCharacter(next)) continue;
            // A name called out in quotes is spoken to, not of.
            if (hasPrev && isOpeningQuote(prev) && isDirectAddressTail(!hasNext, next)) continue;
            out += QStringView(line).mid(copied, start - copied);
            if (hasPrev && !isWhitespace(prev)) out += QLatin1Char(' ');
            out += QLatin1Char('@') + candidate.canonicalName;
            if (hasNext && !isWhitespace(next)) out += QLatin1Char(' ');
            copied = end;
            replaced = true;
        }
        if (!replaced) continue;
        out += QStringView(line).mid(copied);
        // The next, equal or shorter term searches the text with these mentions in it.
        line = out;
    }
    return line;
}

void ModelEssaySemanticScanner::_countMentions(const QString &line, int chapter, ModelEssaySemanticScanResult &result) const {
    if (!line.contains(QLatin1Char('@'))) return;
    QRegularExpressionMatchIterator matches = mentionPattern().globalMatch(line);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString name = TextRules::trim(match.captured(1));
        if (name.isEmpty()) continue;
        const std::optional<QString> canonical = _resolver.resolve(name);
        if (!canonical) continue;
        auto found = result.characterMentions.find(*canonical);
        if (found == result.characterMentions.end()) {
            // Added on the first mention only, so the list holds each name once, in order of
            // appearance.
            result.mentionedNames << *canonical;
            found = result.characterMentions.insert(*canonical, {});
        }
        ++found->count;
        // The key is the chapter's index from 0. Three mentions in the second chapter add 3 to the
        // total and 3 under key 1.
        ++found->chapterCounts[chapter];
    }
}

} // namespace inkvale
