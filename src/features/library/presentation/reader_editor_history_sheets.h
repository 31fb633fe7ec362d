#pragma once

#include "features/story/domain/plumet_chapter.h"
#include "features/library/presentation/reader_editor_palette.h"

#include <QList>
#include <QFont>
#include <QMetaType>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTextEdit;
class QProgressBar;
class QPushButton;

namespace inkvale {

class AppSheetFrame;

struct ReaderEditorSnapshotItem {
    ChapterSnapshotVersion version;
    // The snapshot's first non-blank line; "" when its text is missing or blank.
    QString preview;

    bool operator==(const ReaderEditorSnapshotItem &) const = default;
};

struct ReaderEditorSnapshotHistoryBundle {
    qint64 retentionCount = 0;
    // Newest first.
    QList<ReaderEditorSnapshotItem> items;

    bool operator==(const ReaderEditorSnapshotHistoryBundle &) const = default;
};

class StoryWorkspaceRepository;

// The chapter's snapshots, newest first, each with the preview of its stored text, and how
// many the library keeps.
QCoro::Task<ReaderEditorSnapshotHistoryBundle> loadReaderEditorSnapshotHistoryBundle(
    std::shared_ptr<StoryWorkspaceRepository> repository, QString chapterId);
// Line ends made "\n", then the first line that is not blank, trimmed; "" when none.
QString buildSnapshotPreview(const std::optional<QString> &markdown);
// The label of a stored reason; every reason not named is an autosave.
QString snapshotReasonLabel(const QString &reason);
// A snapshot's time in local time, "yyyy-MM-dd HH:mm".
QString formatSnapshotTime(qint64 createdAtMs);

// One snapshot of the list: its reason label in bold, then its time and, on a further line,
// its preview (or raw reason when there is none) unless that equals the label. The tile paints
// itself at a fixed height, the preview elided to one line, so a long history lays out without
// measuring any text. A tap, Enter or Space answers the item.
class ReaderEditorHistoryTile : public QWidget {
    Q_OBJECT
public:
    ReaderEditorHistoryTile(const SharedPanelColors &colors, const ReaderEditorSnapshotItem &item,
                            std::function<void()> onTap, QWidget *parent = nullptr);

    const ReaderEditorSnapshotItem &item() const { return _item; }
    QString titleText() const { return _title; }
    // The time, then "\n" and the second line when there is one.
    QString subtitleText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    SharedPanelColors _colors;
    ReaderEditorSnapshotItem _item;
    std::function<void()> _onTap;
    QString _title;
    QString _time;
    // "" when it would repeat the label.
    QString _second;
    QFont _titleFont;
    QFont _bodyFont;
    QPixmap _icon;
    QPixmap _chevron;
};

// The card shown instead of tiles: a history-off glyph over the centred message.
class ReaderEditorHistoryEmptyCard : public QWidget {
    Q_OBJECT
public:
    ReaderEditorHistoryEmptyCard(const SharedPanelColors &colors, const QString &message, QWidget *parent = nullptr);
    QString message() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SharedPanelColors _colors;
    QLabel *_message;
};

// The chapter's stored snapshots: a progress area while the loader runs, then the heading,
// the retention summary (0 when the load failed) and a tile per snapshot, or the empty card.
// The tiles are added a batch per event-loop turn, so a long history never holds the UI
// thread; the sheet counts as loading until the last one is in. Choosing a tile closes the
// sheet with that item.
class ReaderEditorHistorySheet : public QWidget {
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<ReaderEditorSnapshotHistoryBundle>()>;
    static constexpr int tileBatchSize = 8;

    ReaderEditorHistorySheet(const ReaderEditorPalette &palette, Loader loader, AppSheetFrame *frame,
                             QWidget *parent = nullptr);

    bool isLoading() const { return _loading; }
    QProgressBar *progress() const { return _progress; }
    QLabel *summaryLabel() const { return _summary; }
    QList<ReaderEditorHistoryTile *> tiles() const { return _tiles; }
    ReaderEditorHistoryEmptyCard *emptyCard() const { return _empty; }

signals:
    void loaded();

private:
    static QCoro::Task<> _load(QPointer<ReaderEditorHistorySheet> self, Loader loader);
    void _show(const std::optional<ReaderEditorSnapshotHistoryBundle> &bundle);
    void _addTileBatch();

    ReaderEditorPalette _palette;
    QPointer<AppSheetFrame> _frame;
    bool _loading = true;
    QWidget *_content;
    QProgressBar *_progress;
    QLabel *_summary;
    QList<ReaderEditorHistoryTile *> _tiles;
    // The bundle's items while their tiles are being added.
    QList<ReaderEditorSnapshotItem> _pendingItems;
    ReaderEditorHistoryEmptyCard *_empty = nullptr;
};

// One snapshot's whole text, selectable, in a monospace font; cancel closes with false,
// restore with true.
class ReaderEditorHistoryPreviewSheet : public QWidget {
    Q_OBJECT
public:
    ReaderEditorHistoryPreviewSheet(const ReaderEditorPalette &palette, const ReaderEditorSnapshotItem &item,
                                    const QString &markdown, AppSheetFrame *frame, QWidget *parent = nullptr);

    QTextEdit *textBox() const { return _text; }
    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *restoreButton() const { return _restore; }

private:
    QTextEdit *_text;
    QPushButton *_cancel;
    QPushButton *_restore;
};

} // namespace inkvale

Q_DECLARE_METATYPE(inkvale::ReaderEditorSnapshotItem)
