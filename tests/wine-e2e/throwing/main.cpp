// The shipped program's window whose navigation callback throws for the path /throw:
// what an exception in program code does when it reaches WebView2's event handler.
// A test program only; the shipped executable has no such path.
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "navigation_filter.hpp"
#include "qv/app_config.hpp"
#include "qv/shell/app.hpp"
#include "qv/shell/link_opener.hpp"
#include "qv/shell/window.hpp"
#include "qv/url/url.hpp"

namespace {

qv::shell::Result<void> setup(qv::shell::App& app) {
    const std::string host(qv::app_config::web_app_host);
    auto first = qv::url::parse("https://" + host + "/?utm_source=desktop&utm_medium=windows");
    if (!first) return qv::shell::fail("cannot parse the start address");
    qv::shell::WindowBuilder builder(app, "main", std::move(*first));
    builder.title("QUARVEL").inner_size(1280, 840).center().on_navigation(
        [filter = qv::program::NavigationFilter(host)](const qv::url::Url& destination) {
            if (destination.pathname() == "/throw") {
                throw std::runtime_error("navigation callback failed for " +
                                         std::string(destination.href()));
            }
            return filter(destination);
        });
    auto window = std::move(builder).build();
    if (!window) return qv::unexpected(std::move(window).error());
    return {};
}

}  // namespace

int main() {
    qv::shell::AppBuilder builder;
    builder.facility(std::make_unique<qv::shell::LinkOpener>());
    builder.setup(setup);
    auto app = std::move(builder).build(
        {.product_name = std::string(qv::app_config::product_name),
         .identifier = std::string(qv::app_config::identifier),
         .frontend_location = std::string(qv::app_config::frontend_location),
         .package_name = std::string(qv::app_config::package::package_name)},
        qv::shell::Grants{});
    if (!app) qv::shell::fail_fast("could not start: " + app.error().text());
    app->run();
}
