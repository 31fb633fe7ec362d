#include "shared/presentation/word_count_format.h"

namespace inkvale {

namespace {
// Qt writes the exact double correctly rounded, a tie going away from zero.
QString libraryOneDecimal(double value) { return QString::number(value, 'f', 1); }
} // namespace

QString formatWordCount(qint64 count) {
    if (count >= 10000) {
        return libraryOneDecimal(double(count) / 10000.0) + QLatin1Char('w');
    }
    if (count < 1000) {
        return QString::number(count);
    }
    return libraryOneDecimal(double(count) / 1000.0) + QLatin1Char('k');
}

QString formatWordCountIn(qint64 count, const QString &localeName) {
    // Each language in its own units: 292,000 words read "292k" in English and "29.2万" in
    // Chinese, never the "k" or "w" of the other.
    return formatWordCountCompact(count, localeName);
}

QString formatWordCountStandalone(qint64 count, const QString &localeName) {
    const QString text = formatWordCountIn(count, localeName);
    if (localeName.startsWith(QLatin1String("zh"))) return text + QStringLiteral("字");
    if (count >= 1000) {
        return text;
    }
    return text + (count == 1 ? QStringLiteral(" word") : QStringLiteral(" words"));
}

QString formatWordCountCompact(qint64 count, const QString &localeName) {
    if (localeName.startsWith(QLatin1String("zh"))) {
        return count >= 10000 ? compactDecimal(double(count) / 10000.0) + QStringLiteral("万") : QString::number(count);
    }
    if (count < 1000) {
        return QString::number(count);
    }
    if (count < 1000000) {
        return compactDecimal(double(count) / 1000.0) + QLatin1Char('k');
    }
    return compactDecimal(double(count) / 1000000.0) + QLatin1Char('m');
}

QString compactDecimal(double value) {
    QString text = libraryOneDecimal(value);
    if (text.endsWith(QLatin1String(".0"))) {
        text.chop(2);
    }
    return text;
}

} // namespace inkvale
