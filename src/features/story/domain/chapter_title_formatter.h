#pragma once

#include "features/story/domain/plumet_types.h"
#include "features/story/domain/chapter_numbering.h"

#include <QString>

namespace inkvale {

// Whether a chapter's title says no more than its number label ("Chapter 1" and "chapter  1"),
// ignoring case and white space.
bool chapterTitleIsItsNumber(const QString &title, const QString &numberLabel);

// The title a chapter is shown with: with automatic numbering a body chapter gets its
// number label ("第十二回", "Part 12") before the trimmed title, or alone when the title is only
// that label; prefaces, appendices and works without automatic numbering show the trimmed
// title alone.
QString formatChapterTitle(bool autoNumbering, int chapterNumber, PlumetChapterKind kind, const QString &languageCode,
                           ChapterNumberStyle style, const QString &title);

// The number label alone: "第" + numeral + "章"/"回"/"课" for Chinese language codes, else
// "Chapter "/"Part "/"Lesson " + the decimal number.
QString chapterNumberLabel(int chapterNumber, const QString &languageCode, ChapterNumberStyle style);

// Chinese numerals: 十, 十一, 一百零一, 一万零一十, 九万九千九百九十九. Past 99,999 the
// groups of ten thousand continue (十万, 十二万零三百四十五, 九千九百九十九万九千九百九十九);
// numbers below 1 or above 99,999,999 are written in decimal digits.
QString chineseChapterNumeral(qint64 number);

} // namespace inkvale
