// Writing a file the user named, without harm to what is there: a regular file is replaced
// as a whole or not at all, anything else (a device, a pipe, a socket, the name of an open
// descriptor such as /dev/stdout) is written in place and never replaced. Failures come with
// the system's error number, so messages can say in German what went wrong.
#pragma once

#include <QString>

#include <functional>

class QIODevice;

namespace zaldora {

// Notes which descriptors the program was given when it started, and puts /dev/null on a
// standard descriptor (0, 1, 2) that was closed. Called first in main(), before anything is
// opened: a name such as /dev/fd/4 then counts only for a descriptor the caller handed over,
// never for a file of the program's own that took a closed descriptor's number; and no
// message meant for standard error can land in such a file.
void noteInheritedDescriptors();

// Whether descriptor `fd` is open and, once noteInheritedDescriptors() has run, was open
// when the program started.
bool isInheritedDescriptor(int fd);

// What happens when the name is not that of a regular file.
enum class OtherTargets {
    WriteInPlace, // write into the device, pipe, socket or inherited descriptor as it is
    // The same, except the name of one of the program's descriptors (/dev/fd/3,
    // /proc/self/fd/3, /dev/stdout): in a window program those are its own connections.
    WriteInPlaceExceptDescriptors,
    Refuse, // leave it alone and fail
};

// Failures of our own beside the system's error numbers (negative, so that none is one).
inline constexpr int closedDescriptorError = -1; // /dev/fd/N with N not handed over
inline constexpr int descriptorNameError = -2;   // a descriptor's name where none is written
inline constexpr int readOnlyTargetError = -3;   // the file itself may not be written

struct OutputOutcome {
    int error = 0;        // the errno of the failed step, or one of ours; 0 when written
    bool inPlace = false; // the name was written in place: there was no file to keep or replace
};

// Writes the file at `path` through `write`, which returns false when it could not write all.
// A regular file, or a link to one, is replaced atomically: a new file is written beside it,
// made durable and moved over it only when complete, with the old file's permissions, owner
// and group; on any failure the old file stays as it was and the new one leaves no trace.
// A file the user may not write is refused (readOnlyTargetError). A file with more than one
// name, or one whose owner or group the new file could not take on, is written in place
// instead, after the complete new content has been written and made durable elsewhere: so
// every name sees the new content and the file stays whose it was. A link that leads to no
// file yet creates the file it names. A folder is never written. Hidden leftovers of an
// earlier writer that was killed beside the target (".NAME.<digits>", no longer held by
// anyone) are removed.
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
