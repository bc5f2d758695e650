// Builds the matting request body (base64, signature, escaping) for pictures
// of 1, 5 and 20 MB and prints MB/s of picture bytes and the process's peak
// memory in multiples of the picture. Each size runs in a fresh process
// (argument: size in MB) so that peaks do not mix.
#include "app/CutoutClient.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv) {
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 1;
    const size_t size = static_cast<size_t>(megabytes) << 20;
    std::string picture(size, '\0');
    std::mt19937 random(42);
    for (auto& byte : picture) byte = static_cast<char>(random());

    CCutoutClient client;
    client.lc = "zh_CN";
    client.platform = "windows";
    client.version = "1.0.0.1";
    client.uid = "1234567890123456";
    client.product_id = "1";
    client.signKey = "bench-key";
    CutoutOptions options;

    PROCESS_MEMORY_COUNTERS before{};
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before));
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    const int rounds = megabytes >= 20 ? 3 : 10;
    size_t bodySize = 0;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < rounds; ++i) bodySize = client.BuildCutoutBody(picture, "png", options).size();
    QueryPerformanceCounter(&end);
    PROCESS_MEMORY_COUNTERS after{};
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof(after));

    const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart / rounds;
    // The picture itself is part of the peak, as it is in the program.
    const double peak = static_cast<double>(after.PeakPagefileUsage - before.PagefileUsage + size) / size;
    std::printf("%d %.1f %.2f %zu\n", megabytes, megabytes / seconds, peak, bodySize);
    return 0;
}
