/*
 * Builds and edits image blocks through transactions, and sorts typed web addresses by scheme. The
 * editing methods first look up the block at a path, then describe the change in an
 * EditorTransaction, and all of them end in documentImageApply, which alone writes to the state. A
 * false result means that nothing was written. The address checks do not touch the state and are
 * separate from the edits: inserting or replacing stores the address it is given.
 */
#include "features/editor/domain/document_image_commands.h"

#include "features/editor/domain/editor_keys.h"
#include "shared/domain/text_rules.h"

#include <QUrl>

namespace inkvale {

namespace {

// The single gate for image edits: an empty transaction, a read-only state or a disposed one is
// refused before anything is applied. It takes the transaction by value because it is moved on
// into the state.
bool documentImageApply(EditorState &state, EditorTransaction transaction) {
    if (transaction.isEmpty() || !state.isEditable() || state.isDisposed()) return false;
    transaction.setExtra(SelectionExtras::doNotAttachTextService, true);
    return state.apply(std::move(transaction));
}

// Returns null both for a path without a node and for a node of another type, so callers need one
// test. The pointer refers into the state's document and must not be used after an apply.
const DocumentNode *documentImageAt(const EditorState &state, const NodePath &path) {
    const DocumentNode *node = state.document().nodeAt(path);
    return node && node->type == BlockTypes::image ? node : nullptr;
}

} // namespace

bool DocumentImageCommands::_insertImageBlock(EditorState &state, const QString &address) {
    const auto &selection = state.selection();
    if (!selection || !selection->isCollapsed()) return false;
    const NodePath path = selection->start.path;
    const DocumentNode *current = state.document().nodeAt(path);
    // The root has an empty path and no siblings, so an image cannot be placed beside it.
    if (!current || path.isEmpty()) return false;
    DocumentNode image(BlockTypes::image, {{QString(BlockAttributes::url), address},
                                           {QString(BlockAttributes::align), QStringLiteral("center")}});
    EditorTransaction transaction;
    NodePath imagePath = NodePaths::next(path);
    if (current->hasText() && current->delta->isEmpty()) {
        imagePath = path;
        // Both new blocks go in at the empty block's own path, which pushes that block two places
        // down. With the caret in empty block [3], the image takes [3], the paragraph [4], and the
        // old block, now [5], is deleted.
        transaction.insertNodes(path, {std::move(image), DocumentNode::paragraph()});
        transaction.deleteNodes(NodePaths::next(NodePaths::next(path)));
    } else {
        transaction.insertNodes(imagePath, {std::move(image), DocumentNode::paragraph()});
    }
    // The paragraph directly follows the image in either case. After a non-empty block [3], the
    // image is [4] and the caret goes to [5].
    transaction.setSelectionAfter(TextSelection::caret(NodePaths::next(imagePath), 0));
    return documentImageApply(state, std::move(transaction));
}

QString DocumentImageCommands::alignment(const DocumentNode &image) {
    const QVariant align = image.attributes.value(BlockAttributes::align);
    return align.isValid() ? align.toString() : QStringLiteral("center");
}

bool DocumentImageCommands::setAlignment(EditorState &state, const NodePath &path, const QString &align) {
    if (!documentImageAt(state, path)) return false;
    EditorTransaction transaction;
    transaction.updateNode(path, {{QString(BlockAttributes::align), align}});
    return documentImageApply(state, std::move(transaction));
}

bool DocumentImageCommands::replaceUrl(EditorState &state, const NodePath &path, const QString &url) {
    // Blank text is refused so that an image keeps a usable address; other text is stored
    // untrimmed.
    if (!documentImageAt(state, path) || TextRules::isBlank(url)) return false;
    EditorTransaction transaction;
    transaction.updateNode(path, {{QString(BlockAttributes::url), url}});
    return documentImageApply(state, std::move(transaction));
}

bool DocumentImageCommands::deleteImage(EditorState &state, const NodePath &path) {
    if (!documentImageAt(state, path)) return false;
    EditorTransaction transaction;
    transaction.deleteNodes(path);
    return documentImageApply(state, std::move(transaction));
}

std::optional<QString> DocumentImageCommands::copyableAddress(const DocumentNode &image) {
    const QVariant url = image.attributes.value(BlockAttributes::url);
    // The type is tested first because toString() would also turn a number into text.
    if (url.typeId() != QMetaType::QString || TextRules::isBlank(url.toString())) return std::nullopt;
    return url.toString();
}

namespace {

// The scheme of a trimmed, well-formed address with a host, in lower case; none otherwise.
std::optional<QString> documentImageWebScheme(const QString &address) {
    if (address.isEmpty()) return std::nullopt;
    const QUrl url(address, QUrl::StrictMode);
    // The host test drops addresses that parse but name no server, such as a bare scheme with a
    // path.
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    return url.scheme().toLower();
}

} // namespace

std::optional<QString> DocumentImageCommands::acceptedWebAddress(const QString &typed) {
    const QString address = TextRules::trim(typed);
    // The image view fetches only over https: a plain http address would show an empty box.
    if (documentImageWebScheme(address) != QLatin1String("https")) return std::nullopt;
    return address;
}

// An address without a usable scheme gives an empty optional, which never equals "http", so
// malformed input returns false here.
bool DocumentImageCommands::isPlainHttpAddress(const QString &typed) {
    return documentImageWebScheme(TextRules::trim(typed)) == QLatin1String("http");
}

std::optional<NodePath> DocumentImageCommands::imageAtSelection(const EditorState &state,
                                                                const std::optional<TextSelection> &selection) {
    if (!selection) return std::nullopt;
    const NodePath path = selection->start.path;
    if (!documentImageAt(state, path)) return std::nullopt;
    return path;
}

} // namespace inkvale
