/*
 * Turns DOS and mouse driver services of the machine layer into plain calls, narrowing arguments
 * to register widths and folding the carry flag and result registers into one return value.
 * File-handle results go through handle_result or, for seek, an equivalent of its own, while
 * search and directory results go through search_result. These share last_dos_error, so a caller
 * must read the code before another call replaces it. Memory calls convert between bytes, 16-byte
 * paragraphs and segments.
 */
#include "file/dos.hpp"

#include "machine/mouse.hpp"

#include <cstdint>

namespace zo {

namespace {

constexpr std::uint32_t paragraph_size = 16;
constexpr std::uint32_t largest_request = 0xFFFF; // paragraphs in one DOS request
constexpr std::uint16_t mouse_define_cursor = 9;

std::uint16_t handle_number(std::int16_t handle) {
    return static_cast<std::uint16_t>(handle);
}
std::uint8_t low_byte(std::uint16_t word) {
    return static_cast<std::uint8_t>(word & 0xFF);
}

// The handle routines' convention: the result, or -1 with the error code kept.
std::int32_t handle_result(const machine::dos_result& r) {
    if (r.carry) {
        last_dos_error = r.ax;
        return -1;
    }
    // The word widens without a sign, so a read of 65535 bytes answers 65535 and stays distinct
    // from the -1 of a failure.
    return r.ax;
}

// The search and directory routines' convention: the word DOS answers is always kept.
std::int16_t search_result(const machine::dos_result& r) {
    // Stored before the carry flag is looked at, so a nonzero code alone does not mean failure;
    // the return value decides.
    last_dos_error = r.ax;
    return r.carry ? 0 : 1;
}

// Runs a search with the caller's record as the disk transfer area, then puts the program's back.
template <class Search> std::int16_t with_transfer_area(find_record* record, Search search) {
    void* const saved = machine::dos_get_dta();
    machine::dos_set_dta(record);
    const machine::dos_result r = search();
    // Put back whether or not the search succeeded; otherwise later DOS searches would go on
    // writing into the caller's record, which may no longer exist.
    machine::dos_set_dta(saved);
    return search_result(r);
}

} // namespace

std::int16_t dos_create(const char* path, std::uint16_t attribute) {
    return static_cast<std::int16_t>(handle_result(machine::dos_create_file(path, attribute)));
}

std::int16_t dos_open(const char* path, std::uint16_t mode) {
    return static_cast<std::int16_t>(handle_result(machine::dos_open_file(path, low_byte(mode))));
}

std::int16_t dos_close(std::int16_t handle) {
    return static_cast<std::int16_t>(handle_result(machine::dos_close_file(handle_number(handle))));
}

std::int32_t dos_seek(std::int16_t handle, std::int32_t offset, std::uint16_t method) {
    const machine::dos_result r =
        machine::dos_seek_file(handle_number(handle), offset, low_byte(method));
    if (r.carry) {
        last_dos_error = r.ax;
        return -1;
    }
    // DOS answers the new position in two words, high one in dx: dx 1 and ax 2 give 65536 + 2 =
    // 65538.
    return static_cast<std::int32_t>(std::uint32_t{r.dx} << 16 | r.ax);
}

std::int32_t dos_read(std::int16_t handle, void* buffer, std::uint16_t count) {
    return handle_result(machine::dos_read_file(handle_number(handle), buffer, count));
}

std::int32_t dos_write(std::int16_t handle, const void* buffer, std::uint16_t count) {
    return handle_result(machine::dos_write_file(handle_number(handle), buffer, count));
}

void* dos_allocate(std::uint32_t bytes) {
    return dos_allocate(bytes, machine::dos_memory_services());
}

void* dos_allocate(std::uint32_t bytes, machine::dos_memory& memory) {
    // Rounds up without adding to bytes first, which could wrap near the 32-bit limit: 16 bytes
    // take 1 paragraph, 17 take 2.
    const std::uint32_t paragraphs = bytes / paragraph_size + (bytes % paragraph_size != 0 ? 1 : 0);
    // Must come before the narrowing below, where 65536 paragraphs would become a request for 0.
    if (paragraphs > largest_request) {
        return nullptr;
    }
    const machine::dos_allocation a = memory.allocate(static_cast<std::uint16_t>(paragraphs));
    return a.ok ? memory.segment_pointer(a.segment) : nullptr;
}

void dos_release(void* block) {
    dos_release(block, machine::dos_memory_services());
}

// A null pointer passes segment 0, which DOS refuses as it refuses every block it did not give.
void dos_release(void* block, machine::dos_memory& memory) {
    // The distance from segment 0 recovers the segment number: a block 0x12340 bytes above it
    // divides by 16 to segment 0x1234.
    const auto offset = reinterpret_cast<std::uintptr_t>(block) -
                        reinterpret_cast<std::uintptr_t>(memory.segment_pointer(0));
    memory.release(block == nullptr ? 0 : static_cast<std::uint16_t>(offset / paragraph_size));
}

std::int16_t dos_find_first(const char* pattern, find_record* record, std::uint16_t attributes) {
    return with_transfer_area(record,
                              [&] { return machine::dos_find_first_file(pattern, attributes); });
}

std::int16_t dos_find_next(find_record* record) {
    // No pattern is passed because DOS continues from the search state the previous call left in
    // the record, so the caller must keep that record unchanged between calls.
    return with_transfer_area(record, [] { return machine::dos_find_next_file(); });
}

std::int16_t dos_current_directory(std::uint16_t drive, char* buffer) {
    return search_result(machine::dos_get_current_directory(low_byte(drive), buffer));
}

std::uint16_t mouse_call(std::uint16_t function) {
    return machine::mouse_interrupt({function, 0, 0, 0, nullptr}).ax;
}

void mouse_query(std::uint16_t function, std::uint16_t results[4]) {
    const machine::mouse_registers r = machine::mouse_interrupt({function, 0, 0, 0, nullptr});
    results[0] = r.ax;
    results[1] = r.bx;
    results[2] = r.cx;
    results[3] = r.dx;
}

void mouse_cursor_shape(std::int16_t hot_column, std::int16_t hot_row, const std::uint16_t* masks) {
    // A negative hot spot travels as its 16-bit pattern, -1 as 0xFFFF.
    machine::mouse_interrupt({mouse_define_cursor, static_cast<std::uint16_t>(hot_column),
                              static_cast<std::uint16_t>(hot_row), 0, masks});
}

} // namespace zo
