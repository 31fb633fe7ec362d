#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace inkvale {

struct RhythmTreeOutline;

struct RhythmOutlinePreviewBeat {
    QString nodeId;
    QString title;
    QString subtitle;

    bool operator==(const RhythmOutlinePreviewBeat &) const = default;
};

struct RhythmOutlinePreviewStage {
    QString nodeId;
    QString title;
    QString subtitle;
    QList<RhythmOutlinePreviewBeat> beats;

    bool operator==(const RhythmOutlinePreviewStage &) const = default;

    // One stage per child of the outline's book, each with its children as beats; the
    // subtitles "第 3-5 章" in Chinese, else "Ch. 3-5".
    static QList<RhythmOutlinePreviewStage> fromOutline(const RhythmTreeOutline &outline);
};

// The outline card's two panes: the stages, ten at a time, on the left; the selected
// stage's beats on the right. A tap on a stage only selects it; its eye button and a tap on a
// beat report the node's id.
class RhythmOutlinePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int boxHeight = 232;
    static constexpr int pageSize = 10;

    RhythmOutlinePreview(QList<RhythmOutlinePreviewStage> stages, QString emptyLabel,
                         std::function<void(const QString &nodeId)> onOpenNode, QWidget *parent = nullptr);

    // A new list keeps the selection and the number shown, unless the selection is past the
    // stages now shown: it goes back to the first.
    void setStages(QList<RhythmOutlinePreviewStage> stages);
    const QList<RhythmOutlinePreviewStage> &stages() const { return _stages; }

    int selectedStageIndex() const { return _selectedStageIndex; }
    int visibleStageCount() const { return _visibleStageCount; }
    QList<RhythmOutlinePreviewStage> _visibleStages() const;
    bool _hasMoreStages() const { return _visibleStageCount < _stages.size(); }
    void _loadMoreStages();
    void _selectStage(int index);

private:
    void _rebuild();
    QWidget *_buildStageRow(int index, const RhythmOutlinePreviewStage &stage);
    QWidget *_buildBeatColumn(const RhythmOutlinePreviewStage &stage);

    QList<RhythmOutlinePreviewStage> _stages;
    QString _emptyLabel;
    std::function<void(const QString &)> _onOpenNode;
    int _selectedStageIndex = 0;
    int _visibleStageCount = pageSize;
    QVBoxLayout *_column = nullptr;
    QPointer<QWidget> _content;
};

} // namespace inkvale
