// macOS and Linux alike: POSIX process groups.
#include "banking_bridge/ProcessGroup.h"

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace zaldora::platform {

void startOwnProcessGroup() { ::setpgid(0, 0); }

void endProcessGroup(std::int64_t leader)
{
    if (leader > 0)
        ::kill(-static_cast<pid_t>(leader), SIGKILL);
}

} // namespace zaldora::platform
