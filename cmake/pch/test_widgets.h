// The test programs' shared headers: the screen headers and QtTest.
#pragma once

#include "widgets.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
