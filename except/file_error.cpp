#include "except/error_classes.hpp"

#include "except/dos_state.hpp"
#include "except/message_tables.hpp"
#include "except/messages.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace zo {

namespace {

// Codes with a name in the "file_error codes" table, and DOS codes with a text.
constexpr std::int16_t last_named_code = 8;
constexpr std::int16_t last_dos_code = 36;

// Critical codes with a name of their own; the last element names every other code.
constexpr std::int16_t last_named_critical_code = 14;
constexpr std::size_t critical_unknown = 15;

// Holds "CRIT_Unknown (code)" or its translation; a longer text is cut to fit.
constexpr std::size_t critical_text_size = 128;

message_table<1> file_error_format("file_error text", message_kind::formats,
                                   {"fileIO error  file %s\ndiagnostic %s\n%s"});
message_table<9> file_error_codes("file_error codes", message_kind::texts,
                                  {"Signature", "Create", "Open", "Seek", "Read", "Write", "CRC",
                                   "Close", "BadHandle"});
// Element i is the text of DOS error code i; all empty until a language file gives them.
message_table<37> file_error_dos("file_error dos", message_kind::texts,
                                 {"", "", "", "", "", "", "", "", "", "", "", "", "",
                                  "", "", "", "", "", "", "", "", "", "", "", "", "",
                                  "", "", "", "", "", "", "", "", "", "", ""});
message_table<5> filename_errors("@$filename_t", message_kind::texts,
                                 {"dots", "wild", "back", "noName", "noDrive"});

// The critical table is fetched from the source directly and counts as consulted only once the
// source gave at least one text, so a language without the set is asked again at every use.
const char* critical_codes_name = "critical codes";
std::array<const char*, 16> critical_codes = {
    "CRIT_Ok",         "CRIT_WriteProtOn", "CRIT_UnknwnUnit",   "CRIT_DrvNotRdy",
    "CRIT_InvaldCmd",  "CRIT_DataErr",     "CRIT_BadReqLength", "CRIT_Seek",
    "CRIT_NotDosDisk", "CRIT_SctrNotFnd",  "CRIT_OutOfPaper",   "CRIT_WrtFault",
    "CRIT_ReadFault",  "CRIT_GenFail",     "CRIT_BadDskChange", "CRIT_Unknown"};
constexpr auto critical_kinds = all_of_kind<critical_codes.size()>(message_kind::texts);
bool critical_codes_looked_up = false;
char critical_text[critical_text_size];

void localize_critical_codes() {
    if (critical_codes_looked_up || message_source == nullptr) {
        return;
    }
    std::array<const char*, critical_codes.size()> found = critical_codes;
    const std::uint16_t stored = message_source->fetch_messages(
        critical_codes_name, found.data(), nullptr, static_cast<std::uint16_t>(found.size()));
    accept_messages(critical_codes.data(), found.data(), critical_kinds.data(), found.size());
    critical_codes_looked_up = stored > 0;
}

// A handle as a whole number, into `digits`.
constexpr std::size_t handle_digits = 7; // "-32768" and the NUL
const char* handle_number(std::int16_t handle, char (&digits)[handle_digits]) {
    *std::to_chars(digits, digits + handle_digits - 1, handle).ptr = '\0';
    return digits;
}

std::int32_t length(const char* text) {
    return static_cast<std::int32_t>(std::strlen(text));
}

} // namespace

// The tables of this module, for the message catalogue (qualified: a name of the initialiser
// would otherwise mean the catalogue's own).
const message_table<1>& message_tables::file_error_text = zo::file_error_format;
const message_table<9>& message_tables::file_error_codes = zo::file_error_codes;
const message_table<37>& message_tables::file_error_dos = zo::file_error_dos;
const message_table<5>& message_tables::filename_errors = zo::filename_errors;
const char* const& message_tables::critical_codes_name = zo::critical_codes_name;
const std::array<const char*, 16>& message_tables::critical_codes = zo::critical_codes;

file_error::file_error(std::int16_t operation_code, std::int16_t dos_handle, const char* file,
                       std::int16_t line)
    : error(file, line), code(operation_code), dos_error(static_cast<std::int16_t>(last_dos_error)),
      handle(dos_handle) {}

const char* file_error::code_text() const {
    file_error_codes.localize();
    if (code >= 0 && code <= last_named_code) {
        return file_error_codes[static_cast<std::size_t>(code)];
    }
    return unknown_error_text();
}

// A DOS code that no language file gave a text reads as the empty text.
const char* file_error::dos_text() const {
    file_error_dos.localize();
    if (dos_error >= 0 && dos_error <= last_dos_code) {
        return file_error_dos[static_cast<std::size_t>(dos_error)];
    }
    return unknown_error_text();
}

// 1. The format, then the file's recorded name or else the handle's number.
// 2. The diagnostic and the DOS text; the room is the sum of the four lengths.
const char* file_error::text() const {
    file_error_format.localize();
    const char* fmt = file_error_format[0];
    const char* recorded = primio_name(handle);
    char digits[handle_digits];
    const char* name = recorded != nullptr ? recorded : handle_number(handle, digits);
    const char* diagnostic = code_text();
    const char* dos = dos_text();
    const std::int32_t n = length(fmt) + length(name) + length(diagnostic) + length(dos);
    return error_text_buffer.format_checked(n, fmt, name, diagnostic, dos);
}

void raise_filename_error(std::int16_t code, std::int16_t line) {
    filename_errors.localize();
    const bool named = code >= 0 && static_cast<std::size_t>(code) < filename_errors.size();
    const char* message =
        named ? filename_errors[static_cast<std::size_t>(code)] : unknown_error_text();
    throw message_error(message, filename_module, line);
}

// 1. The table is fetched while no source has given it.
// 2. The code is taken and reset.
// 3. A code without a name of its own reads as the last name with the code appended.
const char* critical_code_text() {
    localize_critical_codes();
    const int c = critical_code;
    critical_code = 0;
    if (c >= 0 && c <= last_named_critical_code) {
        return critical_codes[static_cast<std::size_t>(c)];
    }
    std::snprintf(critical_text, sizeof critical_text, "%s (%d)", critical_codes[critical_unknown],
                  c);
    return critical_text;
}

} // namespace zo
