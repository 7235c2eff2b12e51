// The floor for start-up and idle memory: a bare Qt window showing one label of the board's
// size, built like the program (same compiler flags, Qt Widgets only). bench/app/run measures it
// in the same run as the program, so the ratio is free of the machine's noise.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label("Press letter key");
  label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label.setAutoFillBackground(true);
  label.resize(259, 263);
  label.show();
  return app.exec();
}
