// Waiting on the main thread for an asynchronous completion of WebView2, which arrives
// through this thread's message queue.
#pragma once

#include <chrono>
#include <functional>

namespace qv::shell::win32 {

enum class WaitOutcome { completed, timed_out, quit, failed };

// Runs the thread's message loop (GetMessageA, TranslateMessage, DispatchMessageA),
// dispatching messages of every window of the thread, until `completed()` is true.
// A quit message ends the wait early and is posted again, so that the loop outside
// ends as well.
[[nodiscard]] WaitOutcome pump_messages_until(const std::function<bool()>& completed);
// The same, for at most `limit`: a thread timer wakes the loop to look at the clock.
[[nodiscard]] WaitOutcome pump_messages_until(const std::function<bool()>& completed,
                                              std::chrono::milliseconds limit);

}  // namespace qv::shell::win32
