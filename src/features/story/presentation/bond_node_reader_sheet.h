#pragma once

#include "features/story/domain/bond_relationship_outline.h"
#include "features/story/domain/story_character_profile.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// One titled text of the reader, body already trimmed.
struct BondReaderSection {
    QString title;
    QString body;
    bool emphasize = false;

    bool operator==(const BondReaderSection &) const = default;
};

// The read-only view of one node of the relationship map: where it sits, who the character
// is, a row of facts and its texts as cards. Nothing in it edits; the texts can be copied.
class BondNodeReaderSheet : public QWidget {
    Q_OBJECT
public:
    BondNodeReaderSheet(BondRelationshipOutline outline, BondOutlineNode node,
                        std::optional<StoryCharacterProfile> profile, QWidget *parent = nullptr);

    // The node's non-empty texts in reading order. The protagonist's own summary is left to the
    // character card when the character has one.
    static QList<BondReaderSection> _sections(const QWidget *context, const BondOutlineNode &node,
                                              const std::optional<StoryCharacterProfile> &profile,
                                              const BondRelationshipOutline &outline);
};

// The reader's scrolling column: breadcrumb, header, chips, then the sections or the empty text.
QWidget *buildBondNodeReaderBody(QWidget *context, const std::optional<StoryCharacterProfile> &profile,
                                 const BondOutlineNode &node, const BondRelationshipOutline &outline);

// Opens the reader of a node over the context's window; completes when it closes.
QCoro::Task<> showBondNodeReaderSheet(QWidget *context, std::optional<StoryCharacterProfile> profile,
                                      BondOutlineNode node, BondRelationshipOutline outline);

} // namespace inkvale
