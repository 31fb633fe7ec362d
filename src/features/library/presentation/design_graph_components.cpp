#include "features/library/presentation/design_graph_components.h"

#include "app/app_theme.h"
#include "app/theme_service.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace DesignGraphComponents {

QString text(const QString &key, const QString &fallback, const QHash<QString, QString> &named) {
    if (!LocalizationRuntime::current()) return LocalizationRuntime::fillPlaceholders(fallback, named, {});
    return appText(key, named);
}

Json decodeNodePayload(const StoryGraphNode &node) { return StoryGraphSheetSupport::decodePayload(node.payloadJson); }

QString alignmentLabel(FactionAlignment alignment) {
    switch (alignment) {
    case FactionAlignment::righteous:
        return text(QStringLiteral("factionInspectorAlignmentRighteous"), QStringLiteral("Righteous"));
    case FactionAlignment::evil: return text(QStringLiteral("factionInspectorAlignmentEvil"), QStringLiteral("Evil"));
    case FactionAlignment::neutral: break;
    }
    return text(QStringLiteral("factionInspectorAlignmentNeutral"), QStringLiteral("Neutral"));
}

QColor alignmentColor(FactionAlignment alignment) {
    switch (alignment) {
    case FactionAlignment::righteous: return QColor(0x4C, 0xAF, 0x50);
    case FactionAlignment::evil: return QColor(0xEF, 0x53, 0x50);
    case FactionAlignment::neutral: break;
    }
    return QColor(0x90, 0xA4, 0xAE);
}

AppColorScheme scheme() {
    AppColorScheme s = ThemeService::instance()->theme().scheme;
    // Without an installed theme the widget palette stands in.
    if (!s.primary.isValid()) {
        const QPalette palette;
        s.primary = palette.color(QPalette::Highlight);
        s.secondary = palette.color(QPalette::Link);
        s.surface = palette.color(QPalette::Base);
        s.onSurface = palette.color(QPalette::Text);
        s.onSurfaceVariant = palette.color(QPalette::PlaceholderText);
        s.outlineVariant = palette.color(QPalette::Mid);
        s.surfaceContainerHighest = palette.color(QPalette::AlternateBase);
    }
    return s;
}

QToolButton *menuButton(const QString &ownerName, const QString &editText, std::function<void()> onEdit,
                        const QString &deleteText, std::function<void()> onDelete, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setText(QStringLiteral("⋯"));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAccessibleName(ownerName);
    button->setToolTip(sharedPlainToolTip(ownerName));
    auto *menu = new QMenu(button);
    QAction *edit = menu->addAction(editText);
    edit->setObjectName(QStringLiteral("edit"));
    QAction *remove = menu->addAction(deleteText);
    remove->setObjectName(QStringLiteral("delete"));
    QObject::connect(edit, &QAction::triggered, button, [onEdit = std::move(onEdit)] {
        if (onEdit) onEdit();
    });
    QObject::connect(remove, &QAction::triggered, button, [onDelete = std::move(onDelete)] {
        if (onDelete) onDelete();
    });
    button->setMenu(menu);
    return button;
}

} // namespace DesignGraphComponents

DesignGraphCountBadge::DesignGraphCountBadge(const QString &text, QColor color, QWidget *parent)
    : QLabel(parent), _color(color.isValid() ? color : DesignGraphComponents::scheme().primary) {
    setObjectName(QStringLiteral("design-graph-badge"));
    setTextFormat(Qt::PlainText);
    setText(text);
    setAccessibleName(text);
    QFont font = sharedTextFont(SharedTextRole::labelMedium, QFont::DemiBold);
    setFont(font);
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                 " padding: 2px 8px; }")
                      .arg(AppColors::css(_color), AppColors::css(AppColors::atAlpha(_color, 0.10)),
                           AppColors::css(AppColors::atAlpha(_color, 0.22))));
}

DesignGraphEmptyCard::DesignGraphEmptyCard(const QString &title, const QString &body, QWidget *parent)
    : QFrame(parent), _title(new QLabel(this)), _body(new QLabel(this)) {
    setObjectName(QStringLiteral("design-graph-empty-card"));
    const AppColorScheme s = DesignGraphComponents::scheme();
    setStyleSheet(QStringLiteral("QFrame#design-graph-empty-card { border: 1px solid %1; border-radius: 16px;"
                                 " background: %2; }")
                      .arg(AppColors::css(s.outlineVariant),
                           AppColors::css(AppColors::atAlpha(s.surfaceContainerHighest, 0.18))));
    for (QLabel *label : {_title, _body}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    _title->setText(title);
    _title->setFont(sharedTextFont(SharedTextRole::titleSmall, QFont::Bold));
    _body->setText(body);
    _body->setFont(sharedTextFont(SharedTextRole::bodySmall));
    _body->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(s.onSurfaceVariant)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(4);
    column->addWidget(_title);
    column->addWidget(_body);
}

DesignGraphSectionHeader::DesignGraphSectionHeader(const QString &title, const QString &count,
                                                   const QList<QWidget *> &trailing, QWidget *parent)
    : QWidget(parent), _title(new QLabel(this)), _badge(new DesignGraphCountBadge(count, QColor(), this)) {
    setObjectName(QStringLiteral("design-graph-section-header"));
    _title->setTextFormat(Qt::PlainText);
    _title->setText(title);
    _title->setFont(sharedTextFont(SharedTextRole::titleMedium, QFont::Bold));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    row->addWidget(_title, 1);
    row->addWidget(_badge);
    for (QWidget *action : trailing) {
        action->setParent(this);
        row->addWidget(action);
    }
}

} // namespace inkvale
