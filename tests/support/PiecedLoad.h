// Loads bytes in memory as a load in the background does: fed a few bytes at a time, with
// the completed lines taken as a piece of their own after every feed, so that every place
// where a piece can end is met.
#pragma once

#include "csv_input/PiecedLines.h"
#include "csv_input/SourceLoader.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace piecedload {

using namespace zaldora;

struct PiecedLoad {
    PiecedLines lines;
    LoadedSource end; // the counts; its lines are in `lines`
};

inline PiecedLoad loadInTakenPieces(std::string_view bytes, SourceEncoding encoding,
                                    std::string_view separator, std::size_t feedBytes,
                                    QuoteRule quotes = QuoteRule::DeleteAll)
{
    SourceLoader loader({encoding, separator, quotes});
    PiecedLoad result;
    feedBytes = std::max<std::size_t>(feedBytes, 1);
    for (std::size_t at = 0; at < bytes.size(); at += feedBytes) {
        loader.feed(bytes.substr(at, feedBytes));
        // Little room, so that the buffers are replaced often.
        result.lines.append(loader.takeCompletedLines(8));
    }
    result.end = loader.finish();
    result.lines.append(std::move(result.end.lines));
    return result;
}

} // namespace piecedload
