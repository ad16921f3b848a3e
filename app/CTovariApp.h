#pragma once
#include <QApplication>
#include <QTranslator>

namespace rimbalo {

// The application: named after its executable, it runs the main window once and ends
// when that window closes.
class CTovariApp : public QApplication {
  Q_OBJECT
 public:
  CTovariApp(int& argc, char** argv);

  // Runs the main window modally; returns the program's exit code.
  int InitInstance();
  // Makes the main window's Japanese font the font of the whole application.
  void UseJapaneseFont();

 private:
  QTranslator qtTranslator_;  // Qt's own dialogs and buttons in Japanese
};

}  // namespace rimbalo
