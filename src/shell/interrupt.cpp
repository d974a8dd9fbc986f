#include "shell/interrupt.h"

#include <signal.h>

namespace basic {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "the SIGINT flag must be safe to set in a handler");

// The flag the handler raises; a signal handler can reach nothing else.
std::atomic<bool>* interrupt_target = nullptr;

extern "C" void on_interrupt(int) {
  std::atomic<bool>* flag = interrupt_target;
  if (flag == nullptr) return;
  if (flag->load(std::memory_order_relaxed)) {
    // The first Ctrl-C has not been handled yet: give up the default way.
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
    return;
  }
  flag->store(true, std::memory_order_relaxed);
}

}  // namespace

void install_interrupt_handler(std::atomic<bool>& flag) {
  interrupt_target = &flag;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns at once
  sigaction(SIGINT, &action, nullptr);
}

void ignore_broken_pipes() { signal(SIGPIPE, SIG_IGN); }

}  // namespace basic
