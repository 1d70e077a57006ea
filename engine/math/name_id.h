#pragma once
// Name ids: the CRC-32 of a name's bytes, started from 0.

#include <cstdint>

using NameId = uint32_t;

NameId name_hash(const char* name);
