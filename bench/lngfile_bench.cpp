// Parsing a language file near the reader's 65535-byte limit, beside reading its bytes once.
// Prints the throughput of each (median of the repetitions).
#include "bench/bench_support.hpp"
#include "file/pool.hpp"
#include "otherlib/message_store.hpp"
#include "otherlib/parser.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace {

constexpr std::size_t largest_file = 65534; // the largest file the whole-file reader takes

// A valid file of two languages with sets of three numbered texts each, as long as the largest
// file allows (and within the 1000 sets a file may hold).
std::string large_language_file() {
    std::string text = "% a large language file\n#English, Deutsch\n#Deutsch, English\n\n";
    for (int i = 0; i < 1000; ++i) {
        const std::string n = std::to_string(i);
        const std::string set = "[message set " + n + "]   % texts of part " + n + "\n" +
                                "English: \"first text %d\", 1, {second \\\"text\\\" %s}, 2,\n" +
                                "         'third text', 3\n" +
                                "Deutsch: \"erster Text %d\", 1, {zweiter Text %s}, 2, *\n\n";
        if (text.size() + set.size() > largest_file) {
            break;
        }
        text += set;
    }
    return text;
}

const std::string& file_text() {
    static const std::string text = large_language_file();
    return text;
}

// The whole load after the read: parser, pool and set table made, filled and given back.
void BM_parse_language_file(benchmark::State& state) {
    const std::string& text = file_text();
    std::int16_t sets = 0;
    for (auto _ : state) {
        zo::memory_pool pool;
        zo::message_store store;
        zo::lng_parser parser(store, pool, text.c_str());
        parser.parse("English");
        sets = store.sets.count;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["sets"] = sets;
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_parse_language_file);

// Every byte looked at once, as the scanner's character tests look at it: the line ends counted.
void BM_read_bytes_once(benchmark::State& state) {
    const std::string& text = file_text();
    for (auto _ : state) {
        std::uint32_t line_ends = 0;
        for (const char* p = text.c_str(); *p != '\0'; ++p) {
            line_ends += *p == '\n' ? 1 : 0;
        }
        benchmark::DoNotOptimize(std::as_const(line_ends)); // as an input: see GCC bug 105519
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_read_bytes_once);

} // namespace

int main(int argc, char** argv) {
    return zo::bench::run_benchmarks(argc, argv, [](const zo::bench::median_reporter& r) {
        const double parse = r.median("BM_parse_language_file");
        const double read = r.median("BM_read_bytes_once");
        const auto bytes = static_cast<double>(file_text().size());
        if (parse > 0 && read > 0) {
            constexpr double mebibyte = 1024.0 * 1024.0;
            std::fprintf(r.summary_stream(),
                         "parse: %.0f MiB/s, reading the bytes: %.0f MiB/s (%zu bytes)\n",
                         bytes / parse * 1e9 / mebibyte, bytes / read * 1e9 / mebibyte,
                         file_text().size());
        }
    });
}
