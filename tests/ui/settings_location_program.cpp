// The program as its main starts it, with no settings folder chosen for it:
// creates the services, remembers the text given as the first argument as a
// sent one and exits in order. Prints the folder it settled on, the send
// history it found and any message the log folder step showed.
#include "app/CQuillonApp.h"
#include "config/CAppConfig.h"
#include "log/CLogFile.h"

#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    const QString text = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    CLogFile::SetMessageBoxHandler(
        [](const QString& message) { std::printf("message %s\n", message.toUtf8().constData()); });
    CQuillonApp app(argc, argv);
    app.CreateServices();
    QStringList history;
    app.GetConfig()->GetSendStrings(history);
    std::printf("folder %s\n", app.GetAppFolder().toUtf8().constData());
    std::printf("history %s\n", history.join(u'|').toUtf8().constData());
    if (!text.isEmpty())
        app.GetConfig()->AddSendString(text);
    app.ExitInstance();
    return 0;
}
