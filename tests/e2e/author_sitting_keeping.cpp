#include "author_sitting.h"

namespace inkvale::e2e {

// Stand-in until this stage is written.
bool sittingKeepsAndSharesTheBook(AuthorSitting &) { return true; }

} // namespace inkvale::e2e
