// Directory lists ("DirList"): directories separated by ";", each ending in
// "/", no empty elements and no duplicates; an aux-directory list may also
// hold the pseudo-directories [bibdir], [xms] and [ems].
#pragma once

#include <string>
#include <string_view>

#include "config/config_reporter.h"

namespace kiplex {

// Normalises a list as written in the configuration or on the command line.
// Elements are split at "(", ")" and ";"; "%NAME" takes the directories of
// the environment variable NAME; relative directories become absolute. An
// element that is no valid directory name is dropped, with an error box
// (through `reporter`) naming the list unless `listName` is empty. A list
// name containing "auxdir" (any case) allows the pseudo-directories.
std::string NormaliseDirList(std::string_view text, std::string_view listName,
                             ConfigReporter& reporter);

}  // namespace kiplex
