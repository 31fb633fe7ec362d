#include "shared/presentation/shared_card_list_layout.h"

#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QScrollArea>

#include <cmath>

namespace inkvale {

SharedText *sharedCardListEmptyText(const QString &text, const QString &objectName, QWidget *parent) {
    auto *empty = new SharedText(text, sharedTextFont(SharedTextRole::bodyMedium), QColor(), 8, parent);
    empty->setObjectName(objectName);
    empty->setAlignment(Qt::AlignCenter);
    empty->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    return empty;
}

int sharedCardListEmptyHeight(const QWidget *empty, int width) { return empty->heightForWidth(std::max(0, width - 48)) + 48; }

void sharedCardListPlaceEmpty(QWidget *empty, const QRect &listRect) { empty->setGeometry(listRect.adjusted(24, 24, -24, -24)); }

namespace {
int cardListLayoutTileHeight(const QWidget *card, int width) {
    return card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
}
} // namespace

int sharedCardListColumnHeight(const QList<QWidget *> &cards, int width) {
    int total = 0;
    for (const QWidget *card : cards) total += cardListLayoutTileHeight(card, width);
    return total + 12 * int(std::max<qsizetype>(0, cards.size() - 1));
}

void sharedCardListPlaceColumn(const QList<QWidget *> &cards, int width) {
    int y = 0;
    for (QWidget *card : cards) {
        const int h = cardListLayoutTileHeight(card, width);
        card->setGeometry(0, y, width, h);
        y += h + 12;
    }
}

double sharedCardGridHeight(qsizetype count, int columns, double cellHeight) {
    if (count <= 0) return 0;
    const qsizetype rows = (count + columns - 1) / columns;
    return rows * cellHeight + (rows - 1) * 16.0;
}

QRect sharedCardGridBox(const QRectF &cell) {
    return {QPoint(int(std::lround(cell.left())), int(std::lround(cell.top()))),
            QPoint(int(std::lround(cell.right())) - 1, int(std::lround(cell.bottom())) - 1)};
}

SharedHorizontalScroll *sharedCardListPager(const QString &areaName, QWidget **content, QScrollArea **area,
                                            QWidget *parent) {
    auto *scroll = new SharedHorizontalScroll(
        [&areaName, content](QWidget *context) {
            *content = new QWidget;
            QScrollArea *view = sharedStripScrollArea(context, *content, false);
            view->setObjectName(areaName);
            return view;
        },
        parent);
    *area = qobject_cast<QScrollArea *>(scroll->scrollView());
    return scroll;
}

} // namespace inkvale
