#pragma once

#include <QString>

#include <cstdint>

namespace inkvale::test {

// The text the killed child types, the same on every run: words of Latin letters and runs of
// Chinese (one character outside the basic plane among them, so surrogate pairs and four-byte
// UTF-8 are in it), with single spaces and Chinese punctuation between them. Nothing in it is
// Markdown syntax, so the chapter's file holds it as it stands.
inline const QString &killStreamText() {
    static const QString text = [] {
        static const char16_t hanzi[] = u"山水云雨风月花草江河湖海天地人心书灯夜星光路城门";
        static const char16_t wide[] = u"\U00020000";
        std::uint32_t state = 0x2545F491u;
        const auto next = [&state](std::uint32_t bound) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % bound;
        };
        QString out;
        while (out.size() < 120000) {
            if (next(3) == 0) {
                const int length = 2 + int(next(5));
                for (int i = 0; i < length; ++i) {
                    if (next(12) == 0) {
                        out += QString::fromUtf16(wide, 2);
                    } else {
                        out += QChar(hanzi[next(sizeof(hanzi) / sizeof(hanzi[0]) - 1)]);
                    }
                }
                out += next(2) == 0 ? QStringLiteral("，") : QStringLiteral("。");
            } else {
                const int length = 2 + int(next(7));
                for (int i = 0; i < length; ++i) out += QChar(char16_t(u'a' + next(26)));
                out += QLatin1Char(' ');
            }
        }
        return out;
    }();
    return text;
}

} // namespace inkvale::test
