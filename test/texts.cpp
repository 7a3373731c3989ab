#include "test/texts.hpp"

#include "cli/shown.hpp"
#include "except/error_classes.hpp"
#include "except/raise_site.hpp"
#include "file/filename.hpp"
#include "file/readfile.hpp"
#include "machine/console.hpp"
#include "machine/dos_files.hpp"
#include "machine/host_files.hpp"
#include "otherlib/lngfile.hpp"
#include "otherlib/parser.hpp"
#include "zoheap/global.hpp"

#include <optional>
#include <string>

namespace zo {

namespace {

// Raise site of this module, a message_error: a language file of --lng that the host cannot give
// whole.
constexpr raise_site unreadable{"test\\texts", raise_line{40}};

// The text of the raised error; it lives until the program ends, as the error report reads it.
std::string unreadable_text;

[[noreturn]] void raise_unreadable(const char* path, const std::string& failure) {
    unreadable_text =
        "cannot read the language file '" + cli::shown(path) + "': " + cli::shown(failure);
    throw message_error(unreadable_text.c_str(), unreadable.module, unreadable.line);
}

// The languages the header of `text` declares, joined by ", "; empty when it declares none.
std::string declared_in(const char* text) {
    const lng_declarations declared(lng_text{text});
    std::string names;
    for (std::int16_t i = 0; i < declared.count(); ++i) {
        names += (i == 0 ? "" : ", ") + std::string(declared[i]);
    }
    return names;
}

// The declared languages of errors.lng, read again as the load read it.
std::string declared_in_error_file() {
    char* text = nullptr;
    std::uint16_t length = 0;
    readfile(filename_t(lng_file_name), &text, &length);
    try {
        std::string names = declared_in(text);
        release_plain(text);
        return names;
    } catch (...) {
        release_plain(text);
        throw;
    }
}

// Whether drive C: has no errors.lng, in any letter case or as the file a link there leads to.
bool language_file_missing() {
    const std::optional<machine::host_place> place = machine::dos_file_place(lng_file_name);
    return place && !place->file;
}

// The line that follows the report of a language file missing from the current folder.
void explain_missing_file() {
    machine::console_flush();
    machine::write_host_stream(machine::host_stream::error,
                               "heaptest: no " + std::string(lng_file_name) +
                                   " in the current folder; read the installed copy with --lng " +
                                   cli::shown(ZO_INSTALLED_LNG) + "\n");
}

// The file is read again: what the load read is gone with it. Nothing of this may end the
// program's report: a failure here, or a file that now declares nothing, leaves the line out.
void explain_unlisted_language(const char* language, const char* path) {
    std::string declared;
    try {
        if (path == nullptr) {
            declared = declared_in_error_file();
        } else {
            const machine::host_file_text file = machine::read_host_file(path);
            declared = file.read ? declared_in(file.bytes.c_str()) : std::string{};
        }
    } catch (...) {
        return;
    }
    if (declared.empty()) {
        return;
    }
    machine::console_flush();
    machine::write_host_stream(machine::host_stream::error,
                               "heaptest: language '" + std::string(language) + "' is not in '" +
                                   cli::shown(path != nullptr ? path : lng_file_name) +
                                   "', whose header declares " + declared + "\n");
}

} // namespace

void load_texts(const char* language, const char* path) {
    if (path == nullptr) {
        load_error_texts(language);
        return;
    }
    const machine::host_file_text file = machine::read_host_file(path);
    if (!file.read) {
        raise_unreadable(path, file.failure);
    }
    load_error_texts(language, lng_text{file.bytes.c_str()});
}

void explain_load_error(const error& e, const char* language, const char* path) {
    const auto* parse = dynamic_cast<const lng_parser_error*>(&e);
    if (parse != nullptr && parse->code == LangNotListed) {
        explain_unlisted_language(language, path);
    } else if (dynamic_cast<const file_error*>(&e) != nullptr && path == nullptr &&
               language_file_missing()) {
        explain_missing_file();
    }
}

} // namespace zo
