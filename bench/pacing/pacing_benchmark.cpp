// Measures the run scheduler's pacing through the headless front end: for each speed it runs a
// busy firmware loop in real time and prints the host CPU share the process used and the speed it
// achieved against the target.
//   pacing_benchmark [--seconds N] [--pacing-step MS] [SPEED...]
// Speeds are in tenths of a MHz (default 10 and 250); the pacing step is the headless default
// unless given.
#include "corvel/headless/headless.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    std::vector<std::uint32_t> speeds;
    corvel::CommandLineOptions defaults;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (argument == "--pacing-step" && i + 1 < argc)
            defaults.limits.pacingStepMilliseconds = static_cast<std::uint32_t>(std::atoi(argv[++i]));
        else
            speeds.push_back(static_cast<std::uint32_t>(std::atoi(argv[i])));
    }
    if (speeds.empty()) speeds = {10, 250};

    char folderTemplate[] = "/tmp/corvel-pacing-XXXXXX";
    if (::mkdtemp(folderTemplate) == nullptr) return 1;
    const int devNull = ::open("/dev/null", O_WRONLY);

    std::printf("pacing step %u ms\nspeed  target MHz  seconds  host CPU %%  achieved/target\n",
                defaults.limits.pacingStepMilliseconds);
    int exitCode = 0;
    for (const std::uint32_t speed : speeds) {
        corvel::CommandLineOptions options = defaults;
        options.limits.speed = speed;
        options.secondsLimit = seconds;
        options.romFile = CORVEL_PACING_ROM;
        options.folder = folderTemplate;
        const double cpuBefore = CpuSeconds();
        const corvel::HeadlessReport report =
            corvel::RunHeadless(options, corvel::HeadlessStreams{-1, devNull, 2});
        const double cpu = CpuSeconds() - cpuBefore;
        if (report.exitCode != 0 || report.runMilliseconds == 0) {
            exitCode = 1;
            continue;
        }
        const double wall = report.runMilliseconds / 1000.0;
        const double achieved =
            static_cast<double>(report.cycles) /
            (static_cast<double>(report.runMilliseconds) * report.targetCyclesPerMillisecond);
        std::printf("%5u  %10.1f  %7.2f  %9.2f  %15.5f\n", speed, speed / 10.0, wall, 100.0 * cpu / wall,
                    achieved);
        std::fflush(stdout);
    }
    ::close(devNull);
    std::filesystem::remove_all(folderTemplate);
    return exitCode;
}
