// Puts a packed list's two files into a directory, all or nothing.
#ifndef KORVA_PACK_DATA_FILES_WRITER_H_
#define KORVA_PACK_DATA_FILES_WRITER_H_

#include <string>

#include "pack/data_files.h"

namespace korva {
namespace pack {

// Writes the catalogue and the overlay of `files` into `directory`
// (created when missing). Both are first written whole to temporary names
// in the directory, then renamed into place, the overlay first; a failure
// at any point removes what was written and puts back the files that were
// there, so that the directory holds either the old list or the new one.
// Returns false with `error` naming the file and the problem.
bool WriteDataFiles(const PackedFiles& files, const std::string& directory,
                    std::string& error);

}  // namespace pack
}  // namespace korva

#endif  // KORVA_PACK_DATA_FILES_WRITER_H_
