// Standard output and standard error held back while the program owns the
// screen: what is written to them then goes to a hidden file and appears on
// the terminal once it is given back, so it is neither lost nor garbled.
#pragma once

namespace kiplex {

// Starts holding whichever of the two streams is a terminal.
void HoldOutput();
// Puts the streams back and writes out what was held. Uses only calls that
// are safe in a signal handler when flush is false.
void ReleaseOutput(bool flush = true);

}  // namespace kiplex
