// What karpo does for itself before anything else, in a window and headless alike.
#pragma once

namespace karpo {

// Standard input, output or error that came closed is opened on /dev/null, so that no file or pipe
// the program opens later takes its number by chance (a closed standard input then reads as an
// empty key script, and no message can land in the records file). A reader of standard output
// that goes away makes writes fail instead of ending the program with SIGPIPE, and so does a file
// size limit instead of SIGXFSZ.
void prepareProcess();

}  // namespace karpo
