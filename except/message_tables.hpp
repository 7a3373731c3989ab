// The library's message tables and message keys, each defined in the module that uses it, under
// names by which the message catalogue (except/catalogue.hpp) reaches the objects themselves.
// Only the catalogue reads them; the modules keep using their own names.
#pragma once

#include "except/messages.hpp"

#include <array>

namespace zo::message_tables {

// except/error.cpp: the fatal-abort format, and the fallback code name, whose set name is its
// built-in text and whose current text the variable holds.
extern const message_table<1>& fatal_abort;
extern const char* const unknown_error_name;
extern const char* const& unknown_error;

// except/error_classes.cpp
extern const message_table<1>& range_error;
extern const message_table<1>& memory_error;
extern const message_table<4>& memory_failure_codes;
extern const message_table<1>& memory_failure;
extern const message_table<15>& parse_error_codes;
extern const message_table<3>& parse_error_text;
extern const message_table<13>& lng_parser_codes;
extern const char* const& string_limit_key;

// except/file_error.cpp: the critical table is a plain array fetched from the source directly.
extern const message_table<1>& file_error_text;
extern const message_table<9>& file_error_codes;
extern const message_table<37>& file_error_dos;
extern const message_table<5>& filename_errors;
extern const char* const& critical_codes_name;
extern const std::array<const char*, 16>& critical_codes;

// console/critical.cpp
extern const message_table<2>& prompts;

// file/primio.cpp: the operations named to the critical-error prompt.
extern const char* const& open_key;
extern const char* const& close_key;
extern const char* const& read_key;

} // namespace zo::message_tables
