// SPDX-License-Identifier: MIT
// What the benchmark needs of the system beside the library: the floor's
// raw file operations and the process's memory. One file per system
// (system_posix.cc, system_win32.cc).
#ifndef KORVA_BENCH_BENCH_SYSTEM_H_
#define KORVA_BENCH_BENCH_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korva {
namespace bench {

struct PlannedRead {
  std::int64_t position;  // 1-based, as the library asks for it
  std::size_t count;
};

// The file operations one lookup must make, done directly with the
// system's calls and nothing else: open the catalogue without sharing,
// take its size, read it, close it; open the overlay for reading and
// writing without sharing, make `reads` at their positions, close it.
// Returns the number of bytes read, so that nothing is optimised away.
std::size_t FloorLookup(const std::string& catalogue, const std::string& overlay,
                        const std::vector<PlannedRead>& reads);

// The floor and what the library's contract adds to it on this system:
// making the data directory current, and on POSIX the lock that stands in
// for "no sharing" (on Windows the open itself refuses sharing, so this is
// the floor plus the directory change). `directory` is the data directory.
std::size_t ContractFloorLookup(const std::string& directory,
                                const std::string& catalogue,
                                const std::string& overlay,
                                const std::vector<PlannedRead>& reads);

// Resident memory now and at its peak, in KiB.
std::size_t CurrentMemoryKiB();
std::size_t PeakMemoryKiB();

// The part of the resident memory that no file backs (heap, stacks), in
// KiB: what a list holds apart from the overlay the system maps for it.
// kNotMeasured where the system does not tell the two apart (Windows
// under Wine counts a mapped view in its private usage).
const std::size_t kNotMeasured = static_cast<std::size_t>(-1);
std::size_t PrivateMemoryKiB();

// Runs `argv` (argv[0] a path or a name found on PATH) as a child process
// with `environment` added to this process's, and waits for it. True when
// it ran and exited with status 0; `seconds` is its wall time, `peak_kib`
// its peak resident memory. POSIX only: false on Windows.
bool RunMeasured(const std::vector<std::string>& argv,
                 const std::vector<std::string>& environment, double& seconds,
                 std::size_t& peak_kib);

// The directory of the running program, ending in its separator.
std::string ProgramDirectory();

// The name under which the library and the floor reach `path`: the path
// itself natively, its directory separators as backslashes on Windows.
std::string SystemPath(const std::string& path);

}  // namespace bench
}  // namespace korva

#endif  // KORVA_BENCH_BENCH_SYSTEM_H_
