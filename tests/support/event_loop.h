#pragma once
// For tests of objects that live on Qt's event loop without a window: the one application object, and
// a wait that lets the loop run.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace orvanta::test {

// The test program's application object, made when first asked for.
inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "orvanta_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

// Processes events until `done` or `ms` pass; whether `done` is true.
template <class F> bool waitFor(F done, int ms = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace orvanta::test
