// The colours that mark a finding in a cell, the same in the grid and in the preview: laid
// translucently over the view's own background, so that they read on a light and on a dark
// palette alike and the text keeps the palette's contrast.
#pragma once

#include "record_checks/RecordChecks.h"

#include <QColor>

namespace zaldora {

inline QColor findingTint(checks::Severity severity)
{
    return severity == checks::Severity::Error ? QColor(214, 39, 40, 100)
                                               : QColor(245, 166, 35, 115);
}

} // namespace zaldora
