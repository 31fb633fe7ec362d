/*
 * Reads values out of a chapter analysis without relying on its shape, and turns them into text or
 * into length-limited copies. Member lookup treats absent and null alike, the text form is built
 * by recursion over the value, and the cutting functions rebuild a value string by string. The raw
 * read combines lookup and cutting.
 */
#include "features/ai/prompt/chapter_analysis_reads.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

// The pointer refers into `element`, so it must not outlive it or be kept across a change to it.
const Json *analysisMember(const Json &element, const char *key) {
    if (!element.is_object()) return nullptr;
    const auto it = element.find(key);
    return it == element.end() || it->is_null() ? nullptr : &*it;
}

QString analysisText(const Json &element, const char *key) { return json::strictString(element, key, QString()); }

Json analysisSectionList(const Json &analysis, const char *key) { return json::strictList(analysis, key); }

namespace {

// Strings are written without quotes or escapes, so the result is for reading and cannot be parsed
// back. A nested null is spelled out: {"a": ["x", null, 2]} becomes "{a: [x, null, 2]}".
void analysisAppendTextForm(const Json &value, QString &out) {
    switch (value.type()) {
    case Json::value_t::null:
        out += QStringLiteral("null");
        return;
    case Json::value_t::string:
        out += json::toQString(value.get_ref<const std::string &>());
        return;
    case Json::value_t::array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const Json &item : value) {
            if (!first) out += QStringLiteral(", ");
            first = false;
            analysisAppendTextForm(item, out);
        }
        out += QLatin1Char(']');
        return;
    }
    case Json::value_t::object: {
        out += QLatin1Char('{');
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) out += QStringLiteral(", ");
            first = false;
            out += json::toQString(it.key());
            out += QStringLiteral(": ");
            analysisAppendTextForm(it.value(), out);
        }
        out += QLatin1Char('}');
        return;
    }
    default:
        out += json::toQString(value.dump());
        return;
    }
}

} // namespace

QString analysisTextForm(const Json &value) {
    // A null at the top gives no text, unlike one inside a list or object, which the recursive
    // writer spells out.
    if (value.is_null()) return QString();
    QString out;
    analysisAppendTextForm(value, out);
    return out;
}

QString analysisTextForm(const Json &element, const char *key) {
    const Json *value = analysisMember(element, key);
    return value ? analysisTextForm(*value) : QString();
}

QString cutAnalysisString(const QString &text) {
    return text.size() <= chapterAnalysisMaxStoredUnits ? text : TextRules::cutUtf16(text, chapterAnalysisMaxStoredUnits);
}

namespace {

std::string analysisCutStd(const std::string &text) {
    // Fewer bytes than the limit means fewer units too: no conversion needed.
    if (text.size() <= std::size_t(chapterAnalysisMaxStoredUnits)) return text;
    return json::toStd(cutAnalysisString(json::toQString(text)));
}

} // namespace

Json cutAnalysisStrings(const Json &value) {
    if (value.is_string()) return Json(analysisCutStd(value.get_ref<const std::string &>()));
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json &item : value) out.push_back(cutAnalysisStrings(item));
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        // Keys that become equal once cut share one entry, and the one visited last keeps it.
        for (auto it = value.begin(); it != value.end(); ++it) out[analysisCutStd(it.key())] = cutAnalysisStrings(it.value());
        return out;
    }
    return value;
}

// A key that is present with null gives null, not `fallback`. The fallback is returned as passed,
// without cutting.
Json analysisRaw(const Json &element, const char *key, Json fallback) {
    if (!element.is_object()) return fallback;
    const auto it = element.find(key);
    if (it == element.end()) return fallback;
    return cutAnalysisStrings(*it);
}

bool analysisHasText(const Json &value) {
    if (value.is_null()) return false;
    // The brackets count as text: an empty list has the form "[]", which is not blank, while an
    // empty string is.
    return !TextRules::isBlank(analysisTextForm(value));
}

} // namespace inkvale
