#include "test/program.hpp"

#include "machine/console.hpp"
#include "machine/dos_files.hpp"
#include "machine/host_files.hpp"
#include "otherlib/lngfile.hpp"
#include "test/json_report.hpp"
#include "test/map_report.hpp"
#include "test/stress.hpp"
#include "test/text_report.hpp"
#include "zoheap/global.hpp"

#include <optional>
#include <string>

namespace zo {

namespace {

void complain_about_map(const char* failed, const std::string& path, const char* failure) {
    machine::write_host_stream(machine::host_stream::error,
                               "heaptest: cannot " + std::string(failed) + " the map file '" +
                                   path + "': " + failure + "\n");
}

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

// Whether the map's path names the language file the run reads, whatever the texts of the two.
bool names_language_file(const std::string& path) {
    const std::optional<machine::host_file_id> file = machine::host_file_identity(path.c_str());
    return file && file == machine::dos_file_identity(lng_file_name);
}

// Writes the picture and puts the file in place; answers whether both worked.
bool write_map(machine::host_output_file& file, const heap_map& map) {
    const bool written = file.write(map.svg());
    return file.commit() && written;
}

} // namespace

int run_chosen(const options& chosen) {
    machine::set_console_rendering(rendering_for(chosen));
    std::optional<machine::host_output_file> map_file;
    if (chosen.map) {
        if (names_language_file(*chosen.map)) {
            complain_about_map("create", *chosen.map, "it is the language file");
            return exit_usage_error;
        }
        map_file.emplace(chosen.map->c_str());
        if (!map_file->is_open()) {
            complain_about_map("create", *chosen.map, map_file->failure());
            return exit_usage_error;
        }
    }
    json_report json;
    summary_report summary(text_output());
    stress_report* report = chosen.json      ? static_cast<stress_report*>(&json)
                            : chosen.summary ? static_cast<stress_report*>(&summary)
                                             : &text_output();
    heap_map map(test_blocks);
    map_report mapped(*report, map);
    if (map_file) {
        report = &mapped;
    }
    global_heap.check_every(chosen.check_every);
    run_stress_test(*report, chosen.iterations.value_or(no_iteration_limit),
                    chosen.language.c_str());
    if (!map_file) {
        return 0;
    }
    machine::console_flush();
    if (!write_map(*map_file, map)) {
        complain_about_map("write", *chosen.map, map_file->failure());
        return exit_map_not_written;
    }
    return 0;
}

} // namespace zo
