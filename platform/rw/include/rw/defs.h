// Basic types of the collection and persistence library (rwtools.dll).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(RW_BUILDING_DLL)
#define RW_API __declspec(dllexport)
#elif defined(RW_STATIC)
#define RW_API
#else
#define RW_API __declspec(dllimport)
#endif

// Numeric class id of a collectable. Ids 0x8000 and above belong to this library.
using RWClassID = std::uint16_t;

// Byte counts returned by binaryStoreSize and friends.
using RWspace = unsigned long;

// "Not found" / "no position", as returned by the index operations.
inline constexpr std::size_t RW_NPOS = ~static_cast<std::size_t>(0);

// Class ids of this library's own collectables.
inline constexpr RWClassID RWCollectableClassID = 0x8000;
inline constexpr RWClassID RWOrderedClassID = 0x8001;
