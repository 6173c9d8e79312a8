#include "app/CCommandLine.h"
#include "app/CExitSignals.h"
#include "app/CQuillonApp.h"
#include "app/ConsoleOutput.h"
#include "dialogs/SystemPortList.h"

#include <QStringList>

int main(int argc, char** argv)
{
    // Read before any window or display is needed, so that --help, --list
    // and a wrong command line work from a script or over ssh.
    QStringList arguments;
    for (const std::string& argument : CommandLineArgumentsUtf8(argc, argv))
        arguments.append(QString::fromStdString(argument));
    const CCommandLine::Result command = CCommandLine::Parse(arguments);
    switch (command.What) {
    case CCommandLine::Action::Exit:
        WriteToUser(command.Output.toStdString(), command.IsError);
        return command.ExitCode;
    case CCommandLine::Action::List:
        WriteToUser(CCommandLine::FormatPortListing(ListSystemPortInfos()).toStdString(), false);
        return 0;
    case CCommandLine::Action::Run:
        break;
    }

    // Before anything slow (the display's connection, the settings): a
    // session that ends during start-up ends the program in order.
    CExitSignals::Install();
    CQuillonApp app(argc, argv);
    app.SetCommandLineOptions(command.Options);
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    app.Run();
    return app.ExitInstance();
}
