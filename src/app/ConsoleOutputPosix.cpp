/*
 * Takes argv as it stands, with no conversion, and flushes after writing so the text appears at
 * once.
 */
#include "app/ConsoleOutput.h"

#include <cstdio>

std::vector<std::string> CommandLineArgumentsUtf8(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void WriteToUser(const std::string& text, bool isError)
{
    std::FILE* stream = isError ? stderr : stdout;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}
