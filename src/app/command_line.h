#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>

// The program's name and version as the framework and the log know them.
void describeProgram();

// The program runs without arguments; --help and --version answer and end
// it. Returns the exit code when the program must end here (0 after --help
// or --version, 2 after anything else, with a message on `errors`), nullopt
// when it should start. `arguments` includes the program's name.
std::optional<int> handleCommandLine(const QStringList& arguments, QTextStream& output,
                                     QTextStream& errors);
