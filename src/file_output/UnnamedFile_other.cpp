// Elsewhere (macOS): no nameless files; the writer falls back to a hidden temporary name.
#include "file_output/UnnamedFile.h"

#include <cerrno>

namespace zaldora::platform {

int openUnnamedFile(const std::string&) { return -EOPNOTSUPP; }

int nameUnnamedFile(int, const std::string&) { return EOPNOTSUPP; }

} // namespace zaldora::platform
