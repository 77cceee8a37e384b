// Precompiled into every test program (cmake/Zorva.cmake, ZORVA_PCH): the libraries' set and the test
// framework.
#include "cmake/precompiled/library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
