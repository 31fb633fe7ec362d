#pragma once

#include "features/editor/domain/editor_document.h"

#include <QString>

#include <ostream>

// Readable failure messages for documents (texts print as text through the shared printers).
namespace inkvale::test {

// A compact rendering of a document: one line per block, indented by depth, with its type,
// attributes and runs ("bold" runs as {b:...}).
QString describeDocument(const EditorDocument &document);

} // namespace inkvale::test

namespace inkvale {
inline void PrintTo(const EditorDocument &document, std::ostream *os) {
    *os << "\n" << inkvale::test::describeDocument(document).toStdString();
}
} // namespace inkvale
