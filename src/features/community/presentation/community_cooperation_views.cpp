/*
 * Supplies the small building blocks of the cooperation pages: labels, cards, columns, a loading
 * view, a refillable scroll column, the F5 key and the copy action. Widgets are mostly returned
 * without a parent, and ownership passes to the layout's widget they are added to. A page calls
 * cooperationScrollColumn() once, keeps the returned layout and hands it to
 * cooperationReplaceContent() for each new content.
 */
#include "features/community/presentation/community_cooperation_views.h"

#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_snack_bar.h"
#include "features/community/domain/community_cooperation.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace inkvale {

QLabel *cooperationLabel(const QString &text, SharedTextRole role, int weight, QWidget *parent) {
    auto *label = new QLabel(parent);
    // Names and descriptions are shown literally: with plain text a name such as "<b>A</b>"
    // appears as typed instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(sharedTextFont(role, weight));
    label->setText(text);
    return label;
}

QWidget *cooperationCard(const QString &objectName, const QString &title, const QList<QWidget *> &children) {
    auto *card = new SharedFeatureSectionCard(title, nullptr, children);
    card->setObjectName(objectName);
    card->setAccessibleName(title);
    return card;
}

QWidget *cooperationDivider() {
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setEnabled(false);
    return line;
}

QLabel *cooperationMuted(const QString &text) {
    QLabel *label = cooperationLabel(text, SharedTextRole::bodySmall);
    QPalette palette = label->palette();
    // The colour is read once, at creation; a label built later takes the scheme of that time.
    palette.setColor(QPalette::WindowText, SharedSchemeColors::current().onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

QWidget *cooperationColumn(const QList<QWidget *> &children, int spacing) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (QWidget *child : children) column->addWidget(child);
    return box;
}

QWidget *cooperationLoadingView(QWidget *parent) {
    auto *view = new QWidget(parent);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    column->addWidget(new SharedProgressRing(28, SharedSchemeColors::current().primary, view), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

// Appends the scroll area as the next view of body, so its index depends on how many were added
// before.
QVBoxLayout *cooperationScrollColumn(QStackedWidget *body, const QString &objectName, const QMargins &margins) {
    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which lets labels wrap; with the horizontal bar
    // off, wider content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(margins);
    scroll->setWidget(content);
    body->addWidget(scroll);
    return column;
}

void cooperationReplaceContent(QVBoxLayout *column, const QList<QWidget *> &widgets) {
    // Empties the layout from the front until takeAt() returns null. The closing stretch has no
    // widget, so just its item is deleted.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            // Deletion is deferred because the call may come from a signal of one of these
            // widgets. Detaching first removes them from the page at once.
            widget->deleteLater();
        }
        delete item;
    }
    for (QWidget *widget : widgets) column->addWidget(widget);
    column->addStretch(1);
}

void cooperationReloadKey(QWidget *page, std::function<void()> reload) {
    auto *key = new QShortcut(QKeySequence(Qt::Key_F5), page);
    // F5 acts only while the focus is in this page or its children.
    key->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(key, &QShortcut::activated, page, std::move(reload));
}

// The strings and the service are taken by value, since references to a caller's temporaries would
// dangle once the coroutine suspends.
UiTask<> cooperationCopy(QWidget *page, std::shared_ptr<AppClipboardService> clipboard, QString text, QString copiedText) {
    if (!clipboard) co_return;
    try {
        co_await clipboard->copyText(text);
    } catch (const std::exception &) {
        // A copy that failed is not reported; only a completed one is.
        co_return;
    }
    AppSnackBar::show(page, copiedText);
}

QString cooperationOwnerName(const std::optional<CommunityCooperationOwner> &owner) {
    if (owner) {
        // A blank nickname counts as missing: "  " with short id "A17" gives "A17".
        if (owner->nickname && !TextRules::isBlank(*owner->nickname)) return *owner->nickname;
        if (owner->shortId && !TextRules::isBlank(*owner->shortId)) return *owner->shortId;
    }
    return QStringLiteral("—");
}

} // namespace inkvale
