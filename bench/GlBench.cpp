// Frames of the demo with and without the overlay, the text measure, and start-up to the first
// frame against a floor program. Needs a display (scripts/with-xvfb.sh).
// Start-up is timed in a child process started with posix_spawn; where there is none (Windows)
// those benchmarks report that they were skipped.
#if !defined(_WIN32)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// Left undefined on Windows, where the tests with #if below then read it as 0.
#define SPHERES_HAVE_POSIX_SPAWN 1
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <spheres/platform/ContextHints.h>

#include "AppState.h"
#include "Callbacks.h"
#include "Clock.h"
#include "FrameLoop.h"
#include "LightingProgram.h"
#include "Overlay.h"
#include "RatioTable.h"
#include "Scene.h"
#include "SphereBuffers.h"
#include "Texture.h"

using namespace spheres;

#if SPHERES_HAVE_POSIX_SPAWN
// Programs must declare this themselves. It is handed to the child, which so gets the parent's
// environment, including the display to connect to.
extern char** environ;
#endif

namespace {

// The demo's set-up in a hidden window, without the vertical sync, so that a frame costs what
// its work costs.
bool setUpScene() {
    resetAppState();
    if (glfwInit() != GLFW_TRUE) {
        return false;
    }
    // Window hints act on the next window created, so they have to come before glfwCreateWindow.
    requestCoreContextHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    app.window = glfwCreateWindow(1500, 500, "bench", nullptr, nullptr);
    if (app.window == nullptr) {
        return false;
    }
    // The GL calls that follow, and glfwSwapInterval, need a current context, so this comes before
    // them.
    glfwMakeContextCurrent(app.window);
    setFixedGlState();
    createLightingProgram();
    createSphereBuffers();
    fontRenderer.initialize();
    app.earthTexture = createTexture(SPHERES_DATA_DIR "/earth2048.bmp");
    updateProjection();
    glfwSwapInterval(0);
    return app.earthTexture != 0;
}

void frameWithOverlay(benchmark::State& state) {
    for (auto _ : state) {
        renderFrame();
        // Waits until the GL work is complete. Without it the loop would time the queueing of
        // commands, not the frame.
        glFinish();
    }
}

// The three spheres alone: the work the driver must do whatever the overlay costs.
void frameWithoutOverlay(benchmark::State& state) {
    for (auto _ : state) {
        drawScene();
        glfwSwapBuffers(app.window);
        glFinish();
    }
}

void measureString(benchmark::State& state) {
    // The 17 characters named in the table's label; change both together.
    const char* const text = "Vertex Count: 703";
    for (auto _ : state) {
        benchmark::DoNotOptimize(fontRenderer.measureString(text));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Runs a program with its stdout on a pipe and returns what it printed; the launch time goes
// in as the first argument.
std::string runChild(const std::vector<std::string>& arguments) {
#if SPHERES_HAVE_POSIX_SPAWN
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return "";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the write end of the pipe, and the read end is closed
    // as the child has no use for it.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<std::string> withLaunch = arguments;
    // Goes right behind the program path, so arguments must not be empty: {probe, data} becomes
    // {probe, time, data}. The time is taken before the spawn, which makes the cost of starting
    // the process part of the measurement.
    withLaunch.insert(withLaunch.begin() + 1, std::to_string(nowNanoseconds()));
    std::vector<char*> argv;
    for (std::string& argument : withLaunch) {
        // These pointers lead into the strings of withLaunch, which must stay unchanged until the
        // spawn. The list ends with a null pointer, as the call requires.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to close its own write end, or read would never report the end of the data
    // and the loop below would hang. After a failed spawn this leaves no writer, so the output is
    // empty.
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    // The output is drained before waiting for the child. The other way round, a child that filled
    // the pipe would block for ever while the parent waited for it to exit.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0;) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    if (spawned == 0) {
        int status = 0;
        waitpid(child, &status, 0);
    }
    return output;
#else
    static_cast<void>(arguments);
    return "";
#endif
}

// name -> nanoseconds, from the "STEPS ..." line.
std::vector<std::pair<std::string, double>> parseSteps(const std::string& output) {
    std::vector<std::pair<std::string, double>> steps;
    // Takes the last such mark, so earlier output of the child does no harm. Skipping its six
    // characters, "STEPS total=120000000 window=45000000" gives total with 1.2e8 and window with
    // 4.5e7. Words without an equals sign are passed over.
    const std::size_t start = output.rfind("STEPS ");
    if (start == std::string::npos) {
        return steps;
    }
    std::istringstream words(output.substr(start + 6));
    for (std::string word; words >> word;) {
        const std::size_t equals = word.find('=');
        if (equals != std::string::npos) {
            steps.emplace_back(word.substr(0, equals), std::atof(word.c_str() + equals + 1));
        }
    }
    return steps;
}

// Every run's steps, for the breakdown printed after the table.
std::map<std::string, std::vector<double>> probeSteps;
// The map sorts by name, so this list keeps the order in which the steps were first seen.
std::vector<std::string> probeStepOrder;

void startup(benchmark::State& state, const std::vector<std::string>& command, bool keepSteps) {
    for (auto _ : state) {
        const auto steps = parseSteps(runChild(command));
        // The total must come first, as it becomes the time of the iteration. An empty list also
        // covers a failed spawn and systems without posix_spawn.
        if (steps.empty() || steps.front().first != "total") {
            state.SkipWithError("the child printed no STEPS line");
            break;
        }
        // Manual time is given in seconds, the child's steps are in nanoseconds.
        state.SetIterationTime(steps.front().second / 1e9);
        if (keepSteps) {
            for (const auto& [name, nanoseconds] : steps) {
                // Checked before the operator[] below, which would create the entry and hide that
                // the name is new.
                if (probeSteps.find(name) == probeSteps.end()) {
                    probeStepOrder.push_back(name);
                }
                probeSteps[name].push_back(nanoseconds);
            }
        }
    }
}

// Sorts its own copy, so the recorded order stays as it was. Nine values give the fifth; an even
// count gives the upper of the middle two, and an empty list gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

RatioRow makeRow(const std::string& label, const std::string& name, const std::string& floorName,
                 double maxFloorRatio) {
    RatioRow row;
    row.label = label;
    row.name = name;
    row.floorName = floorName;
    row.maxFloorRatio = maxFloorRatio;
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!setUpScene()) {
        std::fprintf(stderr, "no GL 3.3 context or no texture; run under scripts/with-xvfb.sh\n");
        return 1;
    }
    const std::string folder = BENCH_BINARY_DIR;
    const std::vector<std::string> probe = {folder + "/startup_probe", SPHERES_DATA_DIR};
    const std::vector<std::string> floor = {folder + "/startup_floor"};

    benchmark::RegisterBenchmark("Frame/overlay", frameWithOverlay)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.3)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("Frame/spheres", frameWithoutOverlay)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.3)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("Text/measureString", measureString)
        ->MinTime(0.05)
        ->Repetitions(5);
    // Each of the nine repetitions starts one child, and the reported time is the one passed to
    // SetIterationTime. Just this benchmark keeps its steps, so the floor's never mix with them.
    benchmark::RegisterBenchmark("Startup/spheres",
                                 [probe](benchmark::State& state) { startup(state, probe, true); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(9);
    benchmark::RegisterBenchmark("Startup/floor",
                                 [floor](benchmark::State& state) { startup(state, floor, false); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(9);

    // Names here must match the registered ones, since they link a row to its results.
    std::vector<RatioRow> rows = {
        makeRow("GL, llvmpipe on Xvfb, glFinish per frame", "", "", 0),
        makeRow("frame with overlay (floor: spheres alone)", "Frame/overlay", "Frame/spheres", 1.3),
        makeRow("frame, spheres alone", "Frame/spheres", "", 0),
        makeRow("FontRenderer::measureString (17 chars)", "Text/measureString", "", 0),
        makeRow("start-up to first frame (floor program)", "Startup/spheres", "Startup/floor", 1.2),
        makeRow("start-up floor program", "Startup/floor", "", 0)};
    RatioReporter reporter(rows);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // The map is empty when no start-up run succeeded or a filter left it out, and then the count
    // is 0.
    std::printf("\nstart-up steps of spheres (median of %zu runs)\n",
                probeSteps.empty() ? std::size_t{0} : probeSteps.begin()->second.size());
    // A missing total gives an empty list and so a median of 0, which the test in the loop keeps
    // out of the division. A step of 45 ms in a total of 120 ms prints 37.5 %.
    const double total = median(probeSteps["total"]);
    for (const std::string& name : probeStepOrder) {
        const double value = median(probeSteps[name]);
        std::printf("  %-32s %8.1f ms %5.1f %%\n", name.c_str(), value / 1e6,
                    total > 0 ? 100.0 * value / total : 0.0);
    }
    benchmark::Shutdown();
    // Comes last, because the frame and text benchmarks use the window and its context until the
    // run is over.
    glfwTerminate();
    return 0;
}
