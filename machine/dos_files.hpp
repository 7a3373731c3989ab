// DOS file services of the simulated PC (interrupt 21h) over the host's files.
//
// Every service takes the inputs its DOS function takes and answers as DOS does: carry clear with
// the result in AX (and DX for 32-bit results), or carry set with the DOS error code in AX.
//
// Drive C: is a host folder: the folder the program has open as its current folder (taken at the
// first use of a service), or one that `mount_drive_c` names, of any depth. It is opened once, by
// one host call from the current folder where its path is short enough (else a piece at a time),
// and held by one descriptor. Its path text is kept for showing and for the texts of links that
// name it, never looked up again: a file system mounted over that path does not change the drive.
// It is the only drive; every other drive letter is "invalid drive" (15). The DOS current directory
// starts at the drive's root. A DOS path maps to names below the folder: backslash and slash both
// separate, a leading separator starts at the root, "." stays and ".." goes up but never above the
// root, and no ".." ever reaches the host. Each name is the host's name of that exact spelling
// when one exists, otherwise the first (in byte order) whose spelling differs only in letter case.
//
// What a service opens, creates, truncates or lists is inside the folder by construction, even
// while another process replaces names in it: every name is looked up from the open directory
// that holds it, reached from the folder's own descriptor one name at a time, and the host never
// follows a link on the way (O_NOFOLLOW). The services follow links themselves, as the host
// would, as long as they stay inside; a link's text that leaves the folder comes back in only
// where it names the folder's own path again. A link that leads outside is "access denied" (5); a
// name that goes through more than 40 links is "path not found" (3). Only regular files open; a
// directory, FIFO or device is "access denied", and opening never blocks. Create makes a missing
// file, and empties an existing one only once its open descriptor shows a regular file.
//
// DOS handles 0-19 stand for host descriptors. Handles 0-2 are the host's standard input, output
// and error; 3 (auxiliary) and 4 (printer) are null devices that read nothing and swallow every
// write, with no host descriptor behind them. Closing a standard handle frees its DOS number but
// leaves the host descriptor open for the run-time library. A new handle is the lowest free
// number from 5. Every host descriptor the services open (a file's, a directory's, the drive's) is
// 3 or above with close-on-exec (`clear_of_standard`), whatever the host program has done with its
// standard descriptors since start-up.
//
// A host call that fails with an error standing for a hardware fault enters the critical-error
// vector (24h) with the DOS critical-error number in the low byte of DI, the drive (2 = C:) in AL
// and in AH the DOS flags (08h fail allowed, 10h retry allowed, 01h a write). The routine's answer
// in AL: 1 repeats the call; any other answer, and a null vector, fails it with the DOS error code
// 19 + the critical-error number. Host calls interrupted by a signal are repeated, except close,
// which the host has completed when it reports the interruption.
#pragma once

#include "machine/host_paths.hpp"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace zo::machine {

// DOS error codes the file services answer, besides those of the memory services.
inline constexpr std::uint16_t dos_error_invalid_function = 1;
inline constexpr std::uint16_t dos_error_file_not_found = 2;
inline constexpr std::uint16_t dos_error_path_not_found = 3;
inline constexpr std::uint16_t dos_error_too_many_open_files = 4;
inline constexpr std::uint16_t dos_error_access_denied = 5;
inline constexpr std::uint16_t dos_error_invalid_handle = 6;
inline constexpr std::uint16_t dos_error_invalid_access = 12;
inline constexpr std::uint16_t dos_error_invalid_drive = 15;
inline constexpr std::uint16_t dos_error_no_more_files = 18;
inline constexpr std::uint16_t dos_error_critical_base = 19; // + the critical-error number
inline constexpr std::uint16_t dos_error_general_failure = 31;

// DOS critical-error numbers (the low byte of DI on entry to vector 24h).
inline constexpr std::uint8_t critical_write_protected = 0x00;
inline constexpr std::uint8_t critical_unknown_unit = 0x01;
inline constexpr std::uint8_t critical_drive_not_ready = 0x02;
inline constexpr std::uint8_t critical_unknown_media = 0x07;
inline constexpr std::uint8_t critical_general_failure = 0x0C;

// File attribute bits of create, the search mask and the find record.
inline constexpr std::uint8_t attribute_read_only = 0x01;
inline constexpr std::uint8_t attribute_hidden = 0x02;
inline constexpr std::uint8_t attribute_system = 0x04;
inline constexpr std::uint8_t attribute_volume = 0x08;
inline constexpr std::uint8_t attribute_directory = 0x10;
inline constexpr std::uint8_t attribute_archive = 0x20;

inline constexpr std::uint16_t dos_handle_count = 20;
inline constexpr std::uint16_t current_directory_size = 64; // the buffer of service 47h

// The services by their function numbers; `inject_critical_error` names them this way.
enum class dos_service : std::uint8_t {
    change_directory = 0x3B,
    create = 0x3C,
    open = 0x3D,
    close = 0x3E,
    read = 0x3F,
    write = 0x40,
    seek = 0x42,
    current_directory = 0x47,
    find_first = 0x4E,
    find_next = 0x4F,
};

// The answer of a service: carry set means failure and AX holds the DOS error code.
struct dos_result {
    bool carry;
    std::uint16_t ax;
    std::uint16_t dx; // high word of a 32-bit result, else 0
};

// The DOS find record, 43 bytes at the disk transfer address, filled by find first and find next.
// Layout, alignment 1, little-endian words:
//   0-20   search state, kept by the services between the calls of one search:
//          0 drive number (3 = C:; 0 before any search), 1-11 the pattern as an 8+3 field name
//          with '?' for wildcards, 12 the attribute mask, 13-14 the directory entry at which
//          find next goes on, 15-16 the number the machine gave the directory searched, 17-20 0
//   21     attribute of the entry found
//   22-23  time of last write: hours << 11 | minutes << 5 | seconds / 2
//   24-25  date of last write: (year - 1980) << 9 | month << 5 | day
//   26-29  size in bytes
//   30-42  name, "NAME.EXT" in upper case, NUL-terminated and NUL-padded
// A search lists the entries whose names open and that this name field shows as they are: 1-8
// name characters (bytes from 80h included), optionally a dot and 1-3 more, no blank at the end of
// either part.
struct find_record {
    std::uint8_t reserved[21];
    std::uint8_t attribute;
    std::uint8_t time_bytes[2];
    std::uint8_t date_bytes[2];
    std::uint8_t size_bytes[4];
    char name[13];

    std::uint16_t time() const noexcept { return load<std::uint16_t>(time_bytes); }
    std::uint16_t date() const noexcept { return load<std::uint16_t>(date_bytes); }
    std::uint32_t size() const noexcept { return load<std::uint32_t>(size_bytes); }

  private:
    template <class T> static T load(const std::uint8_t* bytes) noexcept {
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
};
static_assert(sizeof(find_record) == 43 && alignof(find_record) == 1);

dos_result dos_change_directory(const char* path);                                 // 3Bh
dos_result dos_create_file(const char* path, std::uint16_t attribute);             // 3Ch
dos_result dos_open_file(const char* path, std::uint8_t mode);                     // 3Dh
dos_result dos_close_file(std::uint16_t handle);                                   // 3Eh
dos_result dos_read_file(std::uint16_t handle, void* buffer, std::uint16_t count); // 3Fh
dos_result dos_write_file(std::uint16_t handle, const void* buffer,
                          std::uint16_t count); // 40h; 0 bytes sets the size
dos_result dos_seek_file(std::uint16_t handle, std::int32_t offset,
                         std::uint8_t method);                          // 42h; position in DX:AX
dos_result dos_get_current_directory(std::uint8_t drive, char* buffer); // 47h; 64-byte buffer
dos_result dos_find_first_file(const char* pattern, std::uint16_t attributes); // 4Eh
dos_result dos_find_next_file();                                               // 4Fh

// The disk transfer address (2Fh get, 1Ah set); it starts at offset 80h of the program's PSP.
void* dos_get_dta() noexcept;
void dos_set_dta(void* dta) noexcept;

// Mounts a host folder as drive C: and puts the current directory at its root; "." is the folder
// the process has open. Answers false, and leaves the drive as it was, when the folder cannot be
// opened or the current folder has no path text.
bool mount_drive_c(const std::string& host_folder);
// The path text of the host folder that drive C: stands for: the current folder's for ".", else
// the path named, made absolute from the current folder and with "." and ".." taken out by the
// text alone. Empty when the start folder could not be opened; mounts the start folder at first
// use.
std::string drive_c_folder();

// Where a DOS path on drive C: leads, found as open finds it (links followed inside the drive),
// whether or not a file is there: the file, the host folder that holds it and its host name
// there. A name that nothing in its folder has in any letter case is marked `any_case`, as the
// file a later create makes in any case would be found. None when the path does not resolve (a
// folder on the way missing, a link that leads outside). Compared by `same_file` with the place
// of a host path, it tells whether that path names the same file, existing or not.
std::optional<host_place> dos_file_place(const char* path);

// Makes the next `count` calls of a service fail as the given critical error would, before the
// host is asked; a count of 0 ends an injection still pending.
void inject_critical_error(dos_service service, std::uint8_t critical_number, std::uint16_t count);

} // namespace zo::machine
