/*
 * Collects named entries and writes them into a ZIP archive held in memory, so a test can make an
 * EPUB without touching the disk. The instance methods gather entries and return the fixture for
 * chaining, and `zip()` turns them into bytes. The static functions produce the XML parts that a
 * test passes to `add()`; they insert their arguments unescaped, so callers supply well-formed
 * XML.
 */
#include "epub_fixture.h"

#include <QBuffer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <stdexcept>

namespace inkvale::test {

// Replacing keeps the entry's place: adding a, b and a again leaves the order a, b with new bytes
// for a.
EpubFixture &EpubFixture::add(const QString &name, const QByteArray &bytes) {
    for (auto &entry : _entries) {
        if (entry.first == name) {
            entry.second = bytes;
            return *this;
        }
    }
    _entries.append({name, bytes});
    return *this;
}

// The link's target is stored as ordinary content and the name is remembered on the side. `zip()`
// matches by name, so a later `add()` under that name changes the target but the entry stays a
// link.
EpubFixture &EpubFixture::addSymlink(const QString &name, const QString &target) {
    _symlinks.append(name);
    return add(name, target.toUtf8());
}

EpubFixture &EpubFixture::container(const QString &packagePath) {
    return add(QStringLiteral("META-INF/container.xml"),
               QStringLiteral("<?xml version=\"1.0\"?>\n"
                              "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                              "<rootfiles><rootfile full-path=\"%1\" media-type=\"application/oebps-package+xml\"/>"
                              "</rootfiles></container>")
                   .arg(packagePath)
                   .toUtf8());
}

QByteArray EpubFixture::zip() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip archive(&buffer);
    if (!archive.open(QuaZip::mdCreate)) throw std::runtime_error("cannot create the fixture archive");
    // Set before the first entry is opened, because names are encoded when an entry is written.
    archive.setUtf8Enabled(true);
    {
        // EPUB wants this entry first and uncompressed. The trailing zeros select the stored
        // method and level 0.
        QuaZipFile mimetype(&archive);
        mimetype.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("mimetype")), nullptr, 0, 0, 0);
        mimetype.write("application/epub+zip");
        mimetype.close();
    }
    for (const auto &[name, data] : _entries) {
        QuaZipFile file(&archive);
        QuaZipNewInfo info(name);
        // The upper 16 bits of the external attributes hold the Unix mode: 0120000 marks a
        // symbolic link and 0777 its permissions.
        if (_symlinks.contains(name)) info.externalAttr = quint32(0120777) << 16;
        if (!file.open(QIODevice::WriteOnly, info)) throw std::runtime_error("cannot add a fixture entry");
        file.write(data);
        file.close();
    }
    // Closing writes the central directory into the buffer; without it the bytes are no readable
    // archive.
    archive.close();
    return bytes;
}

QByteArray EpubFixture::package(const QString &manifest, const QString &spine, const QString &title,
                                const QString &version, const QString &spineToc, const QString &creators) {
    // "ncx" gives ` toc="ncx"` with its leading space, while an empty argument leaves a bare spine
    // element.
    const QString toc = spineToc.isEmpty() ? QString() : QStringLiteral(" toc=\"%1\"").arg(spineToc);
    // The six values go into one `arg()` call, so a percent sign with a digit inside a title or
    // manifest is not replaced in turn.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"%1\" unique-identifier=\"id\">"
                          "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>%2</dc:title>%3</metadata>"
                          "<manifest>%4</manifest><spine%5>%6</spine></package>")
        .arg(version, title, creators, manifest, toc, spine)
        .toUtf8();
}

// The document title lies outside the navMap, so its text must not turn up among the chapters.
QByteArray EpubFixture::ncx(const QString &navPoints) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">"
                          "<head/><docTitle><text>ignored</text></docTitle><navMap>%1</navMap></ncx>")
        .arg(navPoints)
        .toUtf8();
}

// Points nest by passing the output of one call as `children` of another. They share the id "n",
// so they cannot be told apart by it.
QByteArray EpubFixture::navPoint(const QString &label, const QString &src, const QString &children) {
    return QStringLiteral("<navPoint id=\"n\"><navLabel><text>%1</text></navLabel><content src=\"%2\"/>%3</navPoint>")
        .arg(label, src, children)
        .toUtf8();
}

// The landmarks list comes first and links elsewhere, so a reader that takes the first nav element
// instead of the one typed toc gets the wrong entry.
QByteArray EpubFixture::navDocument(const QString &items) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
                          "<head><title>nav</title></head><body>"
                          "<nav epub:type=\"landmarks\"><ol><li><a href=\"wrong.xhtml\">Landmark</a></li></ol></nav>"
                          "<nav epub:type=\"toc\"><h1>目录</h1><ol>%1</ol></nav></body></html>")
        .arg(items)
        .toUtf8();
}

// The style rule in the head is text a reader must not mistake for chapter content.
QByteArray EpubFixture::xhtml(const QString &body, const QString &title) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>%1</title>"
                          "<style>p { color: red; }</style></head><body>%2</body></html>")
        .arg(title, body)
        .toUtf8();
}

} // namespace inkvale::test
