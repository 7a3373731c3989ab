// The message catalogue: every message set that the library asks a language file for, in one list
// built from the library's own tables and keys, so that a tool checking a language file against
// the program reads the same names, element counts and kinds as the program uses.
#pragma once

#include "except/messages.hpp"

#include <cstddef>
#include <span>

namespace zo {

// catalogued_set: one message set the program asks for, seen through the object that holds it.
// - `name()`: the set name the program looks up, compared exactly.
// - `size()`: the elements the program takes, at least 1; entries beyond them are ignored.
// - `text(i)`, i < size(): element i as the program holds it now. That is its built-in text until
//   a message source is installed and the table is used; a tool that installs no source sees the
//   built-in texts only. A message key's built-in text is the key itself.
// - `kind(i)`: whether element i is a format, whose replacement must keep its conversions
//   (`accepts_message` is the rule).
class catalogued_set {
  public:
    virtual const char* name() const = 0;
    virtual std::size_t size() const = 0;
    virtual const char* text(std::size_t i) const = 0;
    virtual message_kind kind(std::size_t i) const = 0;

  protected:
    ~catalogued_set() = default;
};

// Every set, in this fixed order: the errors of the heap and the program, of parsed texts, of
// files and file names, the critical-error prompt, then the message keys. Names are unique.
std::span<const catalogued_set* const> message_catalogue();

// The catalogued set named exactly `name`, or null.
const catalogued_set* catalogued(const char* name);

} // namespace zo
