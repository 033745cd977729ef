// The cost of hostile input: for each family of adversarial navigation addresses and bridge
// messages (adversarial_inputs.hpp), at sizes from 1 KB to 2 MB, the time the program takes
// to handle one, beside a plain ASCII input of the same size on the same road, and their
// ratio. Goal: every ratio at most 5 (near-linear cost on any input). A benchmark, not a
// test: it prints figures and fails nothing.
//   adversarial_bench [--max-size BYTES] [--budget SECONDS] [--family PART-OF-NAME]
// A family whose input takes longer than the budget (default 10 s) is not run at larger
// sizes.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "adversarial_inputs.hpp"
#include "command_bridge.hpp"
#include "navigation_filter.hpp"
#include "qv/app_config.hpp"
#include "qv/url/url.hpp"

namespace {

using qv::bench::Family;
using qv::bench::Target;

// What the program does with one navigation address: the shell parses the destination,
// the filter decides, and a hand-off target becomes the text for the desktop. The only
// call into the navigation policy.
std::size_t judge_navigation(std::string_view address) {
    const auto destination = qv::url::parse(address);
    if (!destination) return 0;
    const qv::program::Verdict verdict =
        qv::program::decide(*destination, qv::app_config::web_app_host);
    return verdict.handoff ? verdict.handoff->size() : 1;
}

// What the shell does with one page message: the main window's bridge answers it.
std::size_t answer_message(std::string_view message) {
    static constexpr std::string_view facilities[] = {"opener"};
    static const qv::shell::Grants grants{};
    const qv::shell::BridgeContext context{.grants = grants,
                                           .frontend_location = qv::app_config::frontend_location,
                                           .facilities = facilities,
                                           .window_label = "main"};
    return qv::shell::answer_bridge_message(context, qv::app_config::frontend_location, message)
        .size();
}

std::size_t handle(Target target, std::string_view input) {
    return target == Target::navigation ? judge_navigation(input) : answer_message(input);
}

struct Times {
    double input;
    double plain;
};

// The processor time this thread has used: unlike the wall clock, it does not count the
// time other processes held the processor, so a busy machine does not inflate a figure.
double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The shortest of several runs of each, taken in turns so that both see the same state of
// the caches: at least nine and 0.5 s of runs, unless one run takes over a second.
Times seconds(Target target, std::string_view input, std::string_view plain) {
    volatile std::size_t sink = 0;
    const auto time = [&](std::string_view text) {
        const double start = thread_seconds();
        sink = sink + handle(target, text);
        return thread_seconds() - start;
    };
    Times best{1e300, 1e300};
    double total = 0;
    for (int run = 0; run < 400 && (run < 9 || total < 0.5); ++run) {
        const double input_time = time(input);
        const double plain_time = time(plain);
        best = {std::min(best.input, input_time), std::min(best.plain, plain_time)};
        total += input_time + plain_time;
        if (input_time > 1.0) break;
    }
    return best;
}

std::string size_label(std::size_t size) {
    return size >= (1u << 20) ? std::to_string(size >> 20) + " MB"
                              : std::to_string(size >> 10) + " KB";
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t max_size = std::size_t{2} << 20;
    double budget = 10;
    std::string_view only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--max-size") {
            max_size = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (option == "--budget") {
            budget = std::strtod(argv[i + 1], nullptr);
        } else if (option == "--family") {
            only = argv[i + 1];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--max-size BYTES] [--budget SECONDS] [--family TEXT]\n",
                         argv[0]);
            return 2;
        }
    }

    constexpr std::array<std::size_t, 7> sizes = {1 << 10,   4 << 10, 16 << 10, 64 << 10,
                                                  256 << 10, 1 << 20, 2 << 20};
    double worst = 0;
    std::printf("%-32s %7s %12s %12s %8s\n", "family", "size", "time (ms)", "plain (ms)", "ratio");
    for (const Family& family : qv::bench::adversarial_families()) {
        for (const std::size_t size : sizes) {
            if (size > max_size) break;
            if (!only.empty() && family.name.find(only) == std::string_view::npos) break;
            if (family.target == Target::bridge && size > qv::shell::max_bridge_message_size) {
                std::printf("%-32s (larger messages are dropped unread)\n",
                            std::string(family.name).c_str());
                break;
            }
            const std::string input = family.make(size);
            const std::string plain = family.target == Target::navigation
                                          ? qv::bench::plain_navigation(input.size())
                                          : qv::bench::plain_bridge_message(input.size());
            const auto [time, plain_time] = seconds(family.target, input, plain);
            const double ratio = time / plain_time;
            worst = std::max(worst, ratio);
            std::printf("%-32s %7s %12.3f %12.3f %8.2f\n", std::string(family.name).c_str(),
                        size_label(size).c_str(), time * 1e3, plain_time * 1e3, ratio);
            std::fflush(stdout);
            if (time > budget) {
                std::printf("%-32s (larger sizes skipped: over %.0f s)\n",
                            std::string(family.name).c_str(), budget);
                break;
            }
        }
    }
    std::printf("worst ratio %.2f (goal: at most 5)\n", worst);
    return 0;
}
