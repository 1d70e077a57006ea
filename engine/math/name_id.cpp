/*
 * Hashes a name's bytes, up to the terminating zero, with zlib's CRC-32.
 */
#include "engine/math/name_id.h"

#include <zlib.h>

#include <cstring>

NameId name_hash(const char* name) {
    return static_cast<NameId>(
        crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name))));
}
