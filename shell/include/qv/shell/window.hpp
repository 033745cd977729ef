#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qv/shell/app.hpp"
#include "qv/url/url.hpp"

namespace qv::shell {

// Logical (device-independent) pixels; the platform scales them by the monitor's factor.
struct LogicalSize {
    double width = 0;
    double height = 0;
};

// What a window's navigation callback says about one navigation.
struct NavigationVerdict {
    bool proceed = true;
    // Text for the link-opening facility's open operation, or nullopt. The shell opens it
    // only when the navigation is known to be the top-level document's own or the user
    // started it, at a bounded rate, and after the engine's event handler has returned.
    std::optional<std::string> handoff;
};

// Asked before each navigation of a window's top-level document and before a frame's
// navigation to anything but http(s); an engine that cannot tell frames apart has every
// navigation asked about. Pure: the shell acts on the verdict.
using NavigationCallback = std::function<NavigationVerdict(const url::Url&)>;

class Window {
  public:
    [[nodiscard]] const std::string& label() const noexcept { return label_; }

  private:
    friend class WindowBuilder;
    explicit Window(std::string label) : label_(std::move(label)) {}
    std::string label_;
};

// Describes a window with a web view; build() creates it on the calling (main) thread.
// The window lives until the user closes it, whether or not the Window is kept.
class WindowBuilder {
  public:
    WindowBuilder(App& app, std::string label, url::Url first_address);

    WindowBuilder& title(std::string title);
    WindowBuilder& inner_size(double width, double height);
    WindowBuilder& min_inner_size(double width, double height);
    WindowBuilder& center();
    // Runs `script` at the start of every top-level document, never in frames.
    WindowBuilder& initialization_script_for_main_frame(std::string script);
    WindowBuilder& on_navigation(NavigationCallback callback);

    Result<Window> build() &&;

  private:
    AppHandle app_;
    std::string label_;
    url::Url first_address_;
    std::string title_;
    LogicalSize inner_size_{800, 600};
    std::optional<LogicalSize> min_inner_size_;
    bool centered_ = false;
    std::vector<std::string> scripts_;
    NavigationCallback on_navigation_;
};

}  // namespace qv::shell
