// The test programs' shared headers: the model headers and QtTest.
#pragma once

#include "core.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
