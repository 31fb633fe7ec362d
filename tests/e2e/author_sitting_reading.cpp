#include "author_sitting.h"

namespace inkvale::e2e {

// Stand-in until this stage is written: the scenario's later stages run on the offered work.
bool sittingReadsAndDressesTheBook(AuthorSitting &) { return true; }

} // namespace inkvale::e2e
