/*
 * Bridges UTF-8 strings and the wide Windows calls for arguments and messages. WriteToUser tries
 * the standard handle, then the parent's console, then a message box, and stops at the first that
 * is usable. The result of the write itself is not checked.
 */
#include "app/ConsoleOutput.h"

#include <windows.h>

#include <shellapi.h>

namespace
{
std::wstring Wide(const std::string& text)
{
    // A length of 0 is an error to MultiByteToWideChar, so empty text is answered here.
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Utf8(const wchar_t* text)
{
    // With -1 the size includes the terminator: "abc" gives 4, and the string is cut back to 3
    // below. A size of 1 is empty text and 0 a failure; both return an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(size - 1));
    return utf8;
}

bool Usable(HANDLE handle)
{
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The console of the program that started us (cmd.exe, PowerShell), once.
HANDLE ParentConsole()
{
    // The static keeps the first outcome, failure included, so attaching is tried once per
    // process. The handle stays open for later messages.
    static const HANDLE console = [] {
        if (!AttachConsole(ATTACH_PARENT_PROCESS))
            return INVALID_HANDLE_VALUE;
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }();
    return console;
}
}  // namespace

std::vector<std::string> CommandLineArgumentsUtf8(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8(wide[i]));
    // The array and its strings are one block, freed once they have been copied.
    LocalFree(wide);
    return arguments;
}

void WriteToUser(const std::string& text, bool isError)
{
    HANDLE handle = GetStdHandle(isError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (!Usable(handle))
        handle = ParentConsole();
    if (Usable(handle)) {
        DWORD mode = 0;
        DWORD written = 0;
        // Succeeds only for a console handle, which tells a console from a redirected stream.
        if (GetConsoleMode(handle, &mode)) {
            // A console shows wide text whatever its code page.
            const std::wstring wide = Wide(text);
            WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        } else {
            // A pipe or a file that a script reads: UTF-8.
            WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        }
        return;
    }
    MessageBoxW(nullptr, Wide(text).c_str(), L"Quillon", MB_OK | (isError ? MB_ICONERROR : MB_ICONINFORMATION));
}
