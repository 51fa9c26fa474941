/*
 * Times EngineEvent::parse alone on three kinds of engine line, a long progress record, a short
 * title and plain log text, each passed by reference to one shared timing loop.
 */
#include "EngineEvent.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A whole progress record as the engine prints it (from a real HLS download).
const std::string progressLine =
    R"(QX_PROGRESS:{"status": "downloading", "downloaded_bytes": 1048576, "total_bytes": 4781706, )"
    R"("tmpfilename": "/home/user/Mes vid\u00e9os [test]/clip720 [clip720].mp4.part", )"
    R"("filename": "/home/user/Mes vid\u00e9os [test]/clip720 [clip720].mp4", "eta": 3, )"
    R"("speed": 1234567.891, "elapsed": 0.8529129981994628906, "ctx_id": null, "_eta_str": "00:03", )"
    R"("_speed_str": "  1.18MiB/s", "_percent": 21.928, "_percent_str": " 21.9%", )"
    R"("_total_bytes_str": "   4.56MiB", "_total_bytes_estimate_str": "       N/A", )"
    R"("_downloaded_bytes_str": "   1.00MiB", "_elapsed_str": "00:00:00", )"
    R"("_default_template": " 21.9% of    4.56MiB at    1.18MiB/s ETA 00:03"})";
const std::string titleLine = R"(QX_TITLE:"\u00c9t\u00e9 \u00e0 Paris \u2013 test")";
const std::string plainLine = "[download] Destination: /home/user/Mes vidéos [test]/clip720.mp4";

void parseLine(benchmark::State& state, const std::string& line)
{
    // DoNotOptimize keeps the otherwise unused result alive, so the compiler cannot drop the
    // parse.
    for (auto _ : state)
        benchmark::DoNotOptimize(orvanto::EngineEvent::parse(line));
    state.SetItemsProcessed(state.iterations());
    // size() counts bytes, not characters, so throughput stays comparable between lines of
    // different lengths.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

// The second argument becomes the name suffix, as in parseLine/progress.
BENCHMARK_CAPTURE(parseLine, progress, progressLine);
BENCHMARK_CAPTURE(parseLine, title, titleLine);
BENCHMARK_CAPTURE(parseLine, plain, plainLine);

} // namespace
