#include "shared/presentation/shared_feature_scaffold.h"

#include "app/app_background.h"
#include "app/navigation/app_router.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_column_scroll.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

SharedFeatureScaffold::SharedFeatureScaffold(int maxWidth, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("shared-feature-app-bar"));
    _bar = new QHBoxLayout(bar);
    _bar->setContentsMargins(8, 6, 12, 6);
    _bar->setSpacing(4);
    _back = new QToolButton(bar);
    _back->setObjectName(QStringLiteral("shared-feature-back"));
    _back->setAutoRaise(true);
    _back->setCursor(Qt::PointingHandCursor);
    _back->hide();
    sharedBindLineIcon(_back, QStringLiteral("back"), [back = _back] { return SharedSchemeColors::of(back).onSurface; }, 22);
    connectRetranslate(_back, [back = _back] { setActionLabel(back, appText(QStringLiteral("appRouteStandInBack"))); });
    connect(_back, &QToolButton::clicked, this, [this] {
        if (AppRouter *router = AppRouter::of(this); router && router->canPop()) router->maybePop();
    });
    _bar->addWidget(_back);
    _bar->addSpacing(4);
    _title = new QLabel(bar);
    _title->setObjectName(QStringLiteral("shared-feature-title"));
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(sharedTextFont(SharedTextRole::titleLarge, 700));
    _bar->addWidget(_title, 1);
    layout->addWidget(new AppGlassAppBar(bar, this));

    _scroll = sharedColumnScrollArea(new QScrollArea(this), QStringLiteral("shared-feature-scroll"));
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("shared-feature-column"));
    _column = new QVBoxLayout(column);
    _column->setContentsMargins(16, 16, 16, 24);
    _column->setSpacing(0);
    _column->addStretch(1);
    auto *centred = new QVBoxLayout(holder);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(new SharedFeaturePageBody(column, maxWidth), 1);
    _scroll->setWidget(holder);
    layout->addWidget(_scroll, 1);
}

void SharedFeatureScaffold::setTitle(const QString &title) {
    _title->setText(title);
    setWindowTitle(title);
}

QToolButton *SharedFeatureScaffold::addAction(const QString &objectName, const QString &icon,
                                              std::function<void()> onClick) {
    auto *button = new QToolButton(_title->parentWidget());
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(button, icon, [button] { return SharedSchemeColors::of(button).onSurface; }, 20);
    connect(button, &QToolButton::clicked, this, [onClick = std::move(onClick)] { onClick(); });
    _bar->addWidget(button);
    return button;
}

void SharedFeatureScaffold::setActionLabel(QToolButton *action, const QString &label) {
    action->setToolTip(sharedPlainToolTip(label));
    action->setAccessibleName(label);
}

void SharedFeatureScaffold::setContent(QWidget *content) {
    if (_content) {
        // A button of the old content may be the one whose click led here.
        _content->hide();
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    _content = content;
    if (content) _column->insertWidget(0, content);
}

void SharedFeatureScaffold::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    AppRouter *router = AppRouter::of(this);
    if (router && !_followsRouter) {
        _followsRouter = true;
        connect(router, &AppRouter::locationChanged, this, [this] {
            const AppRouter *current = AppRouter::of(this);
            _back->setVisible(current && current->canPop());
        });
    }
    _back->setVisible(router && router->canPop());
}

} // namespace inkvale
