#pragma once

#include <QStringList>

// The serial ports the operating system reports, in the order it gives them;
// empty when there are none or the list cannot be read.
QStringList ListSystemPorts();
