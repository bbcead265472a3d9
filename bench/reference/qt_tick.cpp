// The least a Qt program ticking every 60 ms costs: a QApplication on the
// same platform plugin as pelto, whose single timer's handler stops and
// starts it again (as pelto's tick does) and draws nothing. Whatever pelto
// costs above this is its frame. Measured beside pelto by
// bench/whole_process.sh.
//
//   pelto_qt_tick     runs until killed
#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTimer tick;
  tick.setInterval(60);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    tick.stop();
    tick.start();
  });
  tick.start();
  return app.exec();
}
