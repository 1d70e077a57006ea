/*
 * Supplies the base bodies of File, where all but size and flush end in fatal_error, so a derived
 * class must override what it lets callers use.
 */
#include "engine/file/file.h"

#include "engine/system/base/fatal_error.h"

namespace {
const char* const ABSTRACT_CALL =
    "Somehow you have managed to call an abstract class function that shouldn't ever happen.";
}

File::File(const char*, const char*) { fatal_error("file/file", 16, "Unable to open file\n"); }

bool File::open(const char*, const char*) { fatal_error("file/file", 35, ABSTRACT_CALL); }
void File::close() { fatal_error("file/file", 35, ABSTRACT_CALL); }
std::uint32_t File::read(void*, std::uint32_t) { fatal_error("file/file", 35, ABSTRACT_CALL); }
std::uint32_t File::write(const void*, std::uint32_t) { fatal_error("file/file", 35, ABSTRACT_CALL); }
std::int32_t File::seek(int, std::int32_t) { fatal_error("file/file", 35, ABSTRACT_CALL); }

std::uint32_t File::size() { return size_; }

bool File::is_open() { fatal_error("file/file", 42, ABSTRACT_CALL); }

// With this version kept, write_whole reports a failed flush even after every byte was written.
bool File::flush() { return false; }
