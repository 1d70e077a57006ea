#pragma once
// A per-user registry store: keys under HKEY_CURRENT_USER holding REG_SZ
// values, kept in one text file under the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config) as "fernwick/registry". Key and value
// names compare case-insensitively; values enumerate in the order they were
// first written. Answers are Windows-style error codes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace plt {

constexpr long REG_ERROR_SUCCESS = 0;
constexpr long REG_ERROR_FILE_NOT_FOUND = 2;
constexpr long REG_ERROR_PATH_NOT_FOUND = 3;
constexpr long REG_ERROR_ACCESS_DENIED = 5;
constexpr long REG_ERROR_INVALID_HANDLE = 6;
constexpr long REG_ERROR_WRITE_FAULT = 29;
constexpr long REG_ERROR_INVALID_PARAMETER = 87;
constexpr long REG_ERROR_MORE_DATA = 234;
constexpr long REG_ERROR_NO_MORE_ITEMS = 259;

constexpr unsigned REG_KEY_QUERY_VALUE = 0x0001;
constexpr unsigned REG_KEY_READ = 0x20019;  // includes REG_KEY_QUERY_VALUE
constexpr unsigned REG_KEY_SET_VALUE = 0x0002;
constexpr unsigned REG_KEY_CREATE_SUB_KEY = 0x0004;

// An open key of HKEY_CURRENT_USER; 0 is no key.
using RegKey = std::uint32_t;

// Opens the key, creating it and its parents when absent.
long reg_create_key(const std::string& path, unsigned access, RegKey& key);
// Opens an existing key; REG_ERROR_FILE_NOT_FOUND when it does not exist.
long reg_open_key(const std::string& path, unsigned access, RegKey& key);
long reg_close_key(RegKey key);

// Writes (or overwrites) a REG_SZ value; `data` is stored as given.
long reg_set_value(RegKey key, const std::string& name, const std::string& data);
long reg_delete_value(RegKey key, const std::string& name);

// The value at `index` in enumeration order. The name is cut to name_size - 1
// characters and the data to data_size - 1; either cut answers
// REG_ERROR_MORE_DATA. Past the last value: REG_ERROR_NO_MORE_ITEMS.
long reg_enum_value(RegKey key, std::uint32_t index, std::string& name, std::size_t name_size,
                    std::string& data, std::size_t data_size);

// The file the store lives in. Tests point it elsewhere; an empty name goes
// back to the user's configuration folder.
std::string registry_file();
void set_registry_file(const std::string& path);

}  // namespace plt
