// The platform's way of running the account script: which program to start, with which
// arguments. One file per platform, chosen by the build.
#pragma once

#include <QString>
#include <QStringList>

namespace zaldora {

struct ScriptLaunch {
    QString program;
    QStringList arguments;
};

ScriptLaunch scriptLaunch(const QString& scriptPath, const QStringList& params);

} // namespace zaldora
