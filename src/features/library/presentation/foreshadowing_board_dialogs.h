#pragma once

#include "data/database/story_chapters_table.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace inkvale {

// What the payoff dialog answers: the chapter that pays the thread off and the trimmed quote.
struct ForeshadowingPayoffDraft {
    QString chapterId;
    QString excerpt;

    bool operator==(const ForeshadowingPayoffDraft &) const = default;
};

// Asks where a thread is paid off: a chapter of the work (the given one when it is among
// them, else the first) and a quote of up to three lines. Confirm needs a chapter.
class ForeshadowingPayoffDialog : public QWidget {
    Q_OBJECT
public:
    ForeshadowingPayoffDialog(QList<StoryChapter> chapters, std::optional<QString> chapterId, QString excerpt,
                              QWidget *parent = nullptr);

    // Opens over the context's window; none when cancelled or dismissed.
    static QCoro::Task<std::optional<ForeshadowingPayoffDraft>> open(QWidget *context, QList<StoryChapter> chapters,
                                                                     std::optional<QString> chapterId, QString excerpt);

    QComboBox *chapterField() const { return _chapter; }
    QPushButton *confirmButton() const { return _confirm; }
    std::optional<QString> selectedChapterId() const;

signals:
    void answered(std::optional<ForeshadowingPayoffDraft> draft);

private:
    QComboBox *_chapter = nullptr;
    QPlainTextEdit *_excerpt = nullptr;
    QPushButton *_confirm = nullptr;
};

// Asks why a thread is abandoned; a reason that trims to nothing answers none.
class ForeshadowingReasonDialog : public QWidget {
    Q_OBJECT
public:
    explicit ForeshadowingReasonDialog(QWidget *parent = nullptr);

    static QCoro::Task<std::optional<QString>> open(QWidget *context);


signals:
    void answered(std::optional<QString> reason);

private:
    QPlainTextEdit *_reason = nullptr;
};

} // namespace inkvale
