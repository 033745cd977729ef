#include "qv/shell/app.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "app_state.hpp"

namespace qv::shell {

std::vector<Facility*> AppHandle::facilities() const {
    const auto list = state_->facilities();
    return {list.begin(), list.end()};
}

void App::run() {
    // The loop runs on this thread for the rest of the process; `this` outlives it.
    const int status = state_->platform().run([this] {
        SetupHook hook = state_->take_setup();
        if (!hook) return;
        if (auto done = hook(*this); !done) {
            // The user closed the window the hook was building: no failure, the loop
            // ends as it does when the last window closes.
            if (done.error().kind() == Error::Kind::closed_by_user) return;
            fail_fast("Failed to setup app: error encountered during setup hook: " +
                      done.error().text());
        }
    });
    std::exit(status);
}

AppBuilder::AppBuilder() = default;
AppBuilder::~AppBuilder() = default;
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;
AppBuilder& AppBuilder::operator=(AppBuilder&&) noexcept = default;

AppBuilder& AppBuilder::facility(std::unique_ptr<Facility> facility) {
    if (facility) facilities_.push_back(std::move(facility));
    return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

Result<App> AppBuilder::build(Config config, Grants grants) && {
    for (auto it = facilities_.begin(); it != facilities_.end(); ++it) {
        const std::string_view name = (*it)->name();
        if (std::any_of(facilities_.begin(), it,
                        [&](const auto& f) { return f->name() == name; })) {
            return fail("the facility " + std::string(name) + " is registered twice");
        }
    }
    auto platform = backend::create_platform(config);
    if (!platform) return qv::unexpected(std::move(platform).error());
    // The built-in command groups are known to the command bridge itself
    // (builtin_command_groups()); the registered facilities join them here.
    auto state = std::make_shared<detail::AppState>(std::move(config), std::move(grants),
                                                    std::move(facilities_), std::move(*platform),
                                                    std::move(setup_));
    if (auto done = state->initialise_facilities(); !done) {
        return qv::unexpected(std::move(done).error());
    }
    return App(std::move(state));
}

}  // namespace qv::shell
