#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>


namespace inkvale {

class AppClipboardService;
class DesktopChapterTree;
struct DesktopChapterTreeConfig;
class StoryWorkspaceRepository;

// What the work frame hands its chapter column.
struct DesktopChapterColumnInputs {
    std::shared_ptr<StoryWorkspaceRepository> repository;
    QString workId;
    std::function<QCoro::Task<>(QString chapterId)> onOpenChapter;
    std::function<QCoro::Task<>()> onOpenWorkSettings;
    std::shared_ptr<AppClipboardService> clipboard;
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

// The chapter tree in the column: the frame's chapter, revision and collapsed state reach it as
// a new configuration.
class DesktopChapterTreeColumn : public DesktopChapterColumn {
    Q_OBJECT
public:
    explicit DesktopChapterTreeColumn(DesktopChapterColumnInputs inputs, QWidget *parent = nullptr);
    ~DesktopChapterTreeColumn() override;

    void setActiveChapterId(const QString &chapterId) override;
    void setWorkRevision(int revision) override;
    void setCollapsed(bool collapsed) override;
    DesktopChapterTree *tree() const { return _tree; }

private:
    DesktopChapterTreeConfig _config() const;

    DesktopChapterColumnInputs _inputs;
    DesktopChapterTree *_tree = nullptr;
    QString _activeChapterId;
    int _workRevision = 0;
    bool _collapsed = false;
};

} // namespace inkvale
