// Linux: O_TMPFILE, named later through the descriptor's entry in /proc.
#include "file_output/UnnamedFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace zaldora::platform {

int openUnnamedFile(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0)
        return fd;
    // Older kernels and some file systems know no O_TMPFILE.
    if (errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL)
        return -EOPNOTSUPP;
    return -errno;
}

int nameUnnamedFile(int fd, const std::string& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    return errno;
}

} // namespace zaldora::platform
