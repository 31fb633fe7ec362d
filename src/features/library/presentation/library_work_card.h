#pragma once

#include "features/story/domain/plumet_types.h"
#include "features/story/domain/plumet_work.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

namespace inkvale {

class LibraryCoverWithHoverEdit;
class LibraryWorkBadge;
class SharedInkBox;
class SharedText;
class StoryWorkspaceRepository;

// A work's summary on at most two lines: its own summary when it has one, else the outline's
// book summary read from the repository; "no introduction" while that read runs, when it
// fails and when it is empty.
class LibraryWorkSummaryText : public QWidget {
    Q_OBJECT
public:
    LibraryWorkSummaryText(const PlumetWork &work, std::shared_ptr<StoryWorkspaceRepository> repository,
                           const QFont &font, double lineHeight = 0, QWidget *parent = nullptr);

    // A rebuild: the outline is read again only for another work.
    void setWork(const PlumetWork &work);
    QString text() const;
    SharedText *label() const { return _text; }

private:
    void _refresh();
    void _readOutline();

    PlumetWork _work;
    std::shared_ptr<StoryWorkspaceRepository> _repository;
    SharedText *_text;
    // The outline summary read for _outlineWorkId; none while the read runs or after it failed.
    QString _outlineWorkId;
    std::optional<QString> _outline;
    quint64 _read = 0;
};

// One work of a list, keyed "work-card-<id>": an outlined card whose upper part (cover, title,
// tags and summary) answers a tap, with the footer below. Rebuilding it with another record
// updates it in place, so its cover does not read its thumbnail again.
class LibraryWorkCard : public QWidget {
    Q_OBJECT
public:
    LibraryWorkCard(const PlumetWork &work, PlumetGenre genre, std::shared_ptr<StoryWorkspaceRepository> repository,
                    std::function<void()> onTap = {}, std::function<void()> onCoverTap = {},
                    QWidget *footer = nullptr, QWidget *parent = nullptr);

    void setWork(const PlumetWork &work, PlumetGenre genre);
    const PlumetWork &work() const { return _work; }

    SharedInkBox *tapArea() const { return _upper; }
    LibraryCoverWithHoverEdit *cover() const { return _cover; }
    QList<LibraryWorkBadge *> badges() const { return _badges; }
    QStringList badgeTexts() const;
    LibraryWorkSummaryText *summary() const { return _summary; }
    QWidget *footer() const { return _footer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _retranslate();

    PlumetWork _work;
    PlumetGenre _genre;
    std::shared_ptr<StoryWorkspaceRepository> _repository;
    SharedInkBox *_upper;
    LibraryCoverWithHoverEdit *_cover;
    SharedText *_title;
    QWidget *_tagRow;
    QList<LibraryWorkBadge *> _badges;
    LibraryWorkSummaryText *_summary;
    QWidget *_footer;
};

} // namespace inkvale
