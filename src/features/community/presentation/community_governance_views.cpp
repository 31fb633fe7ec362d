#include "features/community/presentation/community_governance_views.h"

#include "app/app_theme_tokens.h"
#include "app/shell/app_snack_bar.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_state_panel.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QKeySequence>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Scales the widget's own point size by 0.85 with a floor of 7: 10 pt gives 8.5, while 8 pt would
// give 6.8 and is raised to 7. A font set in pixels reports -1 and also ends at 7. Measuring and
// painting both use this font, so the text fits the size that was asked for.
QFont communityPillFont(const QWidget *widget) {
    QFont font = widget->font();
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 0.85));
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

CommunityGovernancePill::CommunityGovernancePill(const QString &text, std::function<QColor()> color, double tintOpacity,
                                                 QWidget *parent)
    : QWidget(parent), _text(text), _color(std::move(color)), _tintOpacity(tintOpacity) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Leaves 10 pixels at each side of the text and 3 above and below: a text 40 wide and 14 high
// gives a pill of 60 by 20.
QSize CommunityGovernancePill::sizeHint() const {
    const QFontMetrics metrics(communityPillFont(this));
    return QSize(metrics.horizontalAdvance(_text) + 20, metrics.height() + 6);
}

void CommunityGovernancePill::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = _color();
    // The half-pixel inset keeps the smoothed edge inside the widget. The radius is half of what
    // remains, so a pill 20 high has a box of 19 and ends of radius 9.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::atAlpha(colour, _tintOpacity));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(colour);
    painter.setFont(communityPillFont(this));
    painter.drawText(rect(), Qt::AlignCenter, _text);
}

SharedFeatureScaffold *communityDeskScaffold(QWidget *page) {
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scaffold = new SharedFeatureScaffold(720, page);
    layout->addWidget(scaffold);
    return scaffold;
}

// The loading view is added first, so the stack shows it by itself; the scaffold is the second
// page and appears only when the caller switches to it. `stack` is written without a null test and
// must point to a variable.
SharedFeatureScaffold *communityLoadingDeskFrame(QWidget *page, QStackedWidget **stack, std::function<void()> reload) {
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    *stack = new QStackedWidget(page);
    layout->addWidget(*stack);
    (*stack)->addWidget(communityGovernanceLoadingView(*stack));
    auto *scaffold = new SharedFeatureScaffold(720, *stack);
    (*stack)->addWidget(scaffold);
    auto *key = new QShortcut(QKeySequence(Qt::Key_F5), page);
    // Limits F5 to the time when the page or something inside it has the focus; the default
    // context would react anywhere in the window.
    key->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(key, &QShortcut::activated, page, std::move(reload));
    return scaffold;
}

// The widget has no parent, so the caller owns it until it is placed in one. `column` is required
// here, unlike in communityGovernanceCard.
QWidget *communityDeskContent(QVBoxLayout **column, int spacing) {
    auto *content = new QWidget;
    *column = new QVBoxLayout(content);
    (*column)->setContentsMargins(16, 12, 16, 24);
    (*column)->setSpacing(spacing);
    return content;
}

QFrame *communityGovernanceCard(QWidget *parent, QVBoxLayout **column, int padding) {
    auto *card = new QFrame(parent);
    card->setProperty("appCard", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(8);
    if (column) *column = layout;
    return card;
}

QWidget *communityGovernanceLoadingView(QWidget *parent) {
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("community-governance-loading"));
    view->setMinimumHeight(240);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    column->addWidget(new SharedProgressRing(28, SharedSchemeColors::current().primary, view), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

QWidget *communityGovernanceCentredText(const QString &text, const QString &objectName, QWidget *parent) {
    auto *view = new QWidget(parent);
    view->setMinimumHeight(240);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    QLabel *label = communityGovernanceLabel(text, QStringLiteral("bodyMedium"), view);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch(1);
    return view;
}

CommunityStatePanel *communityGovernanceErrorView(const QString &text, const QString &retryLabel, std::function<void()> retry,
                                                  QWidget *parent) {
    auto *panel = new CommunityStatePanel(text, QString(), parent);
    panel->setObjectName(QStringLiteral("community-governance-error"));
    panel->setAction(retryLabel, std::move(retry));
    panel->actionButton()->setAccessibleName(retryLabel);
    return panel;
}

QWidget *communityDeskStateView(const CommunityDeskState &state) {
    if (state.loading) return communityGovernanceLoadingView();
    // Reached only when nothing is loading, so a failure left over from an earlier attempt stays
    // hidden behind the ring during a retry. The views made here have no parent and pass to the
    // caller.
    if (state.errorText) {
        if (state.retry) return communityGovernanceErrorView(*state.errorText, appText(MessageKeys::communityRetryAction), state.retry);
        return communityGovernanceCentredText(*state.errorText, state.errorObjectName);
    }
    if (state.empty) return communityGovernanceCentredText(state.emptyText, state.emptyObjectName);
    return nullptr;
}

QLabel *communityGovernanceLabel(const QString &text, const QString &role, QWidget *parent, int weight) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("appText", role);
    // A weight of 0 or less, such as the default -1, sets no style sheet on the label and leaves
    // the weight to its role.
    if (weight > 0) label->setStyleSheet(QStringLiteral("font-weight: %1;").arg(weight));
    return label;
}

// Each call that returns true needs one `end` with the same id, or that item's buttons stay
// disabled.
bool CommunityDecisionGuard::begin(const QString &id) {
    if (_inFlight.contains(id)) return false;
    _inFlight.insert(id);
    _refresh();
    return true;
}

void CommunityDecisionGuard::end(const QString &id) {
    _inFlight.remove(id);
    _refresh();
}

QHBoxLayout *CommunityDecisionGuard::addRow(QWidget *card, const QString &id, const QString &subject, Action secondary,
                                            Action primary) {
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    QList<QPointer<QPushButton>> buttons;
    // The order sets the layout: the secondary action comes first and so stands left of the filled
    // primary one. Comparing addresses tells the two apart, which is why the loop takes pointers
    // to the parameters and not copies.
    for (Action *action : {&secondary, &primary}) {
        auto *button = new QPushButton(action->text, card);
        button->setObjectName(action->objectName);
        button->setProperty("appButton", action == &primary ? QStringLiteral("filled") : QStringLiteral("text"));
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(subject.isEmpty() ? action->text : QStringLiteral("%1 %2").arg(action->text, subject));
        QObject::connect(button, &QPushButton::clicked, button, std::move(action->run));
        row->addWidget(button);
        buttons << button;
    }
    // A card rebuilt for the same id replaces the earlier entry, so the guard then steers the new
    // buttons only.
    _buttons.insert(id, buttons);
    // Applies the present state to the new buttons at once; a card rebuilt while its decision is
    // still running starts out disabled.
    _refresh();
    return row;
}

void CommunityDecisionGuard::_refresh() {
    for (auto it = _buttons.cbegin(); it != _buttons.cend(); ++it) {
        for (const QPointer<QPushButton> &button : it.value()) {
            // The pointer turns null when a card is deleted, so buttons that are gone but still
            // listed are skipped.
            if (button) button->setEnabled(!_inFlight.contains(it.key()));
        }
    }
}

// The texts and callbacks are taken by value because they are needed after the awaits. `page` and
// `guard` are plain pointers used after them too, so both must outlive the run.
UiTask<> communityRunDecision(QWidget *page, CommunityDecisionGuard *guard, QString id, std::function<QCoro::Task<>()> decide,
                              QString doneText, std::function<UiTask<>()> after, QString what) {
    // A second tap while the first decision is under way would send it twice.
    if (!guard->begin(id)) co_return;
    try {
        co_await decide();
        AppSnackBar::show(page, doneText);
        // Awaited before the id is released, so the buttons stay disabled until the reload has
        // ended. A reload that throws lands in the same handler as a refused decision, after the
        // done text was shown.
        co_await after();
    } catch (const std::exception &error) {
        qWarning().noquote() << what << "failed:" << error.what();
        AppSnackBar::show(page, communityFailureText(error));
    }
    // Stands after the handler so that both success and a caught failure free the item.
    guard->end(id);
}

} // namespace inkvale
