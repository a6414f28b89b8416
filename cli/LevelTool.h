#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class CdocMain;

// marvane-level: reads a level with the editor's own loading code and prints it, either as the
// bytes a save would write ("normalize", or saves it with -o) or as JSON ("info"). A file operand
// of "-" reads in. Returns the exit status: 0 on success, 1 for a usage error, 2 when the file
// cannot be read or the output cannot be written, 3 when lines were left unread.
int RunLevelTool(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                 std::ostream& err);

// From now on the levels RunLevelTool loads are left for the end of the process to take back at once,
// instead of being freed entity by entity when a command ends: for a program that ends right after.
void KeepLevelsUntilExit();

// The tool's manual page (roff) and bash completion script, made from its command table.
std::string LevelToolManPage();
std::string LevelToolBashCompletion();

// The loaded level as a JSON array, list position 0 first.
void WriteLevelJson(const CdocMain& document, std::ostream& out);
