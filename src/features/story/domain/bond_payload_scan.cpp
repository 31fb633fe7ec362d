/*
 * Walks a JSON payload with one cursor, checking its grammar from the opening brace to the end
 * while storing just the requested top-level members. The container loop drives the work: it reads
 * keys, hands scalars to the value reader and tracks nested brackets itself. A reader that
 * succeeds leaves the cursor just past what it consumed; one that fails ends the whole scan, with
 * no rewinding. Slots are filled as members are met, so a scan that fails late may already have
 * written some of them.
 */
#include "features/story/domain/bond_payload_scan.h"

#include "shared/data/json_support.h"

#include <vector>

namespace inkvale {

namespace {

// Keeps raw pointers into the caller's text, keys and values, so all three must outlive it; the
// strings it stores are copies of the text. An instance serves one run, since nothing resets the
// cursor.
class BondScanner {
public:
    BondScanner(QStringView text, const char *const *keys, std::size_t count, BondPayloadValue *values)
        : _p(text.data()), _end(text.data() + text.size()), _keys(keys), _count(count), _values(values) {}

    bool run() {
        skipSpace();
        // Tested here because value() would accept an array or a bare scalar too.
        if (_p == _end || *_p != u'{') return false;
        if (!value(nullptr)) return false;
        skipSpace();
        // Anything but whitespace after the closing brace fails the scan, as in `{} x`.
        return _p == _end;
    }

private:
    void skipSpace() {
        while (_p != _end && (*_p == u' ' || *_p == u'\t' || *_p == u'\n' || *_p == u'\r')) ++_p;
    }

    // Does not look at what follows the word: `truex` matches here, and the container loop then
    // refuses the x because it is neither a comma nor a closing bracket.
    bool literal(const char16_t *word) {
        for (; *word; ++word, ++_p) {
            if (_p == _end || *_p != *word) return false;
        }
        return true;
    }

    static int hexDigit(QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') return u - u'0';
        if (u >= u'a' && u <= u'f') return u - u'a' + 10;
        if (u >= u'A' && u <= u'F') return u - u'A' + 10;
        return -1;
    }

    // A string starting at '"'; decoded into `out` when given.
    bool string(QString *out) {
        ++_p;
        // Unescaped text is copied in runs, not character by character. For `a\nb` the run "a" is
        // appended at the backslash, then the decoded line break, and the run restarts at "b",
        // which is appended after the closing quote.
        const QChar *runStart = _p;
        QString decoded;
        bool escaped = false;
        while (true) {
            if (_p == _end) return false;
            const char16_t c = _p->unicode();
            if (c == u'"') break;
            // JSON wants control characters escaped, so a raw line break inside a string fails the
            // scan.
            if (c < 0x20) return false;
            if (c != u'\\') {
                ++_p;
                continue;
            }
            if (out) decoded.append(runStart, _p - runStart);
            escaped = true;
            if (++_p == _end) return false;
            char16_t unit = 0;
            switch (_p->unicode()) {
            case u'"': unit = u'"'; break;
            case u'\\': unit = u'\\'; break;
            case u'/': unit = u'/'; break;
            case u'b': unit = u'\b'; break;
            case u'f': unit = u'\f'; break;
            case u'n': unit = u'\n'; break;
            case u'r': unit = u'\r'; break;
            case u't': unit = u'\t'; break;
            case u'u': {
                int code = 0;
                for (int k = 0; k < 4; ++k) {
                    if (++_p == _end) return false;
                    const int digit = hexDigit(*_p);
                    if (digit < 0) return false;
                    code = code * 16 + digit;
                }
                unit = char16_t(code);
                // As the JSON decoder does: a surrogate escape only as a whole pair.
                if (QChar::isLowSurrogate(unit)) return false;
                if (QChar::isHighSurrogate(unit)) {
                    if (out) decoded.append(QChar(unit));
                    // The cursor is on the fourth hex digit, and the low half needs six more
                    // characters: a backslash, a u and four digits. Requiring seven from the
                    // cursor on keeps the loop below, which has no end check of its own, inside
                    // the text.
                    if (_end - _p < 7 || _p[1] != u'\\' || _p[2] != u'u') return false;
                    _p += 2;
                    int low = 0;
                    for (int k = 0; k < 4; ++k) {
                        const int digit = hexDigit(*++_p);
                        if (digit < 0) return false;
                        low = low * 16 + digit;
                    }
                    unit = char16_t(low);
                    if (!QChar::isLowSurrogate(unit)) return false;
                }
                break;
            }
            default: return false;
            }
            if (out) decoded.append(QChar(unit));
            ++_p;
            runStart = _p;
        }
        // Without `out` the string has still been fully validated, but nothing was copied.
        if (out) {
            if (escaped) {
                decoded.append(runStart, _p - runStart);
                *out = std::move(decoded);
            } else {
                *out = QString(runStart, _p - runStart);
            }
        }
        ++_p;
        return true;
    }

    bool digits() {
        const QChar *start = _p;
        while (_p != _end && _p->unicode() >= u'0' && _p->unicode() <= u'9') ++_p;
        return _p != start;
    }

    bool number() {
        if (*_p == u'-') ++_p;
        if (_p == _end) return false;
        // A leading zero ends the integer part. `01` therefore stops after the 0, and the
        // container loop refuses the leftover 1.
        if (*_p == u'0') {
            ++_p;
        } else if (!digits()) {
            return false;
        }
        if (_p != _end && *_p == u'.') {
            ++_p;
            if (!digits()) return false;
        }
        if (_p != _end && (*_p == u'e' || *_p == u'E')) {
            ++_p;
            if (_p != _end && (*_p == u'+' || *_p == u'-')) ++_p;
            if (!digits()) return false;
        }
        return true;
    }

    // One value of any kind at the cursor; containers are walked with an explicit stack, so
    // no input can recurse. `member` receives the value when it is a top-level member.
    bool value(BondPayloadValue *member) {
        skipSpace();
        if (_p == _end) return false;
        const char16_t c = _p->unicode();
        if (c == u'{' || c == u'[') {
            if (member) *member = {BondPayloadValue::Type::nested, {}};
            return container();
        }
        BondPayloadValue scalar;
        const QChar *start = _p;
        if (c == u'"') {
            if (!string(member ? &scalar.raw : nullptr)) return false;
            scalar.type = BondPayloadValue::Type::text;
        } else if (c == u'-' || (c >= u'0' && c <= u'9')) {
            if (!number()) return false;
            scalar.type = BondPayloadValue::Type::number;
        } else if (c == u't' || c == u'f') {
            if (!literal(c == u't' ? u"true" : u"false")) return false;
            scalar.type = BondPayloadValue::Type::literal;
        } else if (c == u'n') {
            if (!literal(u"null")) return false;
            scalar.type = BondPayloadValue::Type::null;
        } else {
            return false;
        }
        if (member) {
            // Kept as written, so `1.50` stays "1.50" and the reader decides how to convert it.
            // Texts were decoded above, and null leaves `raw` empty.
            if (scalar.type == BondPayloadValue::Type::number || scalar.type == BondPayloadValue::Type::literal) {
                scalar.raw = QString(start, _p - start);
            }
            *member = std::move(scalar);
        }
        return true;
    }

    // A container at the cursor, to its closing bracket. Members of the outermost object
    // whose keys are wanted are kept.
    bool container() {
        std::vector<char16_t> open;
        const auto push = [&](char16_t bracket) {
            // The outermost object counts as one level, so the limit is the number of brackets
            // open at once.
            if (open.size() >= std::size_t(json::maxNestingDepth)) return false;
            open.push_back(bracket == u'{' ? u'}' : u']');
            ++_p;
            return true;
        };
        if (!push(_p->unicode())) return false;
        // Whether a member or item was read in the innermost container.
        std::vector<bool> started{false};
        const bool outermost = _depth++ == 0;
        while (!open.empty()) {
            skipSpace();
            if (_p == _end) return false;
            const char16_t closing = open.back();
            if (*_p == closing) {
                ++_p;
                open.pop_back();
                started.pop_back();
                continue;
            }
            if (started.back()) {
                if (*_p != u',') return false;
                // Once a comma is consumed a closing bracket no longer fits: `{"a":1,}` fails the
                // quote check below and `[1,]` fails in value().
                ++_p;
                skipSpace();
                if (_p == _end) return false;
            }
            // Set before a nested container is pushed, so that when it closes, its parent expects
            // a comma or its own closing bracket.
            started.back() = true;
            BondPayloadValue *member = nullptr;
            if (closing == u'}') {
                if (*_p != u'"') return false;
                // Deeper keys are validated but not decoded or matched, so a "color" inside a
                // nested object cannot overwrite the top-level one.
                const bool top = outermost && open.size() == 1;
                QString key;
                if (!string(top ? &key : nullptr)) return false;
                if (top) member = wanted(key);
                skipSpace();
                if (_p == _end || *_p != u':') return false;
                ++_p;
                skipSpace();
                if (_p == _end) return false;
            }
            const char16_t c = _p->unicode();
            if (c == u'{' || c == u'[') {
                if (member) *member = {BondPayloadValue::Type::nested, {}};
                if (!push(c)) return false;
                started.push_back(false);
                continue;
            }
            if (!value(member)) return false;
        }
        --_depth;
        return true;
    }

    BondPayloadValue *wanted(const QString &key) {
        // Measured once per payload, and only when it has a member.
        if (_keyViews.empty()) {
            _keyViews.reserve(_count);
            for (std::size_t k = 0; k < _count; ++k) _keyViews.emplace_back(_keys[k]);
        }
        for (std::size_t k = 0; k < _count; ++k) {
            if (key.size() == _keyViews[k].size() && key == _keyViews[k]) return &_values[k];
        }
        return nullptr;
    }

    const QChar *_p;
    const QChar *_end;
    const char *const *_keys;
    std::size_t _count;
    BondPayloadValue *_values;
    std::vector<QLatin1StringView> _keyViews;
    int _depth = 0;
};

} // namespace

// On false, `values` may hold members read before the failure; the template overload clears them.
// Slots whose key does not occur are left untouched, so pass them in as absent.
bool scanBondPayload(QStringView text, const char *const *keys, std::size_t count, BondPayloadValue *values) {
    return BondScanner(text, keys, count, values).run();
}

} // namespace inkvale
