/*
 * Supplies the backends' default writability answer by probing the program directory.
 */
#include "backends/backend.h"

#include "os/os.h"

namespace platform {

bool Backend::ProgramDirectoryWritable() { return os::DirectoryWritable(ProgramDirectory()); }

}  // namespace platform
