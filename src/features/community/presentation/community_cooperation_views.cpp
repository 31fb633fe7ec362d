#include "features/community/presentation/community_cooperation_views.h"

#include "shared/presentation/shared_feature_page.h"

#include <QFrame>
#include <QLabel>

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

} // namespace inkvale
