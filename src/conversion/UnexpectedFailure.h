// The last line of defence of both programs: the German message for an exception that broke
// off an operation, so that no failure ends a program unexplained.
#pragma once

#include <QString>

#include <exception>

namespace zaldora {

// Says whether memory ran out or something unforeseen happened, with the exception's own
// words as a detail.
QString unexpectedFailureMessage(const std::exception_ptr& failure);

} // namespace zaldora
