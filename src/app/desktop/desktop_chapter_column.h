#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;

namespace inkvale {

class StoryWorkspaceRepository;
template <typename Record>
class StoryListWatch;
struct PlumetChapter;

// What the work frame hands its chapter column.
struct DesktopChapterColumnInputs {
    std::shared_ptr<StoryWorkspaceRepository> repository;
    QString workId;
    std::function<QCoro::Task<>(QString chapterId)> onOpenChapter;
    std::function<QCoro::Task<>()> onOpenWorkSettings;
};

// The content of the frame's left column. The frame keeps it alive while hidden and tells it
// of the chapter shown, of work changes made elsewhere (reload the work's card and outline)
// and of being collapsed.
class DesktopChapterColumn : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void setActiveChapterId(const QString &chapterId) { Q_UNUSED(chapterId); }
    virtual void setWorkRevision(int revision) { Q_UNUSED(revision); }
    virtual void setCollapsed(bool collapsed) { Q_UNUSED(collapsed); }
};

using DesktopChapterColumnBuilder = std::function<DesktopChapterColumn *(DesktopChapterColumnInputs)>;

// The work's chapters as a plain list, following the work's chapter rows; a click opens the
// chapter.
class _DesktopChapterListColumn : public DesktopChapterColumn {
    Q_OBJECT
public:
    explicit _DesktopChapterListColumn(DesktopChapterColumnInputs inputs, QWidget *parent = nullptr);
    ~_DesktopChapterListColumn() override;

    void setActiveChapterId(const QString &chapterId) override;
    QStringList chapterIds() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _show(const QList<PlumetChapter> &chapters);
    void _retranslate();
    void _restyle();

    DesktopChapterColumnInputs _inputs;
    std::unique_ptr<StoryListWatch<PlumetChapter>> _watch;
    QLabel *_heading = nullptr;
    QListWidget *_list = nullptr;
    QString _activeChapterId;
};

} // namespace inkvale
