// A small JSON writer: one document, members and elements one a line, indented by two blanks.
// Strings are code page 437 bytes and come out as UTF-8, with the escapes JSON requires and every
// control byte (00h-1Fh, 7Fh) escaped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zo::lngcheck {

// What the bytes of a string are: code page 437 (the file's texts), or the host's own (a path as
// given on the command line, passed through as it is).
enum class json_bytes { cp437, host };

// The JSON string of the bytes, quotes included.
std::string json_string(std::string_view bytes, json_bytes kind = json_bytes::cp437);

// json_writer: values are written in document order; inside an object every value follows its
// `key`. The caller nests begin and end calls properly; `document` answers the text written so
// far, which is the whole document once the outermost value is closed.
class json_writer {
  public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name); // a name of plain ASCII letters and underscores
    void string(std::string_view bytes, json_bytes kind = json_bytes::cp437);
    void number(std::int64_t value);
    void boolean(bool value);
    void null();
    std::string document() const { return out_ + "\n"; }

  private:
    void before_value();
    void open(char bracket);
    void close(char bracket);

    std::string out_;
    std::vector<bool> empty_; // per open container: nothing written in it yet
    bool after_key_ = false;
};

} // namespace zo::lngcheck
