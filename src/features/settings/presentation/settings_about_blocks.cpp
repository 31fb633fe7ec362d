/*
 * Supplies the shared pieces of the about pages: card and tile constructors that pass their parts
 * on to the shared feature widgets, two trailing marks, an error colour and a file size text. Both
 * marks and the tile's leading symbol come from aboutIcon, which differs only in its colour role.
 */
#include "features/settings/presentation/settings_about_blocks.h"

#include "app/theme_service.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QLabel>

namespace inkvale {

namespace {

QLabel *aboutIcon(const QString &name, bool accent) {
    auto *label = new QLabel;
    label->setFixedSize(24, 24);
    // The colour is given as a function that reads the label's scheme when called, not as a value
    // fixed at construction.
    sharedBindLineIcon(label, name, [label, accent] {
        const SharedSchemeColors colors = SharedSchemeColors::of(label);
        return accent ? colors.primary : colors.onSurfaceVariant;
    });
    return label;
}

QString aboutSizeText(double value, const char *unit) {
    return (value < 100 ? QString::number(value, 'f', 1) : QString::number(value, 'f', 0)) + QLatin1Char(' ') +
           QLatin1String(unit);
}

} // namespace

AboutInfoSectionCard::AboutInfoSectionCard(const QString &title, const QList<QWidget *> &children, QWidget *parent)
    : SharedFeatureSectionCard(title, nullptr, children, parent) {}

AboutActionTile::AboutActionTile(const QString &symbol, const QString &title, const QString &subtitle,
                                 QWidget *trailing, std::function<void()> action, QWidget *parent)
    : SharedFeatureActionTile(aboutIcon(symbol, true), title, subtitle, trailing, std::move(action), parent) {}

QLabel *AboutActionTile::openInNewMark() { return aboutIcon(QStringLiteral("openInNew"), false); }

QLabel *AboutActionTile::chevronMark() { return aboutIcon(QStringLiteral("chevronRight"), false); }

QColor settingsErrorColor() {
    const QColor error = ThemeService::instance() ? ThemeService::instance()->theme().scheme.error : QColor();
    // Without a theme service, or with a theme whose error colour is invalid, the fixed red is
    // used.
    return error.isValid() ? error : QColor(0xB3, 0x26, 0x1E);
}

QString _formatFileSize(qint64 bytes) {
    // Zero and negative sizes both read "0 B".
    if (bytes < 1) return QStringLiteral("0 B");
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    const double kilobytes = double(bytes) / 1024;
    if (kilobytes < 1024) return aboutSizeText(kilobytes, "KB");
    // 1536 bytes are 1.5 KB and stay above this line; 1073741824 bytes give 1048576 KB, so this
    // shows "1024 MB".
    return aboutSizeText(kilobytes / 1024, "MB");
}

} // namespace inkvale
