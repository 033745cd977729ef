// Writes the benchmark's adversarial inputs as fuzzing seeds of about SIZE bytes each:
// navigation addresses (and the target each hand-off carries, as the filter would parse
// it) into URL-DIR, bridge messages into BRIDGE-DIR.
//   write_fuzz_seeds SIZE URL-DIR BRIDGE-DIR
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "adversarial_inputs.hpp"
#include "qv/url/url.hpp"

namespace {

bool write(const std::filesystem::path& path, std::string_view content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SIZE URL-DIR BRIDGE-DIR\n", argv[0]);
        return 2;
    }
    const std::size_t size = std::strtoull(argv[1], nullptr, 10);
    const std::filesystem::path url_dir = argv[2];
    const std::filesystem::path bridge_dir = argv[3];
    std::filesystem::create_directories(url_dir);
    std::filesystem::create_directories(bridge_dir);

    bool ok = true;
    int index = 0;
    for (const qv::bench::Family& family : qv::bench::adversarial_families()) {
        const std::string input = family.make(size);
        const std::string name = "slow-" + std::to_string(index++);
        if (family.target == qv::bench::Target::bridge) {
            ok = write(bridge_dir / name, input) && ok;
            continue;
        }
        ok = write(url_dir / name, input) && ok;
        if (const std::size_t u = input.find("?u="); u != std::string::npos)
            ok = write(url_dir / (name + "-target"), qv::url::form_decode(input.substr(u + 3))) &&
                 ok;
    }
    if (!ok) std::fprintf(stderr, "write_fuzz_seeds: could not write every seed\n");
    return ok ? 0 : 1;
}
