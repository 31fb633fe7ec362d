#include "features/library/presentation/reader_editor_more_menu.h"

#include "features/library/presentation/library_labels.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_line_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <memory>

namespace inkvale {

namespace {

QString moreMenuText(QLatin1StringView key) { return appText(QString(key)); }

void moreMenuBookmark(QPainter &painter) {
    QPainterPath mark;
    mark.moveTo(6, 3.5);
    mark.lineTo(18, 3.5);
    mark.lineTo(18, 20.5);
    mark.lineTo(12, 16.5);
    mark.lineTo(6, 20.5);
    mark.closeSubpath();
    painter.drawPath(mark);
}

void moreMenuDrawGlyph(QPainter &painter, const QString &name) {
    if (name == QLatin1String("bookmarkAdd") || name == QLatin1String("bookmarkRemove")) {
        moreMenuBookmark(painter);
        painter.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 9.5));
        if (name == QLatin1String("bookmarkAdd")) painter.drawLine(QPointF(12, 7), QPointF(12, 12));
    } else if (name == QLatin1String("tune")) {
        for (const double y : {6.0, 12.0, 18.0}) painter.drawLine(QPointF(4, y), QPointF(20, y));
        painter.setBrush(painter.pen().color());
        painter.drawEllipse(QPointF(9, 6), 2, 2);
        painter.drawEllipse(QPointF(15, 12), 2, 2);
        painter.drawEllipse(QPointF(7, 18), 2, 2);
    } else if (name == QLatin1String("palette")) {
        QPainterPath outline;
        outline.moveTo(12, 3.5);
        outline.cubicTo(6.5, 3.5, 3.5, 7.5, 3.5, 12);
        outline.cubicTo(3.5, 17, 7.5, 20.5, 12, 20.5);
        outline.cubicTo(13.5, 20.5, 14, 19.5, 13.5, 18.2);
        outline.cubicTo(12.8, 16.5, 14, 15.5, 15.5, 15.5);
        outline.lineTo(17, 15.5);
        outline.cubicTo(19.3, 15.5, 20.5, 14, 20.5, 11.5);
        outline.cubicTo(20.5, 7, 16.8, 3.5, 12, 3.5);
        painter.drawPath(outline);
        painter.setBrush(painter.pen().color());
        painter.drawEllipse(QPointF(8, 11), 1.2, 1.2);
        painter.drawEllipse(QPointF(11, 7.5), 1.2, 1.2);
        painter.drawEllipse(QPointF(15.5, 8.5), 1.2, 1.2);
    } else if (name == QLatin1String("textFields")) {
        painter.drawLine(QPointF(4, 5), QPointF(14, 5));
        painter.drawLine(QPointF(9, 5), QPointF(9, 19));
        painter.drawLine(QPointF(13, 11), QPointF(20, 11));
        painter.drawLine(QPointF(16.5, 11), QPointF(16.5, 19));
    } else if (name == QLatin1String("download")) {
        painter.drawLine(QPointF(12, 4), QPointF(12, 15));
        painter.drawPolyline(QPolygonF({QPointF(7.5, 10.5), QPointF(12, 15), QPointF(16.5, 10.5)}));
        painter.drawLine(QPointF(5, 19.5), QPointF(19, 19.5));
    } else if (name == QLatin1String("document")) {
        QPainterPath page;
        page.moveTo(6, 3.5);
        page.lineTo(14, 3.5);
        page.lineTo(18.5, 8);
        page.lineTo(18.5, 20.5);
        page.lineTo(6, 20.5);
        page.closeSubpath();
        painter.drawPath(page);
        for (const double y : {11.5, 14.5, 17.5}) painter.drawLine(QPointF(9, y), QPointF(15.5, y));
    } else if (name == QLatin1String("history") || name == QLatin1String("historyOff")) {
        painter.drawArc(QRectF(4, 4, 16, 16), 150 * 16, 300 * 16);
        painter.drawPolyline(QPolygonF({QPointF(3.5, 7.5), QPointF(5.2, 10.2), QPointF(8, 8.8)}));
        painter.drawPolyline(QPolygonF({QPointF(12, 8), QPointF(12, 12), QPointF(15, 14)}));
        if (name == QLatin1String("historyOff")) painter.drawLine(QPointF(4, 4), QPointF(20, 20));
    }
}

} // namespace

QIcon readerEditorMenuIcon(const QString &name, const QColor &color, int size) {
    static const QStringList own{QStringLiteral("bookmarkAdd"), QStringLiteral("bookmarkRemove"),
                                 QStringLiteral("tune"),        QStringLiteral("palette"),
                                 QStringLiteral("textFields"),  QStringLiteral("download"),
                                 QStringLiteral("document"),    QStringLiteral("history"),
                                 QStringLiteral("historyOff")};
    if (!own.contains(name)) return sharedLineIcon(name, color, size);
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 24.0, size / 24.0);
        QPen pen(color, 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        moreMenuDrawGlyph(painter, name);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QList<ReaderEditorMoreMenuItem> readerEditorMoreMenuItems(bool chapterBookmarked, bool sampleWork) {
    const bool english = libraryLanguageCode().toLower() == QLatin1String("en");
    QList<ReaderEditorMoreMenuItem> items;
    items.append({ReaderEditorMoreAction::toggleBookmark,
                  chapterBookmarked ? QStringLiteral("bookmarkRemove") : QStringLiteral("bookmarkAdd"),
                  moreMenuText(chapterBookmarked ? MessageKeys::writerRemoveBookmark : MessageKeys::writerAddBookmark)});
    if (!sampleWork) {
        items.append({ReaderEditorMoreAction::rename, QStringLiteral("pencil"),
                      moreMenuText(MessageKeys::editorRenameAction)});
    }
    items.append({ReaderEditorMoreAction::settings, QStringLiteral("tune"),
                  moreMenuText(MessageKeys::editorSettingsTitle)});
    items.append({ReaderEditorMoreAction::themePanel, QStringLiteral("palette"),
                  english ? QStringLiteral("Theme & appearance") : QStringLiteral("主题与外观")});
    items.append({ReaderEditorMoreAction::typesetPanel, QStringLiteral("textFields"),
                  english ? QStringLiteral("Typography") : QStringLiteral("排版")});
    items.append({ReaderEditorMoreAction::exportMarkdown, QStringLiteral("download"),
                  moreMenuText(MessageKeys::markdownExport)});
    items.append({ReaderEditorMoreAction::exportText, QStringLiteral("document"),
                  moreMenuText(MessageKeys::exportTextTitle)});
    if (!sampleWork) {
        items.append({ReaderEditorMoreAction::importContent, QStringLiteral("upload"),
                      moreMenuText(MessageKeys::importContentTitle)});
        items.append({ReaderEditorMoreAction::historyVersions, QStringLiteral("history"),
                      appText(QStringLiteral("tag_history"))});
    }
    return items;
}

ReaderEditorMoreMenu::ReaderEditorMoreMenu(const QList<ReaderEditorMoreMenuItem> &items,
                                           const ReaderEditorPalette &palette,
                                           const std::function<bool(ReaderEditorMoreAction)> &isAvailable,
                                           QWidget *parent)
    : QMenu(parent), _items(items) {
    setObjectName(QStringLiteral("chapter-editor-more-menu"));
    QColor disabled = palette.textColor;
    disabled.setAlphaF(0.38);
    setStyleSheet(QStringLiteral("QMenu { background: %1; color: %2; min-width: 200px; padding: 6px 0; "
                                 "border: 1px solid %4; border-radius: 8px; }"
                                 "QMenu::item { min-height: 48px; max-height: 48px; padding: 0 20px 0 12px; }"
                                 "QMenu::item:disabled { color: %3; }"
                                 "QMenu::item:selected { background: %4; }"
                                 "QMenu::icon { padding-left: 12px; }")
                      .arg(palette.surfaceColor.name(QColor::HexArgb), palette.textColor.name(QColor::HexArgb),
                           disabled.name(QColor::HexArgb), palette.dividerColor.name(QColor::HexArgb)));
    for (const ReaderEditorMoreMenuItem &item : _items) {
        // A menu reads "&" as a mnemonic marker; the labels mean it as text.
        QAction *action = addAction(readerEditorMenuIcon(item.icon, palette.textColor, 18),
                                    QString(item.label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setData(static_cast<int>(item.action));
        action->setEnabled(!isAvailable || isAvailable(item.action));
        _actions.append(action);
    }
}

QAction *ReaderEditorMoreMenu::actionFor(ReaderEditorMoreAction action) const {
    for (QAction *entry : _actions) {
        if (entry->data().toInt() == static_cast<int>(action)) return entry;
    }
    return nullptr;
}

QPoint ReaderEditorMoreMenu::placement(const QSize &overlay, const QSize &menu, std::optional<QRect> anchor) {
    const int anchorLeft = anchor ? anchor->left() : overlay.width() - 52;
    const int anchorTop = anchor ? anchor->top() : overlay.height() - 60;
    const int right = anchorLeft - 26;
    int x = right - menu.width();
    int y = anchorTop;
    x = std::clamp(x, 0, std::max(0, overlay.width() - menu.width()));
    y = std::clamp(y, 0, std::max(0, overlay.height() - menu.height()));
    return {x, y};
}

QCoro::Task<std::optional<ReaderEditorMoreAction>> ReaderEditorMoreMenu::choose(QWidget *overlay,
                                                                                std::optional<QRect> anchor) {
    QPointer<ReaderEditorMoreMenu> self(this);
    auto chosen = std::make_shared<std::optional<ReaderEditorMoreAction>>();
    connect(this, &QMenu::triggered, this, [chosen](QAction *action) {
        *chosen = static_cast<ReaderEditorMoreAction>(action->data().toInt());
    });
    ensurePolished();
    const QSize hinted = sizeHint().expandedTo(QSize(200, 0));
    const QPoint local = placement(overlay->size(), hinted, anchor);
    popup(overlay->mapToGlobal(local));
    if (!isVisible()) co_return std::nullopt;
    // The shown size can differ from the hint by the frame; place it by what is shown.
    move(overlay->mapToGlobal(placement(overlay->size(), size(), anchor)));
    co_await qCoro(this, &QMenu::aboutToHide);
    // The menu hides before it reports the chosen entry: the answer waits one turn of the
    // event loop.
    QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(turn);
    co_return self ? *chosen : std::nullopt;
}

} // namespace inkvale
