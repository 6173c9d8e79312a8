#pragma once

#include "config/CommSetting.h"
#include "dialogs/SystemPortList.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks of this run, checked.
struct CommandLineOptions
{
    // Replacements for the stored serial setting, as the settings keep them
    // ("115200", "None", "1.5", FlowControl::RtsCts); unset where the stored
    // one holds.
    std::optional<QString> Port;
    std::optional<QString> BaudRate;
    std::optional<QString> DataBits;
    std::optional<QString> Parity;
    std::optional<QString> StopBits;
    std::optional<FlowControl> Flow;
    // The lone document argument a desktop may pass; accepted, not used.
    QString Document;

    // Whether any setting is given.
    bool HasOverrides() const;
    // stored with the given texts in place of its own.
    CommSetting ApplyTo(CommSetting stored) const;
};

// Reads the program's command line before any window exists:
//   quillon [--port NAME|PATH] [--baud N] [--data 5|6|7|8]
//           [--parity none|odd|even|mark|space] [--stop 1|1.5|2]
//           [--flow none|rtscts|xonxoff] [document]
//   quillon --list | --help | --help-all | --version
// Qt's own options (-platform, -style and the like) pass through untouched
// for QApplication to take.
class CCommandLine
{
public:
    enum class Action
    {
        Run,   // open the window with Options
        List,  // print the system's ports (FormatPortListing) and exit 0
        Exit,  // print Output (to standard error when IsError) and exit with ExitCode
    };

    struct Result
    {
        Action What = Action::Run;
        CommandLineOptions Options;
        QString Output;
        bool IsError = false;
        int ExitCode = 0;
    };

    // The exit code of a command line that is wrong.
    static constexpr int UsageError = 2;

    // arguments as the process got them, the program first.
    static Result Parse(const QStringList& arguments);

    // The --list output: one port a line, its name, then a tab and its
    // description where it has one.
    static QString FormatPortListing(const QList<SystemPortInfo>& ports);
};
