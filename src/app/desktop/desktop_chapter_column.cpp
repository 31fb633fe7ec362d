/*
 * Wraps a chapter tree as the frame's left column. Each setter stores one value and returns early
 * when it is unchanged; a real change builds a whole new configuration and hands it to the tree,
 * which compares it with its previous one to decide what to load again. The column is where the
 * current values live, so a configuration carries all three of them along with the fixed inputs.
 */
#include "app/desktop/desktop_chapter_column.h"

#include "app/desktop/desktop_chapter_tree.h"
#include "app/platform/app_tasks.h"

#include <QVBoxLayout>

namespace inkvale {

namespace {
constexpr QLatin1StringView chapterColumnTaskSource{"DesktopChapterTreeColumn"};
}

DesktopChapterTreeColumn::DesktopChapterTreeColumn(DesktopChapterColumnInputs inputs, QWidget *parent)
    : DesktopChapterColumn(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("desktop-chapter-column"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _tree = new DesktopChapterTree(_config(), nullptr, _inputs.clipboard, this);
    layout->addWidget(_tree);
}

DesktopChapterTreeColumn::~DesktopChapterTreeColumn() = default;

DesktopChapterTreeConfig DesktopChapterTreeColumn::_config() const {
    DesktopChapterTreeConfig config;
    config.repository = _inputs.repository;
    config.workId = _inputs.workId;
    config.activeChapterId = _activeChapterId;
    config.workRevision = _workRevision;
    config.collapsed = _collapsed;
    // A missing callback stays empty in the configuration, so the tree's own test before calling
    // it still works. The wrapper starts the returned task detached, because the tree calls it
    // without waiting for a result.
    if (auto open = _inputs.onOpenChapter) {
        config.onOpenChapter = [open](QString chapterId) { detachTask(open(chapterId), chapterColumnTaskSource); };
    }
    if (auto settings = _inputs.onOpenWorkSettings) {
        config.onOpenWorkSettings = [settings] { detachTask(settings(), chapterColumnTaskSource); };
    }
    return config;
}

void DesktopChapterTreeColumn::setActiveChapterId(const QString &chapterId) {
    if (chapterId == _activeChapterId) return;
    _activeChapterId = chapterId;
    _tree->setConfig(_config());
}

void DesktopChapterTreeColumn::setWorkRevision(int revision) {
    if (revision == _workRevision) return;
    _workRevision = revision;
    _tree->setConfig(_config());
}

void DesktopChapterTreeColumn::setCollapsed(bool collapsed) {
    if (collapsed == _collapsed) return;
    _collapsed = collapsed;
    _tree->setConfig(_config());
}

} // namespace inkvale
