// Sweep over every 32-bit float bit pattern: each is written with f8.3 and f7.3
// and, where the text is not asterisks, read back and written again, which must
// give the same text. It takes minutes, not seconds, on all cores, so CTest runs
// it only when asked for its label: ctest --preset exhaustive.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "textio/real_field.hpp"

namespace {

std::atomic<std::uint64_t> g_failures{0};

bool round_trips(float value, int width) {
    char text[8], again[8];
    calver::textio::format_real(value, width, 3, text);
    std::string_view shown(text, static_cast<std::size_t>(width));
    if (shown.find('*') != std::string_view::npos) return true;
    float back = 0.0f;
    if (!calver::textio::parse_real_field(shown, 3, back)) return false;
    calver::textio::format_real(back, width, 3, again);
    return std::memcmp(text, again, static_cast<std::size_t>(width)) == 0;
}

void sweep(std::uint64_t first, std::uint64_t last) {
    for (std::uint64_t b = first; b < last; ++b) {
        std::uint32_t bits = static_cast<std::uint32_t>(b);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        for (int width : {8, 7}) {
            if (!round_trips(value, width) && g_failures.fetch_add(1) < 20) {
                std::printf("f%d.3 does not round-trip bits 0x%08x (%g)\n", width, bits,
                            static_cast<double>(value));
            }
        }
    }
}

}  // namespace

int main() {
    const std::uint64_t total = std::uint64_t{1} << 32;
    unsigned threads = std::thread::hardware_concurrency();
    if (threads == 0) threads = 1;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back(sweep, total * t / threads, total * (t + 1) / threads);
    }
    for (auto& w : workers)
        w.join();
    std::printf("%llu failures over %llu bit patterns\n",
                static_cast<unsigned long long>(g_failures.load()),
                static_cast<unsigned long long>(total));
    return g_failures.load() == 0 ? 0 : 1;
}
