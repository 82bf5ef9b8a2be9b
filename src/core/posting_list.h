#pragma once
// Posting lists: the ascending ids of the files that hold a trigram, kept as
// the differences between neighbours, seven bits to a byte (the high bit
// marks that another byte follows), the first id as it is.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lintrove {

using FileId = std::uint32_t;

// Appends a list to `out`; `ids` ascending and distinct.
void encodePostings(const std::vector<FileId>& ids, std::string& out);

// Appends the `count` ids of an encoded list to `out`; std::nullopt when the
// bytes do not hold exactly that many ascending ids below `idLimit`: a damaged
// list is never read past its end nor trusted.
std::optional<std::size_t> decodePostings(std::string_view encoded, std::uint32_t count,
                                          FileId idLimit, std::vector<FileId>& out);

// Keeps in `ids` only those also in `other`, both ascending.
void intersectInto(std::vector<FileId>& ids, const std::vector<FileId>& other);

}  // namespace lintrove
