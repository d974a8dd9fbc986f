#include "shell/interrupt.h"

#include <signal.h>

namespace basic {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "the SIGINT flag must be safe to set in a handler");
static_assert(std::atomic<int>::is_always_lock_free, "the ending signal must be safe to set in a handler");

// The flags the handlers raise; a signal handler can reach nothing else.
std::atomic<bool>* interrupt_target = nullptr;
std::atomic<bool>* ending_interrupt = nullptr;
std::atomic<int>* ending_target = nullptr;
bool second_interrupt_ends = false;

// Gives up the default way: the handler is taken away and the signal sent
// again, so that the process ends as the signal says.
void end_by(int signal_number) {
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

extern "C" void on_interrupt(int signal_number) {
  std::atomic<bool>* flag = interrupt_target;
  if (flag == nullptr) return;
  if (second_interrupt_ends && flag->load(std::memory_order_relaxed)) {
    // The first Ctrl-C has not been handled yet.
    end_by(signal_number);
    return;
  }
  flag->store(true, std::memory_order_relaxed);
}

extern "C" void on_ending(int signal_number) {
  std::atomic<int>* ending = ending_target;
  if (ending == nullptr || ending_interrupt == nullptr) return;
  if (ending->load(std::memory_order_relaxed) != 0) {
    // The first one has not been handled yet.
    end_by(signal_number);
    return;
  }
  ending->store(signal_number, std::memory_order_relaxed);
  ending_interrupt->store(true, std::memory_order_relaxed);
}

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns at once
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_interrupt_handler(std::atomic<bool>& flag, SecondInterrupt second) {
  interrupt_target = &flag;
  second_interrupt_ends = second == SecondInterrupt::kEnds;
  install(SIGINT, on_interrupt);
}

void install_ending_handlers(std::atomic<bool>& interrupted, std::atomic<int>& ending) {
  ending_interrupt = &interrupted;
  ending_target = &ending;
  install(SIGTERM, on_ending);
  install(SIGHUP, on_ending);
}

void ignore_broken_pipes() { signal(SIGPIPE, SIG_IGN); }

}  // namespace basic
