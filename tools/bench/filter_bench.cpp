// The navigation filter's decision time over a mix of navigations like those of a session
// in the main window: in-app pages, hand-off navigations from the page script, direct
// mail and telephone links, plain http, foreign https pages and documents pages create.
// Goal: under 1 microsecond per decision, median. Run: filter_bench
// (per_decision is the time of one decision; see the _median row).
#include <array>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "navigation_filter.hpp"

namespace {

constexpr std::string_view host = "app.quarvel.com";

constexpr std::array<std::string_view, 16> mix = {
    "https://app.quarvel.com/?utm_source=desktop&utm_medium=windows",
    "https://app.quarvel.com/inbox",
    "https://app.quarvel.com/projects/4711/board?view=week",
    "https://app.quarvel.com/settings/profile",
    "https://app.quarvel.com/__qv_external?u=https%3A%2F%2Fwww.example.com%2Fblog%2F2026%2Fpost",
    "https://app.quarvel.com/__qv_external?u=https%3A%2F%2Fdocs.example.org%2Fguide%3Fa%3D1%26b%3D2"
    "%23intro",
    "https://app.quarvel.com/__qv_external?u=mailto%3Asupport%40quarvel.com",
    "https://app.quarvel.com/__qv_external?u=https%3A%2F%2Fapp.quarvel.com%2Fhelp",
    "https://app.quarvel.com/__qv_external?x=1&u=tel%3A%2B4930123456",
    "mailto:someone@example.com?subject=Hello",
    "tel:+49-30-123456",
    "http://example.com/legacy/page",
    "https://accounts.example.net/oauth/authorize?client_id=abc&redirect_uri=https%3A%2F%2Fapp",
    "about:blank",
    "data:text/html,<p>preview</p>",
    "blob:https://app.quarvel.com/0f3c2b1a-9d8e-4c7b-a6f5-e4d3c2b1a098",
};

std::vector<qv::url::Url> parsed_mix() {
    std::vector<qv::url::Url> urls;
    for (std::string_view address : mix)
        urls.push_back(*qv::url::parse(address));
    return urls;
}

void set_per_decision(benchmark::State& state) {
    state.counters["per_decision"] = benchmark::Counter(
        static_cast<double>(mix.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// What the filter does for each navigation: the decision, and the text for the desktop.
void BM_Decide(benchmark::State& state) {
    const std::vector<qv::url::Url> urls = parsed_mix();
    for (auto _ : state) {
        for (const qv::url::Url& url : urls) {
            qv::program::Verdict verdict = qv::program::decide(url, host);
            benchmark::DoNotOptimize(verdict);
        }
    }
    set_per_decision(state);
}
BENCHMARK(BM_Decide)->Repetitions(15)->ReportAggregatesOnly(true);

// The same with the shell's parse of the destination text in front of it.
void BM_ParseAndDecide(benchmark::State& state) {
    for (auto _ : state) {
        for (std::string_view address : mix) {
            auto url = qv::url::parse(address);
            if (!url) continue;
            qv::program::Verdict verdict = qv::program::decide(*url, host);
            benchmark::DoNotOptimize(verdict);
        }
    }
    set_per_decision(state);
}
BENCHMARK(BM_ParseAndDecide)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
