/*
 * Counts, serializes, hashes and decodes publication packages. Writing streams the JSON through a
 * buffer into a sink, which the hash uses to digest a value without holding its text. Decoding
 * runs its checks in a fixed order, size, inflation, UTF-8, nesting, and parses only text that
 * passed them all.
 */
#include "features/submission/domain/publication_package.h"

#include "shared/data/gzip.h"
#include "shared/domain/text_rules.h"

#include <QCryptographicHash>

#include <cstring>
#include <ostream>
#include <streambuf>
#include <vector>

namespace inkvale {

namespace {

// Hands what the serializer writes to a sink in slices of 64 KiB, so a package is hashed or
// compressed without a copy of its whole text.
class PublicationSinkBuffer final : public std::streambuf {
public:
    // Only a reference to the sink is kept, so the sink must outlive this buffer.
    explicit PublicationSinkBuffer(const std::function<void(QByteArrayView)> &sink) : _sink(sink), _buffer(64 * 1024) {
        setp(_buffer.data(), _buffer.data() + _buffer.size());
    }

protected:
    // Called when the buffer is full: it is emptied first, which makes room for the character that
    // did not fit.
    int_type overflow(int_type c) override {
        flushBuffer();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char *text, std::streamsize count) override {
        // Buffered text is flushed before a longer piece, to keep the order. A piece of 64 KiB or
        // more then goes straight to the sink, so a slice can be longer than the buffer; a smaller
        // one is buffered.
        if (count > epptr() - pptr()) {
            flushBuffer();
            if (count >= epptr() - pptr()) {
                _sink(QByteArrayView(text, count));
                return count;
            }
        }
        std::memcpy(pptr(), text, static_cast<size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    int sync() override {
        flushBuffer();
        return 0;
    }

private:
    void flushBuffer() {
        if (pptr() > pbase()) _sink(QByteArrayView(pbase(), pptr() - pbase()));
        setp(_buffer.data(), _buffer.data() + _buffer.size());
    }

    const std::function<void(QByteArrayView)> &_sink;
    std::vector<char> _buffer;
};

} // namespace

// Counts characters other than whitespace, with four-byte ones counting as two, as they do in
// UTF-16: "a 字😀" gives 1 + 0 + 1 + 2 = 4.
qint64 publicationWordCount(std::string_view utf8) {
    const auto *at = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = at + utf8.size();
    qint64 count = 0;
    while (at < end) {
        const unsigned char lead = *at;
        char32_t codePoint = lead;
        int length = 1;
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        // A sequence cut off by the end of the text is shortened to the bytes left, so the reads
        // of at[1] and at[2] stay inside.
        if (end - at < length) length = int(end - at);
        if (length == 4) {
            count += 2;
        } else {
            if (length == 2) codePoint = char32_t(lead & 0x1F) << 6 | (at[1] & 0x3F);
            // For example E5 AD 97 gives 0x5000 | 0xB40 | 0x17 = 0x5B57. Three bytes reach at most
            // 0xFFFF, so the cast to char16_t below loses nothing.
            if (length == 3) codePoint = char32_t(lead & 0x0F) << 12 | char32_t(at[1] & 0x3F) << 6 | (at[2] & 0x3F);
            if (!TextRules::isWhitespace(char16_t(codePoint))) ++count;
        }
        at += length;
    }
    return count;
}

qint64 publicationWordCount(const QString &text) {
    const QByteArray utf8 = TextRules::encodeUtf8(text);
    return publicationWordCount(std::string_view(utf8.constData(), size_t(utf8.size())));
}

void writePublicationJson(const Json &value, const std::function<void(QByteArrayView)> &sink) {
    PublicationSinkBuffer buffer(sink);
    std::ostream out(&buffer);
    // A failing sink is passed on, not turned into a silently short text.
    out.exceptions(std::ios::badbit);
    // A stream without a width gives the compact form; texts keep every character as is.
    out << value;
    // The buffer does not flush itself when destroyed; without this the last, partly filled slice
    // would be lost.
    out.flush();
}

QString publicationJsonSha256(const Json &value) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Slice borders do not affect the digest, so this equals publicationSha256 of the whole
    // compact text.
    writePublicationJson(value, [&hash](QByteArrayView slice) { hash.addData(slice); });
    return QString::fromLatin1(hash.result().toHex());
}

QString publicationSha256(QByteArrayView bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

Json decodePublicationPackage(const QByteArray &bytes) {
    // A gzip file ends in a four-byte length, hence the minimum tested first. That length is only
    // the file's own claim: it turns away large packages early, while inflateBounded limits the
    // real output.
    if (bytes.size() < 4 || gzip::declaredSize(bytes) > publicationPackageMaxInflatedBytes) {
        throw PublicationPackageError(QStringLiteral("publication_package_size_invalid"));
    }
    std::optional<QByteArray> text = gzip::inflateBounded(bytes, publicationPackageMaxInflatedBytes);
    if (!text) throw PublicationPackageError(QStringLiteral("publication_package_size_invalid"));
    if (const std::optional<qsizetype> offset = TextRules::firstInvalidUtf8Offset(*text)) {
        throw AppException(QStringLiteral("utf8_invalid"),
                           QStringLiteral("Invalid UTF-8 byte sequence at offset %1").arg(*offset));
    }
    // Checked on the raw text, before parseBytes builds any tree from it.
    if (!json::nestsWithin(*text, publicationPackageMaxDepth)) {
        throw PublicationPackageError(QStringLiteral("publication_package_invalid"));
    }
    return json::parseBytes(*text);
}

} // namespace inkvale
