#pragma once

#include "serial/SerialOpenError.h"

#include <QString>

// What the user is told about a port that would not open: why, and where the
// system says so, what to do about it.
QString OpenFailureText(const QString& port, const SerialOpenFailure& failure);
