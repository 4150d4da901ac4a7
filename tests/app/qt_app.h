// The QApplication of a Qt test program: made by qt_test_main.cpp on the offscreen platform
// before any test runs, and destroyed when main returns.
#pragma once

#include <QApplication>

namespace corvel::test {

inline QApplication& App() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

} // namespace corvel::test
