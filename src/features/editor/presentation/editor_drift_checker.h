#pragma once

#include "features/editor/presentation/document_projector.h"

#include <QStringList>

#include <optional>

class QTextCursor;
class QTextDocument;

namespace inkvale {

// Compares an editor view with its model: block count, every block's text, the projector's
// index, and the caret and selection.
class EditorDriftChecker {
public:
    struct Result {
        QStringList problems;
        // Block count and index agree, so only block texts or the selection differ.
        bool structureMatches = true;
        // View blocks whose text differs, with the text they should have.
        QList<std::pair<int, QString>> blockRepairs;
        bool selectionMatches = true;

        bool isClean() const { return problems.isEmpty(); }
    };

    static Result compare(const EditorDocument &model, const std::optional<TextSelection> &selection,
                          const DocumentProjector &projector, const QTextDocument &view, const QTextCursor &viewCursor);
};

} // namespace inkvale
