/*
 * Builds the number label of a chapter and joins it to the title. formatChapterTitle decides
 * whether a label is wanted at all and asks chapterNumberLabel for it, which picks the wording
 * from language and style and calls chineseChapterNumeral for the styles with Chinese numerals.
 * The functions keep no state.
 */
#include "features/story/domain/chapter_title_formatter.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

QString chineseChapterNumeral(qint64 number) {
    if (number < 1 || number > 99999999) return QString::number(number);
    static const char16_t digitSigns[] = u"零一二三四五六七八九";
    static const char16_t *const unitSigns[] = {u"", u"十", u"百", u"千"};
    QString out;
    // `written` spans the whole number, so only a 一 at its very start is dropped before 十: 12 is
    // 十二, but 112 is 一百一十二 and 10012 is 一万零一十二.
    bool written = false;
    bool pendingZero = false;
    const qint64 upperGroup = number / 10000;
    qint64 place = 10000000;
    for (int position = 7; position >= 0; --position, place /= 10) {
        const int digit = static_cast<int>((number / place) % 10);
        if (digit == 0) {
            // A zero is only remembered here and written before the next non-zero digit, so a run
            // of zeros gives one 零 and trailing zeros give none: 10010 is 一万零一十.
            if (written && position != 0) pendingZero = true;
        } else {
            if (pendingZero) out += QChar(digitSigns[0]);
            // "十一", not "一十一", at the head of a group of ten thousand.
            if (!(digit == 1 && position % 4 == 1 && !written)) out += QChar(digitSigns[digit]);
            out += QString::fromUtf16(unitSigns[position % 4]);
            written = true;
            pendingZero = false;
        }
        // 万 closes the upper four digits even when the digit at this place is zero, and a zero
        // remembered before it is dropped: 100000 is 十万.
        if (position == 4 && upperGroup > 0) {
            out += QStringLiteral("万");
            pendingZero = false;
        }
    }
    return written ? out : QStringLiteral("零");
}

QString chapterNumberLabel(int chapterNumber, const QString &languageCode, ChapterNumberStyle style) {
    // Codes such as "zh" and "ZH-tw" count as Chinese. With other codes, an empty one included,
    // the Arabic and Chinese numeral styles read the same.
    const bool chinese = languageCode.toLower().startsWith(QLatin1String("zh"));
    if (!chinese) {
        switch (style) {
        case ChapterNumberStyle::chapterArabic:
        case ChapterNumberStyle::chapterCn: return QStringLiteral("Chapter %1").arg(chapterNumber);
        case ChapterNumberStyle::huiArabic:
        case ChapterNumberStyle::huiCn: return QStringLiteral("Part %1").arg(chapterNumber);
        case ChapterNumberStyle::keArabic:
        case ChapterNumberStyle::keCn: return QStringLiteral("Lesson %1").arg(chapterNumber);
        }
    }
    const QString arabic = QString::number(chapterNumber);
    switch (style) {
    case ChapterNumberStyle::chapterArabic: return QStringLiteral("第%1章").arg(arabic);
    case ChapterNumberStyle::chapterCn: return QStringLiteral("第%1章").arg(chineseChapterNumeral(chapterNumber));
    case ChapterNumberStyle::huiArabic: return QStringLiteral("第%1回").arg(arabic);
    case ChapterNumberStyle::huiCn: return QStringLiteral("第%1回").arg(chineseChapterNumeral(chapterNumber));
    case ChapterNumberStyle::keArabic: return QStringLiteral("第%1课").arg(arabic);
    case ChapterNumberStyle::keCn: return QStringLiteral("第%1课").arg(chineseChapterNumeral(chapterNumber));
    }
    // Each named style returns above, so only a value outside the enumeration gets here, in either
    // language.
    return arabic;
}

bool chapterTitleIsItsNumber(const QString &title, const QString &numberLabel) {
    const auto bare = [](const QString &text) {
        QString out;
        for (const QChar c : text) {
            if (!c.isSpace()) out += c.toCaseFolded();
        }
        return out;
    };
    // The whole strings must agree: "第 1 章" equals "第1章", but "Chapter 10" is not "Chapter 1". An
    // empty label matches nothing, not even an empty title.
    return !numberLabel.isEmpty() && bare(title) == bare(numberLabel);
}

QString formatChapterTitle(bool autoNumbering, int chapterNumber, PlumetChapterKind kind, const QString &languageCode,
                           ChapterNumberStyle style, const QString &title) {
    const QString trimmed = TextRules::trim(title);
    if (!autoNumbering || kind != PlumetChapterKind::chapter) return trimmed;
    const QString label = chapterNumberLabel(chapterNumber, languageCode, style);
    // A title that is only its number ("Chapter 1", the default name) is not said twice.
    if (trimmed.isEmpty() || chapterTitleIsItsNumber(trimmed, label)) return label;
    // The title was compared with the label in the current language and style only, so "Chapter 1"
    // under a Chinese label shows as "第1章 Chapter 1".
    return label + QLatin1Char(' ') + trimmed;
}

} // namespace inkvale
