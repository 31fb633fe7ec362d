#include "features/community/presentation/community_cooperation_views.h"

#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace inkvale {

QLabel *cooperationLabel(const QString &text, SharedTextRole role, int weight, QWidget *parent) {
    auto *label = new QLabel(parent);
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

} // namespace inkvale
