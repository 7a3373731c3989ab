// DOS primitives: one small routine for each DOS service (interrupt 21h) and mouse driver
// function (interrupt 33h) that the library needs. They never throw, retry or prompt; they answer
// -1, 0 or null and leave the DOS error code in `last_dos_error`.
//
// Error conventions:
// - Handle routines (create, open, close, seek, read, write): the service's result on success,
//   with `last_dos_error` left as it was; on failure the DOS error code goes to `last_dos_error`
//   and the answer is -1 (all 32 bits for seek).
// - Search and directory routines: `last_dos_error` takes the word DOS answers after every call,
//   success or failure; the answer is 1 on success, 0 on failure.
// - Memory routines report nothing through `last_dos_error`: a refused allocation is null.
#pragma once

#include "except/dos_state.hpp"
#include "machine/dos_files.hpp"
#include "machine/dos_memory.hpp"

#include <cstdint>

namespace zo {

// `last_dos_error` (except/dos_state.hpp) holds the last DOS error code a routine below wrote.

using find_record = machine::find_record;

std::int16_t dos_create(const char* path, std::uint16_t attribute);
std::int16_t dos_open(const char* path, std::uint16_t mode); // 0 read, 1 write, 2 both (low byte)
std::int16_t dos_close(std::int16_t handle);
// method (low byte): 0 from the start, 1 from the current position, 2 from the end.
std::int32_t dos_seek(std::int16_t handle, std::int32_t offset, std::uint16_t method);
// The number of bytes moved, 0 to 65535 (fewer than asked at the end of a file), or -1.
std::int32_t dos_read(std::int16_t handle, void* buffer, std::uint16_t count);
std::int32_t dos_write(std::int16_t handle, const void* buffer, std::uint16_t count);

// Allocates whole paragraphs, (bytes + 15) / 16 of them, and answers offset 0 of the block's
// first one; null when DOS refuses, or when more than 65535 paragraphs are asked. The forms with
// a `dos_memory` use that arena in place of the process-wide one.
void* dos_allocate(std::uint32_t bytes);
void* dos_allocate(std::uint32_t bytes, machine::dos_memory& memory);
// Gives back a block that dos_allocate answered; a refusal is not reported.
void dos_release(void* block);
void dos_release(void* block, machine::dos_memory& memory);

// The caller owns the record and passes the same one to every call of a search. The program's
// disk transfer address is the same after a call as before it.
std::int16_t dos_find_first(const char* pattern, find_record* record, std::uint16_t attributes);
std::int16_t dos_find_next(find_record* record);

// drive: 0 the current drive, 1 A:, 2 B:, ... (low byte). The 64-byte buffer receives the path
// without drive letter and leading backslash, NUL-terminated; the root is the empty text.
std::int16_t dos_current_directory(std::uint16_t drive, char* buffer);

// Calls a mouse driver function with no further input; answers the driver's first result word.
std::uint16_t mouse_call(std::uint16_t function);
// Calls a mouse driver function; stores its four result words (status, then the three others).
void mouse_query(std::uint16_t function, std::uint16_t results[4]);
// Function 9, define graphics cursor: the 16-word screen mask, then the 16-word cursor mask.
void mouse_cursor_shape(std::int16_t hot_column, std::int16_t hot_row, const std::uint16_t* masks);

} // namespace zo
