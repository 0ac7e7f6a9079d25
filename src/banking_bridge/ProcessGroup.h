// A started program in a process group of its own, and the end of the whole group: a script
// that hangs may have started programs of its own, which must not outlive it.
#pragma once

#include <cstdint>

namespace zaldora::platform {

// Run in the child between fork and exec: makes it the leader of a new process group.
void startOwnProcessGroup();

// Ends every process of the group led by `leader` at once.
void endProcessGroup(std::int64_t leader);

} // namespace zaldora::platform
