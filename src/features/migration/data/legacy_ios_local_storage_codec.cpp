#include "features/migration/data/legacy_ios_local_storage_codec.h"

#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"

#include <QStringList>
#include <QtEndian>

namespace inkvale {

namespace {

// Code units in pairs of bytes; a pair of surrogates is one character, a lone one U+FFFD.
QString fromUtf16(const QByteArray &bytes, qsizetype from, bool littleEndian) {
    QString text;
    const qsizetype end = from + ((bytes.size() - from) / 2) * 2;
    text.reserve((end - from) / 2);
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    for (qsizetype at = from; at < end; at += 2) {
        text.append(QChar(littleEndian ? qFromLittleEndian<quint16>(data + at) : qFromBigEndian<quint16>(data + at)));
    }
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar c = text.at(index);
        if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
            ++index;
        } else if (c.isSurrogate()) {
            text[index] = QChar::ReplacementCharacter;
        }
    }
    return text;
}

bool looksLikeUtf16LittleEndian(const QByteArray &bytes) {
    if (bytes.size() <= 3) return false;
    if (fromUtf16(bytes, 0, true).contains(QChar(0))) return false;
    if (TextRules::firstInvalidUtf8Offset(bytes)) return true;
    return QString::fromUtf8(bytes).contains(QChar(0));
}

} // namespace

QString decodeLegacyIosLocalStorageValue(const QByteArray &bytes) {
    if (bytes.isEmpty()) return {};
    if (bytes.startsWith("\xFF\xFE")) return fromUtf16(bytes, 2, true);
    if (bytes.startsWith("\xFE\xFF")) return fromUtf16(bytes, 2, false);
    if (looksLikeUtf16LittleEndian(bytes)) return fromUtf16(bytes, 0, true);
    return QString::fromUtf8(bytes);
}

QString buildLegacyIosSnapshotEnvelope(const QMap<QString, QString> &entries, const QString &sourceUrl) {
    Json values = Json::object();
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) values[json::toStd(entry.key())] = json::toStd(entry.value());
    Json envelope = Json::object();
    envelope["schemaVersion"] = 1;
    envelope["sourceUrl"] = json::toStd(sourceUrl);
    envelope["entries"] = std::move(values);
    return json::dump(envelope);
}

std::optional<QString> decodeLegacyIosStructuredOrigin(const QByteArray &bytes) {
    QStringList strings;
    qsizetype at = 0;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    while (bytes.size() - at >= 4 && strings.size() < 4) {
        const quint32 length = qFromLittleEndian<quint32>(data + at);
        if (length < 1 || length > 256) return std::nullopt;
        at += 4;
        if (at < bytes.size() && data[at] == 1) ++at;
        if (at + qsizetype(length) > bytes.size()) return std::nullopt;
        strings << QString::fromUtf8(bytes.mid(at, length));
        at += length;
    }
    if (strings.size() >= 2 && !TextRules::isBlank(strings[0]) && !TextRules::isBlank(strings[1])) {
        return TextRules::trim(strings[0]) + QStringLiteral("://") + TextRules::trim(strings[1]);
    }
    if (strings.size() == 1 && !TextRules::isBlank(strings[0])) return TextRules::trim(strings[0]);
    return std::nullopt;
}

std::optional<QString> decodeLegacyIosPlainTextOrigin(const QByteArray &bytes) {
    for (const char byte : bytes) {
        const auto value = uchar(byte);
        if (value < 32 && value != '\t' && value != '\n' && value != '\r') return std::nullopt;
    }
    const QString text = TextRules::trim(QString::fromUtf8(bytes));
    if (text.isEmpty()) return std::nullopt;
    return text;
}

} // namespace inkvale
