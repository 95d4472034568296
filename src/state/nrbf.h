#pragma once
// The save file's byte format: one StandardAssets.Data record in the .NET binary serialisation
// format (MS-NRBF), as the .NET BinaryFormatter writes and reads it, so files move between the
// game and .NET tools unchanged. The record layout is nrbf_layout.h, the writer nrbf_writer.cpp,
// the reader nrbf_reader.cpp and the reading of a Data from what it read nrbf_decode.cpp.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/data.h"

namespace StandardAssets::nrbf {

// The library record's name; a .NET reader must resolve StandardAssets.Data in an assembly of
// this name (or through a binder).
inline constexpr std::string_view kLibraryName = "Bravada";
inline constexpr std::string_view kDataClassName = "StandardAssets.Data";
// The record's members in file order.
inline constexpr const char* kDataMemberNames[] = {
#define BRAVADA_MEMBER_NAME(name, type, home, fresh) #name,
    BRAVADA_SAVE_MEMBERS(BRAVADA_MEMBER_NAME)
#undef BRAVADA_MEMBER_NAME
};

// The whole file content for `data`. Dates outside 0001-01-01 .. 9999-12-31 are clamped, as
// .NET could not read them back.
std::vector<std::uint8_t> EncodeData(const Data& data);

// Reads a file the game or a .NET BinaryFormatter wrote. Never throws and never reads outside
// `bytes`; on failure returns nullopt and puts one line into *error saying what is wrong and
// where (byte offset), e.g. "truncated at byte 120 while reading a string".
std::optional<Data> DecodeData(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

}  // namespace StandardAssets::nrbf
