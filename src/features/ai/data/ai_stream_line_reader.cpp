/*
 * Turns bytes into lines in two stages: whole UTF-8 sequences are decoded first, then the text is
 * split at its line breaks. What is incomplete at either stage stays in the object for the next
 * feed, and finish hands out the last line once the input has ended.
 */
#include "features/ai/data/ai_stream_line_reader.h"

#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// Where an incomplete sequence at the end of `bytes` starts, or its size when there is none.
qsizetype completePrefixLength(const QByteArray &bytes) {
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        // Continuation bytes are stepped over to reach the lead byte, which tells the length of
        // the sequence.
        if ((byte & 0xC0) == 0x80) continue;
        int length = 1;
        if ((byte & 0xE0) == 0xC0) length = 2;
        else if ((byte & 0xF0) == 0xE0) length = 3;
        else if ((byte & 0xF8) == 0xF0) length = 4;
        // With E4 BD at the end, the lead byte is found at back 2 but needs 3 bytes, so both are
        // held back.
        return back < length ? size - back : size;
    }
    // Reached for empty input, or when the last bytes are all continuation bytes, as after a whole
    // four-byte sequence; the strict decoder then judges them.
    return size;
}

} // namespace

QStringList AiStreamLineReader::feed(const QByteArray &bytes) {
    _pendingBytes += bytes;
    const qsizetype complete = completePrefixLength(_pendingBytes);
    const QString text = TextRules::decodeUtf8Strict(_pendingBytes.left(complete));
    _pendingBytes.remove(0, complete);
    return _split(text);
}

QStringList AiStreamLineReader::finish() {
    if (!_pendingBytes.isEmpty())
        throw AppException(QStringLiteral("invalid_utf8"), QStringLiteral("The stream ended inside a UTF-8 sequence."));
    QStringList lines;
    if (!_line.isEmpty()) lines << std::exchange(_line, QString());
    return lines;
}

QStringList AiStreamLineReader::_split(const QString &text) {
    QStringList lines;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            // An LF right after a CR belongs to the same break, so "a", CR, LF gives one line and
            // no empty second one.
            if (!_afterCarriageReturn) lines << std::exchange(_line, QString());
            _afterCarriageReturn = false;
        } else if (c == QLatin1Char('\r')) {
            lines << std::exchange(_line, QString());
            _afterCarriageReturn = true;
        } else {
            _line += c;
            _afterCarriageReturn = false;
        }
    }
    return lines;
}

} // namespace inkvale
