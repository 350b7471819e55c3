// Headers of the test programs with screens: the libraries' set and the whole of QtTest (with the
// QtCore module it brings), which nearly every test source includes.
#pragma once

#include "widgets.h"

// Complete before QtTest declares its comparisons (see tests/support/grouped_test_main.h).
#include <QtCore/qfloat16.h>
#include <QtTest>

// The header every test source is compiled with; in the precompiled copy it is not on the command line.
#include "../../tests/support/grouped_test_main.h"
