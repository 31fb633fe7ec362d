#include "features/migration/presentation/legacy_migration_page_parts.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_panels.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace inkvale {

QString legacyMigrationWrappable(const QString &text) {
    // A break opportunity (U+200B) inside every long unbroken run, so an id or path of
    // thousands of characters wraps instead of widening the page.
    QString out;
    out.reserve(text.size() + text.size() / 24);
    int run = 0;
    for (const QChar c : text) {
        out.append(c);
        run = c.isSpace() ? 0 : run + 1;
        if (run >= 24 && !c.isHighSurrogate()) {
            out.append(QChar(0x200B));
            run = 0;
        }
    }
    return out;
}

QLabel *legacyMigrationLabel(const QString &text, const char *role, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(legacyMigrationWrappable(text));
    label->setAccessibleName(text);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setProperty("appText", QString::fromLatin1(role));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton *legacyMigrationButton(const QString &text, const QString &objectName, const char *style, const QString &icon,
                                   QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    const QString kind = QString::fromLatin1(style);
    button->setProperty("appButton", kind);
    if (!icon.isEmpty()) {
        const bool filled = kind == QLatin1String("filled");
        sharedBindLineIcon(button, icon, [button, filled] {
            const SharedSchemeColors colors = SharedSchemeColors::of(button);
            return filled ? colors.onPrimary : colors.primary;
        }, 18);
    }
    return button;
}

QCheckBox *legacyMigrationCheckBox(const QString &text, const QString &objectName, QWidget *parent) {
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    box->setAccessibleName(text);
    box->setCursor(Qt::PointingHandCursor);
    // The platform's box is nearly invisible on a night card, and the tick is what every
    // import waits on: drawn in the theme's inks, again whenever the theme changes.
    const auto draw = [box] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        box->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %1; "
                                          "border-radius: 4px; background: transparent; }"
                                          "QCheckBox::indicator:checked { background: %2; border-color: %2; }")
                               .arg(AppColors::css(colors.onSurfaceVariant), AppColors::css(colors.primary)));
    };
    draw();
    if (ThemeService *theme = ThemeService::instance()) QObject::connect(theme, &ThemeService::changed, box, draw);
    return box;
}

QWidget *legacyMigrationCard(const QString &title, const QList<QWidget *> &children, const QString &objectName) {
    auto *card = new SharedFeatureSectionCard(legacyMigrationWrappable(title), nullptr, children);
    if (auto *panel = card->findChild<SharedPanelSectionCard *>()) {
        if (QLabel *heading = panel->titleLabel()) {
            heading->setWordWrap(true);
            heading->setAccessibleName(title);
        }
    }
    if (!objectName.isEmpty()) card->setObjectName(objectName);
    return card;
}

QWidget *legacyMigrationProgress(const QString &objectName) {
    auto *holder = new QWidget;
    holder->setObjectName(objectName);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 12, 0, 12);
    row->addStretch(1);
    row->addWidget(new SharedProgressRing(28, QColor(), holder));
    row->addStretch(1);
    return holder;
}

} // namespace inkvale

namespace inkvale {

void legacyMigrationShow(SharedFeatureScaffold *scaffold, QWidget *content) {
    static const char *const waitingFor = "legacyMigrationFocusName";
    QWidget *focused = QApplication::focusWidget();
    const bool inside = focused && scaffold->scrollArea() && scaffold->scrollArea()->isAncestorOf(focused);
    // A stage without the focused control (a progress ring) leaves the keyboard on the scaffold,
    // which keeps the control's name so the next stage that has it gives the keyboard back to it.
    const bool parked = focused && !inside && (focused == scaffold || scaffold->isAncestorOf(focused));
    const QString name = inside ? focused->objectName() : parked ? scaffold->property(waitingFor).toString() : QString();
    scaffold->setContent(content);
    scaffold->setProperty(waitingFor, QVariant());
    if (name.isEmpty()) return;
    if (auto *again = content->findChild<QWidget *>(name); again && again->isEnabled() && again->focusPolicy() != Qt::NoFocus) {
        again->setFocus(Qt::OtherFocusReason);
    } else {
        scaffold->setFocus(Qt::OtherFocusReason);
        scaffold->setProperty(waitingFor, name);
    }
}

} // namespace inkvale
