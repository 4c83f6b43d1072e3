// What this machine charges for memory a process gave back, apart from any of the program's work:
// writing a new file the size of a saved document, each time just after touching and giving back
// as much memory as a search of a long document lets go, and the same a few seconds after it.
// Under a hypervisor that takes back the memory a guest frees (free page reporting, after a
// couple of seconds), the kernel's next pages for the file's cache are faulted in from the host
// again, some microseconds each: the same write, only later, takes several times as long. A save
// pays it wherever memory was freed seconds before it (a search's, a page drawn and let go).
//
//     given_back_memory_probe [--bytes N] [--given-back-mb M] [--pause-ms P]
//
// Reported: the median write right after the give-back and P milliseconds after it, with the load
// beside them.

#include "BenchStats.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

size_t fileBytes = 6535392; // fullrefman.pdf with an update
size_t givenBackMegabytes = 150;
int pauseMs = 3000;

void touchAndGiveBack(size_t bytes)
{
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    std::memset(memory, 1, bytes);
    ::munmap(memory, bytes);
}

// Writes `data` into a new file beside the temporary folder's others: the milliseconds write()
// took, the file's cache pages made on the way.
double timedWrite(const std::string& path, const std::vector<char>& data)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    const auto start = std::chrono::steady_clock::now();
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    ::unlink(path.c_str());
    return written == data.size() ? ms : -1;
}

void BM_WriteANewFile(benchmark::State& state)
{
    const bool paused = state.range(0) != 0;
    const std::vector<char> data(fileBytes, 'x');
    const std::string path = (std::filesystem::temp_directory_path() / "given_back_memory_probe.bin").string();
    std::vector<double> writes;
    for (auto _ : state) {
        touchAndGiveBack(givenBackMegabytes << 20);
        if (paused)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        const double ms = timedWrite(path, data);
        if (ms < 0) {
            state.SkipWithError("cannot write the file");
            return;
        }
        writes.push_back(ms);
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["write_ms_median"] = median(writes);
    state.counters["load_average"] = loadAverage();
}
BENCHMARK(BM_WriteANewFile)
    ->ArgName("paused_after_giving_back")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--bytes")
            fileBytes = size_t(std::strtoull(argv[i + 1], nullptr, 10));
        else if (option == "--given-back-mb")
            givenBackMegabytes = size_t(std::strtoull(argv[i + 1], nullptr, 10));
        else if (option == "--pause-ms")
            pauseMs = std::atoi(argv[i + 1]);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
