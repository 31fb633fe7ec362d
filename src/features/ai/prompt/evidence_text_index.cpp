/*
 * Finds a quoted passage in a longer text even when punctuation, quotation marks or spacing
 * differ. The constructor makes a simplified copy of the text together with a table that gives the
 * source position of each unit in it. A search simplifies the quote by the same rules, looks it up
 * in the copy, first whole and then as ever shorter prefixes, and uses the table to turn the hit
 * into a span of the source.
 */
#include "features/ai/prompt/evidence_text_index.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

constexpr qsizetype evidenceMinimumPrefixUnits = 6;

// Dropped units leave no gap, so the text on both sides of a mark joins up: "a*b" is indexed as
// "ab".
bool evidenceIsDropped(char16_t unit) {
    switch (unit) {
    case u'@':
    case u'#':
    case u'*':
    case u'`':
    case u'"':
    case u'\'':
    case u'\u2018':
    case u'\u2019':
    case u'\u201C':
    case u'\u201D':
    case u'\u300C':
    case u'\u300D':
    case u'\u300E':
    case u'\u300F':
        return true;
    default:
        return false;
    }
}

bool evidenceIsSpace(char16_t unit) {
    return unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u' ' || unit == u'\u3000';
}

// One unit goes in and one comes out, which keeps the position table aligned. The full-width range
// lies 0xFEE0 above ASCII: U+FF0C minus 0xFEE0 is U+002C, the ordinary comma.
char16_t evidenceNormalizeChar(char16_t unit) {
    if (unit == u'\u3001') return u',';
    if (unit == u'\u3002') return u'.';
    if (unit >= 0xFF01 && unit <= 0xFF5E) return char16_t(unit - 0xFEE0);
    return unit;
}

bool evidenceIsSentenceMark(char16_t unit) {
    switch (unit) {
    case u'\u3002':
    case u'\uFF01':
    case u'\uFF1F':
    case u'\uFF1B':
    case u'!':
    case u'?':
    case u';':
        return true;
    default:
        return false;
    }
}

} // namespace

EvidenceTextIndex::EvidenceTextIndex(QString text) : _sourceText(std::move(text)) { _build(); }

// Keeps `_offsets` parallel to the normalised text: entry n is the source position of normalised
// unit n, so each append to the buffer needs one to the table. The source “你好，, a line break, then
// 世界 becomes "你好, 世界" with offsets 1 to 6, as the opening mark at 0 is dropped.
void EvidenceTextIndex::_build() {
    QString buffer;
    buffer.reserve(_sourceText.size());
    _offsets.reserve(_sourceText.size());
    // Starting as if after a space drops leading whitespace. A dropped mark leaves the flag alone,
    // so "a * b" gets one space between its letters, not two.
    bool afterSpace = true;
    const char16_t *units = reinterpret_cast<const char16_t *>(_sourceText.utf16());
    const qsizetype length = _sourceText.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = units[i];
        if (evidenceIsDropped(unit)) continue;
        if (evidenceIsSpace(unit)) {
            if (afterSpace) continue;
            buffer.append(QChar(u' '));
            _offsets.append(i);
            afterSpace = true;
            continue;
        }
        buffer.append(QChar(evidenceNormalizeChar(unit)));
        _offsets.append(i);
        afterSpace = false;
    }
    _normalizedText = std::move(buffer);
}

// Has to follow the same unit rules as _build(); a difference between the two would make quotes
// miss text that is there.
QString EvidenceTextIndex::_normalize(const QString &text) {
    QString out;
    out.reserve(text.size());
    bool afterSpace = true;
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (evidenceIsDropped(unit)) continue;
        if (evidenceIsSpace(unit)) {
            if (!afterSpace) out.append(QChar(u' '));
            afterSpace = true;
            continue;
        }
        out.append(QChar(evidenceNormalizeChar(unit)));
        afterSpace = false;
    }
    // Only one space can trail, and none leads.
    if (out.endsWith(QChar(u' '))) out.chop(1);
    return out;
}

std::optional<EvidenceTextIndex::Match> EvidenceTextIndex::_locate(QStringView normalizedQuote) const {
    const qsizetype at = _normalizedText.indexOf(normalizedQuote, 0, Qt::CaseSensitive);
    if (at < 0) return std::nullopt;
    return Match{at, at + normalizedQuote.size()};
}

// Needs a non-empty match, since it looks up the last matched unit; find() ensures this by
// rejecting empty quotes. Marks dropped inside the match are covered by the span, marks after it
// are not: in 他说“好”。 the quote 他说好 gives 0 to 4, without the closing mark.
EvidenceSpan EvidenceTextIndex::_spanFor(Match match, bool exact) const {
    const qsizetype start = _offsets.at(match.start);
    const qsizetype last = match.end - 1;
    qsizetype end = last < _offsets.size() ? _offsets.at(last) + 1 : _sourceText.size();
    // A prefix stops short of the sentence it began; take the mark that closes it.
    if (!exact && end < _sourceText.size() && evidenceIsSentenceMark(_sourceText.at(end).unicode())) ++end;
    return EvidenceSpan{start, end};
}

std::optional<EvidenceSpan> EvidenceTextIndex::find(const QString &quote) const {
    const QString trimmed = TextRules::trim(quote);
    if (trimmed.isEmpty()) return std::nullopt;
    const QString normalized = _normalize(trimmed);
    // A quote made up of dropped marks alone, such as "**", is not empty when trimmed but is empty
    // here.
    if (normalized.isEmpty()) return std::nullopt;
    if (const std::optional<Match> match = _locate(normalized)) return _spanFor(*match, true);
    // The first hit is the longest one because lengths go down. A quote of ten normalised units is
    // tried whole, then at 9, 8, 7 and 6; one of six or fewer has no shorter form to try. Each
    // step searches the whole text again.
    for (qsizetype length = normalized.size() - 1; length >= evidenceMinimumPrefixUnits; --length) {
        if (const std::optional<Match> match = _locate(QStringView(normalized).left(length))) return _spanFor(*match, false);
    }
    return std::nullopt;
}

} // namespace inkvale
