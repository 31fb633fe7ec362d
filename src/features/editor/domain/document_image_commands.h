#pragma once

#include "features/editor/domain/editor_state.h"

#include <optional>

namespace inkvale {

// The image block of the document profile and what its menus do to it. Every change is one
// transaction (one undo step) carrying "selectionExtraInfoDoNotAttachTextService".
class DocumentImageCommands {
public:
    // A new image block with `address` as its "url", centred, at the caret: an empty text
    // block is replaced by it, any other block is followed by it; an empty paragraph follows
    // the image and takes the caret. Nothing without a collapsed selection on a block.
    static bool _insertImageBlock(EditorState &state, const QString &address);

    // "align" of the image, "center" when absent.
    static QString alignment(const DocumentNode &image);
    static bool setAlignment(EditorState &state, const NodePath &path, const QString &align);
    // Changes only "url"; alignment and size stay.
    static bool replaceUrl(EditorState &state, const NodePath &path, const QString &url);
    static bool deleteImage(EditorState &state, const NodePath &path);
    // The address to copy: the block's "url" when it is a string that is not blank.
    static std::optional<QString> copyableAddress(const DocumentNode &image);

    // The trimmed address when it is an https URL with a host; none otherwise.
    static std::optional<QString> acceptedWebAddress(const QString &typed);
    // True for a well-formed http (not https) address, which is refused with its own message.
    static bool isPlainHttpAddress(const QString &typed);

    // The image block at the start of the selection, if the selection starts on one.
    static std::optional<NodePath> imageAtSelection(const EditorState &state, const std::optional<TextSelection> &selection);
};

} // namespace inkvale
