// The process list of the system: the executable path of every readable process.
#pragma once

#include <functional>
#include <string>

namespace tvsetup {

// Calls visit(exePath) for every process that can be read, in the order the system lists
// them, skipping the calling process itself and every process whose executable cannot be
// read (it has ended, it is a kernel thread, access is refused). The path is the kernel's
// text, which ends in " (deleted)" when the file was removed after it was started. The walk
// stops as soon as visit returns true. Returns false when the list cannot be taken at all.
bool forEachOtherProcess(const std::function<bool(const std::string& exePath)>& visit);

}  // namespace tvsetup
