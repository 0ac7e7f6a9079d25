// A new file that has no name while it is written, where the system offers that: a writer
// that is killed then leaves nothing behind. One file per platform, chosen by the build.
#pragma once

#include <string>

namespace zaldora::platform {

// A descriptor open for reading and writing on a new, nameless file in `folder`, or -errno; -EOPNOTSUPP
// where the system or the file system has no such files.
int openUnnamedFile(const std::string& folder);

// Gives the nameless file `fd` the name `path`, which must not exist yet. 0 or errno.
int nameUnnamedFile(int fd, const std::string& path);

} // namespace zaldora::platform
