#include "app/desktop/desktop_chapter_column.h"

#include "app/desktop/desktop_texts.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/library/domain/plumet_chapter.h"
#include "features/story/data/story_list_watch.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/retranslate.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace inkvale {

_DesktopChapterListColumn::_DesktopChapterListColumn(DesktopChapterColumnInputs inputs, QWidget *parent)
    : DesktopChapterColumn(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("desktop-chapter-list-column"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 14, 8, 12);
    column->setSpacing(8);
    _heading = new QLabel(this);
    _heading->setObjectName(QStringLiteral("desktop-chapter-list-heading"));
    QFont font = _heading->font();
    font.setBold(true);
    _heading->setFont(font);
    column->addWidget(_heading);
    _list = new QListWidget(this);
    _list->setObjectName(QStringLiteral("desktop-chapter-list"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setAttribute(Qt::WA_TranslucentBackground);
    _list->viewport()->setAutoFillBackground(false);
    column->addWidget(_list, 1);
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QString id = item->data(Qt::UserRole).toString();
        if (_inputs.onOpenChapter) detachTask(_inputs.onOpenChapter(id), QStringLiteral("desktop"));
    });
    _retranslate();
    connectRetranslate(this, [this] { _retranslate(); });
    _restyle();
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] {
        _restyle();
        update();
    });
    if (_inputs.repository && !_inputs.workId.isEmpty()) {
        _watch = _inputs.repository->watchChapters(_inputs.workId);
        _watch->onChanged(this, [this](const QList<PlumetChapter> &chapters) { _show(chapters); });
        if (const auto current = _watch->current()) _show(*current);
    }
}

_DesktopChapterListColumn::~_DesktopChapterListColumn() = default;

void _DesktopChapterListColumn::_restyle() {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    _list->setStyleSheet(QStringLiteral("QListWidget::item { padding: 6px 4px; border-radius: 6px; color: %1; }"
                                        "QListWidget::item:selected { background: %2; color: %3; }")
                             .arg(AppColors::css(scheme.onSurface), AppColors::css(scheme.primaryContainer),
                                  AppColors::css(scheme.onPrimaryContainer)));
}

void _DesktopChapterListColumn::_retranslate() {
    _heading->setText(desktopText(QStringLiteral("Chapters"), QStringLiteral("章节")));
    _list->setAccessibleName(_heading->text());
}

void _DesktopChapterListColumn::_show(const QList<PlumetChapter> &chapters) {
    _list->clear();
    for (const PlumetChapter &chapter : chapters) {
        auto *item = new QListWidgetItem(chapter.title, _list);
        item->setData(Qt::UserRole, chapter.id);
        item->setData(Qt::AccessibleTextRole, chapter.title);
        if (chapter.id == _activeChapterId) _list->setCurrentItem(item);
    }
}

void _DesktopChapterListColumn::setActiveChapterId(const QString &chapterId) {
    _activeChapterId = chapterId;
    _list->clearSelection();
    _list->setCurrentItem(nullptr);
    for (int row = 0; row < _list->count(); ++row) {
        if (_list->item(row)->data(Qt::UserRole).toString() == chapterId) _list->setCurrentRow(row);
    }
}

QStringList _DesktopChapterListColumn::chapterIds() const {
    QStringList ids;
    for (int row = 0; row < _list->count(); ++row) ids << _list->item(row)->data(Qt::UserRole).toString();
    return ids;
}

void _DesktopChapterListColumn::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, scheme.surfaceContainerLow.isValid() ? scheme.surfaceContainerLow : scheme.surface);
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.drawPath(shape);
}

} // namespace inkvale
