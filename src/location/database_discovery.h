// SPDX-License-Identifier: MIT
#ifndef KORVA_LOCATION_DATABASE_DISCOVERY_H_
#define KORVA_LOCATION_DATABASE_DISCOVERY_H_

#include <cstdint>
#include <string>
#include <vector>

namespace korva {

// The body of KvFindPath: the first of FindPathCandidates() whose
// KORMAN.REC holds at least one byte.
std::int32_t FindDatabasePath(char* Directory);

// The directories KvFindPath tries, in order: the host program's own, then
// the four fixed directories behind each present drive letter from C to Z
// (natively there are no drives, so the program's directory alone).
std::vector<std::string> FindPathCandidates();

// Letters of the present drives from C to Z, in order.
std::string DriveList();

// Bit (first character of Letter - 65) of the logical-drive mask.
std::int32_t DrivePresent(const std::string& Letter);

// 1 when the file opens and holds at least one byte, -1 for a pattern that
// matches a file, else 0; deletes an empty unprotected file it meets.
std::int32_t FileHasData(const std::string& FileName);

}  // namespace korva

#endif  // KORVA_LOCATION_DATABASE_DISCOVERY_H_
