#include "store/bibfiles.h"

namespace kiplex {

BibFileTable BibFiles;

}  // namespace kiplex
