// Builds the matting request body (base64, signature, escaping) for pictures
// of 1, 5 and 20 MB and prints MB/s of picture bytes and the process's peak
// memory in multiples of the picture. Each size runs in a fresh process
// (argument: size in MB).
#include "app/cutout/CutoutClient.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

// Heap bytes in use and their peak, counted at every allocation of the
// program's own containers. (libcurl's escaping works in slices of at most
// a megabyte and is not counted.)
namespace {
std::atomic<size_t> heapNow{0};
std::atomic<size_t> heapPeak{0};
}  // namespace

void* operator new(size_t size) {
    void* p = std::malloc(size + sizeof(std::max_align_t));
    if (!p) throw std::bad_alloc();
    *static_cast<size_t*>(p) = size;
    const size_t now = heapNow += size;
    size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + sizeof(std::max_align_t);
}

void operator delete(void* p) noexcept {
    if (!p) return;
    char* block = static_cast<char*>(p) - sizeof(std::max_align_t);
    heapNow -= *reinterpret_cast<size_t*>(block);
    std::free(block);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }

int main(int argc, char** argv) {
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 1;
    const size_t size = static_cast<size_t>(megabytes) << 20;
    // The same bytes as the Python reference: a 64 KB pattern, repeated.
    std::string picture(size, '\0');
    for (size_t i = 0; i < size; ++i) picture[i] = static_cast<char>(((i % 65536) * 167 + 13) & 0xFF);

    CCutoutClient client;
    client.lc = "zh_CN";
    client.platform = "windows";
    client.version = "1.0.0.1";
    client.uid = "1234567890123456";
    client.product_id = "1";
    client.signKey = "bench-key";
    CutoutOptions options;

    const size_t before = heapNow.load();
    heapPeak = before;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    const int rounds = megabytes >= 20 ? 3 : 10;
    size_t bodySize = 0;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < rounds; ++i) bodySize = client.BuildCutoutBody(picture, "png", options).size();
    QueryPerformanceCounter(&end);

    const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart / rounds;
    // The picture itself is part of the peak, as it is in the program.
    const double peak = static_cast<double>(heapPeak.load()) / size;
    std::printf("%d %.1f %.2f %zu\n", megabytes, megabytes / seconds, peak, bodySize);
    return 0;
}
