#pragma once
// Small string and file helpers.

#include <cstddef>
#include <cstdint>

class File;

// Copies the source whole when it is shorter than the capacity, else
// capacity - 1 characters and a terminator. Capacity 0 writes nothing.
char* copy_string_bounded(char* destination, std::size_t capacity, const char* source);

// n characters through tolower; no terminator is added.
void copy_lowercase(char* destination, const char* source, std::size_t n);

// Reads count elements through File::read (built with the file layer, fw_file),
// then reverses the byte order of
// each whole element read, as 32-bit words from its start followed by one
// 16-bit half-word when two or three bytes remain (a last odd byte stays).
// Returns element_size times the number of whole elements read.
std::uint32_t file_read_swapped(File* file, void* destination, std::uint32_t element_size,
                                std::uint32_t count);
