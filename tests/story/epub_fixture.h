#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace inkvale::test {

// A small EPUB built in memory for one test: entries in the order added.
class EpubFixture {
public:
    // Adds an entry, or replaces the one of that name.
    EpubFixture &add(const QString &name, const QByteArray &bytes);
    // Adds a symbolic link entry whose content is the path it points to.
    EpubFixture &addSymlink(const QString &name, const QString &target);
    // META-INF/container.xml pointing at the package document.
    EpubFixture &container(const QString &packagePath = QStringLiteral("OEBPS/content.opf"));
    QByteArray zip() const;

    // A package document; `manifest` and `spine` are the inner XML of those elements.
    static QByteArray package(const QString &manifest, const QString &spine, const QString &title = QStringLiteral("书名"),
                              const QString &version = QStringLiteral("2.0"), const QString &spineToc = QStringLiteral("ncx"),
                              const QString &creators = QStringLiteral("<dc:creator>作者甲</dc:creator>"));
    // An NCX whose navMap holds `navPoints`.
    static QByteArray ncx(const QString &navPoints);
    static QByteArray navPoint(const QString &label, const QString &src, const QString &children = {});
    // An EPUB 3 navigation document whose toc nav holds `items` (li elements).
    static QByteArray navDocument(const QString &items);
    static QByteArray xhtml(const QString &body, const QString &title = QStringLiteral("t"));

private:
    QList<QPair<QString, QByteArray>> _entries;
    QStringList _symlinks;
};

} // namespace inkvale::test
