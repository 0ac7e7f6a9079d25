// Writing a file the user named, without harm to what is there: a regular file is replaced
// as a whole or not at all, anything else (a device, a pipe, a socket, the name of an open
// descriptor such as /dev/stdout) is written in place and never replaced. Failures come with
// the system's error number, so messages can say in German what went wrong.
#pragma once

#include <QString>

#include <functional>

class QIODevice;

namespace zaldora {

// What happens when the name is not that of a regular file.
enum class OtherTargets {
    WriteInPlace, // write into the device, pipe or socket as it is
    Refuse,       // leave it alone and fail
};

struct OutputOutcome {
    int error = 0;        // the errno of the failed step; 0 when written
    bool inPlace = false; // the name was written in place: there was no file to keep or replace
};

// Writes the file at `path` through `write`, which returns false when it could not write all.
// A regular file, or a link to one, is replaced atomically: a new file is written beside it,
// made durable and moved over it only when complete; on any failure the old file stays as it
// was and the new one leaves no trace. A folder is never written.
OutputOutcome writeOutputFile(const QString& path, OtherTargets others,
                              const std::function<bool(QIODevice& out)>& write);

// Whether `out`, as writeOutputFile hands it to `write`, is the new file for a regular target,
// which rewindOutput can empty again; an output written in place cannot be taken back.
bool isRewindableOutput(const QIODevice& out);
// Drops what was written into such an output so far; false when it could not.
bool rewindOutput(QIODevice& out);

// The German reason for a write that failed with `error`, the system's own words appended
// as a detail in brackets.
QString writeFailureReason(int error);

// Whether `a` and `b` name one and the same file (one device and inode, links followed);
// false when either of them cannot be examined.
bool isSameFile(const QString& a, const QString& b);

} // namespace zaldora
