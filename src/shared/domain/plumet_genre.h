#pragma once

#include <QString>

namespace inkvale {

enum class PlumetGenre { longNovel, mediumShort, ebook, article };

QString toStorage(PlumetGenre genre);
// Unknown names read as `longNovel`.
PlumetGenre plumetGenreFromStorage(const QString &name);
QString enumText(PlumetGenre genre);

enum class PlumetChapterKind { chapter, preface, appendix };

QString toStorage(PlumetChapterKind kind);
// Unknown names read as `chapter`.
PlumetChapterKind plumetChapterKindFromStorage(const QString &name);
QString enumText(PlumetChapterKind kind);

} // namespace inkvale
