#include "app/CQuillonApp.h"

int main(int argc, char** argv)
{
    CQuillonApp app(argc, argv);
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    app.Run();
    return app.ExitInstance();
}
