// Ctrl-C: the SIGINT handler only raises a flag; the interpreter looks at it
// between statements, in SLEEP and while it waits for input.
#pragma once

#include <atomic>

namespace basic {

// Points SIGINT at `flag`. A second SIGINT that arrives while the flag is
// still raised ends the process the default way, so a stuck interpreter can
// still be stopped. Writes interrupted by the signal are not restarted.
void install_interrupt_handler(std::atomic<bool>& flag);

// SIGPIPE is ignored: a closed output shows as a failed stream instead.
void ignore_broken_pipes();

}  // namespace basic
