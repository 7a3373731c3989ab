/*
 * Compares the places that paths lead to, not their spelling, and answers the first clash as the
 * end of a complaint, which view_file::create prints instead of making that view's file.
 */
#include "test/output_paths.hpp"

#include "machine/dos_files.hpp"
#include "machine/host_paths.hpp"
#include "otherlib/lngfile.hpp"

namespace zo {

namespace {

// The language file as the run finds it: the host path of --lng, or errors.lng on drive C:.
std::optional<machine::host_place> language_file_place(const std::optional<std::string>& lng) {
    return lng ? machine::host_place_of(lng->c_str()) : machine::dos_file_place(lng_file_name);
}

bool is_standard_output(const machine::host_place& place) {
    // The first test matters when no file exists at the path yet: an empty identity must not count
    // as equal to an empty one for standard output.
    return place.file && place.file == machine::standard_output_identity();
}

bool same_file(const machine::host_place& place, const std::optional<machine::host_place>& other) {
    // A path that could not be resolved clashes with nothing.
    return other && machine::same_file(place, *other);
}

} // namespace

std::optional<std::string> refusal_of_view_path(const std::string& path,
                                                const std::optional<std::string>& lng,
                                                const char* earlier_what,
                                                const std::optional<std::string>& earlier) {
    const std::optional<machine::host_place> place = machine::host_place_of(path.c_str());
    if (!place) {
        return std::nullopt;
    }
    if (same_file(*place, language_file_place(lng))) {
        return "it is the language file";
    }
    if (is_standard_output(*place)) {
        return "it is the program's standard output";
    }
    // The map is checked with no earlier view and a null `earlier_what`; testing `earlier` first
    // keeps that null out of std::string.
    if (earlier && same_file(*place, machine::host_place_of(earlier->c_str()))) {
        return "it is the " + std::string(earlier_what) + " file";
    }
    return std::nullopt;
}

} // namespace zo
