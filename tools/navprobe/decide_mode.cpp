// navprobe decide: the navigation filter's decision for one destination per line.
#include <istream>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "modes.hpp"
#include "navigation_filter.hpp"
#include "qv/app_config.hpp"
#include "qv/url/url.hpp"

namespace qv::navprobe {

namespace {

using json = nlohmann::ordered_json;

json answer(const json& line) {
    if (!line.is_string()) return {{"error", "expected a JSON string"}};
    const auto destination = url::parse(line.get_ref<const std::string&>());
    // The shell lets a destination that does not parse proceed without asking the filter.
    if (!destination) return {{"proceed", true}, {"handoff", nullptr}};

    program::Verdict verdict = program::decide(*destination, app_config::web_app_host);
    json handoff = nullptr;
    if (verdict.handoff) handoff = std::move(*verdict.handoff);
    return {{"proceed", verdict.proceed}, {"handoff", std::move(handoff)}};
}

}  // namespace

int run_decide(std::istream& in, std::ostream& out) {
    std::string line;
    while (std::getline(in, line)) {
        const json parsed = json::parse(line, nullptr, /*allow_exceptions=*/false);
        out << answer(parsed).dump(-1, ' ', false, json::error_handler_t::replace) << '\n'
            << std::flush;
    }
    return 0;
}

}  // namespace qv::navprobe
