/*
 * Turns the two book enums into their stored strings and back, and into display text. Both readers
 * search by calling `toStorage` on each listed enumerator, so spellings live in one place and
 * reading undoes writing. A new enumerator needs a case in the switches and a place in the
 * reader's list, or its stored name reads back as the default.
 */
#include "shared/domain/plumet_genre.h"

namespace inkvale {

QString toStorage(PlumetGenre genre) {
    switch (genre) {
    case PlumetGenre::longNovel: return QStringLiteral("long-novel");
    case PlumetGenre::mediumShort: return QStringLiteral("medium-short");
    case PlumetGenre::ebook: return QStringLiteral("ebook");
    case PlumetGenre::article: return QStringLiteral("article");
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return QStringLiteral("long-novel");
}

PlumetGenre plumetGenreFromStorage(const QString &name) {
    for (const auto genre : {PlumetGenre::longNovel, PlumetGenre::mediumShort, PlumetGenre::ebook, PlumetGenre::article}) {
        if (toStorage(genre) == name) return genre;
    }
    return PlumetGenre::longNovel;
}

QString enumText(PlumetGenre genre) {
    switch (genre) {
    case PlumetGenre::longNovel: return QStringLiteral("PlumetGenre.longNovel");
    case PlumetGenre::mediumShort: return QStringLiteral("PlumetGenre.mediumShort");
    case PlumetGenre::ebook: return QStringLiteral("PlumetGenre.ebook");
    case PlumetGenre::article: return QStringLiteral("PlumetGenre.article");
    }
    return {};
}

QString toStorage(PlumetChapterKind kind) {
    switch (kind) {
    case PlumetChapterKind::chapter: return QStringLiteral("chapter");
    case PlumetChapterKind::preface: return QStringLiteral("preface");
    case PlumetChapterKind::appendix: return QStringLiteral("appendix");
    }
    return QStringLiteral("chapter");
}

PlumetChapterKind plumetChapterKindFromStorage(const QString &name) {
    for (const auto kind : {PlumetChapterKind::chapter, PlumetChapterKind::preface, PlumetChapterKind::appendix}) {
        if (toStorage(kind) == name) return kind;
    }
    return PlumetChapterKind::chapter;
}

// Built from the storage name, since both spellings agree here; changing a stored name would
// change this text too.
QString enumText(PlumetChapterKind kind) { return QStringLiteral("PlumetChapterKind.") + toStorage(kind); }

} // namespace inkvale
