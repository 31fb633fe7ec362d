#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace inkvale {

// Turns the bytes of an event stream, as they arrive in reads of any size, into lines.
// Decoding is strict UTF-8: a sequence split across reads is joined, a malformed one raises
// an AppException "invalid_utf8". Lines end at LF, CR LF or CR, also when the CR ends one
// read and the LF starts the next.
class AiStreamLineReader {
public:
    QStringList feed(const QByteArray &bytes);
    // The last line when it had no line break; raises when the bytes stop inside a sequence.
    QStringList finish();
    // UTF-16 units held for a line whose end has not come yet.
    qsizetype pendingSize() const { return _line.size(); }

private:
    QStringList _split(const QString &text);

    QByteArray _pendingBytes;
    QString _line;
    bool _afterCarriageReturn = false;
};

} // namespace inkvale
