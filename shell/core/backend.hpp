// The seam between the portable shell and a platform backend. The core does the
// bookkeeping (labels, scripts, navigation parsing, the command bridge); a backend only
// makes windows with web views, reports what happens in them, and opens addresses.
// Exactly one backend is linked into a program; it defines create_platform().
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv/shell/config.hpp"
#include "qv/shell/error.hpp"
#include "qv/shell/link_opener.hpp"
#include "qv/shell/window.hpp"

namespace qv::shell::backend {

struct WindowSpec {
    std::string label;
    std::string title;
    std::string first_address;  // serialised absolute URL
    LogicalSize inner_size;
    std::optional<LogicalSize> min_inner_size;
    bool centered = false;
    // Every script to run at the start of each top-level document, in order: the
    // shell's bridge script, the facilities' scripts, then the window's own. Each is
    // already wrapped so that it does nothing outside the top-level document.
    std::vector<std::string> scripts;
};

// Which frame navigates, as far as the engine tells at the time it asks.
enum class NavigatingFrame { top, child, unknown };

// What the backend knows of a navigation's origin, as the engine reports it.
struct NavigationFacts {
    NavigatingFrame frame = NavigatingFrame::top;
    // The engine's user-gesture flag: the user started it (a click, a key).
    bool user_gesture = false;
    // Started by the top-level document itself, or by a document of its origin, or by the
    // engine for it (its first load, a server redirect of its own load). False when a
    // frame of another origin started it or when nobody can tell.
    bool by_top_document = false;
    // A server redirect of a load in progress; with NavigatingFrame::unknown, the
    // top-level document's own if it turns out to be the top-level load's.
    bool redirect = false;
    // The last input event the user gave landed in the frame that navigates (not in the
    // top-level document, nor in another frame): a gesture that a frame's navigation
    // carries is that frame's own.
    bool input_in_frame = false;
    // With user_gesture: the user's act is not in a frame that may have started this (it
    // landed in the top-level document, which did not start it, or the focus of another
    // frame moved in it). A frame's focus or blur handler borrowed the act of another
    // document: it gives the frame neither the window nor a hand-off.
    bool gesture_borrowed = false;
    // The address of the document the top-level frame shows (committed), as the engine
    // reports it; empty before the first one.
    std::string_view top_document;
};

struct NavigationOutcome {
    bool proceed = true;
    // Only for NavigatingFrame::unknown: the hand-off the navigation earns once it turns
    // out to be the top-level document's; the backend passes it to hand_off() then.
    std::optional<std::string> handoff_if_top_level;
    // Only for NavigatingFrame::unknown, with proceed: a frame of another origin may have
    // started it without the user, so it proceeds only if it is a frame's own; a
    // top-level one is cancelled (framebusting).
    bool cancel_if_top_level = false;
};

// Implemented by the core; the backend calls it on the main thread.
class WindowEvents {
  public:
    virtual ~WindowEvents() = default;
    // A navigation (first load and redirects included) is about to start. `destination`
    // is the text the engine reports. The hand-off the navigation earns is performed after
    // the caller has returned to the event loop.
    virtual NavigationOutcome navigation_starting(std::string_view destination,
                                                  const NavigationFacts& facts) = 0;
    // Performs a hand-off earned earlier (NavigationOutcome::handoff_if_top_level).
    virtual void hand_off(std::string text) = 0;
    // A bridge message from the top-level document whose address, as reported by the
    // engine, is `source`. Returns the reply text for the page.
    virtual std::string bridge_message(std::string_view source, std::string_view message) = 0;
    // The native window has been destroyed.
    virtual void closed() = 0;
};

// A native window with its web view. Destroying it closes the window.
class NativeWindow {
  public:
    virtual ~NativeWindow() = default;
};

class Platform : public AddressLauncher {
  public:
    // Runs the event loop on the calling thread; calls `ready` once when the loop is
    // ready. Returns the status passed to quit().
    virtual int run(std::function<void()> ready) = 0;
    virtual void quit(int status) = 0;
    // Runs `task` on the event loop's thread once the event being handled now is done.
    virtual void post(std::function<void()> task) = 0;
    // The clock hand-off rates are measured by.
    [[nodiscard]] virtual std::chrono::steady_clock::time_point now() const {
        return std::chrono::steady_clock::now();
    }
    // Creates a native window and its web view. `events` outlives the window.
    virtual Result<std::unique_ptr<NativeWindow>> create_window(const WindowSpec& spec,
                                                                WindowEvents& events) = 0;
};

// Prepares the process (display settings, browser runtime check) and creates the
// event loop on the calling thread.
Result<std::unique_ptr<Platform>> create_platform(const Config& config);

// Ends the process at once without unwinding; the message has already been written.
[[noreturn]] void terminate_now() noexcept;

}  // namespace qv::shell::backend
