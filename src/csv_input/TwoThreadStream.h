// Reading a source on a second thread while its lines are used on the calling one.
#pragma once

#include "csv_input/SourceLoader.h"

#include <functional>

namespace zaldora {

// Runs `read` on a second thread and hands the chunks of lines it gives to `take` on the
// calling thread, through a queue of a few copies, so that decoding the file and using its
// lines run on two cores. Returning false from `take` stops the reading, which then ends as
// cancelled. The result is the one of `read`.
StreamResult streamOnTwoThreads(const std::function<StreamResult(const LineChunks& put)>& read,
                                const LineChunks& take);

} // namespace zaldora
