// Signals: the handlers only raise flags; the interpreter looks at them
// between statements, in SLEEP and while it waits for input.
#pragma once

#include <atomic>

namespace basic {

// What a second Ctrl-C does when it comes before the first was handled.
enum class SecondInterrupt {
  kWaits,  // nothing more: an interactive session is never ended by Ctrl-C
  kEnds,   // ends the process the default way (a script stuck somewhere)
};

// Points SIGINT at `flag`. Reads and writes interrupted by the signal are
// not restarted.
void install_interrupt_handler(std::atomic<bool>& flag, SecondInterrupt second);

// Points SIGTERM and SIGHUP at `ending`, which takes the signal's number,
// and at `interrupted`, raised so that the work stops and a blocked read
// gives up; the shell then ends the process with status 128 + the number.
// A second such signal before that ends the process the default way.
void install_ending_handlers(std::atomic<bool>& interrupted, std::atomic<int>& ending);

// SIGPIPE is ignored: a closed output shows as a failed stream instead.
void ignore_broken_pipes();

}  // namespace basic
