#include "test/program.hpp"

#include "cli/shown.hpp"
#include "machine/console.hpp"
#include "machine/host_files.hpp"
#include "machine/host_output_file.hpp"
#include "test/json_report.hpp"
#include "test/map_report.hpp"
#include "test/output_paths.hpp"
#include "test/page_report.hpp"
#include "test/stress.hpp"
#include "test/text_report.hpp"
#include "zoheap/global.hpp"
#include "zoheap/version.hpp"

#include <optional>
#include <string>

namespace zo {

namespace {

// A file that the program writes whole as it ends (the map, the page), made before the test
// starts so that a path which cannot take it stops the program first.
struct view_file {
    const char* what; // "map", "page": as the complaints name it
    const std::optional<std::string>& path;
    std::optional<machine::host_output_file> file;

    void complain(const char* failed, const char* failure) const {
        machine::write_host_stream(machine::host_stream::error,
                                   "heaptest: cannot " + std::string(failed) + " the " + what +
                                       " file '" + cli::shown(*path) + "': " + failure + "\n");
    }
    // Answers whether the file was made or none was asked for; `lng` is the --lng path, if any,
    // `earlier` the view made before this one, if any.
    bool create(const std::optional<std::string>& lng, const view_file* earlier) {
        if (!path) {
            return true;
        }
        const std::optional<std::string> refusal =
            earlier ? refusal_of_view_path(*path, lng, earlier->what, earlier->path)
                    : refusal_of_view_path(*path, lng, nullptr, std::nullopt);
        if (refusal) {
            complain("create", refusal->c_str());
            return false;
        }
        file.emplace(path->c_str());
        if (!file->is_open()) {
            complain("create", file->failure());
            return false;
        }
        return true;
    }
    // Writes the view and puts the file in place; answers whether both worked.
    bool write(const std::string& bytes) {
        const bool written = file->write(bytes);
        if (file->commit() && written) {
            return true;
        }
        complain("write", file->failure());
        return false;
    }
};

// The JSON lines are UTF-8 text of their own: they go out as they are.
machine::console_rendering rendering_for(const options& chosen) {
    switch (chosen.glyphs) {
    case glyph_choice::always:
        return machine::console_rendering::glyphs;
    case glyph_choice::never:
        return machine::console_rendering::bytes;
    case glyph_choice::automatic:
        break;
    }
    return chosen.json ? machine::console_rendering::bytes : machine::automatic_rendering();
}

// What the page records of the run: the program, its version and the settings it ran by.
page_run page_run_of(const options& chosen) {
    page_run run{"heaptest", ZOHEAP_VERSION_STRING, {}, chosen.arguments};
    run.settings = {
        {"iterations asked",
         chosen.iterations ? std::to_string(*chosen.iterations) : "until stopped"},
        {"dump every", std::to_string(chosen.every) + " iterations"},
        {"seed", std::to_string(chosen.seed.value_or(r250_fixed_seed))},
        {"language", chosen.language},
        {"language file", chosen.lng.value_or(lng_file_name)},
    };
    if (chosen.check_every != 0) {
        run.settings.emplace_back("check every",
                                  std::to_string(chosen.check_every) + " operations");
    }
    return run;
}

stress_run run_of(const options& chosen) {
    stress_run run;
    run.limit = chosen.iterations.value_or(no_iteration_limit);
    run.every = chosen.every;
    run.seed = chosen.seed.value_or(r250_fixed_seed);
    run.language = chosen.language.c_str();
    run.lng_path = chosen.lng ? chosen.lng->c_str() : nullptr;
    return run;
}

} // namespace

int run_chosen(const options& chosen) {
    machine::set_console_rendering(rendering_for(chosen));
    view_file map_file{"map", chosen.map, {}};
    view_file page_file{"page", chosen.html, {}};
    if (!map_file.create(chosen.lng, nullptr) || !page_file.create(chosen.lng, &map_file)) {
        return exit_usage_error;
    }
    json_report json;
    summary_report summary(text_output());
    stress_report* report = chosen.json      ? static_cast<stress_report*>(&json)
                            : chosen.summary ? static_cast<stress_report*>(&summary)
                                             : &text_output();
    heap_map map(test_blocks);
    map_report mapped(*report, map);
    if (chosen.map) {
        report = &mapped;
    }
    heap_page page(test_blocks);
    page_report paged(*report, page);
    if (chosen.html) {
        page.describe_run(page_run_of(chosen));
        report = &paged;
    }
    if (chosen.check_every_given) {
        global_heap.check_every(chosen.check_every);
    }
    const int status = run_stress_test(*report, run_of(chosen)) ? chosen.error_status : 0;
    if (!chosen.map && !chosen.html) {
        return status;
    }
    machine::console_flush();
    const bool map_written = !chosen.map || map_file.write(map.svg());
    const bool page_written = !chosen.html || page_file.write(page.html());
    return map_written && page_written ? status : exit_map_not_written;
}

} // namespace zo
