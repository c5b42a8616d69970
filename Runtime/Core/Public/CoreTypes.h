// Fixed-width integer names and the export macro shared by the host layer's modules.
#pragma once

#include <cstddef>
#include <cstdint>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using SIZE_T = std::size_t;

// Symbols of every library of this project are hidden unless marked with this macro.
#define VY_EXPORT __attribute__((visibility("default")))
#define CORE_API VY_EXPORT
