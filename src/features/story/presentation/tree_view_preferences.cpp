/*
 * Holds the view settings of the tree canvases and the ordered id set used for folded nodes. The
 * rhythm and bond records convert to and from one common record, which carries the single
 * expansion of either in one field. TreeIdSet pairs a list for the order with a hash set for
 * lookups, and the two must change together.
 */
#include "features/story/presentation/tree_view_preferences.h"

namespace inkvale {

TreeIdSet::TreeIdSet(std::initializer_list<QString> ids) {
    for (const QString &id : ids) insert(id);
}

void TreeIdSet::insert(const QString &id) {
    // Without this check a repeated id would enter the list twice, and remove, which takes out one
    // entry, would leave a copy behind.
    if (_members.contains(id)) return;
    _members.insert(id);
    _order.append(id);
}

void TreeIdSet::remove(const QString &id) {
    if (!_members.remove(id)) return;
    _order.removeOne(id);
}

void TreeIdSet::clear() {
    _members.clear();
    _order.clear();
}

RhythmTreeViewPreferences RhythmTreeViewPreferences::copyWith(const Changes &changes) const {
    RhythmTreeViewPreferences next = *this;
    if (changes.edgeStyle) next.edgeStyle = *changes.edgeStyle;
    // Copied as an optional, since the target field is one too; the other fields are plain values
    // and are unwrapped.
    if (changes.orientation) next.orientation = changes.orientation;
    if (changes.showSummary) next.showSummary = *changes.showSummary;
    if (changes.singleExpandStage) next.singleExpandStage = *changes.singleExpandStage;
    return next;
}

BondRelationshipViewPreferences BondRelationshipViewPreferences::copyWith(const Changes &changes) const {
    BondRelationshipViewPreferences next = *this;
    if (changes.edgeStyle) next.edgeStyle = *changes.edgeStyle;
    if (changes.orientation) next.orientation = changes.orientation;
    if (changes.showSummary) next.showSummary = *changes.showSummary;
    if (changes.singleExpandRelationship) next.singleExpandRelationship = *changes.singleExpandRelationship;
    return next;
}

QString TreeViewSettings::relayoutSignature() const {
    // With no direction chosen and the summary off, this gives null, the stored name of the edge
    // style and false, joined by colons.
    return (orientation ? toStorageValue(*orientation) : QStringLiteral("null")) + QLatin1Char(':') +
           toStorageValue(edgeStyle) + QLatin1Char(':') +
           (showSummary ? QStringLiteral("true") : QStringLiteral("false"));
}

TreeViewSettings TreeViewSettings::of(const RhythmTreeViewPreferences &preferences) {
    // The values go in by position, so their order must match the fields of TreeViewSettings; the
    // two bools at the end could be swapped without an error.
    return {preferences.orientation, preferences.edgeStyle, preferences.showSummary, preferences.singleExpandStage};
}

TreeViewSettings TreeViewSettings::of(const BondRelationshipViewPreferences &preferences) {
    return {preferences.orientation, preferences.edgeStyle, preferences.showSummary,
            preferences.singleExpandRelationship};
}

RhythmTreeViewPreferences TreeViewSettings::toRhythm() const {
    return {orientation, edgeStyle, showSummary, singleExpand};
}

BondRelationshipViewPreferences TreeViewSettings::toBond() const {
    return {orientation, edgeStyle, showSummary, singleExpand};
}

} // namespace inkvale
