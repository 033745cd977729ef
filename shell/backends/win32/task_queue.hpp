// Tasks run later on the thread's message loop, through a message-only window: posted
// window messages are dispatched by every message loop of the thread, modal ones
// included, where thread messages would be lost.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>

#include "handles.hpp"
#include "qv/shell/error.hpp"

namespace qv::shell::win32 {

class TaskQueue {
  public:
    // Creates the queue's window on the calling thread.
    static Result<void> create(HINSTANCE instance, TaskQueue& queue);
    TaskQueue() = default;
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Runs `task` once the message being handled now is done.
    void post(std::function<void()> task);

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam,
                                      LPARAM lparam) noexcept;
    void run_next();

    unique_hwnd window_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace qv::shell::win32
