#pragma once

#include <string>
#include <vector>

// What a program started from a command line or a script says back, before
// any window exists. Standard library and OS only.

// The process's arguments in UTF-8, the program first. On Windows they come
// from the wide command line, so that every name comes through whatever
// the code page.
std::vector<std::string> CommandLineArgumentsUtf8(int argc, char** argv);

// Writes text (UTF-8) to standard output, or standard error when isError.
// A windowed Windows program has neither unless its starter redirected them:
// the text then goes to the console of the program that started it, and
// where there is none (started from Explorer or a shortcut), to a message
// box.
void WriteToUser(const std::string& text, bool isError);
