#include "features/editor/codec/md4c_line_offsets.h"

#include <vector>

namespace inkvale {

namespace {

// The block type md4c compares the misread byte with (MD_BLOCK_LI).
constexpr int md4cListItemByte = 4;

struct Md4cSourceLine {
    qsizetype from = 0; // in the input
    qsizetype to = 0;   // end of the content, before the line ending
    qsizetype offset = 0; // where the content starts once every ending is "\n"
};

bool md4cIsBlank(const QByteArray &text, const Md4cSourceLine &line) {
    for (qsizetype k = line.from; k < line.to; ++k) {
        const char c = text.at(k);
        if (c != ' ' && c != '\t' && c != '>') return false;
    }
    return true;
}

bool md4cIsSpace(const QByteArray &text, qsizetype at, qsizetype end) {
    return at >= end || text.at(at) == ' ' || text.at(at) == '\t';
}

// Every place where md4c may let the line's content begin (after indentation, quote marks,
// list marks, a task box or heading marks), and the end of the line, relative to its start.
std::vector<qsizetype> md4cCandidateOffsets(const QByteArray &text, const Md4cSourceLine &line, bool *fence) {
    std::vector<qsizetype> offsets;
    qsizetype k = line.from;
    const qsizetype end = line.to;
    *fence = false;
    for (int guard = 0; guard < 16; ++guard) {
        while (k < end && (text.at(k) == ' ' || text.at(k) == '\t')) ++k;
        offsets.push_back(k - line.from);
        if (k >= end) break;
        const char c = text.at(k);
        if (c == '>') {
            ++k;
            continue;
        }
        if ((c == '-' || c == '+' || c == '*') && md4cIsSpace(text, k + 1, end)) {
            ++k;
            continue;
        }
        qsizetype digits = k;
        while (digits < end && digits - k < 10 && text.at(digits) >= '0' && text.at(digits) <= '9') ++digits;
        if (digits > k && digits - k <= 9 && digits < end && (text.at(digits) == '.' || text.at(digits) == ')') &&
            md4cIsSpace(text, digits + 1, end)) {
            k = digits + 1;
            continue;
        }
        if (c == '[' && k + 2 < end && text.at(k + 2) == ']' && md4cIsSpace(text, k + 3, end)) {
            k += 3;
            continue;
        }
        if (c == '#') {
            qsizetype marks = k;
            while (marks < end && text.at(marks) == '#') ++marks;
            if (marks - k <= 6 && md4cIsSpace(text, marks, end)) {
                k = marks;
                while (k < end && (text.at(k) == ' ' || text.at(k) == '\t')) ++k;
                offsets.push_back(k - line.from);
            }
            break;
        }
        *fence = k + 2 < end && (c == '`' || c == '~') && text.at(k + 1) == c && text.at(k + 2) == c;
        break;
    }
    offsets.push_back(end - line.from);
    return offsets;
}

} // namespace

QByteArray Md4cLineOffsets::prepare(const QByteArray &markdown) {
    std::vector<Md4cSourceLine> lines;
    {
        qsizetype k = 0;
        qsizetype offset = 0;
        const qsizetype n = markdown.size();
        while (true) {
            Md4cSourceLine line;
            line.from = k;
            line.offset = offset;
            while (k < n && markdown.at(k) != '\n' && markdown.at(k) != '\r') ++k;
            line.to = k;
            lines.push_back(line);
            offset += line.to - line.from + 1;
            if (k >= n) break;
            k += markdown.at(k) == '\r' && k + 1 < n && markdown.at(k + 1) == '\n' ? 2 : 1;
        }
    }
    const qsizetype count = static_cast<qsizetype>(lines.size());
    std::vector<bool> crlf(static_cast<size_t>(count), false);
    int leading = 0;          // bytes of an empty first line added in front ("\n" or "\r\n")
    qsizetype shift = 0;       // "\r" added to the endings of the lines before `shiftedUpTo`
    qsizetype shiftedUpTo = 0;
    qsizetype freeFrom = 0;   // endings from here on are still free to change
    bool firstGroup = true;

    const auto shiftAt = [&](qsizetype line) {
        for (; shiftedUpTo < line; ++shiftedUpTo) shift += crlf[static_cast<size_t>(shiftedUpTo)] ? 1 : 0;
        return shift + leading;
    };

    for (qsizetype i = 0; i + 1 < count; ++i) {
        const Md4cSourceLine &line = lines[static_cast<size_t>(i)];
        if (md4cIsBlank(markdown, line) || !md4cIsBlank(markdown, lines[static_cast<size_t>(i + 1)])) continue;
        // The line stored last may be this one or, after a closing fence, the one before.
        bool fence = false;
        const std::vector<qsizetype> own = md4cCandidateOffsets(markdown, line, &fence);
        std::vector<qsizetype> before;
        const bool twoLines = fence && i > 0;
        if (twoLines) {
            bool unused = false;
            before = md4cCandidateOffsets(markdown, lines[static_cast<size_t>(i - 1)], &unused);
        }
        const qsizetype first = twoLines ? i - 1 : i;
        std::vector<qsizetype> available;
        for (qsizetype k = first - 1; k >= freeFrom; --k) {
            if (!crlf[static_cast<size_t>(k)]) available.push_back(k);
        }
        const int extra = firstGroup ? 2 : 0;
        const qsizetype base = shiftAt(first);
        const auto collides = [&](qsizetype add, int middle) {
            for (qsizetype o : before) {
                if (((lines[static_cast<size_t>(first)].offset + o + base + add) & 0xFF) == md4cListItemByte) return true;
            }
            for (qsizetype o : own) {
                if (((line.offset + o + base + add + middle) & 0xFF) == md4cListItemByte) return true;
            }
            return false;
        };
        const qsizetype capacity = static_cast<qsizetype>(available.size()) + extra;
        bool placed = false;
        for (qsizetype add = 0; add <= capacity && !placed; ++add) {
            for (int middle = 0; middle <= (twoLines ? 1 : 0) && !placed; ++middle) {
                if (collides(add, middle)) continue;
                placed = true;
                qsizetype left = add;
                for (qsizetype k : available) {
                    if (left == 0) break;
                    crlf[static_cast<size_t>(k)] = true;
                    ++shift; // `k` lies before `first`, already summed into `shift`
                    --left;
                }
                leading = static_cast<int>(left);
                if (middle) crlf[static_cast<size_t>(first)] = true;
            }
        }
        freeFrom = i;
        firstGroup = false;
    }

    QByteArray out;
    out.reserve(markdown.size() + count + 2);
    if (leading == 1) out += '\n';
    if (leading == 2) out += "\r\n";
    for (qsizetype i = 0; i < count; ++i) {
        const Md4cSourceLine &line = lines[static_cast<size_t>(i)];
        out.append(markdown.constData() + line.from, line.to - line.from);
        if (i + 1 < count) out += crlf[static_cast<size_t>(i)] ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    }
    // A final line ending of the input is kept.
    return out;
}

} // namespace inkvale
