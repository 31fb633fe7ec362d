#pragma once

#include "shared/domain/community_header_background.h"
#include "shared/presentation/shared_ink_box.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

namespace inkvale {

class CommunityHeaderBackgroundRenderer;
class SharedText;

// One academy as its cards show it; built by the screen from its own academy record.
struct AllianceCardData {
    QString id;
    QString name;
    QString description;
    qint64 memberCount = 0;
    // The server's article count.
    qint64 workCount = 0;
    bool isPublic = false;
    std::optional<QString> coverUrl;
    // "custom" when the academy chose its own cover, else "default".
    std::optional<QString> coverSource;
    std::optional<QString> coverId;

    CommunityHeaderBackground coverBackground() const {
        return CommunityHeaderBackground::fromCommunityCover(coverId, coverSource, coverUrl);
    }

    bool operator==(const AllianceCardData &) const = default;
};

enum class AllianceCardMode { grid, list, swiper };

// A count for the language: "万" above 9,999 in Chinese; "m" above 999,999 and "k" above 999
// in any other language, with one decimal and no trailing ".0"; else the digits.
QString formatAllianceCount(qint64 count, const QString &languageCode);
// In the language of the user interface.
QString formatAllianceCount(qint64 count);

// Grid geometry: at most 1200 wide and centred; 2, 3 or 4 columns (from 600 and 900); covers
// at 16:10 inside the card's padding; cells the cover plus 114 high.
struct SharedAllianceGridGeometry {
    double availableWidth = 0;
    double width = 0;
    int columns = 2;
    double cellWidth = 0;
    double coverHeight = 0;
    double cellHeight = 0;

    // An unbounded width (nothing) counts as wider than 1200.
    static SharedAllianceGridGeometry compute(std::optional<double> availableWidth);
    QRectF cellRect(qsizetype index) const;
    double heightFor(qsizetype count) const;
};

// The academy's header look with its name's initials, optionally under a dark veil with the
// name and description in white, and the public or private pill.
class AllianceCoverPlaceholder : public QWidget {
    Q_OBJECT
public:
    AllianceCoverPlaceholder(const AllianceCardData &card, bool withOverlay, bool centredShortPill,
                             QWidget *parent = nullptr);

    CommunityHeaderBackgroundRenderer *renderer() const { return _renderer; }
    QWidget *pill() const { return _pill; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool _centredPill;
    CommunityHeaderBackgroundRenderer *_renderer;
    QWidget *_veil = nullptr;
    QWidget *_pill;
    QWidget *_texts = nullptr;
};

using AllianceCardCallback = std::function<void(const AllianceCardData &card, qsizetype index)>;

// Academies as a list of tiles, a centred grid of cards or a pager; only the empty text when
// there are none. The list and the grid take their full height inside the page's scroll view.
class SharedAllianceCardList : public QWidget {
    Q_OBJECT
public:
    SharedAllianceCardList(QList<AllianceCardData> items, AllianceCardMode mode, AllianceCardCallback onTap,
                           const QString &emptyText, QWidget *parent = nullptr);

    QList<QWidget *> cards() const { return _cards; }
    SharedAllianceGridGeometry gridGeometry() const;
    QScrollArea *pager() const { return _pager; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _layoutCards();

    QList<AllianceCardData> _items;
    AllianceCardMode _mode;
    QList<QWidget *> _cards;
    SharedText *_empty = nullptr;
    QPointer<QScrollArea> _pager;
    QWidget *_pagerContent = nullptr;
};

} // namespace inkvale
