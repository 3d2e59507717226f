// main() for tests that need the layer's application object (the error box,
// ProcessMessages) instead of a bare QApplication.
#pragma once

#include <QtTest>

#include "vcl/application.h"

#define QUORVEL_TEST_MAIN(TestClass)                                                                                   \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        vcl::TApplication application(argc, argv);                                                                     \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
