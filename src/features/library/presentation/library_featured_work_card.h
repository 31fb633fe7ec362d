#pragma once

#include "features/story/domain/plumet_types.h"
#include "features/story/domain/plumet_work.h"

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>

namespace inkvale {

class LibraryActionTabButton;
class LibraryCoverWithHoverEdit;
class LibraryWorkSummaryText;
class SharedInkBox;
class SharedText;
class StoryWorkspaceRepository;

// The actions under a featured work, under a dividing line: "continue writing" (when given)
// takes two shares of the row, then design, read and publish (the last two when given) one
// share each.
class LibraryFeaturedWorkFooter : public QWidget {
    Q_OBJECT
public:
    LibraryFeaturedWorkFooter(std::function<void()> onContinue, std::function<void()> onDesign,
                              std::function<void()> onRead = {}, std::function<void()> onPublish = {},
                              QWidget *parent = nullptr);

    QPushButton *continueButton() const { return _continue; }
    QList<LibraryActionTabButton *> tabButtons() const { return _tabs; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *_continue = nullptr;
    QList<LibraryActionTabButton *> _tabs;
};

// The work the author is on, larger: cover (with its edit badge rules), title on up to two
// lines, author, an extra view, summary, and one line of genre, word count and chapter count;
// the footer below. Keyed by the caller.
class LibraryFeaturedWorkCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString key;
        QWidget *extra = nullptr;
        std::function<void()> onTap;
        std::function<void()> onCoverTap;
        bool alwaysShowBadge = false;
        bool locked = false;
    };

    LibraryFeaturedWorkCard(const PlumetWork &work, PlumetGenre genre,
                            std::shared_ptr<StoryWorkspaceRepository> repository, LibraryFeaturedWorkFooter *footer,
                            Options options, QWidget *parent = nullptr);

    SharedInkBox *tapArea() const { return _upper; }
    LibraryCoverWithHoverEdit *cover() const { return _cover; }
    SharedText *title() const { return _title; }
    SharedText *author() const { return _author; }
    LibraryWorkSummaryText *summary() const { return _summary; }
    // The genre, word count and chapter count line as drawn, before any ellipsis.
    QString metaText() const;
    LibraryFeaturedWorkFooter *footer() const { return _footer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlumetWork _work;
    PlumetGenre _genre;
    SharedInkBox *_upper;
    LibraryCoverWithHoverEdit *_cover;
    SharedText *_title;
    SharedText *_author = nullptr;
    LibraryWorkSummaryText *_summary;
    QWidget *_meta;
    LibraryFeaturedWorkFooter *_footer;
};

} // namespace inkvale
