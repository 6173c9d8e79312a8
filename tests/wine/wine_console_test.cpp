// Where a windowed program's command-line answers go, under Wine: a script
// that redirects them gets them in UTF-8 through the pipe, on the stream
// asked for, with the arguments read whole from the wide command line.
//   wine_console_test             runs itself as a child with piped output
//   wine_console_test child ARG   answers: ARG on standard output, a line on standard error
#include "WineCheck.h"

#include "app/ConsoleOutput.h"

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
// A port name in Chinese, so that the code page could not carry it.
const wchar_t* const WideArgument = L"端口 COM5 ✓";
const char* const Utf8Argument = "\xE7\xAB\xAF\xE5\x8F\xA3 COM5 \xE2\x9C\x93";

std::string ReadAll(HANDLE pipe)
{
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

int Child(int argc, char** argv)
{
    const std::vector<std::string> arguments = CommandLineArgumentsUtf8(argc, argv);
    WriteToUser((arguments.size() == 3 ? arguments[2] : std::string("wrong arguments")) + "\n", false);
    WriteToUser("quillon: 选项 --baud 的值无效\n", true);
    return 0;
}

void RedirectedAnswersArriveInUtf8()
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    CHECK(CreatePipe(&outRead, &outWrite, &inherit, 0));
    CHECK(CreatePipe(&errRead, &errWrite, &inherit, 0));
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" child \"" + WideArgument + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    // No console of its own, as a windowed program started by a script.
    CHECK(CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                         &process));
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    std::string err;
    std::thread errReader([&] { err = ReadAll(errRead); });
    const std::string out = ReadAll(outRead);
    errReader.join();
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CHECK_EQ(code, 0u);
    CHECK_EQ(out, std::string(Utf8Argument) + "\n");
    CHECK_EQ(err, std::string("quillon: 选项 --baud 的值无效\n"));
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(outRead);
    CloseHandle(errRead);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "child")
        return Child(argc, argv);
    RedirectedAnswersArriveInUtf8();
    return CheckFailures == 0 ? 0 : 1;
}
