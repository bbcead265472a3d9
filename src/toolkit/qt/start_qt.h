// Bringing up Qt's platform for the program.
#pragma once

class QApplication;

namespace pelto::tk::qt {

// Creates the application on its platform (X11 unless QT_QPA_PLATFORM names
// another). When the platform cannot start, says so in one line on the
// standard error ("pelto: cannot open display …" or "pelto: cannot start:
// …") and ends the program with status 1; whatever Qt and the libraries
// under it would have said about it stays unsaid.
QApplication* StartPlatform(int& argc, char** argv);

}  // namespace pelto::tk::qt
