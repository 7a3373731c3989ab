#include "test/program.hpp"

#include "cli/shown.hpp"
#include "machine/console.hpp"
#include "machine/dos_files.hpp"
#include "machine/host_files.hpp"
#include "otherlib/lngfile.hpp"
#include "test/json_report.hpp"
#include "test/map_report.hpp"
#include "test/page_report.hpp"
#include "test/stress.hpp"
#include "test/text_report.hpp"
#include "zoheap/global.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace zo {

namespace {

// A host path split into its folder ("." for a bare name) and its last name.
struct folder_and_name {
    std::string folder;
    std::string name;
};

folder_and_name split_path(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool same_name_any_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Whether a path that names no file yet would create the language file the run then cannot
// read: errors.lng in the folder drive C: stands for (the current one, any letter case, as DOS
// finds names), or the --lng path itself.
bool would_be_language_file(const std::string& path, const std::optional<std::string>& lng) {
    const folder_and_name out = split_path(path);
    const std::optional<machine::host_file_id> folder =
        machine::host_file_identity(out.folder.c_str());
    if (!folder) {
        return false;
    }
    if (!lng) {
        return folder == machine::host_file_identity(".") &&
               same_name_any_case(out.name, lng_file_name);
    }
    const folder_and_name in = split_path(*lng);
    return folder == machine::host_file_identity(in.folder.c_str()) && out.name == in.name;
}

// Whether a path names the language file the run reads (that of --lng, else errors.lng on drive
// C:), whatever the texts of the two, or would create it where none is yet.
bool names_language_file(const std::string& path, const std::optional<std::string>& lng) {
    const std::optional<machine::host_file_id> file = machine::host_file_identity(path.c_str());
    if (!file) {
        return would_be_language_file(path, lng);
    }
    return lng ? file == machine::host_file_identity(lng->c_str())
               : file == machine::dos_file_identity(lng_file_name);
}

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
    // Answers whether the file was made or none was asked for; `lng` is the --lng path, if any.
    bool create(const std::optional<std::string>& lng) {
        if (!path) {
            return true;
        }
        if (names_language_file(*path, lng)) {
            complain("create", "it is the language file");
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
    if (!map_file.create(chosen.lng) || !page_file.create(chosen.lng)) {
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
