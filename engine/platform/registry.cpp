/*
 * Keeps registry keys and values in one escaped text file and answers with Windows-style codes. A
 * handle holds only a path and access bits: each operation on values looks up the handle, checks
 * its access, reads the whole file again and finds the key by path, and a change writes the whole
 * file back. What one handle changes is therefore seen through another at the next call. The
 * handle table and file override are plain process-wide state, so calls must not overlap between
 * threads.
 */
#include "engine/platform/registry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

namespace plt {

namespace {

struct Value {
  std::string name;
  std::string data;
};

struct Key {
  std::string path;
  std::vector<Value> values;
};

struct Handle {
  std::string path;
  unsigned access = 0;
};

std::string g_file_override;
std::map<RegKey, Handle> g_handles;
// Starts at 1 because 0 means no key; new_handle skips 0 when the counter wraps.
RegKey g_next_handle = 1;

// Folds only ASCII A to Z, so the bytes of UTF-8 letters compare exactly and the locale has no
// effect.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Key paths compare without case and without stray backslashes.
std::string canonical(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// Turns separators into two-character codes, so a raw tab or newline in the file can only be a
// field or line boundary. The backslash is escaped too, which lets unescape restore the text
// exactly.
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// False for a lone backslash at the end or an unknown code; out then holds the part decoded so
// far, which callers must discard.
bool unescape(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out.push_back(s[i]);
      continue;
    }
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case '\\': out.push_back('\\'); break;
      case 't': out.push_back('\t'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case '0': out.push_back('\0'); break;
      default: return false;
    }
  }
  return true;
}

// File format: "K\t<key path>" starts a key, "V\t<name>\t<data>" is a value
// of the key above it. Fields are escaped. Damaged lines are skipped.
std::vector<Key> read_store() {
  std::vector<Key> keys;
  FILE* f = std::fopen(registry_file().c_str(), "rb");
  if (!f) return keys;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.size() > 2 && line[0] == 'K' && line[1] == '\t') {
      std::string path;
      if (unescape(line.substr(2), path)) keys.push_back(Key{canonical(path), {}});
    } else if (line.size() > 2 && line[0] == 'V' && line[1] == '\t' && !keys.empty()) {
      // Escaped names hold no raw tab, so the first one after the prefix ends the name. It may sit
      // at index 2, which gives a value with an empty name.
      size_t tab = line.find('\t', 2);
      if (tab == std::string::npos) continue;
      Value v;
      if (unescape(line.substr(2, tab - 2), v.name) && unescape(line.substr(tab + 1), v.data))
        keys.back().values.push_back(v);
    }
  }
  return keys;
}

bool write_store(const std::vector<Key>& keys) {
  namespace fs = std::filesystem;
  const std::string file = registry_file();
  std::error_code ec;
  fs::path parent = fs::path(file).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  // The text goes to a temporary file beside the real one and is renamed over it only once fully
  // written, so a failed write leaves the old store in place.
  const std::string temp = file + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  std::string text;
  for (const Key& k : keys) {
    text += "K\t" + escape(k.path) + "\n";
    for (const Value& v : k.values) text += "V\t" + escape(v.name) + "\t" + escape(v.data) + "\n";
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose flushes buffered bytes, so a full disk may show up only here. It stands first in the
  // test so that the file is closed even after a short write.
  ok = (std::fclose(f) == 0) && ok;
  if (ok) {
    fs::rename(temp, file, ec);
    ok = !ec;
  }
  if (!ok) fs::remove(temp, ec);
  return ok;
}

// The pointer leads into the caller's vector and holds only until that vector grows or goes away.
Key* find_key(std::vector<Key>& keys, const std::string& path) {
  const std::string want = lower(canonical(path));
  for (Key& k : keys)
    if (lower(k.path) == want) return &k;
  return nullptr;
}

const Handle* find_handle(RegKey key) {
  auto it = g_handles.find(key);
  return it == g_handles.end() ? nullptr : &it->second;
}

RegKey new_handle(const std::string& path, unsigned access) {
  RegKey h = g_next_handle++;
  if (g_next_handle == 0) g_next_handle = 1;
  g_handles[h] = Handle{canonical(path), access};
  return h;
}

}  // namespace

std::string registry_file() {
  if (!g_file_override.empty()) return g_file_override;
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') {
    base = x;
  } else if (const char* home = std::getenv("HOME"); home && home[0]) {
    base = std::string(home) + "/.config";
  } else {
    base = ".config";
  }
  return base + "/fernwick/registry";
}

void set_registry_file(const std::string& path) { g_file_override = path; }

long reg_create_key(const std::string& path, unsigned access, RegKey& key) {
  key = 0;
  if (canonical(path).empty()) return REG_ERROR_INVALID_PARAMETER;
  std::vector<Key> keys = read_store();
  if (!find_key(keys, path)) {
    keys.push_back(Key{canonical(path), {}});
    if (!write_store(keys)) return REG_ERROR_WRITE_FAULT;
  }
  key = new_handle(path, access);
  return REG_ERROR_SUCCESS;
}

long reg_open_key(const std::string& path, unsigned access, RegKey& key) {
  key = 0;
  if (canonical(path).empty()) return REG_ERROR_INVALID_PARAMETER;
  std::vector<Key> keys = read_store();
  if (!find_key(keys, path)) {
    // Windows tells a missing parent from a missing last key the same way here.
    return REG_ERROR_FILE_NOT_FOUND;
  }
  key = new_handle(path, access);
  return REG_ERROR_SUCCESS;
}

long reg_close_key(RegKey key) { return g_handles.erase(key) ? REG_ERROR_SUCCESS : REG_ERROR_INVALID_HANDLE; }

long reg_set_value(RegKey key, const std::string& name, const std::string& data) {
  const Handle* h = find_handle(key);
  if (!h) return REG_ERROR_INVALID_HANDLE;
  if (!(h->access & REG_KEY_SET_VALUE)) return REG_ERROR_ACCESS_DENIED;
  std::vector<Key> keys = read_store();
  Key* k = find_key(keys, h->path);
  // The key can be gone from the file while its handle is still open.
  if (!k) return REG_ERROR_FILE_NOT_FOUND;
  const std::string want = lower(name);
  bool found = false;
  for (Value& v : k->values)
    if (lower(v.name) == want) {
      // An overwrite keeps the value's place and its first spelling: setting volume after Volume
      // changes only the data.
      v.data = data;
      found = true;
      break;
    }
  if (!found) k->values.push_back(Value{name, data});
  return write_store(keys) ? REG_ERROR_SUCCESS : REG_ERROR_WRITE_FAULT;
}

long reg_delete_value(RegKey key, const std::string& name) {
  const Handle* h = find_handle(key);
  if (!h) return REG_ERROR_INVALID_HANDLE;
  if (!(h->access & REG_KEY_SET_VALUE)) return REG_ERROR_ACCESS_DENIED;
  std::vector<Key> keys = read_store();
  Key* k = find_key(keys, h->path);
  if (!k) return REG_ERROR_FILE_NOT_FOUND;
  const std::string want = lower(name);
  for (size_t i = 0; i < k->values.size(); ++i)
    if (lower(k->values[i].name) == want) {
      // Later values move down one index: after deleting index 2, the old index 3 answers to 2.
      k->values.erase(k->values.begin() + long(i));
      return write_store(keys) ? REG_ERROR_SUCCESS : REG_ERROR_WRITE_FAULT;
    }
  return REG_ERROR_FILE_NOT_FOUND;
}

long reg_enum_value(RegKey key, std::uint32_t index, std::string& name, std::size_t name_size,
                    std::string& data, std::size_t data_size) {
  name.clear();
  data.clear();
  const Handle* h = find_handle(key);
  if (!h) return REG_ERROR_INVALID_HANDLE;
  if (!(h->access & REG_KEY_QUERY_VALUE)) return REG_ERROR_ACCESS_DENIED;
  std::vector<Key> keys = read_store();
  Key* k = find_key(keys, h->path);
  if (!k) return REG_ERROR_FILE_NOT_FOUND;
  if (index >= k->values.size()) return REG_ERROR_NO_MORE_ITEMS;
  const Value& v = k->values[index];
  long rc = REG_ERROR_SUCCESS;
  name = v.name;
  data = v.data;
  // Zero is tested first because name_size - 1 would wrap to a huge number. With name_size 4,
  // Volume is cut to Vol and the answer is REG_ERROR_MORE_DATA, while a name of exactly three
  // characters fits. The data is still filled in after a cut name.
  if (name_size == 0 || name.size() > name_size - 1) {
    name.resize(name_size ? name_size - 1 : 0);
    rc = REG_ERROR_MORE_DATA;
  }
  if (data_size == 0 || data.size() > data_size - 1) {
    data.resize(data_size ? data_size - 1 : 0);
    rc = REG_ERROR_MORE_DATA;
  }
  return rc;
}

}  // namespace plt
