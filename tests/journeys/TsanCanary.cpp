// Two deliberate data races in our own (instrumented) code: one between Qt's event loop on the main
// thread and a std::thread, one between the main thread and a QThread. scripts/test.sh runs this
// under ThreadSanitizer with the suppression file of the program's runs (tests/tsan-libraries.supp)
// and expects both reported: the file hides what Qt's and the other uninstrumented libraries do
// inside themselves, and nothing of ours, even with Qt's frames below ours on the stack.
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <thread>

namespace {

int writtenByTwoThreads = 0;
int writtenWithAQtThread = 0;

[[gnu::noinline]] void store(int* target, int value) { *target = value; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTimer::singleShot(0, &app, [&app] {
    std::thread other([] { store(&writtenByTwoThreads, 1); });
    store(&writtenByTwoThreads, 2);
    other.join();
    QThread* qtThread = QThread::create([] { store(&writtenWithAQtThread, 1); });
    qtThread->start();
    store(&writtenWithAQtThread, 2);
    qtThread->wait();
    delete qtThread;
    app.quit();
  });
  return app.exec();
}
