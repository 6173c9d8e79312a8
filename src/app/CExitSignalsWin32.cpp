#include "app/CExitSignals.h"

// Windows ends a windowed program through its windows (WM_QUERYENDSESSION and
// WM_CLOSE), which the framework already turns into an orderly exit.
void CExitSignals::Install()
{}

CExitSignals::CExitSignals(QObject* parent)
    : QObject(parent)
{}

CExitSignals::~CExitSignals() = default;

void CExitSignals::ReadSignals()
{}
