#include "app/COrvandelApp.h"

int main(int argc, char** argv) {
  orv::COrvandelApp app(argc, argv);
  if (!app.InitInstance()) return app.ExitInstance(1);
  const int exit_code = app.exec();
  return app.ExitInstance(exit_code);
}
