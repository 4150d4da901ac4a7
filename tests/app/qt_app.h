// One QApplication for a whole test program, on the offscreen platform.
#pragma once

#include <QApplication>

namespace corvel::test {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "qt_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

} // namespace corvel::test
