/*
 * Turns counts into short display text and lays out four totals as tiles. The formatter with a
 * language argument chooses between units of ten thousand and grouped digits; the other one passes
 * it the interface language and is what the row uses. The tiles are filled once in the
 * constructor, so new totals need a new row.
 */
#include "features/community/presentation/community_overview_row.h"

#include "shared/domain/one_decimal.h"

#include "app/platform/platform_profile.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_person_cards.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

// A comma goes before a digit when the digits left, itself included, are a multiple of three:
// 1234567 gets one at index 1 (6 left) and index 4 (3 left), giving "1,234,567". The index check
// stops 123456 from starting with a comma, and the sign is kept apart so that -123 does not become
// "-,123".
QString communityGroupedDigits(qint64 count) {
    const bool negative = count < 0;
    const QString digits = QString::number(negative ? -count : count);
    QString grouped;
    for (qsizetype index = 0; index < digits.size(); ++index) {
        if (index > 0 && (digits.size() - index) % 3 == 0) grouped += QLatin1Char(',');
        grouped += digits.at(index);
    }
    return negative ? QLatin1Char('-') + grouped : grouped;
}

} // namespace

QString formatCommunityOverviewCount(qint64 count, const QString &languageCode) {
    // 9999 stays "9,999" and 10000 becomes "1万". Negative counts and codes such as "zh-TW" take
    // the grouped form.
    if (languageCode == QLatin1String("zh") && count > 9999) {
        // To the nearest tenth of ten thousand, written without a trailing ".0".
        QString text = formatOneDecimal(double(count) / 10000.0);
        // 20000 gives "2.0" and is cut to "2", while 12345 gives "1.2" and is kept.
        if (text.endsWith(QLatin1String(".0"))) text.chop(2);
        return text + QStringLiteral("万");
    }
    return communityGroupedDigits(count);
}

QString formatCommunityOverviewCount(qint64 count) {
    return formatCommunityOverviewCount(count, AppLanguage::currentLanguageCode());
}

CommunityAllianceOverviewRow::CommunityAllianceOverviewRow(std::optional<CommunityPublicOverview> overview, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("community-overview-row"));
    struct Entry {
        const char *id;
        QString label;
        std::optional<qint64> value;
    };
    // Without an overview each value is empty and shows as a dash, which keeps "not loaded"
    // distinct from a real total of 0.
    const QList<Entry> entries = {
        {"alliance", appText(MessageKeys::communityAllianceOverviewAlliance),
         overview ? std::optional<qint64>(overview->communityCount) : std::nullopt},
        {"works", appText(MessageKeys::communityAllianceOverviewWorks),
         overview ? std::optional<qint64>(overview->workCount) : std::nullopt},
        {"forum", appText(MessageKeys::communityAllianceOverviewForum),
         overview ? std::optional<qint64>(overview->postCount) : std::nullopt},
        {"members", appText(MessageKeys::communityAllianceOverviewMembers),
         overview ? std::optional<qint64>(overview->memberCount) : std::nullopt},
    };
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    SharedMetricCardOptions options;
    options.elevated = true;
    options.valueFirst = true;
    for (const Entry &entry : entries) {
        const QString value = entry.value ? formatCommunityOverviewCount(*entry.value) : QStringLiteral("—");
        auto *tile = new SharedMetricCard(QStringLiteral("community-overview-") + QLatin1String(entry.id), entry.label, value,
                                          {}, options, this);
        // The tile shows the value first, but it is read out with the label first so that the
        // number has a context.
        tile->setAccessibleName(entry.label + QStringLiteral(": ") + value);
        _tiles.append(tile);
        row->addWidget(tile, 1);
    }
}

} // namespace inkvale
